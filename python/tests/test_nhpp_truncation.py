"""Each system's own truncation through the package: a mixed fleet against
direct maximisation in R (tests/reference/nhpp/mixed.tsv), given as a column
beside the rows and as a mapping, the same bits as the tool's JSON, the
refusals of the column; and the fitted MCF far beyond the data refused."""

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

REFERENCE = Path(__file__).resolve().parents[2] / "tests" / "reference" / "nhpp"


def mixed():
    with open(REFERENCE / "mixed.csv") as f:
        t = list(csv.DictReader(f))

    def column(c):
        return np.array([float(r[c]) if r[c] else math.nan for r in t])
    return [r["system"] for r in t], column("age"), column("end"), column("start"), [r["truncation"] for r in t]


def stored(model, quantity):
    with open(REFERENCE / "mixed.tsv") as f:
        for r in csv.DictReader(f, delimiter="\t"):
            if (r["model"], r["quantity"]) == (model, quantity):
                return float(r["value"])
    raise KeyError(quantity)


def by_system(system, truncation):
    return dict(zip(system, truncation))


@pytest.mark.parametrize("as_mapping", [False, True])
def test_mixed_fleet_against_r(as_mapping):
    system, age, end, start, truncation = mixed()
    how = by_system(system, truncation) if as_mapping else truncation
    for model, first, second in (("powerlaw", "lambda", "beta"), ("loglinear", "a", "b")):
        f = dravik3.nhpp_fit(system, age, end, start, model=model, truncation=how)
        assert f.first.estimate == pytest.approx(stored(model, first), rel=1e-10)
        assert f.second.estimate == pytest.approx(stored(model, second), rel=1e-10)
        assert f.log_likelihood == pytest.approx(stored(model, "loglik"), rel=1e-13)
    t = dravik3.fleet_trend_tests(system, age, end, start, truncation=how)
    assert t.tests["mil-hdbk-189"].degrees_of_freedom == stored("trend", "mil_df")
    assert t.tests["mil-hdbk-189"].statistic == pytest.approx(stored("trend", "mil_statistic"), rel=1e-13)
    assert t.tests["laplace"].statistic == pytest.approx(stored("trend", "laplace_statistic"), rel=1e-13)
    assert t.tests["lewis-robinson"].p_value == pytest.approx(stored("trend", "lewis_robinson_p"), rel=1e-12)


def test_the_tool_gives_the_same_bits():
    tool = os.environ.get("DRAVIK3_TOOL")
    if not tool:
        pytest.skip("DRAVIK3_TOOL is not set (the build sets it)")
    out = subprocess.run([tool, "growth", str(REFERENCE / "mixed.csv"), "--system", "system", "--truncation",
                          "truncation", "--json"], capture_output=True, text=True, timeout=60, check=True)
    doc = json.loads(out.stdout)
    system, age, end, start, truncation = mixed()
    # Words in any case, and rows that leave it to their system's others.
    shouted = [w.upper() if k % 2 else None for k, w in enumerate(truncation)]
    shouted[0] = truncation[0]
    for k, s in enumerate(system):
        if all(shouted[j] is None for j in range(len(system)) if system[j] == s):
            shouted[k] = truncation[k]
    f = dravik3.nhpp_fit(system, age, end, start, truncation=shouted)
    t = dravik3.fleet_trend_tests(system, age, end, start, truncation=shouted)
    assert doc["terminations"] == [by_system(system, truncation)[s] for s in dict.fromkeys(system)]
    assert [p["estimate"] for p in doc["parameters"]] == [f.first.estimate, f.second.estimate]
    assert doc["covariance"] == f.covariance.tolist()
    assert [x["statistic"] for x in doc["trend_tests"]] == [t.tests[n].statistic for n in
                                                           ("mil-hdbk-189", "laplace", "lewis-robinson")]


SYSTEM = ["a", "a", "b", "b"]
AGE = [2.0, 9.0, 3.0, 11.0]
END = [10.0, 10.0, 11.0, 11.0]


@pytest.mark.parametrize("truncation, reason, words", [
    (["time", "failure", "failure", "failure"], "invalid_observation",
     'row 2 gives system "a" the truncation failure, an earlier row time'),
    (["time", "time", None, math.nan], "invalid_observation", 'system "b" has no truncation on any of its rows'),
    ({"a": "time"}, "invalid_observation", 'system "b" has no truncation'),
    (["time", "time", "failure"], "lengths_differ", "truncation has 3 values and age 4"),
    (["time", "time", "sometimes", "failure"], "not_an_enumerator", "truncation[2]: 'sometimes' is not a truncation"),
    ({"a": "time", "b": 1}, "not_an_enumerator", "truncation['b']: 1 is not a truncation"),
    ({"a": "failure", "b": "time"}, "invalid_observation", "its end (10) is not its last event (9)"),
])
def test_refusals(truncation, reason, words):
    for call in (dravik3.nhpp_fit, dravik3.fleet_trend_tests):
        with pytest.raises(dravik3.Dravik3Error) as e:
            call(SYSTEM, AGE, END, truncation=truncation)
        assert e.value.reason == reason and words in str(e.value)


def test_truncation_and_failure_truncated_refused_together():
    with pytest.raises(dravik3.Dravik3Error, match="give one"):
        dravik3.nhpp_fit(SYSTEM, AGE, END, failure_truncated=True, truncation=["time"] * 4)


@pytest.mark.parametrize("model, words", [("loglinear", "fitted intensity at age 1e+06"),
                                          ("powerlaw", "fitted MCF at age 1e+300")])
def test_fitted_mcf_far_beyond_the_data_refused(model, words):
    # exp(b t) and t^beta pass the largest double: refused as not_finite,
    # not given as inf (they were).
    system, age, end, start, _ = mixed()
    far = 1e6 if model == "loglinear" else 1e300
    with pytest.raises(dravik3.Dravik3Error) as e:
        dravik3.nhpp_fit(system, age, end, start, model=model, ages=[500.0, far])
    assert e.value.reason == "not_finite" and words in str(e.value) and e.value.code == 3
