"""Accelerated life tests through the package: against R's values
(tests/reference/alt), against the tool's JSON bit for bit, and the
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

ALT = Path(__file__).resolve().parents[2] / "tests" / "reference" / "alt"


def dataset(name):
    """The stress columns (temperatures to kelvin) and lower, upper, counts."""
    with open(ALT / f"{name}.csv") as f:
        rows = list(csv.DictReader(f))
    columns = [c for c in rows[0] if c not in ("lower", "upper", "count")]
    stress = np.array([[float(r[c]) + (273.15 if c == "temperature" else 0) for c in columns] for r in rows])
    lower = np.array([float(r["lower"]) if r["lower"] else 0.0 for r in rows])
    upper = np.array([float(r["upper"]) if r["upper"] else math.inf for r in rows])
    counts = np.array([int(r["count"]) for r in rows])
    return stress, lower, upper, counts


def reference(dataset_name, model, dist):
    out = {}
    with open(ALT / "alt.tsv") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if (row["dataset"], row["model"], row["dist"]) == (dataset_name, model, dist):
                out[row["quantity"]] = float(row["value"])
    return out


@pytest.mark.parametrize("name,model,dist,use", [
    ("imotor", "arrhenius", "weibull", [403.15]),
    ("generated", "arrhenius", "lognormal", [313.15]),
    ("capacitor", "peck", "exponential", [423.15, 150]),
    ("ifluid", "eyring", "weibull", [20]),
])
def test_against_r(name, model, dist, use):
    stress, lower, upper, counts = dataset(name)
    want = reference(name, model, dist)
    r = dravik3.alt(lower, stress=stress, upper=upper, counts=counts, model=model, dist=dist, use=use)
    assert r.loglik == pytest.approx(want["loglik"], rel=1e-8)
    for key, value in r.parameters.items():
        assert value == pytest.approx(want[key], rel=1e-8), key
        assert r.bounds[key] == pytest.approx((want[key + ".lower"], want[key + ".upper"]), rel=1e-6), key
    for key in ("life", "mean", "B10", "B50"):
        assert r.use[key] == pytest.approx(
            (want["use." + key], want["use." + key + ".lower"], want["use." + key + ".upper"]), rel=1e-6), key
    assert r.use["acceleration"][-1][0] == pytest.approx(want["use.AF"], rel=1e-8)


def test_the_tool_gives_the_same_bits():
    tool = os.environ.get("DRAVIK3_TOOL")
    if not tool:
        pytest.skip("DRAVIK3_TOOL is not set (the build sets it)")
    out = subprocess.run([tool, "alt", str(ALT / "imotor.csv"), "--stress", "temperature", "--use", "130",
                          "--json"], check=True, capture_output=True, text=True, timeout=60).stdout
    fit = json.loads(out)["fits"][0]
    stress, lower, upper, counts = dataset("imotor")
    r = dravik3.alt(lower, stress=stress, upper=upper, counts=counts, use=[403.15])
    assert fit["loglik"] == r.loglik
    for p in fit["parameters"]:
        assert (p["value"], p["lower"], p["upper"]) == (r.parameters[p["name"]], *r.bounds[p["name"]])
    assert fit["use"]["b_lives"][0]["value"] == r.use["B10"][0]


def test_refusals_carry_the_reason():
    t = np.array([10.0, 20, 30, 40])
    with pytest.raises(dravik3.Dravik3Error) as e:
        dravik3.alt(t, stress=[400.0] * 4)
    assert "one stress level only" in str(e.value)
    assert e.value.reason == "too_few_stress_levels"
    with pytest.raises(dravik3.Dravik3Error) as e:
        dravik3.alt(t, stress=[400.0, 400, -1, -1])
    assert e.value.reason == "stress_outside_domain"
    with pytest.raises(dravik3.Dravik3Error, match="one row per entry"):
        dravik3.alt(t, stress=[400.0, 400])
    with pytest.raises(dravik3.Dravik3Error, match="unknown"):
        dravik3.alt(t, stress=[400.0, 400, 350, 350], model="arrhenious")
    r = dravik3.alt(np.array([10.0, 20, 35, 50, 100, 150, 260]), stress=[400.0] * 4 + [350.0] * 3)
    with pytest.raises(dravik3.Dravik3Error) as e:
        r.life([-300.0])
    assert e.value.reason == "outside_domain"


def lr_reference(dataset_name, model, dist):
    out = {}
    with open(ALT / "lr.tsv") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if (row["dataset"], row["model"], row["dist"]) == (dataset_name, model, dist):
                out[row["quantity"]] = float(row["value"])
    return out


@pytest.mark.parametrize("dist,at", [("weibull", 20000), ("normal", 25000)])
def test_likelihood_ratio_bounds_against_r(dist, at):
    stress, lower, upper, counts = dataset("imotor")
    want = lr_reference("imotor", "arrhenius", dist)
    r = dravik3.alt(lower, stress=stress, upper=upper, counts=counts, dist=dist, use=[403.15], at=at,
                    bounds="lr")
    assert r.bound_type == "lr" and r.open_ends == {}
    got = {"mean": r.use["mean"], "R": r.use["reliability"], "AF": r.use["acceleration"][-1]}
    if dist == "normal":
        got.update(life=r.use["life"], B10=r.use["B10"], B50=r.use["B50"])
    for key, value in got.items():
        assert value == pytest.approx((want["lr." + key], want["lr." + key + ".lower"],
                                       want["lr." + key + ".upper"]), rel=1e-8), key
    # The methods at a stress give the same bounds as the fit's use dict.
    assert r.mean_life([403.15]) == r.use["mean"]
    assert r.acceleration([493.15], [403.15]) == r.use["acceleration"][-1]


def test_likelihood_ratio_bounds_and_levels_are_the_tools_bits():
    tool = os.environ.get("DRAVIK3_TOOL")
    if not tool:
        pytest.skip("DRAVIK3_TOOL is not set (the build sets it)")
    out = subprocess.run([tool, "alt", str(ALT / "imotor.csv"), "--stress", "temperature", "--use", "130",
                          "--b", "10,50", "--at", "20000", "--bounds", "lr", "--json"],
                         check=True, capture_output=True, text=True, timeout=60).stdout
    fit = json.loads(out)["fits"][0]
    stress, lower, upper, counts = dataset("imotor")
    r = dravik3.alt(lower, stress=stress, upper=upper, counts=counts, use=[403.15], at=20000, bounds="lr")
    for p in fit["parameters"]:
        assert (p["value"], p["lower"], p["upper"]) == (r.parameters[p["name"]], *r.bounds[p["name"]])
    use = fit["use"]
    for key, e in [("life", use["life"]), ("mean", use["mean"]), ("B10", use["b_lives"][0]),
                   ("B50", use["b_lives"][1]), ("reliability", use["reliability"])]:
        assert (e["value"], e["lower"], e["upper"]) == r.use[key], key
    for e, mine in zip(use["acceleration"], r.use["acceleration"]):
        assert (e["value"], e["lower"], e["upper"]) == mine
    # Each level alone and the common-shape test made from them.
    assert len(fit["levels_alone"]) == len(r.levels_alone)
    for e, mine in zip(fit["levels_alone"], r.levels_alone):
        assert (e["units"], e["failures"], e["usable"]) == (mine.units, mine.failures, mine.usable)
        if mine.usable:
            assert (e["life"], e["shape"], e["loglik"]) == (mine.life, mine.spread, mine.loglik)
        else:
            assert e["problem"] == mine.problem
    t = fit["common_shape_test"]
    assert (t["statistic"], t["df"], t["p_value"]) == (r.common_shape_test.statistic, r.common_shape_test.df,
                                                       r.common_shape_test.p_value)


def test_open_ends_and_bad_bound_names():
    stress, lower, upper, counts = dataset("ifluid")
    # Far below the test voltages the life's profile stays above its limit
    # within e^50 times the estimate: open above.
    r = dravik3.alt(lower, stress=stress, upper=upper, counts=counts, model="power", use=[1e-6], bounds="lr")
    assert r.open_ends["life"] == (False, True)
    assert math.isinf(r.use["life"][2]) and 0 < r.use["life"][1] < r.use["life"][0]
    assert "n" not in r.open_ends
    with pytest.raises(dravik3.Dravik3Error, match="unknown bound type 'profile'"):
        dravik3.alt(lower, stress=stress, upper=upper, counts=counts, model="power", bounds="profile")
    # Other data than the fit's are refused with the library's reason.
    r = dravik3.alt(lower, stress=stress, upper=upper, counts=counts, model="power", bounds="lr")
    r._data = (r._data[0] * 2, r._data[1] * 2, r._data[2], r._data[3])
    with pytest.raises(dravik3.Dravik3Error) as e:
        r.life([20.0])
    assert e.value.reason == "not_the_fits_data"


def test_levels_alone_against_r():
    # survreg of each level alone (the 150 C level has no failure) and of a
    # location of each level's own with one scale.
    stress, lower, upper, counts = dataset("imotor")
    want = reference("imotor", "arrhenius", "weibull")
    r = dravik3.alt(lower, stress=stress, upper=upper, counts=counts)
    assert [level.stress for level in r.levels_alone] == r.stresses
    first = r.levels_alone[0]
    assert not first.usable and first.failures == 0 and "needs 2 failures" in first.problem
    for level in r.levels_alone[1:]:
        celsius = round(level.stress[0] - 273.15)
        assert level.usable
        assert level.loglik == pytest.approx(want[f"level.loglik.{celsius}"], rel=1e-8), celsius
    assert r.common_shape_loglik == pytest.approx(want["common.loglik"], rel=1e-8)
    assert r.common_shape_test.statistic == pytest.approx(
        2 * (want["levels.loglik"] - want["common.loglik"]), rel=1e-7)


def test_levels_in_the_librarys_order_as_the_tool_gives_them(tmp_path):
    # The capacitor's rows reversed, so that the file runs from the highest
    # levels down: the package and the tool report the levels in one order
    # (the library's), with the same values, and so each level's own fit
    # and acceleration factor.
    tool = os.environ.get("DRAVIK3_TOOL")
    if not tool:
        pytest.skip("DRAVIK3_TOOL is not set (the build sets it)")
    lines = (ALT / "capacitor.csv").read_text().splitlines()
    reversed_csv = tmp_path / "capacitor_reversed.csv"
    reversed_csv.write_text("\n".join([lines[0]] + lines[:0:-1]) + "\n")
    out = subprocess.run([tool, "alt", str(reversed_csv), "--stress", "temperature,voltage", "--model", "loglinear",
                          "--transform", "linear,log", "--use", "150,150", "--json"],
                         check=True, capture_output=True, text=True, timeout=60).stdout
    doc = json.loads(out)
    with open(reversed_csv) as f:
        rows = list(csv.DictReader(f))
    stress = np.array([[float(r["temperature"]), float(r["voltage"])] for r in rows])
    assert stress[0].tolist() > stress[-1].tolist()  # the input's order is not the sorted one
    lower = np.array([float(r["lower"]) if r["lower"] else 0.0 for r in rows])
    upper = np.array([float(r["upper"]) if r["upper"] else math.inf for r in rows])
    counts = np.array([int(r["count"]) for r in rows])
    r = dravik3.alt(lower, stress=stress, upper=upper, counts=counts, model="loglinear", transforms=["linear", "log"],
                    use=[150, 150])
    tools = [tuple(level["stress"]) for level in doc["levels"]]
    assert r.stresses == tools
    assert r.stresses == sorted(r.stresses) and len(set(r.stresses)) == 8
    fit = doc["fits"][0]
    assert [tuple(e["stress"]) for e in fit["levels_alone"]] == [level.stress for level in r.levels_alone] == tools
    assert [tuple(e["stress"]) for e in fit["use"]["acceleration"]] == tools
    for e, mine in zip(fit["use"]["acceleration"], r.use["acceleration"]):
        assert (e["value"], e["lower"], e["upper"]) == mine


def test_a_nan_stress_is_refused_not_fitted_at_another_level():
    # It was grouped with whichever level the ordering met first: fitted
    # at that level's stress, and listed as a level of its own.
    times = np.array([10.0, 20, 30, 15, 25, 35, 5, 8, 9])
    stress = np.array([300.0, 300, 300, 320, np.nan, 320, 340, 340, 340])
    with pytest.raises(dravik3.Dravik3Error, match="the stress of observation 5 is NaN") as e:
        dravik3.alt(times, stress=stress)
    assert e.value.reason == "stress_outside_domain"


@pytest.mark.parametrize("model", ["arrhenius", "peck"])
def test_the_same_units_in_another_order_give_the_same_bits(model):
    # The joint fit once summed each level's units in the order given, so a
    # shuffle moved the last bits of every estimate.
    rng = np.random.default_rng(3)
    temperature = np.repeat([300.0, 350.0, 400.0], 6)
    t = np.concatenate([rng.weibull(2, 6) * m for m in (2000, 700, 250)])
    stress = temperature if model == "arrhenius" else np.column_stack([temperature, np.tile([1.0, 2.0], 9)])
    first = dravik3.alt(t, stress=stress, model=model)
    for order in (rng.permutation(len(t)), np.arange(len(t))[::-1]):
        other = dravik3.alt(t[order], stress=stress[order], model=model)
        assert other.parameters == first.parameters
        assert other.loglik == first.loglik
        assert other.bounds == first.bounds


def test_degrees_celsius_through_the_library_as_the_tool_reads_them():
    # The file's temperatures in degrees Celsius, units="C": the fit of the
    # tool (which converts them too) bit for bit, and the fit of the same
    # stresses given in kelvin.
    with open(ALT / "imotor.csv") as f:
        rows = list(csv.DictReader(f))
    celsius = np.array([float(r["temperature"]) for r in rows])
    stress, lower, upper, counts = dataset("imotor")
    c = dravik3.alt(lower, stress=celsius, upper=upper, counts=counts, use=130, units="C")
    k = dravik3.alt(lower, stress=stress, upper=upper, counts=counts, use=[403.15])
    assert c.parameters == k.parameters and c.loglik == k.loglik and c.use["B10"] == k.use["B10"]
    assert c.stresses == k.stresses == [(423.15,), (443.15,), (463.15,), (493.15,)]
    tool = os.environ.get("DRAVIK3_TOOL")
    if tool:
        out = subprocess.run([tool, "alt", str(ALT / "imotor.csv"), "--stress", "temperature", "--use", "130",
                              "--units", "C", "--json"], check=True, capture_output=True, text=True,
                             timeout=60).stdout
        fit = json.loads(out)["fits"][0]
        assert fit["loglik"] == c.loglik
        assert fit["use"]["b_lives"][0]["value"] == c.use["B10"][0]
    # A stress that is not a temperature is taken as given.
    v = dravik3.alt([5.0, 8, 9, 20, 25, 30], stress=[30.0] * 3 + [20.0] * 3, model="power", units="C")
    assert v.stresses == [(20.0,), (30.0,)]


def test_degrees_celsius_apart_but_one_in_kelvin_are_one_level():
    times = [10.0, 20, 30, 35, 5, 8, 2, 3]
    celsius = [0, 0, 1e-17, 1e-17, 100, 100, 120, 120]
    r = dravik3.alt(times, stress=celsius, units="C")
    assert r.levels == 3 and r.stresses == [(273.15,), (373.15,), (393.15,)]
    one = dravik3.alt(times, stress=[0.0] * 4 + [100.0] * 2 + [120.0] * 2, units="C")
    assert r.parameters == one.parameters
    assert [level.units for level in r.levels_alone] == [4, 2, 2]


def test_degrees_celsius_refusals():
    t = [10.0, 20, 30, 40]
    with pytest.raises(dravik3.Dravik3Error, match=r"stress: observation 3: the stress is -300 °C, at or below "
                                                    r"absolute zero \(-273.15 °C\)") as e:
        dravik3.alt(t, stress=[100.0, 100, -300, -300], units="C")
    assert e.value.reason == "stress_outside_domain"
    with pytest.raises(dravik3.Dravik3Error, match="use: observation 1: the stress is -280 °C") as e:
        dravik3.alt(t, stress=[100.0, 100, 150, 150], units="C", use=-280)
    assert e.value.reason == "stress_outside_domain"
    with pytest.raises(dravik3.Dravik3Error, match="unknown units 'F'"):
        dravik3.alt(t, stress=[100.0, 100, 150, 150], units="F")
