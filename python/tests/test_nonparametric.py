"""Turnbull's estimate and the Nelson-Aalen cumulative hazard through the
package: against R's values (tests/reference/nonparametric), against the
tool's JSON bit for bit, and their refusals."""

from __future__ import annotations

import csv
import json
import math
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

import dravik3

REFERENCE = Path(__file__).resolve().parents[2] / "tests" / "reference"


def dataset(name):
    """lower, upper, count of a reference data set (an empty lower is 0, an
    empty upper inf)."""
    lower, upper, count = [], [], []
    with open(REFERENCE / f"{name}.csv") as f:
        for row in csv.DictReader(f):
            lower.append(float(row["lower"]) if row["lower"] else 0.0)
            upper.append(float(row["upper"]) if row["upper"] else math.inf)
            count.append(int(row["count"]))
    return np.array(lower), np.array(upper), np.array(count)


def table(name):
    with open(REFERENCE / "nonparametric" / name) as f:
        return list(csv.DictReader(f, delimiter="\t"))


# The maxima found in R (closed forms, isotonic regression, R's own iteration
# to 1e-15); the default tolerance 1e-12 stops within 1e-8 of them (see
# tests/analysis/nonparametric_test.cpp).
@pytest.mark.parametrize("name", ["nonparametric/hand", "nonparametric/cracks", "nonparametric/turbine",
                                  "life/salinity", "life/smokedfish"])
def test_turnbull_against_r(name):
    rows = [r for r in table("turnbull.tsv") if r["dataset"] == name.split("/")[1] and r["method"] != "survfit"]
    e = dravik3.turnbull(*dataset(name))
    assert e.lower.tolist() == [float(r["lower"]) for r in rows]
    assert e.upper.tolist() == [float(r["upper"]) for r in rows]
    np.testing.assert_allclose(e.mass, [float(r["mass"]) for r in rows], rtol=0, atol=1e-8)
    np.testing.assert_allclose(e.survival, [float(r["survival"]) for r in rows], rtol=0, atol=1e-8)
    assert e.survival[-1] == 0.0 and e.iterations >= 1
    assert e.log_likelihood == pytest.approx(float(rows[0]["loglik"]), rel=1e-12)


def test_turnbull_tolerance_sets_the_accuracy():
    rows = [r for r in table("turnbull.tsv") if r["dataset"] == "turbine" and r["method"] == "pava"]
    e = dravik3.turnbull(*dataset("nonparametric/turbine"), tolerance=1e-15)
    np.testing.assert_allclose(e.survival, [float(r["survival"]) for r in rows], rtol=0, atol=1e-11)


@pytest.mark.parametrize("name", ["aml", "bearings", "fluazinam", "groundbeef"])
@pytest.mark.parametrize("level", ["0.9", "0.95"])
def test_nelson_aalen_against_survfit(name, level):
    rows = [r for r in table("nelson_aalen.tsv") if r["dataset"] == name and r["level"] == level]
    lower, upper, count = dataset(f"life/{name}")
    e = dravik3.nelson_aalen(lower, lower == upper, count, level=float(level))
    assert e.times.tolist() == [float(r["time"]) for r in rows]
    assert e.at_risk.tolist() == [int(r["at_risk"]) for r in rows]
    assert e.failed.tolist() == [int(r["failed"]) for r in rows]
    for got, column in ((e.cumulative_hazard, "cumhaz"), (e.se, "se"), (e.lower, "lower"), (e.upper, "upper"),
                        (e.reliability, "reliability")):
        np.testing.assert_allclose(got, [float(r[column]) for r in rows], rtol=1e-13, atol=0)
    assert e.level == float(level)


def test_nelson_aalen_of_suspensions_only_is_empty():
    e = dravik3.nelson_aalen([3.0, 5.0], [False, False])
    assert e.times.size == 0 and e.cumulative_hazard.size == 0 and e.at_risk.dtype == np.int64


@pytest.mark.parametrize("call,reason", [
    (lambda: dravik3.turnbull([], []), "empty_data"),
    (lambda: dravik3.turnbull([1.0], [2.0], tolerance=0.0), "option_out_of_range"),
    (lambda: dravik3.turnbull([1.0], [2.0], max_iterations=0), "option_out_of_range"),
    (lambda: dravik3.turnbull(*dataset("nonparametric/turbine"), max_iterations=2), "no_maximum"),
    (lambda: dravik3.turnbull([3.0], [1.0]), "invalid_observation"),
    (lambda: dravik3.turnbull([1.0, 2.0], [2.0]), "none"),
    (lambda: dravik3.turnbull([1.0], [2.0], max_iterations=2.5), "none"),
    (lambda: dravik3.nelson_aalen([]), "empty_data"),
    (lambda: dravik3.nelson_aalen([1.0, 2.0], level=1.0), "level_out_of_range"),
    (lambda: dravik3.nelson_aalen([1.0, math.nan]), "invalid_observation"),
    (lambda: dravik3.nelson_aalen([1.0, 2.0], counts=[1, -1]), "invalid_observation"),
    (lambda: dravik3.nelson_aalen([1.0, 2.0], failed=[1]), "none"),
])
def test_refusals(call, reason):
    with pytest.raises(dravik3.Dravik3Error) as error:
        call()
    assert error.value.reason == reason, str(error.value)


def test_the_tool_gives_the_same_bits():
    tool = os.environ.get("DRAVIK3_TOOL")
    if not tool:
        pytest.skip("DRAVIK3_TOOL is not set (the build sets it)")

    def run(*args):
        out = subprocess.run([tool, "nonparametric", "--json", *args], capture_output=True, text=True, timeout=60)
        assert out.returncode == 0, out.stderr
        return json.loads(out.stdout)

    path = REFERENCE / "life" / "smokedfish.csv"
    j = run(str(path))
    e = dravik3.turnbull(*dataset("life/smokedfish"))
    assert j["estimate"] == "turnbull" and j["iterations"] == e.iterations
    assert [r["mass"] for r in j["intervals"]] == e.mass.tolist()
    assert [r["survival"] for r in j["intervals"]] == e.survival.tolist()
    assert [math.inf if r["upper"] is None else r["upper"] for r in j["intervals"]] == e.upper.tolist()
    assert j["log_likelihood"] == e.log_likelihood

    path = REFERENCE / "life" / "aml.csv"
    j = run("--estimate", "nelson-aalen", "--level", "0.95", str(path))
    lower, upper, count = dataset("life/aml")
    e = dravik3.nelson_aalen(lower, lower == upper, count, level=0.95)
    for key, values in (("time", e.times), ("cumulative_hazard", e.cumulative_hazard), ("se", e.se),
                        ("lower", e.lower), ("upper", e.upper), ("reliability", e.reliability)):
        assert [r[key] for r in j["steps"]] == values.tolist(), key
