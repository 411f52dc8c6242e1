#!/usr/bin/env python3
"""The likelihood fits of the models outside the location-scale family
(gamma, the mixture of two Weibull populations, two Weibull modes in series)
against the two-parameter Weibull fit of the same units and against the
peers a user would pick instead, in one run on the same samples:

* ours: dravik3.fit(method="mle") through the Python package (the search
  from the model's starts, the estimate, Fisher bounds at 90 % on the
  parameters and on B1, B10, B50, log-likelihood and criteria);
* numpy + scipy: the model's log-likelihood in numpy on log coordinates
  (a proportion by its logit) maximised by scipy.optimize.minimize (BFGS,
  gradient by differences) from one start made like ours (moments of the
  failures; for two populations or modes, the failures split at their
  median), the estimate alone;
* R fitdistrplus::fitdistcens (Debian r-cran-fitdistrplus) for gamma, when
  Rscript is found: R's own timing of the fit, the data read beforehand.

Samples, n units each, about 30 % of them suspended at a uniform time below
their life: "weibull" (Weibull lives, shape 1.8, scale 100: the units the
targets are stated on, where a mixture or two modes are barely identified);
"mixture" (30 % of Weibull(20, 1.2) and 70 % of Weibull(150, 3)); "modes"
(the first of Weibull(300, 0.8) and Weibull(120, 3.5)). Prints seconds per
fit (best of the repetitions), the model's time over the Weibull fit's on
the same units, peer time / ours, and the log-likelihoods where they differ.

    bench/general_peers.py [--n 100000,1000000] [--repetitions 3] [--no-r]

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


def weibull_lives(rng, n, scale, shape):
    return scale * rng.weibull(shape, n)


def sample(kind, n, seed=2026):
    rng = np.random.default_rng(seed)
    if kind == "weibull":
        t = weibull_lives(rng, n, 100.0, 1.8)
    elif kind == "mixture":
        first = rng.random(n) < 0.3
        t = np.where(first, weibull_lives(rng, n, 20.0, 1.2), weibull_lives(rng, n, 150.0, 3.0))
    else:
        t = np.minimum(weibull_lives(rng, n, 300.0, 0.8), weibull_lives(rng, n, 120.0, 3.5))
    chosen = rng.random(n) < 0.3
    t[chosen] = t[chosen] * rng.random(chosen.sum())
    return t, ~chosen


# Log-likelihoods in numpy on log coordinates.
def weibull_parts(lt, ls, lb):
    x = np.exp(lb) * (lt - ls)  # ln (t / scale)^shape
    return lb - lt + x - np.exp(x), -np.exp(x)  # ln f, ln S


def loglik(model, t, failed):
    lt = np.log(t)
    lf, ls_ = lt[failed], lt[~failed]
    tf, ts = t[failed], t[~failed]
    if model == "gamma":
        def f(p):
            k, theta = np.exp(p)
            dens = (k - 1) * lf - tf / theta - special.gammaln(k) - k * p[1]
            return np.sum(dens) + np.sum(np.log(special.gammaincc(k, ts / theta)))
    elif model == "weibull_mixture":
        def f(p):
            lp, lq = -np.logaddexp(0, -p[0]), -np.logaddexp(0, p[0])
            f1, _ = weibull_parts(lf, p[1], p[2])
            f2, _ = weibull_parts(lf, p[3], p[4])
            _, s1 = weibull_parts(ls_, p[1], p[2])
            _, s2 = weibull_parts(ls_, p[3], p[4])
            return np.sum(np.logaddexp(lp + f1, lq + f2)) + np.sum(np.logaddexp(lp + s1, lq + s2))
    else:
        def f(p):
            b1, b2 = np.exp(p[1]), np.exp(p[3])
            x1, x2 = b1 * (lf - p[0]), b2 * (lf - p[2])
            hazard = np.logaddexp(p[1] + x1, p[3] + x2) - lf
            y1, y2 = b1 * (ls_ - p[0]), b2 * (ls_ - p[2])
            return np.sum(hazard - np.exp(x1) - np.exp(x2)) - np.sum(np.exp(y1) + np.exp(y2))
    return f


def moments(lt):
    sd = max(float(np.std(lt)), 0.1)
    beta = 1.2825498301618641 / sd
    return float(np.mean(lt)) + 0.5772 / beta, np.log(beta)


def peer_start(model, t, failed):
    tf = np.sort(t[failed])
    if model == "gamma":
        m, v = float(np.mean(tf)), float(np.var(tf))
        return [np.log(m * m / v), np.log(v / m)]
    half = len(tf) // 2
    ls1, lb1 = moments(np.log(tf[:half]))
    ls2, lb2 = moments(np.log(tf[half:]))
    if model == "weibull_mixture":
        return [0.0, ls1, lb1, ls2, lb2]
    ls, lb = moments(np.log(tf))
    return [ls + 0.3, lb - 0.7, ls + 0.3, lb + 0.7]


def peer_fit(model, t, failed):
    f = loglik(model, t, failed)
    r = optimize.minimize(lambda p: -f(p), peer_start(model, t, failed), method="BFGS", options={"gtol": 1e-6})
    return -r.fun


R_SCRIPT = r"""
suppressMessages(library(fitdistrplus))
args <- commandArgs(trailingOnly = TRUE)
d <- read.csv(args[1])
reps <- as.integer(args[2])
cens <- data.frame(left = d$time, right = ifelse(d$status == 1, d$time, NA))
best <- Inf
for (k in seq_len(reps)) {
  tm <- system.time(fit <- fitdistcens(cens, "gamma", start = list(shape = 2, rate = 0.02)))[["elapsed"]]
  best <- min(best, tm)
}
cat("gamma", best, sprintf("%.17g", fit$loglik), "\n")
"""


def r_gamma(t, failed, repetitions):
    if shutil.which("Rscript") is None:
        return None
    with tempfile.TemporaryDirectory() as folder:
        data = os.path.join(folder, "d.csv")
        np.savetxt(data, np.column_stack([t, failed.astype(int)]), delimiter=",", header="time,status",
                   comments="", fmt=["%.17g", "%d"])
        script = os.path.join(folder, "fit.R")
        Path(script).write_text(R_SCRIPT)
        out = subprocess.run(["Rscript", script, data, str(repetitions)], capture_output=True, text=True,
                             timeout=7200)
        if out.returncode != 0:
            return None
        _, seconds, ll = out.stdout.split()
        return float(seconds), float(ll)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--n", default="100000,1000000")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--no-r", action="store_true")
    a = parser.parse_args()
    print("%-18s %-8s %8s %10s %10s %8s %11s %7s %11s %7s  %s" %
          ("model", "sample", "n", "ours s", "weibull s", "/weibull", "numpy+scipy", "ratio", "R s", "ratio",
           "loglik ours - peer"))
    runs = [("gamma", "weibull"), ("weibull_mixture", "weibull"), ("weibull_competing", "weibull"),
            ("weibull_mixture", "mixture"), ("weibull_competing", "modes")]
    for n in (int(x) for x in a.n.split(",")):
        for kind in ("weibull", "mixture", "modes"):
            t, failed = sample(kind, n)
            base = best_seconds(a.repetitions, lambda: dravik3.fit(t, failed, dist="weibull", method="mle"))
            for model, k in runs:
                if k != kind:
                    continue
                def ours_fit():
                    try:
                        return dravik3.fit(t, failed, dist=model, method="mle").loglik
                    except dravik3.Dravik3Error as e:
                        return str(e)

                ours = best_seconds(a.repetitions, ours_fit)
                ll = ours_fit()
                peer = best_seconds(a.repetitions, lambda: peer_fit(model, t, failed))
                if isinstance(ll, str):
                    # A refusal (one mode or population explains the units): timed as such.
                    diffs = ["ours refused: " + ll.split(": ")[-1][:60]]
                    ll = float("nan")
                else:
                    diffs = ["scipy %+.3g" % (ll - peer_fit(model, t, failed))]
                r = r_gamma(t, failed, 1) if model == "gamma" and not a.no_r else None
                if r is not None:
                    diffs.append("R %+.3g" % (ll - r[1]))
                print("%-18s %-8s %8d %10.3f %10.3f %8.2f %11.3f %7.2f %11s %7s  %s" %
                      (model, kind, n, ours, base, ours / base, peer, peer / ours,
                       "%.3f" % r[0] if r else "-", "%.2f" % (r[0] / ours) if r else "-", ", ".join(diffs)))
                sys.stdout.flush()


if __name__ == "__main__":
    main()
