#!/usr/bin/env python3
"""The three rank-regression pipelines written with numpy and scipy.special,
timed per element on the samples of bench_pipelines.cpp: sorted Weibull
samples (shape 1.5, scale 100), complete or with every tenth unit suspended,
n = 10^3 .. 10^7.

Median ranks by Johnson's adjusted ranks (in closed form: N + 1 - A_k is
(N + 1) times the running product of R/(R + 1) over the failures) and Benard's
approximation; the rank axis is ln(-ln(1 - F)) for the Weibull fit and
scipy.special.ndtri(F) for the normal and log-normal fits; the time axis is
ln t (Weibull, log-normal) or t; least squares of the time axis on the rank
axis (rank regression on X), then the fit's parameters. Prints one JSON list
of {"name", "n", "ns_per_element"} with the median of several runs.
"""
import json
import sys
import time

import numpy as np
from scipy.special import ndtri


def sample(n, suspended, rng):
    s = np.sort(rng.weibull(1.5, n) * 100.0)
    if suspended:
        s[5::10] = -s[5::10]
    return s


def fit(s, kind):
    n = s.size
    N = float(n)
    fail = s > 0.0
    reverse = (n - np.arange(n, dtype=np.float64))[fail]
    adjusted = (N + 1.0) * (1.0 - np.cumprod(reverse / (reverse + 1.0)))
    F = (adjusted - 0.3) / (N + 0.4)
    t = s[fail]
    if kind == "weibull":
        x, y = np.log(t), np.log(-np.log(1.0 - F))
    elif kind == "lognormal":
        x, y = np.log(t), ndtri(F)
    else:
        x, y = t, ndtri(F)
    m = float(x.size)
    sx, sy = x.sum(), y.sum()
    sxy, syy, sxx = (x * y).sum(), (y * y).sum(), (x * x).sum()
    suu = syy - sy * sy / m
    suv = sxy - sy * sx / m
    svv = sxx - sx * sx / m
    b = suv / suu
    a = sx / m - (sy / m) * b
    r = suv / (np.sqrt(svv) * np.sqrt(suu))
    if kind == "weibull":
        return np.exp(a), 1.0 / b, r
    if kind == "lognormal":
        return np.exp(b * 0.5 * b + a), np.sqrt(np.exp(2 * a + b * b) * (np.exp(b * b) - 1.0)), r
    return a, b, r


def main():
    rng = np.random.default_rng(7)
    results = []
    for kind in ("normal", "lognormal", "weibull"):
        for suspended in (False, True):
            name = "numpy_%s_%s" % (kind, "suspended" if suspended else "complete")
            for n in [10 ** k for k in range(3, 8)]:
                s = sample(n, suspended, rng)
                fit(s, kind)
                repeats = max(3, min(2000, int(2e6 // n)))
                times = []
                for _ in range(5):
                    t0 = time.perf_counter()
                    for _ in range(repeats):
                        fit(s, kind)
                    times.append((time.perf_counter() - t0) / repeats)
                times.sort()
                results.append({"name": name, "n": n, "ns_per_element": times[2] / n * 1e9})
    json.dump(results, sys.stdout)
    print()


if __name__ == "__main__":
    main()
