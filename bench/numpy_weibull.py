#!/usr/bin/env python3
"""The Weibull rank-regression pipeline written with numpy, timed per element.

Median ranks by Johnson's adjusted ranks (in closed form: N + 1 - A_k is
(N + 1) times the running product of R/(R + 1) over the failures) and Benard's
approximation, ln(-ln(1 - F)) against ln t, least squares of ln t on the rank
axis (rank regression on X). Prints one JSON list of
{"name", "n", "ns_per_element"} with the median of several runs.
"""
import json
import sys
import time

import numpy as np


def sample(n, rng):
    s = np.sort(rng.weibull(1.5, n) * 100.0)
    s[5::10] = -s[5::10]
    return s


def weibull_fit(s):
    n = s.size
    N = float(n)
    fail = s > 0.0
    reverse = (n - np.arange(n, dtype=np.float64))[fail]
    adjusted = (N + 1.0) * (1.0 - np.cumprod(reverse / (reverse + 1.0)))
    F = (adjusted - 0.3) / (N + 0.4)
    x = np.log(s[fail])
    y = np.log(-np.log(1.0 - F))
    m = float(x.size)
    sx, sy = x.sum(), y.sum()
    sxy, syy, sxx = (x * y).sum(), (y * y).sum(), (x * x).sum()
    suu = syy - sy * sy / m
    suv = sxy - sy * sx / m
    svv = sxx - sx * sx / m
    b = suv / suu
    a = sx / m - (sy / m) * b
    r = suv / (np.sqrt(svv) * np.sqrt(suu))
    return np.exp(a), 1.0 / b, r


def main():
    sizes = [10 ** k for k in range(2, 8)]
    rng = np.random.default_rng(7)
    results = []
    for n in sizes:
        s = sample(n, rng)
        weibull_fit(s)
        repeats = max(3, min(2000, int(2e6 // n)))
        times = []
        for _ in range(5):
            t0 = time.perf_counter()
            for _ in range(repeats):
                weibull_fit(s)
            times.append((time.perf_counter() - t0) / repeats)
        times.sort()
        results.append({"name": "numpy_weibull_fit", "n": n, "ns_per_element": times[2] / n * 1e9})
    json.dump(results, sys.stdout)
    print()


if __name__ == "__main__":
    main()
