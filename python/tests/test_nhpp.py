"""The recurrence models of a fleet through the package: against the values of
direct maximisation in R (tests/reference/nhpp), against the tool's JSON bit
for bit, and its refusals."""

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


def fleet(name):
    with open(REFERENCE / name) as f:
        t = list(csv.DictReader(f))

    def column(c):
        return np.array([float(r[c]) if r.get(c) else (0.0 if c == "start" else math.nan) for r in t])
    return [r["system"] for r in t], column("age"), column("end"), column("start")


def stored(dataset, model, quantity):
    with open(REFERENCE / "nhpp" / "nhpp.tsv") as f:
        for r in csv.DictReader(f, delimiter="\t"):
            if (r["dataset"], r["model"], r["quantity"]) == (dataset, model, quantity):
                return float(r["value"])
    raise KeyError(quantity)


@pytest.mark.parametrize("model, first, second", [("powerlaw", "lambda", "beta"), ("loglinear", "a", "b")])
def test_fleet_with_late_starts_against_r(model, first, second):
    system, age, end, start = fleet("nhpp/fleet.csv")
    f = dravik3.nhpp_fit(system, age, end, start, model=model, ages=[25, 420, 900])
    assert f.first.name == first and f.second.name == second and f.events == 108
    assert f.first.estimate == pytest.approx(stored("fleet", model, first), rel=1e-10)
    assert f.second.estimate == pytest.approx(stored("fleet", model, second), rel=1e-10)
    assert f.log_likelihood == pytest.approx(stored("fleet", model, "loglik"), rel=1e-13)
    np.testing.assert_allclose(f.mcf, [stored("fleet", model, f"mcf@{a}") for a in (25, 420, 900)], rtol=1e-9)
    np.testing.assert_allclose(f.upper, [stored("fleet", model, f"mcf_upper@{a}") for a in (25, 420, 900)], rtol=1e-7)


def test_trend_tests_against_r():
    system, age, end, _ = fleet("mcf/valveseat.csv")
    t = dravik3.fleet_trend_tests(system, age, end)
    assert t.tests["laplace"].statistic == pytest.approx(stored("valveseat", "trend_time", "laplace_statistic"),
                                                         rel=1e-13)
    assert t.tests["mil-hdbk-189"].degrees_of_freedom == 96
    assert t.tests["lewis-robinson"].verdict == "deterioration"
    assert t.gap_cv == pytest.approx(stored("valveseat", "trend_time", "gap_cv"), rel=1e-13)


def test_the_tool_gives_the_same_bits():
    tool = os.environ.get("DRAVIK3_TOOL")
    if not tool:
        pytest.skip("DRAVIK3_TOOL is not set (the build sets it)")
    path = REFERENCE / "nhpp" / "fleet.csv"
    out = subprocess.run([tool, "growth", str(path), "--system", "system", "--model", "loglinear", "--json"],
                         capture_output=True, text=True, timeout=60, check=True)
    doc = json.loads(out.stdout)
    system, age, end, start = fleet("nhpp/fleet.csv")
    f = dravik3.nhpp_fit(system, age, end, start, model="loglinear")
    t = dravik3.fleet_trend_tests(system, age, end, start)
    assert [p["estimate"] for p in doc["parameters"]] == [f.first.estimate, f.second.estimate]
    assert [p["upper"] for p in doc["parameters"]] == [f.first.bounds[1], f.second.bounds[1]]
    assert doc["covariance"] == f.covariance.tolist()
    assert [x["statistic"] for x in doc["trend_tests"]] == [t.tests[n].statistic for n in
                                                           ("mil-hdbk-189", "laplace", "lewis-robinson")]


def test_lewis_robinson_left_out_alone():
    # Equal gaps: the Lewis-Robinson statistic is not defined; the others stand.
    t = dravik3.fleet_trend_tests(["a"] * 3, [2.0, 4.0, 6.0], [10.0] * 3)
    assert math.isnan(t.tests["lewis-robinson"].statistic) and math.isnan(t.gap_cv)
    assert t.tests["laplace"].statistic == -3 / math.sqrt(25.0)


@pytest.mark.parametrize("call, reason, words", [
    (lambda: dravik3.nhpp_fit(["a", "b"], [math.nan, math.nan], [4.0, 5.0]), "too_few_failures", "none of the 2"),
    (lambda: dravik3.nhpp_fit(["a"], [5.0], [4.0]), "event_outside_window", "after its observation"),
    (lambda: dravik3.nhpp_fit(["a", "a"], [1.0, 2.0], [4.0, 4.0], model="weibull"), "unknown_name", "powerlaw"),
    (lambda: dravik3.nhpp_fit(["a", "a"], [1.0, 2.0], [4.0, 4.0], failure_truncated=True), "invalid_observation",
     "not its last event"),
    (lambda: dravik3.nhpp_fit(["a", "a"], [1.0, 2.0], [4.0, 4.0], ages=[-1.0]), "option_out_of_range", "at least 0"),
])
def test_refusals(call, reason, words):
    with pytest.raises(dravik3.Dravik3Error) as e:
        call()
    assert e.value.reason == reason and words in str(e.value)
