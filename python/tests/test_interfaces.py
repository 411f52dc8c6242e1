"""One table of questions asked through the three surfaces: the dravik3 tool,
the C interface (called directly through ctypes) and the Python package.
The answers must be the same bits (the tool prints 15 digits for dist, every
digit in its JSON), because one library owns every number."""

import ctypes
import json
import math
import os
import random
import struct
import subprocess

import numpy as np
import pytest

import dravik3
from dravik3 import _library


def bits(x):
    return struct.pack("<d", x)


def tool():
    path = os.environ.get("DRAVIK3_TOOL")
    if not path:
        pytest.skip("DRAVIK3_TOOL is not set (the build sets it)")
    return path


def run_tool(*args, stdin=None):
    out = subprocess.run([tool(), *args], input=stdin, capture_output=True, text=True, timeout=120)
    assert out.returncode == 0, out.stderr
    return out.stdout


# --- distributions -------------------------------------------------------------

# (distribution, tool's function, C's function, x, parameters). The first
# three are the values the tool once alone got right: an x - mu that
# overflows, a 1/x that overflows, and a density that underflows where 1/x
# overflows (NaN from the fixed library's formula).
DIST_CASES = [
    ("normal", "cdf", "cdf", 1e308, (-1e308, 1e308)),
    ("lognormal", "pdf", "pdf", 1e-320, (0.0, 30.0)),
    ("lognormal", "pdf", "pdf", 1e-310, (0.0, 1.0)),
    ("normal", "pdf", "pdf", 3.0, (1.0, 2.0)),
    ("normal", "inv", "quantile", 0.975, (0.0, 1.0)),
    ("lognormal", "cdf", "cdf", 7.38905609893065, (2.0, 1.0)),
    ("exponential", "pdf", "pdf", 1.0, (2.0,)),
    ("exponential", "inv", "quantile", 0.5, (2.0,)),
    ("weibull", "cdf", "cdf", 100.0, (2.0, 1000.0)),
    ("weibull", "inv", "quantile", 0.1, (2.0, 1000.0)),
]


def c_distribution(name, function, x, parameters):
    q = (ctypes.c_double * len(parameters))(*parameters)
    xs = (ctypes.c_double * 1)(x)
    out = (ctypes.c_double * 1)()
    _library.call(_library.require("dravik3_distribution"), name.encode(), function.encode(), q, len(parameters),
                  xs, 1, out)
    return out[0]


@pytest.mark.parametrize("name,tool_function,c_function,x,parameters", DIST_CASES)
def test_distribution_values_agree(name, tool_function, c_function, x, parameters):
    c = c_distribution(name, c_function, x, parameters)
    python = getattr(dravik3.DISTRIBUTIONS[name], c_function)(x, *parameters)
    assert bits(python) == bits(c)
    printed = run_tool("dist", name, tool_function, repr(x), *(repr(p) for p in parameters)).strip()
    assert printed == "%.15g" % c


def test_the_edge_values_are_the_right_ones():
    # normal cdf at x = mu + 2 sigma; the log-normal density of 1e-320 at
    # sigma 30, by its formula in logs; and a density below the smallest double.
    assert c_distribution("normal", "cdf", 1e308, (-1e308, 1e308)) == pytest.approx(0.9772498680518208, rel=1e-15)
    z = math.log(1e-320) / 30
    expected = math.exp(-0.5 * z * z - math.log(1e-320) - math.log(30) - 0.5 * math.log(2 * math.pi))
    assert c_distribution("lognormal", "pdf", 1e-320, (0.0, 30.0)) == pytest.approx(expected, rel=1e-12)
    assert c_distribution("lognormal", "pdf", 1e-310, (0.0, 1.0)) == 0.0


# --- fits ----------------------------------------------------------------------

def tiny_sample():
    rng = random.Random(11)
    return [rng.uniform(1, 9) * 1e-299 for _ in range(10)], [True] * 10


def bearings_suspended():
    lives = [17.88, 28.92, 33.00, 41.52, 42.12, 45.60, 48.48, 51.84, 51.96, 54.12, 55.56, 67.80,
             68.64, 68.64, 68.88, 84.12, 93.12, 98.64, 105.12, 105.84, 127.92, 128.04, 173.40]
    return lives, [i % 6 != 3 for i in range(len(lives))]


def spread_sample():
    return [1e-300, 1e-100, 1.0, 1e100, 1e300], [True] * 5


