"""fit_groups and growth_groups on a pandas DataFrame: every group's row
the same bits as dravik3.fit_and_rank / crow_amsaa of its rows alone and as
the tool's --json and --summary; bad groups reported per group."""

import io
import json
import os
import subprocess

import numpy as np
import pytest

import dravik3

pd = pytest.importorskip("pandas")

from conftest import bits  # noqa: E402


def fleet(seed=3, parts=("P2", "P1", "p3", "P10"), per_part=40):
    rng = np.random.default_rng(seed)
    rows = []
    for i in range(per_part * len(parts)):
        part = parts[i % len(parts)]
        t = float(rng.weibull(1.5) * 1000 * (1 + i % 3))
        rows.append({"plant": "north" if i % 5 else "south", "part": part, "mode": "wear" if (i // len(parts)) % 2 else "crack",
                     "hours": round(min(t, 2000.0), 3), "failed": t < 2000})
    return pd.DataFrame(rows)


def alone(frame, **key):
    mask = np.ones(len(frame), dtype=bool)
    for column, value in key.items():
        mask &= (frame[column] == value).to_numpy()
    return frame[mask]


@pytest.mark.parametrize("method,options", [("rr", {}), ("mle", {"bounds": "lr"}),
                                            ("mle", {"ci": 0.95, "sides": "lower", "b": (0.1, 10)})])
def test_each_group_as_its_rows_alone(method, options):
    frame = fleet()
    dists = ["weibull", "lognormal", "exponential"]
    result = dravik3.fit_groups(frame, by=["part", "mode"], time="hours", state="failed", dist=dists,
                                method=method, **options)
    keys = list(dict.fromkeys(zip(result["part"], result["mode"])))
    # Sorted by the keys' bytes: "P1" < "P10" < "P2" < "p3".
    assert keys == sorted(keys) and keys[0] == ("P1", "crack") and keys[2] == ("P10", "crack")
    assert len(result) == len(keys) * len(dists)
    for (part, mode), rows in result.groupby(["part", "mode"], sort=False):
        sub = alone(frame, part=part, mode=mode)
        ranked = dravik3.fit_and_rank(sub.hours.to_numpy(), sub.failed.to_numpy(), dists=dists, method=method,
                                      **options)
        assert list(rows.model) == [r.model for r in ranked]
        for (_, row), r in zip(rows.iterrows(), ranked):
            assert r.usable and row.problem == ""
            for name, value in r.fit.parameters.items():
                assert bits(row[name]) == bits(value), (part, mode, name)
                lower, upper = r.fit.bounds.get(name, (np.nan, np.nan))
                assert bits(row[name + "_lower"]) == bits(lower) and bits(row[name + "_upper"]) == bits(upper)
            for name, value in r.fit.b_lives.items():
                assert bits(row[name]) == bits(value)
                lower, upper = r.fit.bounds.get(name, (np.nan, np.nan))
                assert bits(row[name + "_lower"]) == bits(lower) and bits(row[name + "_upper"]) == bits(upper)
            assert bits([row.loglik, row.aicc, row.bic]) == bits([r.fit.loglik, r.fit.aicc, r.fit.bic])


def test_the_same_bits_whatever_the_threads_and_the_row_order():
    frame = fleet(seed=8, per_part=200)
    one = dravik3.fit_groups(frame, by="part", time="hours", state="failed", method="mle", threads=1)
    many = dravik3.fit_groups(frame.sample(frac=1, random_state=1), by="part", time="hours", state="failed",
                              method="mle", threads=7)
    numbers = one.select_dtypes("float64").columns
    assert list(one.part) == list(many.part)
    assert bits(one[numbers].to_numpy()) == bits(many[numbers].to_numpy())


def test_columns_and_dtypes():
    frame = fleet()
    result = dravik3.fit_groups(frame, by=["plant", "part"], time="hours", state="failed",
                                dist=["weibull", "lognormal"], method="mle", b=(10,))
    assert list(result.columns) == [
        "plant", "part", "model", "method", "scale", "scale_lower", "scale_upper", "shape", "shape_lower",
        "shape_upper", "mu", "mu_lower", "mu_upper", "sigma", "sigma_lower", "sigma_upper", "mean", "mean_lower",
        "mean_upper", "sd", "sd_lower", "sd_upper", "B10", "B10_lower", "B10_upper", "loglik", "aicc", "bic",
        "problem"]
    assert set(result.method) == {"mle"}
    assert all(result[c].dtype == np.float64 for c in result.columns[4:-1])
    # A parameter the row's model lacks is NaN.
    assert result[result.model == "weibull"].mu.isna().all()


def test_group_values_keep_their_type_and_are_keyed_by_their_text():
    frame = pd.DataFrame({"year": [2021] * 4 + [2020] * 4, "hours": [10.0, 20, 30, 40, 15, 25, 35, 45]})
    result = dravik3.fit_groups(frame, by="year", time="hours")
    assert list(result.year) == [2020, 2021] and result.year.dtype == np.int64
    # 1 and "1" have one text: one group, the value first met.
    mixed = pd.DataFrame({"k": [1, "1", 1, "1"], "hours": [10.0, 20, 30, 40]})
    assert dravik3.fit_groups(mixed, by="k", time="hours").k.tolist() == [1]


def test_bad_groups_are_reported_and_the_others_go_on():
    frame = pd.DataFrame({
        "part": ["ok"] * 5 + ["suspended"] * 3 + ["bad"] * 3 + ["one"] * 2,
        "hours": [10, 20, 30, 40, 50, 5, 6, 7, 8, -1, 9, 100, 200.0],
        "failed": [1, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0],
    })
    for method in ("rr", "mle"):
        result = dravik3.fit_groups(frame, by="part", time="hours", state="failed", method=method).set_index("part")
        assert result.loc["ok", "problem"] == "" and np.isfinite(result.loc["ok", "scale"])
        assert "suspended" in result.loc["suspended", "problem"]
        assert "row 9" in result.loc["bad", "problem"] and "negative" in result.loc["bad", "problem"]
        assert np.isnan(result.loc["bad", "scale"])
        if method == "rr":
            assert "failure" in result.loc["one", "problem"]


def test_refusals_before_any_fit():
    frame = fleet()
    with pytest.raises(ValueError, match="not in the frame"):
        dravik3.fit_groups(frame, by="nosuch", time="hours")
    with pytest.raises(ValueError, match="not a state"):
        dravik3.fit_groups(frame.assign(failed=2), by="part", time="hours", state="failed")
    with pytest.raises(ValueError, match="level"):
        dravik3.fit_groups(frame, by="part", time="hours", ci=1.5, method="mle")
    with pytest.raises(ValueError, match="unknown"):
        dravik3.fit_groups(frame, by="part", time="hours", dist="nosuch")
    empty = dravik3.fit_groups(frame.iloc[:0], by="part", time="hours")
    assert len(empty) == 0 and "scale" in empty.columns


def test_interval_rows_and_counts():
    frame = pd.DataFrame({"lot": ["a"] * 4 + ["b"] * 4,
                          "lower": [0, 100, 200, 300, 50, 50, 150, 400.0],
                          "upper": [100, 200, 300, np.inf, 100, 150, 400, np.inf],
                          "n": [3, 5, 2, 10, 1, 4, 6, 9]})
    result = dravik3.fit_groups(frame, by="lot", lower="lower", upper="upper", count="n", method="mle")
    for _, row in result.iterrows():
        sub = alone(frame, lot=row.lot)
        one = dravik3.fit_intervals(sub.lower, sub.upper, sub.n, method="mle")
        assert bits([row["scale"], row["shape"], row["B10_lower"]]) == bits(
            [one.parameters["scale"], one.parameters["shape"], one.bounds["B10"][0]])


def tool():
    path = os.environ.get("DRAVIK3_TOOL")
    if not path:
        pytest.skip("DRAVIK3_TOOL is not set (ctest sets it)")
    return path


def test_the_same_as_the_tools_json_and_summary(tmp_path):
    frame = fleet(seed=4)
    frame["state"] = np.where(frame.failed, "F", "S")
    csv = tmp_path / "fleet.csv"
    frame[["plant", "part", "mode", "hours", "state"]].to_csv(csv, index=False)
    summary = tmp_path / "summary.csv"
    dists = ["weibull", "lognormal"]
    run = subprocess.run([tool(), "fit", str(csv), "--by", "part,mode", "--method", "mle", "--dist", ",".join(dists),
                          "--json", "--summary", str(summary)], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    ours = dravik3.fit_groups(frame, by=["part", "mode"], time="hours", state="state", dist=dists, method="mle")
    theirs = pd.read_csv(summary, keep_default_na=False, na_values=[""], float_precision="round_trip")
    assert list(theirs.columns) == list(ours.columns)
    assert list(zip(theirs.part, theirs["mode"], theirs.model)) == list(zip(ours.part, ours["mode"], ours.model))
    numbers = ours.columns[4:-1]
    assert bits(theirs[numbers].to_numpy()) == bits(ours[numbers].to_numpy())
    lines = [json.loads(line) for line in run.stdout.splitlines()]
    assert [(l["group"]["part"], l["group"]["mode"]) for l in lines] == list(dict.fromkeys(zip(ours.part, ours["mode"])))
    for line in lines:
        for fit in line["fits"]:
            row = ours[(ours.part == line["group"]["part"]) & (ours["mode"] == line["group"]["mode"]) &
                       (ours.model == fit["distribution"])].iloc[0]
            for name, value in fit["parameters"].items():
                assert bits(row[name]) == bits(value)
                assert bits([row[name + "_lower"], row[name + "_upper"]]) == bits(fit["bounds"][name])
            assert bits([row.loglik, row.aicc, row.bic, row.B10]) == bits([fit["loglik"], fit["aicc"], fit["bic"],
                                                                           fit["B10"]])


def test_growth_groups_as_each_system_alone():
    systems = {"s1": [2.6, 5, 16.5, 21, 30, 40, 55.5, 70, 95], "s2": [3, 9, 30, 31, 60, 80], "s0": [10, 20]}
    frame = pd.DataFrame([{"system": s, "time": t, "failed": True} for s in systems for t in systems[s]] +
                         [{"system": "s1", "time": 99.0, "failed": False}])
    result = dravik3.growth_groups(frame, by="system", state="failed", end=100)
    assert list(result.system) == ["s0", "s1", "s2"]
    assert result.problem[0] != "" and np.isnan(result.beta[0])
    for k, s in ((1, "s1"), (2, "s2")):
        one = dravik3.crow_amsaa(systems[s], end=100)
        assert result.problem[k] == "" and result.failures[k] == len(systems[s])
        assert bits([result.beta[k], result["lambda"][k], result.beta_lower[k], result.loglik[k]]) == bits(
            [one.beta, one.lambda_, one.bounds["beta"][0], one.log_likelihood])
