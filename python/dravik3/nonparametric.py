"""Nonparametric estimates of a life distribution: Turnbull's maximum
likelihood estimate of the unreliability for data with any censoring, and
the Nelson-Aalen cumulative hazard of exact failures and suspensions."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import Optional

import numpy as np
import numpy.typing as npt

from . import _library
from ._arrays import count_array, flag_array, float_array, same_length

TOLERANCE = 1e-12
MAX_ITERATIONS = 100000


@dataclass
class Turnbull:
    """Turnbull's estimate: the innermost intervals, ascending.

    The likelihood fixes the mass of each innermost interval but not how it
    spreads inside it, so the unreliability is known at the ends of the
    intervals only (and is flat between one and the next).

    Attributes
    ----------
    lower, upper : numpy.ndarray
        The ends of each interval: (lower, upper], or [t, t] for an exact
        failure time; the last upper end may be inf (units suspended after
        every failure).
    mass : numpy.ndarray
        The probability of failing in each interval.
    survival : numpy.ndarray
        The survival just after each interval.
    iterations : int
        The self-consistency steps taken.
    log_likelihood : float
    """

    lower: np.ndarray
    upper: np.ndarray
    mass: np.ndarray
    survival: np.ndarray
    iterations: int
    log_likelihood: float


def turnbull(lower: npt.ArrayLike, upper: npt.ArrayLike, counts: Optional[npt.ArrayLike] = None,
             tolerance: float = TOLERANCE, max_iterations: int = MAX_ITERATIONS) -> Turnbull:
    """Turnbull's nonparametric maximum likelihood estimate of the
    unreliability (Turnbull 1976), by the self-consistency iteration.

    Each entry is a group of units whose lives lie in [lower, upper], as for
    :func:`fit_intervals`: an exact failure has lower == upper, a suspension
    upper = inf, a left-censored failure lower = 0. The iteration stops at
    the first step that moves no mass by more than ``tolerance``; one that
    has not after ``max_iterations`` steps raises :class:`Dravik3Error`
    (reason ``no_maximum``).
    """
    lo = float_array(lower, "lower", ndim=1)
    hi = float_array(upper, "upper", ndim=1)
    same_length(hi, lo, "upper", "lower")
    c = count_array(counts, lo, like_name="lower")
    if isinstance(max_iterations, bool) or not isinstance(max_iterations, (int, np.integer)):
        raise _library.Dravik3Error("max_iterations must be a whole number", _library.INVALID_ARGUMENT)
    if not -2**63 <= int(max_iterations) < 2**63:
        raise _library.Dravik3Error("max_iterations is too large", _library.INVALID_ARGUMENT)
    outputs = [np.empty(lo.size) for _ in range(4)]
    n = ctypes.c_size_t(0)
    iterations = ctypes.c_int64(0)
    loglik = ctypes.c_double(0)
    _library.call(_library.require("dravik3_turnbull"), _library.doubles(lo), _library.doubles(hi),
                  _library.int64s(c), lo.size, float(tolerance), int(max_iterations),
                  *(_library.doubles(o) for o in outputs), ctypes.byref(n), ctypes.byref(iterations),
                  ctypes.byref(loglik))
    k = n.value
    return Turnbull(*(o[:k].copy() for o in outputs), iterations=iterations.value, log_likelihood=loglik.value)


@dataclass
class NelsonAalen:
    """The Nelson-Aalen estimate: one entry per distinct failure time.

    Attributes
    ----------
    times : numpy.ndarray
        The failure times.
    at_risk, failed : numpy.ndarray of int64
        The units at risk at each (suspensions at a failure time are) and
        failed there.
    cumulative_hazard, se : numpy.ndarray
        The cumulative hazard just after each time and its standard error.
    lower, upper : numpy.ndarray
        The bounds of the cumulative hazard at the level, on the log scale.
    reliability : numpy.ndarray
        exp(-cumulative_hazard).
    level : float
    """

    times: np.ndarray
    at_risk: np.ndarray
    failed: np.ndarray
    cumulative_hazard: np.ndarray
    se: np.ndarray
    lower: np.ndarray
    upper: np.ndarray
    reliability: np.ndarray
    level: float


def nelson_aalen(times: npt.ArrayLike, failed: Optional[npt.ArrayLike] = None,
                 counts: Optional[npt.ArrayLike] = None, level: float = 0.90) -> NelsonAalen:
    """The Nelson-Aalen cumulative hazard of right-censored data (Nelson
    1972, Aalen 1978): sum d / n over the failure times, its variance
    sum d / n^2, bounds at ``level`` on the log scale and the reliability
    exp(-H); arguments as for :func:`fit`. Data of suspensions only give
    empty arrays."""
    t = float_array(times, "times", ndim=1)
    f = flag_array(failed, t, "failed")
    c = count_array(counts, t)
    steps = [np.empty(t.size), np.empty(t.size, dtype=np.int64), np.empty(t.size, dtype=np.int64)] + \
        [np.empty(t.size) for _ in range(5)]
    n = ctypes.c_size_t(0)
    pointers = [_library.doubles(steps[0]), _library.int64s(steps[1]), _library.int64s(steps[2])] + \
        [_library.doubles(o) for o in steps[3:]]
    _library.call(_library.require("dravik3_nelson_aalen"), _library.doubles(t), _library.flags(f),
                  _library.int64s(c), t.size, float(level), *pointers, ctypes.byref(n))
    k = n.value
    return NelsonAalen(*(o[:k].copy() for o in steps), level=float(level))