# (name, data, method, model, bounds, B lives)
FIT_CASES = [
    ("tiny, rr normal", tiny_sample, "rr", "normal", "fisher", (1, 10, 50)),
    ("tiny, rr exponential", tiny_sample, "rr", "exponential", "fisher", (1, 10, 50)),
    ("tiny, rr log-normal", tiny_sample, "rr", "lognormal", "fisher", (1, 10, 50)),
    ("tiny, rr Weibull", tiny_sample, "rr", "weibull", "fisher", (1, 10, 50)),
    ("tiny, mle normal", tiny_sample, "mle", "normal", "fisher", (1, 10, 50)),
    ("bearings, mle Weibull", bearings_suspended, "mle", "weibull", "fisher", (1, 10, 50)),
    ("bearings, mle log-normal LR", bearings_suspended, "mle", "lognormal", "lr", (10,)),
    ("bearings, rr 3-p Weibull", bearings_suspended, "rr", "weibull3", "fisher", (1, 10, 50)),
    ("bearings, mle B lives apart", bearings_suspended, "mle", "weibull", "fisher", (10, 10.00001)),
    ("spread, rr normal", spread_sample, "rr", "normal", "fisher", (50,)),
    ("spread, mle exponential", spread_sample, "mle", "exponential", "fisher", (50,)),
]


def c_fit(times, failed, method, model, bounds, b):
    options = _library.FitOptions()
    _library.require("dravik3_fit_options_default")(ctypes.byref(options))
    options.method = 1 if method == "mle" else 0
    options.bound_type = 1 if bounds == "lr" else 0
    options.n_b_lives = len(b)
    for k, v in enumerate(b):
        options.b_percent[k] = v
    t = np.ascontiguousarray(times, dtype=float)
    f = np.ascontiguousarray(failed, dtype=np.uint8)
    result = _library.FitResult()
    _library.call(_library.require("dravik3_fit_times"), model.encode(), _library.doubles(t), _library.flags(f),
                  None, t.size, ctypes.byref(options), ctypes.byref(result))
    parameters = {p.name.decode(): p.value for p in result.parameters[:result.n_parameters]}
    b_lives = {e.name.decode(): e.value for e in result.b_lives[:result.n_b_lives]}
    intervals = {e.name.decode(): (e.lower, e.upper)
                 for e in list(result.parameters[:result.n_parameters]) + list(result.b_lives[:result.n_b_lives])
                 if e.has_bounds}
    return parameters, b_lives, intervals, result.loglik


@pytest.mark.parametrize("name,data,method,model,bounds,b", FIT_CASES, ids=[c[0] for c in FIT_CASES])
def test_fits_agree(name, data, method, model, bounds, b, tmp_path):
    times, failed = data()
    c_parameters, c_b, c_bounds, c_loglik = c_fit(times, failed, method, model, bounds, b)
    r = dravik3.fit(times, failed, dist=model, method=method, bounds=bounds, b=b)
    assert {k: bits(v) for k, v in r.parameters.items()} == {k: bits(v) for k, v in c_parameters.items()}
    assert {k: bits(v) for k, v in r.b_lives.items()} == {k: bits(v) for k, v in c_b.items()}
    assert len(c_b) == len(b), "each B life has a name of its own"
    assert bits(r.loglik) == bits(c_loglik)
    if method == "mle":
        assert {k: (bits(lo), bits(hi)) for k, (lo, hi) in r.bounds.items()} == \
            {k: (bits(lo), bits(hi)) for k, (lo, hi) in c_bounds.items()}
    path = tmp_path / "data.csv"
    path.write_text("".join("%r,%s\n" % (t, "F" if f else "S") for t, f in zip(times, failed)))
    args = ["fit", "--json", "--dist", model, "--method", method, "--b", ",".join(repr(x) for x in b), str(path)]
    if method == "mle":
        args += ["--bounds", bounds]
    out = json.loads(run_tool(*args))["fits"][0]
    assert out["fit"], out
    assert {k: bits(v) for k, v in out["parameters"].items()} == {k: bits(v) for k, v in c_parameters.items()}
    assert {k: bits(out[k]) for k in c_b} == {k: bits(v) for k, v in c_b.items()}
    assert bits(out["loglik"]) == bits(c_loglik)
    if method == "mle":
        for k, (lo, hi) in c_bounds.items():
            assert (bits(out["bounds"][k][0]), bits(out["bounds"][k][1])) == (bits(lo), bits(hi)), k


def test_kaplan_meier_agrees_in_units_of_1e_minus_35(tmp_path):
    rng = random.Random(3)
    times = [rng.weibullvariate(100, 1.5) * 1e-35 for _ in range(30)]
    failed = [i % 4 != 0 for i in range(30)]
    km = dravik3.kaplan_meier(times, failed)
    path = tmp_path / "km.csv"
    path.write_text("".join("%r,%s\n" % (t, "F" if f else "S") for t, f in zip(times, failed)))
    steps = json.loads(run_tool("fit", "--json", "--km", "--dist", "weibull", str(path)))["kaplan_meier"]
    assert [bits(s["time"]) for s in steps] == [bits(t) for t in km.times]
    assert [bits(s["reliability"]) for s in steps] == [bits(x) for x in km.reliability]
