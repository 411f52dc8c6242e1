"""Competing failure modes through the package: against R's values
(tests/reference/modes), against the tool's JSON bit for bit, and the
refusals with the library's reasons."""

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

MODES = Path(__file__).resolve().parents[2] / "tests" / "reference" / "modes"


def pump():
    with open(MODES / "pump.csv") as f:
        rows = list(csv.DictReader(f))
    return np.array([float(r["time"]) for r in rows]), [r["mode"] for r in rows]


def inspected():
    with open(MODES / "inspected.csv") as f:
        rows = list(csv.DictReader(f))
    lower = np.array([float(r["lower"]) for r in rows])
    upper = np.array([float(r["upper"]) if r["upper"] else math.inf for r in rows])
    return lower, upper, [r["mode"] for r in rows]


def reference(dataset, case):
    out = {}
    with open(MODES / "modes.tsv") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if row["dataset"] == dataset and row["case"] == case:
                out[(row["quantity"], row["what"])] = float(row["value"])
    return out


@pytest.mark.parametrize("dataset,case,dist", [
    ("pump", "weibull", "weibull"),
    ("pump", "mixed", {"controller": "lognormal"}),
    ("inspected", "weibull", "weibull"),
])
def test_against_r(dataset, case, dist):
    want = reference(dataset, case)
    if dataset == "pump":
        times, modes = pump()
        r = dravik3.fit_modes(times, modes, dist=dist, method="mle")
    else:
        lower, upper, modes = inspected()
        r = dravik3.fit_modes(lower, modes, upper=upper, dist=dist, method="mle")
    assert sorted(r.modes) == ["bearing", "controller", "seal"]
    for mode, fit in r.modes.items():
        assert r.failures[mode] == want[(mode, "failures")]
        for name in ("scale", "shape", "mu", "sigma"):
            if (mode, name) in want:
                assert fit.parameters[name] == pytest.approx(want[(mode, name)], rel=1e-6)
    assert r.loglik == pytest.approx(want[("system", "loglik")], rel=1e-9)
    for b in ("B1", "B10", "B50"):
        assert r.b_lives[b] == pytest.approx(want[("system", b)], rel=1e-6)
        assert r.bounds[b][0] == pytest.approx(want[("system", b + ".lower")], rel=1e-5)
        assert r.bounds[b][1] == pytest.approx(want[("system", b + ".upper")], rel=1e-5)
    t = np.array([100.0, 500.0, 1000.0])
    F, lower, upper = r.unreliability_bounds(t)
    for k, at in enumerate((100, 500, 1000)):
        assert F[k] == pytest.approx(want[("system", f"F@{at}")], rel=1e-6)
        assert lower[k] == pytest.approx(want[("system", f"lower@{at}")], rel=1e-5)
        assert upper[k] == pytest.approx(want[("system", f"upper@{at}")], rel=1e-5)
    assert r.cdf(500.0) == F[1]


def test_same_bits_as_the_tool():
    tool = os.environ.get("DRAVIK3_TOOL")
    if not tool:
        pytest.skip("DRAVIK3_TOOL is not set (the build sets it)")
    out = subprocess.run([tool, "fit", str(MODES / "pump.csv"), "--mode", "mode", "--method", "mle", "--dist",
                          "weibull,controller=lognormal", "--json"], check=True, capture_output=True, text=True,
                         timeout=60).stdout
    system = json.loads(out)["system"]
    times, modes = pump()
    r = dravik3.fit_modes(times, modes, dist={"controller": "lognormal"}, method="mle")
    for b in ("B1", "B10", "B50"):
        assert r.b_lives[b] == system[b]
        assert list(r.bounds[b]) == system["bounds"][b]
    assert r.loglik == system["loglik"]
    for m in json.loads(out)["modes"]:
        assert r.modes[m["mode"]].parameters == pytest.approx(m["report"]["fits"][0]["parameters"], rel=0, abs=0)


def test_rank_regression_has_no_system_bounds():
    times, modes = pump()
    r = dravik3.fit_modes(times, modes)
    assert r.method == "rr" and not r.has_bounds and r.bounds == {}
    F, lower, upper = r.unreliability_bounds([300.0])
    assert F[0] == lower[0] == upper[0]


@pytest.mark.parametrize("call,reason", [
    (lambda t, m: dravik3.fit_modes(t, m, dist={"gear": "normal"}), "unknown_name"),
    (lambda t, m: dravik3.fit_modes(t, m, dist="gamma-ray"), "unknown_name"),
    (lambda t, m: dravik3.fit_modes(t, [""] * len(m)), "all_suspended"),
    (lambda t, m: dravik3.fit_modes(t, m, upper=np.where(np.array(m) == "", t, np.inf)), "invalid_observation"),
    (lambda t, m: dravik3.fit_modes(t, m, method="mle", ci=1.5), "level_out_of_range"),
    (lambda t, m: dravik3.fit_modes(t, m[:-1]), "none"),
])
def test_refusals(call, reason):
    times, modes = pump()
    with pytest.raises(dravik3.Dravik3Error) as error:
        call(times, modes)
    assert error.value.reason == reason
