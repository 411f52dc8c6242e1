#!/usr/bin/env python3
"""Fleet scale: G groups of N right-censored Weibull units (10^4 x 10^3 =
10^7 rows by default), Weibull rank regression and likelihood with Fisher
bounds, timed whole (best of the repetitions, wall clock):

* tool_groups: dravik3 fit FLEET --by part --dist weibull --summary S.csv
  on every usable processor, against tool_one: dravik3 fit ALL (the same
  rows without the part column) --dist weibull, one fit of 10^7 units;
  the peak resident memory of each from /usr/bin/time -v;
* python_groups: pandas.read_csv of FLEET and dravik3.fit_groups, against
  tool_groups; and each alone (python_read_csv, python_fit_groups_only, the
  frame in memory);
* dask: dravik3.dask.fit_groups on a distributed.LocalCluster of 1, 2, 4, 8
  worker processes of one thread each (loopback, no dashboard), the frame
  made on the workers, a partition per 1/(4 workers) of the groups, each
  group in one partition (partitioned=True, no shuffle); and, on a tenth of
  the rows, with the shuffle.

The per-group overhead of the library's group layer is
build/bench/bench/dravik3_fleet_overhead's (C++, the same sizes).

    bench/fleet.py TOOL [--groups 10000] [--units 1000] [--repetitions 2] [--workers 1,2,4,8]

Prints JSON. Needs the analysis library (DRAVIK3_LIBRARY) and the package on
PYTHONPATH, pandas, dask and distributed.
"""
from __future__ import annotations

import argparse
import atexit
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np


def best(repetitions, f):
    out = []
    for _ in range(repetitions):
        start = time.perf_counter()
        f()
        out.append(time.perf_counter() - start)
    return min(out)


def frame_of(first, last, units, seed):
    """Groups first..last-1, each of `units` units: Weibull(1.6, 100) lives,
    30 % suspended at a uniform fraction of their life."""
    import pandas as pd
    rng = np.random.default_rng(seed + first)
    groups = last - first
    n = groups * units
    life = 100.0 * rng.weibull(1.6, n)
    suspended = rng.random(n) < 0.3
    hours = np.where(suspended, life * rng.random(n), life)
    part = np.repeat(np.array([f"P{g:05d}" for g in range(first, last)], dtype=object), units)
    return pd.DataFrame({"part": part, "hours": np.round(hours, 4), "state": np.where(suspended, "S", "F")})


def timed_run(args):
    """Seconds and peak resident memory (kB) of a whole run, through
    /usr/bin/time -v."""
    start = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-v", *args], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if p.returncode != 0:
        raise SystemExit(f"{args}: exit {p.returncode}: {p.stderr[-2000:]}")
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr).group(1))
    return seconds, peak


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("--groups", type=int, default=10000)
    parser.add_argument("--units", type=int, default=1000)
    parser.add_argument("--repetitions", type=int, default=2)
    parser.add_argument("--workers", default="1,2,4,8")
    a = parser.parse_args()
    import pandas as pd
    import dravik3
    import dravik3.dask

    out = {"groups": a.groups, "units": a.units, "rows": a.groups * a.units, "cpus": len(os.sched_getaffinity(0))}
    work = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, work, ignore_errors=True)
    fleet, whole, summary = (os.path.join(work, n) for n in ("fleet.csv", "all.csv", "summary.csv"))
    frame = frame_of(0, a.groups, a.units, 1)
    frame.to_csv(fleet, index=False)
    frame[["hours", "state"]].to_csv(whole, index=False)
    out["file_mb"] = round(os.path.getsize(fleet) / 2**20, 1)
    for method in ("rr", "mle"):
        grouped = [a.tool, "fit", fleet, "--by", "part", "--dist", "weibull", "--method", method, "--summary", summary]
        one = [a.tool, "fit", whole, "--dist", "weibull", "--method", method]
        runs = [timed_run(grouped) for _ in range(a.repetitions)]
        out[f"tool_groups_{method}_s"] = round(min(r[0] for r in runs), 3)
        out[f"tool_groups_{method}_peak_mb"] = round(max(r[1] for r in runs) / 1024, 1)
        runs = [timed_run(one) for _ in range(a.repetitions)]
        out[f"tool_one_{method}_s"] = round(min(r[0] for r in runs), 3)
        out[f"tool_one_{method}_peak_mb"] = round(max(r[1] for r in runs) / 1024, 1)
        out[f"tool_groups_over_one_{method}"] = round(out[f"tool_groups_{method}_s"] / out[f"tool_one_{method}_s"], 2)

        def python():
            f = pd.read_csv(fleet)
            dravik3.fit_groups(f, by="part", time="hours", state="state", method=method)

        out[f"python_groups_{method}_s"] = round(best(a.repetitions, python), 3)
        in_memory = pd.read_csv(fleet)
        out[f"python_fit_groups_only_{method}_s"] = round(best(a.repetitions, lambda: dravik3.fit_groups(
            in_memory, by="part", time="hours", state="state", method=method)), 3)
        out[f"python_read_csv_s"] = round(best(a.repetitions, lambda: pd.read_csv(fleet)), 3)
        del in_memory
        out[f"python_over_tool_{method}"] = round(out[f"python_groups_{method}_s"] / out[f"tool_groups_{method}_s"], 2)
        print(json.dumps(out), file=sys.stderr)

    import dask
    import dask.dataframe as dd
    import distributed

    def dask_frame(workers, groups):
        parts = 4 * workers
        edges = np.linspace(0, groups, parts + 1).astype(int)
        pieces = [dask.delayed(frame_of)(int(edges[k]), int(edges[k + 1]), a.units, 1) for k in range(parts)]
        return dd.from_delayed(pieces, meta=frame.iloc[:0])

    for workers in [int(w) for w in a.workers.split(",") if w]:
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                                      dashboard_address=None, silence_logs=40) as cluster, \
                distributed.Client(cluster) as client:
            client.wait_for_workers(workers, timeout=120)
            for method in ("rr", "mle"):
                def run():
                    r = dravik3.dask.fit_groups(dask_frame(workers, a.groups), by="part", partitioned=True,
                                                time="hours", state="state", method=method, threads=1)
                    n = client.compute(r.shape[0]).result()
                    assert n == a.groups, n

                out[f"dask_{method}_{workers}_workers_s"] = round(best(a.repetitions, run), 3)

                def shuffled():
                    r = dravik3.dask.fit_groups(dask_frame(workers, a.groups // 10), by="part", time="hours",
                                                state="state", method=method, threads=1)
                    assert client.compute(r.shape[0]).result() == a.groups // 10

                out[f"dask_shuffle_tenth_{method}_{workers}_workers_s"] = round(best(a.repetitions, shuffled), 3)
            print(json.dumps(out), file=sys.stderr)
    for method in ("rr", "mle"):
        base = out.get(f"dask_{method}_1_workers_s")
        for workers in [int(w) for w in a.workers.split(",") if w]:
            key = f"dask_{method}_{workers}_workers_s"
            if base and key in out:
                out[f"dask_{method}_speedup_{workers}"] = round(base / out[key], 2)
    print(json.dumps(out, indent=1))


if __name__ == "__main__":
    main()
