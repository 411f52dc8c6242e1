#!/usr/bin/env python3
"""The analysis library's likelihood fits against the peers a user would
pick instead, timed in one run on the same samples:

* ours: dravik3.fit(method="mle") through the Python package (estimate,
  Fisher bounds at 90 %, B1, B10, B50, log-likelihood, criteria and, for
  complete data, the Anderson-Darling statistic);
* numpy + scipy: the model's log-likelihood in numpy minimised by
  scipy.optimize.minimize(method="BFGS") from a moment start, its inverse
  Hessian the covariance (the estimate alone, for complete exponential and
  normal data their closed forms);
* R survreg (Debian r-cran-survival), when Rscript is found: survreg's own
  timing of the fit in R, data read beforehand.

Samples: Weibull lives (shape 1.8, scale 100), complete, or with 30 % of the
units suspended at a uniform time below their life; log-normal and normal
models fitted to the same lives, the exponential too. Prints one table:
seconds per fit (best of the repetitions) and peer time / ours, and checks
that the estimates agree (to 1e-6 relative).

    bench/likelihood_peers.py [--n 10000,100000,1000000] [--repetitions 5] [--no-r]

Needs DRAVIK3_LIBRARY (or the package's own search), numpy and scipy.
"""
from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
from scipy import optimize, special

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python"))
import dravik3  # noqa: E402


def best_seconds(repetitions, f):
    best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - start)
    return best


def sample(n, suspended, seed=2026):
    rng = np.random.default_rng(seed)
    t = 100.0 * rng.weibull(1.8, n)
    failed = np.ones(n, dtype=bool)
    if suspended:
        chosen = rng.random(n) < 0.3
        t[chosen] = t[chosen] * rng.random(chosen.sum())
        failed[chosen] = False
    return t, failed


# Negative log-likelihoods of ln t (or t) with suspensions, in numpy.
def nll(model, t, failed):
    y = np.log(t) if model != "normal" else t
    yf, ys = y[failed], y[~failed]
    if model in ("weibull", "exponential"):
        def f(p):
            mu, s = (p[0], 0.0) if model == "exponential" else p
            zf, zs = (yf - mu) / np.exp(s), (ys - mu) / np.exp(s)
            return -(np.sum(zf - np.exp(zf) - s - yf) - np.sum(np.exp(zs)))
    else:
        def f(p):
            mu, s = p
            zf, zs = (yf - mu) / np.exp(s), (ys - mu) / np.exp(s)
            jac = yf if model == "lognormal" else 0.0
            return -(np.sum(-0.5 * zf * zf - 0.9189385332046727 - s - jac) + np.sum(special.log_ndtr(-zs)))
    return f, y


def peer_fit(model, t, failed):
    f, y = nll(model, t, failed)
    m, sd = float(np.mean(y[failed])), float(np.std(y[failed]))
    if model == "exponential":
        if failed.all():
            return {"mean": float(np.mean(t))}
        r = optimize.minimize(lambda p: f(p), [m + 0.5772], method="BFGS")
        return {"mean": float(np.exp(r.x[0]))}
    if model == "normal" and failed.all():
        return {"mean": m, "sd": sd}
    start = [m + (0.5772 * sd if model == "weibull" else 0.0), np.log(sd)]
    r = optimize.minimize(f, start, method="BFGS", options={"gtol": 1e-8})
    mu, s = r.x
    if model == "weibull":
        return {"scale": float(np.exp(mu)), "shape": float(np.exp(-s))}
    if model == "lognormal":
        return {"mu": float(mu), "sigma": float(np.exp(s))}
    return {"mean": float(mu), "sd": float(np.exp(s))}


R_SCRIPT = r"""
library(survival)
args <- commandArgs(trailingOnly = TRUE)
d <- read.csv(args[1])
reps <- as.integer(args[2])
for (model in c("weibull", "lognormal", "gaussian", "exponential")) {
  best <- Inf
  for (k in seq_len(reps)) {
    tm <- system.time(fit <- survreg(Surv(time, status) ~ 1, data = d, dist = model))[["elapsed"]]
    best <- min(best, tm)
  }
  cat(model, best, "\n")
}
"""


def r_times(t, failed, repetitions):
    if shutil.which("Rscript") is None:
        return {}
    with tempfile.TemporaryDirectory() as folder:
        data = os.path.join(folder, "d.csv")
        np.savetxt(data, np.column_stack([t, failed.astype(int)]), delimiter=",", header="time,status",
                   comments="", fmt=["%.17g", "%d"])
        script = os.path.join(folder, "fit.R")
        Path(script).write_text(R_SCRIPT)
        out = subprocess.run(["Rscript", script, data, str(repetitions)], capture_output=True, text=True,
                             timeout=3600)
        if out.returncode != 0:
            return {}
        times = {}
        for line in out.stdout.splitlines():
            name, seconds = line.split()
            times["normal" if name == "gaussian" else name] = float(seconds)
        return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--n", default="10000,100000,1000000")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--no-r", action="store_true")
    a = parser.parse_args()
    print("%-12s %-9s %9s %12s %12s %9s %12s %9s" %
          ("model", "data", "n", "ours s", "numpy+scipy", "ratio", "survreg s", "ratio"))
    for n in (int(x) for x in a.n.split(",")):
        for suspended in (False, True):
            t, failed = sample(n, suspended)
            r = {} if a.no_r else r_times(t, failed, max(1, min(a.repetitions, 3)))
            for model in ("weibull", "lognormal", "normal", "exponential"):
                ours = best_seconds(a.repetitions, lambda: dravik3.fit(t, failed, dist=model, method="mle"))
                peer = best_seconds(a.repetitions, lambda: peer_fit(model, t, failed))
                fit = dravik3.fit(t, failed, dist=model, method="mle")
                for name, value in peer_fit(model, t, failed).items():
                    if abs(fit.parameters[name] / value - 1) > 1e-6:
                        print("  estimates differ: %s %s ours %r peer %r" % (model, name, fit.parameters[name], value))
                rs = r.get(model)
                print("%-12s %-9s %9d %12.6f %12.6f %9.2f %12s %9s" %
                      (model, "30% susp." if suspended else "complete", n, ours, peer, peer / ours,
                       "%.6f" % rs if rs else "-", "%.2f" % (rs / ours) if rs else "-"))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
