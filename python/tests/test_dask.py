"""dravik3.dask.fit_groups on a distributed.LocalCluster of two worker
processes on the loopback interface, started and stopped here: the same
rows and bits as the pandas path, with a worker killed mid-run and with bad
groups."""

import os
import signal
import time

import numpy as np
import pytest

pd = pytest.importorskip("pandas")
dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")

import dravik3  # noqa: E402
import dravik3.dask  # noqa: E402

from conftest import bits  # noqa: E402

BY = ["part", "mode"]
OPTIONS = {"time": "hours", "state": "failed", "dist": ["weibull", "lognormal"], "method": "mle"}


def fleet(parts=60, per_group=50, seed=2):
    rng = np.random.default_rng(seed)
    n = parts * 2 * per_group
    part = np.repeat([f"P{k:03d}" for k in range(parts)], 2 * per_group)
    mode = np.tile(np.repeat(["crack", "wear"], per_group), parts)
    t = rng.weibull(1.7, n) * 1000
    frame = pd.DataFrame({"part": part, "mode": mode, "hours": np.minimum(t, 1500), "failed": t < 1500})
    # Rows in no order, so that every input partition holds some of each group.
    return frame.sample(frac=1, random_state=seed).reset_index(drop=True)


def same(a, b):
    pd.testing.assert_frame_equal(a, b, check_exact=True)
    numbers = a.select_dtypes("float64").columns
    assert bits(a[numbers].to_numpy()) == bits(b[numbers].to_numpy())


@pytest.fixture(scope="module")
def client():
    # Two worker processes (each restarted by its nanny when it dies), one
    # thread each, on 127.0.0.1, no dashboard; closed however the tests end.
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                       dashboard_address=None, scheduler_port=0, worker_dashboard_address=None,
                                       silence_logs=40, timeout=60)
    c = distributed.Client(cluster, timeout=60)
    try:
        c.wait_for_workers(2, timeout=60)
        yield c
    finally:
        c.close(timeout=30)
        cluster.close(timeout=30)


def test_the_pandas_paths_rows_and_bits(client):
    frame = fleet()
    result = dravik3.dask.fit_groups(dd.from_pandas(frame, npartitions=6), by=BY, **OPTIONS)
    assert result.dtypes.to_dict() == dravik3.fit_groups(frame.iloc[:0], by=BY, **OPTIONS).dtypes.to_dict()
    computed = client.compute(result).result(timeout=120)
    same(dravik3.dask.in_key_order(computed, BY), dravik3.fit_groups(frame, by=BY, **OPTIONS))


def test_a_frame_partitioned_by_key_needs_no_shuffle(client):
    import dask
    frame = fleet(parts=12)
    parts = sorted(frame.part.unique())
    pieces = [dask.delayed(lambda k: frame[frame.part.isin(parts[k::3])])(k) for k in range(3)]
    partitioned = dd.from_delayed(pieces, meta=frame.iloc[:0])
    result = dravik3.dask.fit_groups(partitioned, by=BY, partitioned=True, **OPTIONS)
    computed = client.compute(result).result(timeout=120)
    same(dravik3.dask.in_key_order(computed, BY), dravik3.fit_groups(frame, by=BY, **OPTIONS))


def test_a_worker_killed_mid_run_and_the_result_complete(client):
    frame = fleet(parts=80, seed=5)
    expected = dravik3.fit_groups(frame, by=BY, **OPTIONS)
    result = dravik3.dask.fit_groups(dd.from_pandas(frame, npartitions=8), by=BY, npartitions=16, **OPTIONS)
    parts = client.compute(result.to_delayed())
    # Once the first partition is fitted, the process of a worker that holds
    # results (or runs tasks) is killed: its results are lost and computed
    # again, its tasks run elsewhere or on the worker its nanny restarts.
    distributed.wait(parts, return_when="FIRST_COMPLETED", timeout=120)
    holders = {w for part in parts if part.done() for w in client.who_has([part]).get(part.key, ())}
    victim = sorted(holders)[0] if holders else sorted(client.scheduler_info()["workers"])[0]
    pid = client.run(os.getpid, workers=[victim])[victim]
    os.kill(pid, signal.SIGKILL)
    deadline = time.monotonic() + 60
    while victim in client.scheduler_info()["workers"] and time.monotonic() < deadline:
        time.sleep(0.1)
    computed = pd.concat(client.gather(parts), ignore_index=True)
    same(dravik3.dask.in_key_order(computed, BY), expected)
    client.wait_for_workers(2, timeout=60)
    assert pid not in client.run(os.getpid).values(), "the worker was not killed"


