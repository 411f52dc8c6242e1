#!/usr/bin/env python3
"""The Weibull-Arrhenius accelerated-life fit against R's survreg, timed in
one run on the same units:

* ours: the library's fit_alt (Weibull, Arrhenius, Fisher bounds at 90 %,
  the fits of each level alone and the two likelihood-ratio tests), timed
  by bench/alt_fit.cpp (build/bench/bench/dravik3_alt_fit, or --cpp) with
  the CSV read beforehand;
* the Python package: dravik3.alt(model="arrhenius", dist="weibull"), the
  units already in numpy arrays (the library's fit, the grouping of the
  units into levels and the results' conversion);
* the tool: whole runs of `dravik3 alt FILE --stress T --units K` on the CSV
  (reading the file included), when a tool is given;
* R survreg (Debian r-cran-survival), when Rscript is found:
  survreg(Surv(t, status) ~ I(1/T), dist = "weibull") timed in R with the
  CSV read beforehand.

The CSV is written once: n units spread evenly over 350, 370, 390 and 410 K,
Weibull lives (shape 2) with scale exp(-10 + 6000/T), each ended at a
uniform time in [0, 3 scale), a unit whose life exceeds it a suspension
there (about a third). Prints the median seconds of each, the ratios to
ours, and how far survreg's estimate and log-likelihood are from ours.

    bench/alt_peers.py [--n 1000000] [--repetitions 5] [--cpp build/bench/bench/dravik3_alt_fit]
                       [--tool build/default/tools/dravik3/dravik3] [--no-r]

Needs DRAVIK3_LIBRARY (or the package's own search) and numpy.
"""
from __future__ import annotations

import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python"))
import dravik3  # noqa: E402

TEMPERATURES = (350.0, 370.0, 390.0, 410.0)


def generate(n, seed=20261226):
    rng = np.random.default_rng(seed)
    per = n // len(TEMPERATURES)
    t, failed, temp = [], [], []
    for kelvin in TEMPERATURES:
        eta = math.exp(-10 + 6000 / kelvin)
        life = eta * np.sqrt(-np.log1p(-rng.random(per)))
        end = 3 * eta * rng.random(per)
        fails = life <= end
        t.append(np.where(fails, life, end))
        failed.append(fails)
        temp.append(np.full(per, kelvin))
    return np.concatenate(t), np.concatenate(failed), np.concatenate(temp)


def write_csv(path, t, failed, temp):
    with open(path, "w") as out:
        out.write("t,status,T\n")
        np.savetxt(out, np.column_stack([t, failed.astype(float), temp]), fmt=["%.17g", "%d", "%.17g"],
                   delimiter=",")


def median_seconds(repetitions, f):
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


R_SCRIPT = r"""
suppressMessages(library(survival))
args <- commandArgs(trailingOnly = TRUE)
d <- read.csv(args[1])
reps <- as.integer(args[2])
times <- numeric(reps)
for (k in seq_len(reps))
  times[k] <- system.time(fit <- survreg(Surv(t, status) ~ I(1/T), data = d, dist = "weibull"))[["elapsed"]]
cat("seconds", median(times), "\n")
cat(sprintf("estimate %.17g %.17g %.17g %.17g\n", coef(fit)[1], coef(fit)[2], 1 / fit$scale, fit$loglik[2]))
"""


def parse(out):
    seconds, estimate = None, None
    for line in out.splitlines():
        words = line.split()
        if words and words[0] == "seconds":
            seconds = float(words[1])
        if words and words[0] == "estimate":
            estimate = [float(w) for w in words[1:]]
    return seconds, estimate


def run_r(csv, repetitions):
    with tempfile.NamedTemporaryFile("w", suffix=".R", delete=False) as script:
        script.write(R_SCRIPT)
    try:
        out = subprocess.run(["Rscript", script.name, csv, str(repetitions)], check=True, capture_output=True,
                             text=True).stdout
    finally:
        os.unlink(script.name)
    return parse(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--n", type=int, default=1000000)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--cpp", default=str(Path(__file__).resolve().parent.parent / "build/bench/bench/dravik3_alt_fit"),
                        help="the bench/alt_fit.cpp program")
    parser.add_argument("--tool", help="the dravik3 tool, for whole runs of dravik3 alt")
    parser.add_argument("--no-r", action="store_true", help="leave survreg out")
    args = parser.parse_args()

    t, failed, temp = generate(args.n)
    with tempfile.TemporaryDirectory() as folder:
        csv = str(Path(folder) / "alt.csv")
        write_csv(csv, t, failed, temp)
        result = {}

        out = subprocess.run([args.cpp, csv, str(args.repetitions)], check=True, capture_output=True,
                             text=True).stdout
        seconds, ours = parse(out)
        rows = [("fit_alt (the library, C++)", seconds)]

        def python():
            result["fit"] = dravik3.alt(t, failed, temp, model="arrhenius", dist="weibull")

        rows.append(("dravik3.alt (the Python package)", median_seconds(args.repetitions, python)))
        if args.tool:
            command = [args.tool, "alt", csv, "--stress", "T", "--units", "K", "--time", "t", "--state", "status"]

            def tool():
                subprocess.run(command, check=True, stdout=subprocess.DEVNULL)

            rows.append(("dravik3 alt (whole run, reading included)", median_seconds(args.repetitions, tool)))
        estimate = None
        if not args.no_r and shutil.which("Rscript") is not None:
            seconds, estimate = run_r(csv, args.repetitions)
            rows.append(("R survreg(Surv(t, status) ~ I(1/T), dist = \"weibull\")", seconds))

    print(f"{args.n} units at {len(TEMPERATURES)} temperatures, {int(failed.sum())} failures; "
          f"median of {args.repetitions} (seconds; peer / ours, above 1: ours is faster)")
    base = rows[0][1]
    for name, seconds in rows:
        print(f"  {name:58s} {seconds:9.4f}  {seconds / base:7.2f}")
    print(f"  ours:    a {ours[0]:.10g}  b {ours[1]:.10g}  shape {ours[2]:.10g}  loglik {ours[3]:.10f}")
    if estimate is not None:
        print(f"  survreg: a {estimate[0]:.10g}  b {estimate[1]:.10g}  shape {estimate[2]:.10g}  "
              f"loglik {estimate[3]:.10f}")
        worst = max(abs(x - y) / abs(y) for x, y in zip(ours[:3], estimate[:3]))
        print(f"  largest relative difference of the estimates {worst:.2g}; "
              f"loglik, ours minus survreg's {ours[3] - estimate[3]:.3g}")


if __name__ == "__main__":
    main()
