"""Demonstration test plans: how many units, for how long, with how many
failures allowed, to show a reliability or an MTBF at a confidence, and what
a finished test showed. Each function solves for the one quantity left out
(``None``)::

    dravik3.plan.zero_failure(reliability=0.9, confidence=0.9).units   # 22
    dravik3.plan.binomial(reliability=0.9, confidence=0.9, failures=1).units
    dravik3.plan.weibayes(reliability=0.9, confidence=0.9, time=1500, required_time=1000, shape=2)
    dravik3.plan.exponential(mtbf=500, confidence=0.9, failures=2).time
    dravik3.plan.weibayes_bound(times, failures=0, shape=2, confidence=0.9)
"""

from __future__ import annotations

import ctypes
import math
from dataclasses import dataclass
from typing import Optional

import numpy as np
import numpy.typing as npt

from . import _library
from ._arrays import float_array


@dataclass
class TestPlan:
    """A plan with every quantity of its form (NaN for the others).

    Attributes
    ----------
    kind : str
        "zero-failure", "weibayes", "binomial" or "exponential".
    solved : str
        The quantity solved for: "units", "reliability", "confidence",
        "failures", "time", "required_time" or "mtbf".
    reliability, confidence, units, failures, time, required_time, shape, mtbf : float
    failure_truncated : bool
        An exponential test that stops at its r-th failure.
    exact : float
        The solved quantity before a whole number (units, failures) is
        rounded (units up, failures down).
    achieved_confidence : float
        The confidence the plan as reported achieves.
    """

    __test__ = False  # not a pytest test class

    kind: str
    solved: str
    reliability: float
    confidence: float
    units: float
    failures: float
    time: float
    required_time: float
    shape: float
    mtbf: float
    failure_truncated: bool
    exact: float
    achieved_confidence: float


@dataclass
class WeibayesBound:
    """The lower bound of the characteristic life a finished Weibull test of
    known shape showed, and the reliability at the required time (NaN when
    none was given)."""

    eta_lower: float
    reliability: float


def _value(x: Optional[float]) -> float:
    return math.nan if x is None else float(x)


def _solve(kind: str, reliability: Optional[float] = None, confidence: Optional[float] = None,
           units: Optional[float] = None, failures: Optional[float] = None, time: Optional[float] = None,
           required_time: Optional[float] = None, shape: Optional[float] = None, mtbf: Optional[float] = None,
           failure_truncated: bool = False) -> TestPlan:
    c = _library.PlanInput(_value(reliability), _value(confidence), _value(units), _value(failures), _value(time),
                           _value(required_time), _value(shape), _value(mtbf), 1 if failure_truncated else 0)
    r = _library.TestPlanResult()
    _library.call(_library.require("dravik3_solve_plan"), kind.encode("ascii"), ctypes.byref(c), ctypes.byref(r))
    return TestPlan(kind, r.solved.decode("ascii"), r.reliability, r.confidence, r.units, r.failures, r.time,
                    r.required_time, r.shape, r.mtbf, bool(r.failure_truncated), r.exact, r.achieved_confidence)


def zero_failure(reliability: Optional[float] = None, confidence: Optional[float] = None,
                 units: Optional[int] = None) -> TestPlan:
    """The success run, 1 - C = R^n: n units each run to the required time
    with no failure. Leave out one of the three."""
    return _solve("zero-failure", reliability=reliability, confidence=confidence, units=units)


def weibayes(reliability: Optional[float] = None, confidence: Optional[float] = None, units: Optional[int] = None,
             time: Optional[float] = None, required_time: Optional[float] = None, shape: Optional[float] = None,
             failures: int = 0) -> TestPlan:
    """A Weibull test of known shape: n units each run for ``time`` (not the
    required time), r failures allowed,
    n (t / t_req)^beta (-ln R) = chi2(C; 2r + 2) / 2. Leave out one of the
    reliability, confidence, units, time and required time."""
    return _solve("weibayes", reliability=reliability, confidence=confidence, units=units, failures=failures,
                  time=time, required_time=required_time, shape=shape)


def binomial(reliability: Optional[float] = None, confidence: Optional[float] = None, units: Optional[int] = None,
             failures: Optional[int] = None) -> TestPlan:
    """n units run to the required time with at most r failures:
    sum_{k<=r} C(n,k) (1-R)^k R^(n-k) <= 1 - C. Leave out one of the four
    (the failures are solved for only when the other three are given)."""
    return _solve("binomial", reliability=reliability, confidence=confidence, units=units, failures=failures)


def exponential(confidence: Optional[float] = None, time: Optional[float] = None, mtbf: Optional[float] = None,
                failures: int = 0, failure_truncated: bool = False) -> TestPlan:
    """The total test time T that shows an MTBF with r failures:
    T = MTBF chi2(C; 2r + 2) / 2 (2r degrees of freedom when the test stops
    at the r-th failure). Leave out one of the confidence, time and MTBF."""
    return _solve("exponential", confidence=confidence, failures=failures, time=time, mtbf=mtbf,
                  failure_truncated=failure_truncated)


def weibayes_bound(times: npt.ArrayLike, failures: int, shape: float, confidence: float,
                   required_time: Optional[float] = None) -> WeibayesBound:
    """The lower bound at ``confidence`` of the Weibull characteristic life
    from a finished test: every unit's time on test (failed or not) and the
    failures among them, (2 sum t^beta / chi2(C; 2r + 2))^(1/beta); and the
    reliability it shows at ``required_time``."""
    t = float_array(times, "times", ndim=1)
    eta = ctypes.c_double()
    reliability = ctypes.c_double()
    _library.call(_library.require("dravik3_weibayes_bound"), _library.doubles(t), t.size, float(failures),
                  float(shape), float(confidence), _value(required_time), ctypes.byref(eta), ctypes.byref(reliability))
    return WeibayesBound(eta.value, reliability.value)