def test_bad_groups_reported_per_group(client):
    frame = fleet(parts=4)
    extra = pd.DataFrame({"part": ["ONE", "ONE", "ALL", "ALL", "BAD", "BAD", "BAD"],
                          "mode": ["wear"] * 7,
                          "hours": [10.0, 20, 30, 40, 50, -3, 70],
                          "failed": [True, False, False, False, True, True, True]})
    frame = pd.concat([frame, extra], ignore_index=True)
    options = dict(OPTIONS, method="rr")
    result = dravik3.dask.fit_groups(dd.from_pandas(frame, npartitions=3), by=BY, **options)
    computed = dravik3.dask.in_key_order(client.compute(result).result(timeout=120), BY)
    same(computed, dravik3.fit_groups(frame, by=BY, **options))
    problem = computed.set_index("part").problem
    assert (problem["ALL"] != "").all() and (problem["ONE"] != "").all()
    assert problem["BAD"].str.contains("row 405: ").all()
    assert (problem.drop(["ALL", "ONE", "BAD"]) == "").all()


# Keys whose order as Python values or texts is not the library's byte order:
# lots as numbers (9 < 10 < 100; as text "10" < "100" < "9"), parts in mixed
# case and accents (by code point: "B" < "a" < "z" < "É" < "é", no case
# folding) and a byte that is not UTF-8 (read with surrogateescape: "\udcff"
# sorts before "\ue000" as a str, after it as the byte 0xFF).
PARTS = ["b", "B", "a", "É", "é", "z", "\ue000", b"\xff".decode("utf-8", "surrogateescape")]
LOTS = [100, 9, 10]


def keyed_fleet(per_group=6, seed=3):
    rng = np.random.default_rng(seed)
    rows = [(p, lot) for p in PARTS for lot in LOTS for _ in range(per_group)]
    t = rng.weibull(2.0, len(rows)) * 100
    frame = pd.DataFrame({"part": [r[0] for r in rows], "lot": [r[1] for r in rows], "hours": t})
    return frame.sample(frac=1, random_state=seed).reset_index(drop=True)


def test_dask_pandas_and_the_tool_agree_on_the_order_of_keys(client, tmp_path):
    import subprocess
    frame = keyed_fleet()
    by = ["part", "lot"]
    options = {"time": "hours", "dist": "weibull", "method": "mle"}
    expected = dravik3.fit_groups(frame, by=by, **options)
    result = dravik3.dask.fit_groups(dd.from_pandas(frame, npartitions=4), by=by, **options)
    computed = client.compute(result).result(timeout=120)
    same(dravik3.dask.in_key_order(computed, by), expected)
    in_bytes = sorted((str(p).encode("utf-8", "surrogateescape"), str(lot).encode()) for p in PARTS for lot in LOTS)
    assert [(p.encode("utf-8", "surrogateescape"), str(lot).encode()) for p, lot in
            zip(expected.part, expected.lot)] == in_bytes
    assert list(zip(expected.part, expected.lot)) != sorted(zip(expected.part, expected.lot)), \
        "the keys do not tell the byte order from Python's"
    tool = os.environ.get("DRAVIK3_TOOL")
    if not tool:
        pytest.skip("DRAVIK3_TOOL is not set (the build sets it)")
    path = tmp_path / "keys.csv"
    path.write_bytes(("part,lot,hours\n" + "".join(f"{p},{lot},{t!r}\n" for p, lot, t in
                                                   zip(frame.part, frame.lot, frame.hours)))
                     .encode("utf-8", "surrogateescape"))
    out = subprocess.run([tool, "fit", "--by", "part,lot", "--method", "mle", "--dist", "weibull", "--json",
                          str(path)], capture_output=True, timeout=120, check=True).stdout
    import json
    groups = [json.loads(line)["group"] for line in out.splitlines()]
    # The tool writes a byte that is not UTF-8 as U+FFFD.
    shown = [(p.encode("utf-8", "surrogateescape").decode("utf-8", "replace"), str(lot))
             for p, lot in zip(expected.part, expected.lot)]
    assert [(g["part"], g["lot"]) for g in groups] == shown
