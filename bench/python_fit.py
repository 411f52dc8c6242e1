#!/usr/bin/env python3
"""The Python package's fits on 10^6 units against the same fits called from
C++ (the cost of the call and of the conversions) and against a numpy/scipy
pipeline a Python user would write instead.

Rows: "line", the fixed library's Weibull rank-regression line
(dravik3.rank_regression); "rr" and "mle", the analysis library's Weibull
fit (dravik3.fit) by rank regression and by likelihood, with Fisher bounds
and B lives. The numpy peer is the rank-regression line alone; the scipy
peer the likelihood estimate alone (BFGS, no bounds).

    bench/python_fit.py [--n 1000000] [--repetitions 5] [--cpp build/bench/bench/dravik3_cpp_fit]

Needs the analysis library (DRAVIK3_LIBRARY, or the package's own search),
numpy and, for the peer likelihood fit, scipy. Prints median wall times.
"""
from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "python"))
import dravik3  # noqa: E402


def median_seconds(repetitions, f):
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return sorted(times)[len(times) // 2]


def sample(n, rng):
    """Weibull lives (shape 1.5, scale 100), one unit in ten suspended at 60 % of its life."""
    t = rng.weibull(1.5, n) * 100.0
    failed = np.ones(n, dtype=bool)
    failed[5::10] = False
    t[~failed] *= 0.6
    return t, failed


def numpy_rank_regression(t, failed):
    """Weibull rank regression on X with numpy: sort, Johnson's adjusted ranks
    in closed form, Benard's approximation, least squares."""
    order = np.lexsort((~failed, t))
    s, f = t[order], failed[order]
    n = s.size
    reverse = (n - np.arange(n, dtype=np.float64))[f]
    adjusted = (n + 1.0) * (1.0 - np.cumprod(reverse / (reverse + 1.0)))
    F = (adjusted - 0.3) / (n + 0.4)
    x = np.log(s[f])
    y = np.log(-np.log(1.0 - F))
    b, a = np.polyfit(y, x, 1)
    return np.exp(a), 1.0 / b


def scipy_likelihood(t, failed):
    """Weibull maximum likelihood of right-censored data with scipy.optimize
    (log-parameters, analytic gradient), and the Fisher matrix from the
    numerical Hessian of the optimiser."""
    from scipy.optimize import minimize

    logt = np.log(t)
    r = failed.sum()
    sum_log_failed = logt[failed].sum()

    def negative(theta):
        log_scale, log_shape = theta
        shape = np.exp(log_shape)
        z = np.exp(shape * (logt - log_scale))
        ll = r * (log_shape - log_scale) + (shape - 1) * (sum_log_failed - r * log_scale) - z.sum()
        d_log_scale = -r * shape + shape * z.sum()
        d_log_shape = r + shape * (sum_log_failed - r * log_scale) - (z * shape * (logt - log_scale)).sum()
        return -ll, -np.array([d_log_scale, d_log_shape])

    start = np.array([np.log(np.mean(t)), 0.0])
    result = minimize(negative, start, jac=True, method="BFGS")
    return np.exp(result.x), result.hess_inv


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, default=1_000_000)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--cpp", default="build/bench/bench/dravik3_cpp_fit")
    args = parser.parse_args()

    t, failed = sample(args.n, np.random.default_rng(1))
    figures = {"n": args.n}
    figures["python_line"] = median_seconds(args.repetitions, lambda: dravik3.rank_regression(t, failed))
    figures["python_rr"] = median_seconds(
        args.repetitions, lambda: dravik3.fit(t, failed, dist="weibull", method="rr"))
    figures["python_mle"] = median_seconds(
        args.repetitions, lambda: dravik3.fit(t, failed, dist="weibull", method="mle"))
    figures["numpy_rr"] = median_seconds(args.repetitions, lambda: numpy_rank_regression(t, failed))
    try:
        figures["scipy_mle"] = median_seconds(args.repetitions, lambda: scipy_likelihood(t, failed))
    except ImportError:
        figures["scipy_mle"] = None
    if os.path.exists(args.cpp):
        with tempfile.NamedTemporaryFile(suffix=".bin", delete=False) as f:
            f.write(np.int64(args.n).tobytes())
            f.write(t.astype(np.float64).tobytes())
            f.write(failed.astype(np.uint8).tobytes())
            path = f.name
        try:
            out = subprocess.run([args.cpp, path, str(args.repetitions)], check=True, capture_output=True,
                                 text=True).stdout
        finally:
            os.unlink(path)
        cpp = json.loads(out)
        figures["cpp_line"], figures["cpp_rr"], figures["cpp_mle"] = cpp["line"], cpp["rr"], cpp["mle"]
    print(json.dumps(figures))
    print(f"n = {args.n}, median of {args.repetitions} runs, seconds", file=sys.stderr)
    for method in ("line", "rr", "mle"):
        py = figures[f"python_{method}"]
        line = f"  {method:4s} python {py:.4f}"
        if f"cpp_{method}" in figures:
            line += f"   C++ {figures[f'cpp_{method}']:.4f}   python/C++ {py / figures[f'cpp_{method}']:.3f}"
        peer = figures.get("scipy_mle" if method == "mle" else "numpy_rr")
        if peer:
            line += f"   peer {peer:.4f}   peer/python {peer / py:.2f}"
        print(line, file=sys.stderr)


if __name__ == "__main__":
    main()
