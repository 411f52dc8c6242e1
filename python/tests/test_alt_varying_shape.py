"""The accelerated-life fit with a spread that varies with stress, through
the package: against the direct maximisation in R
(tests/reference/alt/varying_shape.tsv), the spread at the use stress in
its B lives, and the refusals with the library's reasons; and the stress
levels the package lists, in order."""

from __future__ import annotations

import csv
import math

import pytest

import dravik3
from test_alt import ALT, dataset


def reference(name, model, dist):
    out = {}
    with open(ALT / "varying_shape.tsv") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if (row["dataset"], row["model"], row["dist"]) == (name, model, dist):
                out[row["quantity"]] = float(row["value"])
    return out


@pytest.mark.parametrize("name,model,dist,use", [
    ("imotor", "arrhenius", "weibull", 403.15),
    ("ifluid", "power", "lognormal", 20),
    ("generated", "arrhenius", "lognormal", 313.15),
])
def test_against_direct_maximisation_in_r(name, model, dist, use):
    stress, lower, upper, counts = dataset(name)
    want = reference(name, model, dist)
    r = dravik3.alt(lower, stress=stress, upper=upper, counts=counts, model=model, dist=dist, use=use,
                    b=(10,), shape="varying")
    assert r.loglik == pytest.approx(want["loglik"], rel=1e-8)
    assert r.shape_test.available and r.shape_test.df == 1
    assert r.shape_test.statistic == pytest.approx(want["shape_test.statistic"], rel=1e-6)
    assert r.shape_test.p_value == pytest.approx(want["shape_test.p"], rel=1e-6)
    assert len(r.parameters) == 4
    for key, value in r.parameters.items():
        assert value == pytest.approx(want[key], rel=1e-8), key
        assert r.bounds[key] == pytest.approx((want[key + ".lower"], want[key + ".upper"]), rel=1e-6), key
    for key in ("life", "B10"):
        assert r.use[key] == pytest.approx(
            (want["use." + key], want["use." + key + ".lower"], want["use." + key + ".upper"]), rel=1e-6), key


def test_common_shape_is_the_default_and_has_no_shape_test():
    stress, lower, upper, counts = dataset("imotor")
    common = dravik3.alt(lower, stress=stress, upper=upper, counts=counts)
    varying = dravik3.alt(lower, stress=stress, upper=upper, counts=counts, shape="varying")
    assert common.shape_test is None
    assert "shape" in common.parameters and "shape" not in varying.parameters
    # The test compares with the common-spread fit's log-likelihood.
    assert varying.loglik - varying.shape_test.statistic / 2 == pytest.approx(common.loglik, rel=1e-12)
    # The B10 over the life is (ln 1/0.9)^(1/shape) with the shape of each stress.
    for kelvin in (403.15, 493.15):
        shape = math.exp(varying.parameters["ln_shape0"] + varying.parameters["ln_shape1"] / kelvin)
        ratio = varying.b_life(kelvin, 10)[0] / varying.life(kelvin)[0]
        assert ratio == pytest.approx((-math.log(0.9)) ** (1 / shape), rel=1e-12)


@pytest.mark.parametrize("kwargs,reason", [
    ({"dist": "exponential", "shape": "varying"}, "not_for_varying_shape"),
    ({"shape": "sometimes"}, None),
])
def test_refusals(kwargs, reason):
    stress, lower, upper, counts = dataset("imotor")
    with pytest.raises(dravik3.Dravik3Error) as e:
        dravik3.alt(lower, stress=stress, upper=upper, counts=counts, **kwargs)
    if reason is not None:
        assert e.value.reason == reason
    else:
        assert "unknown shape" in str(e.value)


def test_stress_levels_are_the_distinct_rows_ascending():
    # Two stresses given out of order, a level repeated far apart: the
    # levels are the distinct rows in ascending order, as tuples sort.
    stress = [[390, 2], [350, 1], [390, 1], [350, 1], [390, 2], [370, 2], [390, 1], [370, 2], [350, 1], [370, 2]]
    times = [50, 400, 80, 500, 60, 200, 90, 260, 700, 150]
    r = dravik3.alt(times, stress=stress, model="loglinear", transforms=("reciprocal", "linear"))
    assert r.stresses == [(350.0, 1.0), (370.0, 2.0), (390.0, 1.0), (390.0, 2.0)]
    assert r.levels == 4
