"""mcf_groups on a pandas (and Dask) DataFrame: every group's rows the same
bits as dravik3.mcf of its rows alone and as the tool's --json; bad groups
reported per group, options refused before any group."""

import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

import dravik3

pd = pytest.importorskip("pandas")

from conftest import bits  # noqa: E402

VALVE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "valve-seats.csv"
STEPS = ["age", "events", "at_risk", "mcf", "naive_variance", "robust_variance", "se", "lower", "upper", "rate"]
COSTS = ["cost", "cost_mcf", "cost_naive_variance", "cost_robust_variance", "cost_se", "cost_lower", "cost_upper"]


def fleet():
    """The valve seats by plant and shift, with costs; the same system names
    in "east" and "west"; plant "bad" with an event after its end."""
    frame = pd.read_csv(VALVE)
    frame["plant"] = np.where(frame.system < 400, "east", "west")
    frame["shift"] = np.where(frame.system % 2 == 1, "a", "B")
    # Names shared across the groups: s1, s2, ... within each plant.
    rank = frame.groupby("plant").system.rank(method="dense").astype(int)
    frame["system"] = "s" + rank.astype(str)
    frame["cost"] = np.where(frame.age.isna(), np.nan, 10.0 + np.arange(len(frame)) % 5)
    # A system's end on its first row only: the others leave it to that one.
    frame.loc[frame.duplicated(["plant", "system"]), "end"] = np.nan
    bad = pd.DataFrame({"system": [900, 901], "age": [12.0, np.nan], "end": [10.0, 20.0], "plant": ["bad", "bad"],
                        "shift": ["a", "a"], "cost": [1.0, np.nan]})
    return pd.concat([frame.iloc[:30], bad, frame.iloc[30:]], ignore_index=True)


@pytest.mark.parametrize("options", [{}, {"level": 0.95, "variance": "naive"}, {"cost": "cost"}])
def test_each_group_as_its_rows_alone(options):
    frame = fleet()
    out = dravik3.mcf_groups(frame, by=["plant", "shift"], **options)
    keys = list(dict.fromkeys(zip(out.plant, out["shift"])))
    assert keys == [("bad", "a"), ("east", "B"), ("east", "a"), ("west", "B"), ("west", "a")]
    names = STEPS + (COSTS if "cost" in options else [])
    assert list(out.columns) == ["plant", "shift", "systems"] + names + ["problem"]
    for plant, shift in keys:
        rows = out[(out.plant == plant) & (out["shift"] == shift)]
        own = frame[(frame.plant == plant) & (frame["shift"] == shift)]
        if plant == "bad":
            assert len(rows) == 1 and np.isnan(rows.mcf.iloc[0]) and rows.events.iloc[0] == 0
            with pytest.raises(dravik3.Dravik3Error) as refused:
                dravik3.mcf(own.system, own.age, own.end, cost=own.cost if "cost" in options else None,
                            **{k: v for k, v in options.items() if k != "cost"})
            assert rows.problem.iloc[0] == str(refused.value)
            continue
        m = dravik3.mcf(own.system, own.age, own.end, cost=own.cost if "cost" in options else None,
                        **{k: v for k, v in options.items() if k != "cost"})
        assert (rows.problem == "").all()
        assert (rows.systems == m.systems).all()
        for name in names:
            assert bits(rows[name].to_numpy()) == bits(getattr(m, name)), name


def test_the_same_bits_whatever_the_threads_and_the_row_order():
    frame = fleet()
    one = dravik3.mcf_groups(frame, by="plant", threads=1)
    shuffled = frame.sample(frac=1.0, random_state=2)
    many = dravik3.mcf_groups(shuffled, by="plant", threads=4)
    assert bits(one[STEPS].to_numpy()) == bits(many[STEPS].to_numpy())


def test_a_bad_row_is_named_by_its_index_label():
    frame = fleet()
    frame.loc[5, "age"] = -3.0
    frame.index = frame.index + 100
    out = dravik3.mcf_groups(frame, by="plant")
    problem = out[out.plant == "east"].problem.iloc[0]
    assert problem.startswith("row 105: the age -3"), problem
    assert (out[out.plant == "west"].problem == "").all()


def test_refusals_before_any_group():
    frame = fleet()
    for kwargs, words in (({"level": 1.0}, "confidence level"), ({"variance": "poisson"}, "variance"),
                          ({"end": "stop"}, "end column 'stop' is not in the frame"),
                          ({"by": "region"}, "by column 'region'")):
        with pytest.raises(dravik3.Dravik3Error, match=words):
            dravik3.mcf_groups(frame, **{"by": "plant", **kwargs})


def tool():
    path = os.environ.get("DRAVIK3_TOOL")
    if not path:
        pytest.skip("DRAVIK3_TOOL is not set (ctest sets it)")
    return path


def test_the_same_as_the_tools_json(tmp_path):
    frame = fleet()
    csv = tmp_path / "fleet.csv"
    frame.to_csv(csv, index=False)
    run = subprocess.run([tool(), "mcf", str(csv), "--by", "plant", "--cost", "cost", "--json"], capture_output=True,
                         text=True, timeout=120)
    assert run.returncode == 1 and "1 of 3 groups" in run.stderr
    ours = dravik3.mcf_groups(frame, by="plant", cost="cost")
    for line in map(json.loads, run.stdout.splitlines()):
        rows = ours[ours.plant == line["group"]["plant"]]
        if "problem" in line:
            assert line["problem"].endswith(rows.problem.iloc[0])
            continue
        for name, key in (("age", "age"), ("mcf", "mcf"), ("lower", "lower"), ("upper", "upper"),
                          ("cost_mcf", "cost_mcf")):
            assert bits(rows[name].to_numpy()) == bits([s[key] for s in line["steps"]]), name


def test_dask_the_pandas_paths_rows_and_bits():
    dd = pytest.importorskip("dask.dataframe")
    import dravik3.dask

    frame = fleet()
    result = dravik3.dask.mcf_groups(dd.from_pandas(frame, npartitions=4), by=["plant", "shift"], cost="cost")
    computed = dravik3.dask.in_key_order(result.compute(scheduler="sync"), ["plant", "shift"])
    expected = dravik3.mcf_groups(frame, by=["plant", "shift"], cost="cost")
    assert list(computed.columns) == list(expected.columns)
    assert list(computed.plant) == list(expected.plant) and list(computed.problem) == list(expected.problem)
    assert bits(computed[STEPS + COSTS].to_numpy()) == bits(expected[STEPS + COSTS].to_numpy())
