#!/usr/bin/env python3
"""The dravik3 tool's whole jobs against the scripts a user would write with
pandas, numpy and scipy instead, timed in one run on the same files:

* fit --method mle --dist all: pandas.read_csv, then the five models
  (Weibull, three-parameter Weibull, exponential, normal, log-normal) by
  numpy log-likelihoods with suspensions minimised by scipy BFGS, the
  three-parameter Weibull's location by a bounded scalar search of its
  profile, each with its inverse-Hessian covariance;
* growth (Crow-AMSAA, failure-terminated): pandas.read_csv, beta and lambda
  in closed form, the chi-square bounds on beta and lambda and a normal
  approximation of the instantaneous MTBF bound, the Cramer-von Mises
  statistic and the Laplace test in numpy.

Prints seconds (best of the repetitions, the whole process for the tool,
the script's own work after its imports for the peer) and peer / ours.
With --tool-cpus the tool runs on those processors (taskset -c), wherever
the script runs: the scripts use one processor, the tool all it is given.

The job "cores" times the tool's fit --dist all (rank regression, five
models) on --cores-rows rows on one processor (taskset -c FIRST) and on
the --tool-cpus processors (default 0-7), and prints one / many.

    bench/tool_peers.py TOOL [--rows 1000000] [--repetitions 3] [--jobs fit,growth,cores]
                             [--tool-cpus 0-7] [--cores-rows 10000000]
"""
from __future__ import annotations

import argparse
import os
import subprocess
import sys
import tempfile
import time

import numpy as np


def best(repetitions, f):
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return min(times)


def write_life(path, rows, seed=11):
    rng = np.random.default_rng(seed)
    t = 100.0 * rng.weibull(1.6, rows)
    s = np.where(rng.random(rows) < 0.3, "S", "F")
    with open(path, "w") as f:
        f.write("time,state\n")
        f.write("\n".join("%.6f,%s" % (a, b) for a, b in zip(t, s)) + "\n")


def write_growth(path, rows, seed=12):
    rng = np.random.default_rng(seed)
    gaps = rng.exponential(1.0, rows) * (1 + np.arange(rows)) ** 0.3
    with open(path, "w") as f:
        f.write("\n".join("%.9g" % x for x in np.cumsum(gaps)) + "\n")


def peer_fit(path):
    import pandas as pd
    from scipy import optimize, special
    d = pd.read_csv(path)
    t = d["time"].to_numpy()
    failed = (d["state"] == "F").to_numpy()

    def fit(nll, start):
        r = optimize.minimize(nll, start, method="BFGS")
        return r.x, r.hess_inv

    def sev(y, mu, s):
        z = (y - mu) / np.exp(s)
        zf, zs = z[failed], z[~failed]
        return -(np.sum(zf - np.exp(zf) - s) - np.sum(np.exp(zs)))

    def gauss(y, mu, s):
        z = (y - mu) / np.exp(s)
        return -(np.sum(-0.5 * z[failed] ** 2 - s) + np.sum(special.log_ndtr(-z[~failed])))

    y = np.log(t)
    m, sd = y[failed].mean(), y[failed].std()
    fit(lambda p: sev(y, p[0], p[1]), [m, np.log(sd)])
    fit(lambda p: sev(y, p[0], 0.0), [m])
    fit(lambda p: gauss(y, p[0], p[1]), [m, np.log(sd)])
    fit(lambda p: gauss(t, p[0], p[1]), [t[failed].mean(), np.log(t[failed].std())])
    t1 = t[failed].min()

    def profile(g):
        yg = np.log(t - g)
        return optimize.minimize(lambda p: sev(yg, p[0], p[1]), [m, np.log(sd)], method="BFGS").fun

    g = optimize.minimize_scalar(profile, bounds=(0, t1 * (1 - 1e-9)), method="bounded").x
    yg = np.log(t - g)
    fit(lambda p: sev(yg, p[0], p[1]), [m, np.log(sd)])


def peer_growth(path):
    import pandas as pd
    from scipy import stats
    t = pd.read_csv(path, header=None)[0].to_numpy()
    n = t.size
    T = t[-1]
    logs = np.log(T / t[:-1])
    beta = n / logs.sum()
    lam = n / T ** beta
    stats.chi2.ppf([0.05, 0.95], 2 * (n - 1))
    stats.chi2.ppf([0.05, 0.95], 2 * n)
    m = T ** (1 - beta) / (lam * beta)
    m * np.exp(np.array([-1, 1]) * 1.645 * np.sqrt(2 / n))
    bbar = (n - 2) / n * beta
    i = np.arange(1, n)
    np.sum(((t[:-1] / T) ** bbar - (2 * i - 1) / (2 * (n - 1))) ** 2) + 1 / (12 * (n - 1))
    (t[:-1].mean() - T / 2) / (T * np.sqrt(1 / (12 * (n - 1))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--jobs", default="fit,growth", help="which jobs, comma-separated: fit, growth, cores")
    parser.add_argument("--tool-cpus", default="", help="run the tool on these processors (taskset -c LIST)")
    parser.add_argument("--cores-rows", type=int, default=10000000)
    a = parser.parse_args()
    jobs = set(a.jobs.split(","))
    pinned = ["taskset", "-c", a.tool_cpus] if a.tool_cpus else []
    with tempfile.TemporaryDirectory() as folder:
        life = os.path.join(folder, "life.csv")
        growth = os.path.join(folder, "growth.csv")
        write_life(life, a.rows)
        write_growth(growth, a.rows)
        run = lambda *args: subprocess.run([*pinned, a.tool, *args], check=True, stdout=subprocess.DEVNULL)
        rows = [
            ("fit --method mle --dist all", lambda: run("fit", "--method", "mle", "--dist", "all", life),
             lambda: peer_fit(life)),
            ("growth", lambda: run("growth", growth), lambda: peer_growth(growth)),
        ]
        print("%-30s %9s %10s %12s %8s" % ("job", "rows", "tool s", "pandas s", "ratio"))
        for name, ours, peer in rows:
            if name.split()[0] not in jobs:
                continue
            o = best(a.repetitions, ours)
            p = best(a.repetitions, peer)
            print("%-30s %9d %10.3f %12.3f %8.2f" % (name, a.rows, o, p, p / o))
        if "cores" in jobs:
            many = a.tool_cpus or "0-7"
            one = many.split(",")[0].split("-")[0]
            big = os.path.join(folder, "cores.csv")
            write_life(big, a.cores_rows)
            times = {}
            for cpus in (one, many):
                times[cpus] = best(a.repetitions, lambda: subprocess.run(
                    ["taskset", "-c", cpus, a.tool, "fit", "--dist", "all", big], check=True,
                    stdout=subprocess.DEVNULL))
            print("%-30s %9d %10.3f %12.3f %8.2f   (processor %s / processors %s)" % (
                "fit --dist all, 1 : many", a.cores_rows, times[many], times[one], times[one] / times[many],
                one, many))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
