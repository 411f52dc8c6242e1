"""dravik3.contour against R's points (tests/reference/contour, made by
make_reference.R there), on the data of fit() and of fit_intervals(), and
its refusals."""

import csv
import math
import pathlib

import numpy as np
import pytest

import dravik3

REFERENCE = pathlib.Path(__file__).resolve().parents[2] / "tests" / "reference"


def dataset(name):
    lower, upper, counts = [], [], []
    with open(REFERENCE / "life" / f"{name}.csv") as f:
        for row in csv.DictReader(f):
            lower.append(float(row["lower"]))
            upper.append(float(row["upper"]) if row["upper"] else math.inf)
            counts.append(int(row["count"]))
    return np.array(lower), np.array(upper), np.array(counts)


def reference(dataset_name, model, level):
    with open(REFERENCE / "contour" / "contour.tsv") as f:
        rows = [r for r in csv.DictReader(f, delimiter="\t")
                if r["dataset"] == dataset_name and r["model"] == model and float(r["level"]) == level]
    return np.array([[float(r["first_value"]), float(r["second_value"])] for r in rows])


@pytest.mark.parametrize("name, model, level", [("bearings", "weibull", 0.9), ("aml", "lognormal", 0.95)])
def test_points_agree_with_r_to_8_digits(name, model, level):
    lower, upper, counts = dataset(name)
    failed = np.isfinite(upper)
    r = dravik3.fit(lower, failed, counts, dist=model, method="mle")
    c = dravik3.contour(r, levels=[level], points=12, spacing="angle")
    want = reference(name, model, level)
    assert len(c.contours) == 1 and c.contours[0].closed
    assert c.contours[0].edges == ["on_contour"] * 12
    np.testing.assert_allclose(c.contours[0].first, want[:, 0], rtol=1e-8)
    np.testing.assert_allclose(c.contours[0].second, want[:, 1], rtol=1e-8)
    assert c.estimate == (r.parameters[c.first], r.parameters[c.second])


def test_interval_fits_take_their_data_and_give_the_same_points():
    lower, upper, counts = dataset("aml")
    failed = np.isfinite(upper)
    a = dravik3.contour(dravik3.fit(lower, failed, counts, dist="weibull", method="mle"), levels=[0.5, 0.9])
    fit = dravik3.fit_intervals(lower, upper, counts, dist="weibull")
    with pytest.raises(dravik3.Dravik3Error, match="needs the fit's data"):
        dravik3.contour(fit)
    b = dravik3.contour(fit, levels=[0.5, 0.9], lower=lower, upper=upper, counts=counts)
    assert (a.first, a.second) == ("scale", "shape") == (b.first, b.second)
    for x, y in zip(a.contours, b.contours):
        assert np.array_equal(x.first, y.first) and np.array_equal(x.second, y.second)


def test_refusals_carry_their_reasons():
    lower, upper, counts = dataset("bearings")
    mle = dravik3.fit(lower, None, counts, dist="weibull", method="mle")
    cases = [
        (dict(fit=dravik3.fit(lower, None, counts, dist="weibull")), "options_disagree"),
        (dict(fit=mle, params=("scale", "rate")), "unknown_name"),
        (dict(fit=mle, levels=[1.5]), "level_out_of_range"),
        (dict(fit=mle, points=7), "option_out_of_range"),
        (dict(fit=dravik3.fit(lower, None, counts, dist="exponential", method="mle")), "option_out_of_range"),
    ]
    for kwargs, reason in cases:
        with pytest.raises(dravik3.Dravik3Error) as e:
            dravik3.contour(**kwargs)
        assert e.value.reason == reason, kwargs
    with pytest.raises(dravik3.Dravik3Error, match="two parameter names"):
        dravik3.contour(mle, params=("scale",))
    with pytest.raises(dravik3.Dravik3Error, match="spacing"):
        dravik3.contour(mle, spacing="even")
    with pytest.raises(dravik3.Dravik3Error, match="whole number"):
        dravik3.contour(mle, points=8.5)
