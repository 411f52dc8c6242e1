"""The mean cumulative function through the package: against the values made
in R (tests/reference/mcf), against the tool's JSON bit for bit, its frame and
its refusals."""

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

REFERENCE = Path(__file__).resolve().parents[2] / "tests" / "reference" / "mcf"


def rows(name):
    with open(REFERENCE / f"{name}.csv") as f:
        return list(csv.DictReader(f))


def column(table, name):
    return np.array([float(r[name]) if r[name] else math.nan for r in table])


def reference(dataset, kind):
    with open(REFERENCE / "mcf.tsv") as f:
        return [r for r in csv.DictReader(f, delimiter="\t") if r["dataset"] == dataset and r["kind"] == kind]


def test_valve_seats_against_r():
    t = rows("valveseat")
    want = reference("valveseat", "count")
    for variance in ("naive", "robust"):
        e = dravik3.mcf([r["system"] for r in t], column(t, "age"), column(t, "end"), level=0.95, variance=variance)
        assert e.systems == 41
        assert e.age.tolist() == [float(w["age"]) for w in want]
        assert e.at_risk.tolist() == [int(w["at_risk"]) for w in want]
        np.testing.assert_allclose(e.mcf, [float(w["mcf"]) for w in want], rtol=1e-13)
        np.testing.assert_allclose(e.robust_variance, [float(w["robust_var"]) for w in want], rtol=1e-13)
        np.testing.assert_allclose(e.lower, [float(w[variance + "_lower"]) for w in want], rtol=1e-13)


def test_windows_with_costs_and_mappings():
    t = rows("windows")
    system = [r["system"] for r in t]
    want = reference("windows", "cost")
    e = dravik3.mcf(system, column(t, "age"), column(t, "end"), start=column(t, "start"), cost=column(t, "cost"))
    np.testing.assert_allclose(e.cost_mcf, [float(w["mcf"]) for w in want], rtol=1e-13)
    np.testing.assert_allclose(e.cost_upper, [float(w["robust_upper"]) for w in want], rtol=1e-13)
    # The windows as mappings from system to value give the same bits.
    ends = {r["system"]: float(r["end"]) for r in t}
    starts = {r["system"]: float(r["start"]) for r in t}
    m = dravik3.mcf(system, column(t, "age"), ends, start=starts, cost=column(t, "cost"))
    assert m.cost_mcf.tobytes() == e.cost_mcf.tobytes() and m.upper.tobytes() == e.upper.tobytes()


def test_the_tool_gives_the_same_bits():
    tool = os.environ.get("DRAVIK3_TOOL")
    if not tool:
        pytest.skip("DRAVIK3_TOOL is not set (the build sets it)")
    out = subprocess.run([tool, "mcf", str(REFERENCE / "windows.csv"), "--start", "start", "--cost", "cost", "--json"],
                         capture_output=True, text=True, timeout=60, check=True)
    doc = json.loads(out.stdout)
    t = rows("windows")
    e = dravik3.mcf([r["system"] for r in t], column(t, "age"), column(t, "end"), start=column(t, "start"),
                    cost=column(t, "cost"))
    assert [s["mcf"] for s in doc["steps"]] == e.mcf.tolist()
    assert [s["robust_variance"] for s in doc["steps"]] == e.robust_variance.tolist()
    assert [s["cost_lower"] for s in doc["steps"]] == e.cost_lower.tolist()


def test_to_frame():
    pd = pytest.importorskip("pandas")
    e = dravik3.mcf(["a", "a", "b"], [1.0, 2.0, math.nan], [3.0, 3.0, 4.0])
    frame = e.to_frame()
    assert isinstance(frame, pd.DataFrame)
    assert list(frame["mcf"]) == [0.5, 1.0] and "cost_mcf" not in frame.columns


@pytest.mark.parametrize("args, kwargs, reason, words", [
    ((["a"], [5.0], [4.0]), {}, "event_outside_window", "after its observation"),
    ((["a"], [-1.0], [4.0]), {}, "invalid_observation", "at least 0"),
    ((["a", "b"], [1.0, 2.0], [4.0, math.nan]), {}, "missing_end", "no end of observation"),
    ((["a"], [math.nan], [4.0]), {}, "too_few_failures", "at least one event"),
    ((["a"], [1.0], [4.0]), {"level": 1.0}, "level_out_of_range", "between 0 and 1"),
    ((["a"], [1.0], [4.0]), {"variance": "poisson"}, "unknown_name", "naive"),
    ((["a", "b"], [1.0], [4.0]), {}, "lengths_differ", "system has 2 values"),
    # Labels that are one text once made text would merge two systems.
    (([1, "1"], [1.0, 2.0], [4.0, 5.0]), {}, "invalid_observation", "same text '1'"),
    ((np.array([1, "1"], dtype=object), [1.0, 2.0], [4.0, 4.0]), {}, "invalid_observation", "same text"),
    ((["1", "2"], [1.0, 2.0], {1: 4.0, "1": 5.0, "2": 5.0}), {}, "invalid_observation", "the keys of end"),
    # A level must be a number, not a text that reads as one.
    ((["a"], [1.0], [4.0]), {"level": "0.9"}, "level_out_of_range", "level must be a number"),
    ((["a"], [1.0], [4.0]), {"level": True}, "level_out_of_range", "level must be a number"),
    ((["a"], [1.0], [4.0], None, [math.nan]), {}, "invalid_observation", "cost is not a number"),
])
def test_refusals(args, kwargs, reason, words):
    with pytest.raises(dravik3.Dravik3Error) as e:
        dravik3.mcf(*args, **kwargs)
    assert e.value.reason == reason and words in str(e.value)


def test_labels_equal_as_numbers_are_one_system():
    # numpy's and Python's integers of one value are one label.
    e = dravik3.mcf([1, np.int64(1), 2], [1.0, 2.0, 3.0], {1: 4.0, 2: 4.0}, level=np.float64(0.9))
    assert e.systems == 2 and list(e.at_risk) == [2, 2, 2]
