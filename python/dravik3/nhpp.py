"""Parametric recurrence models of a fleet of repairable systems: the
power-law and log-linear NHPP fitted by pooled maximum likelihood over each
system's window, the fitted MCF with its bounds, and the fleet's
MIL-HDBK-189, Laplace and Lewis-Robinson trend tests."""

from __future__ import annotations

import ctypes
import math
from collections.abc import Mapping
from dataclasses import dataclass
from typing import Dict, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _library
from ._arrays import float_array, same_length
from .growth import TrendTest

MODELS = {"powerlaw": 0, "loglinear": 1}


@dataclass
class NhppParameter:
    """An estimate with its Fisher standard error and bounds (log scale for
    lambda and beta)."""

    name: str
    estimate: float
    se: float
    bounds: Tuple[float, float]


@dataclass
class NhppFit:
    """A recurrence model of a fleet.

    Attributes
    ----------
    model : str
        "powerlaw" (intensity lambda beta t^(beta-1)) or "loglinear" (exp(a + b t)).
    first, second : NhppParameter
        lambda and beta, or a and b.
    covariance : numpy.ndarray
        2 x 2, of (ln lambda, beta) or of (a, b).
    log_likelihood, level, earliest_start, latest_end : float
    systems, systems_with_events, events : int
    closed_form : bool
        beta from n / sum ln(T / t_ij) (every system from 0 to one end).
    age, mcf, se, lower, upper, intensity : numpy.ndarray
        The fitted MCF at the ages asked for, with its delta-method bounds.
    """

    model: str
    first: NhppParameter
    second: NhppParameter
    covariance: np.ndarray
    log_likelihood: float
    level: float
    earliest_start: float
    latest_end: float
    systems: int
    systems_with_events: int
    events: int
    closed_form: bool
    age: np.ndarray
    mcf: np.ndarray
    se: np.ndarray
    lower: np.ndarray
    upper: np.ndarray
    intensity: np.ndarray


def _rows(system: npt.ArrayLike, age: npt.ArrayLike, end: Union[npt.ArrayLike, Mapping],
          start: Union[None, npt.ArrayLike, Mapping]):
    labels = [str(v).encode("utf-8") for v in np.asarray(system, dtype=object).ravel()]
    a = float_array(age, "age", ndim=1)
    if len(labels) != a.size:
        raise _library.Dravik3Error(f"system has {len(labels)} values and age {a.size}", 1, "lengths_differ")

    def beside(values: Union[npt.ArrayLike, Mapping], name: str) -> np.ndarray:
        if isinstance(values, Mapping):
            keyed = {str(k).encode("utf-8"): float(v) for k, v in values.items()}
            return np.array([keyed.get(s, math.nan) for s in labels], dtype=np.float64)
        out = float_array(values, name, ndim=1)
        same_length(out, a, name, "age")
        return out

    e = beside(end, "end")
    s = None if start is None else beside(start, "start")
    names = (ctypes.c_char_p * max(a.size, 1))(*labels)
    return names, a, e, s


def nhpp_fit(system: npt.ArrayLike, age: npt.ArrayLike, end: Union[npt.ArrayLike, Mapping],
             start: Union[None, npt.ArrayLike, Mapping] = None, model: str = "powerlaw", level: float = 0.90,
             failure_truncated: bool = False, ages: Optional[npt.ArrayLike] = None) -> NhppFit:
    """Fits the power-law or log-linear NHPP to a fleet given as rows (as for
    ``mcf``: ``system[k]`` had an event at ``age[k]``, none where it is NaN;
    ``end`` and ``start`` beside the rows or as mappings from system).
    ``failure_truncated``: every system's observation ended at its last
    event (its end must be that age). ``ages``: where to give the fitted MCF."""
    if model not in MODELS:
        raise _library.Dravik3Error(f"model must be 'powerlaw' or 'loglinear', not {model!r}", 1, "unknown_name")
    names, a, e, s = _rows(system, age, end, start)
    at = np.zeros(0) if ages is None else float_array(ages, "ages", ndim=1)
    points = (_library.NhppMcfPoint * max(at.size, 1))()
    c = _library.NhppFit()
    _library.call(_library.require("dravik3_nhpp"), names, _library.doubles(a), _library.doubles(e),
                  None if s is None else _library.doubles(s), a.size, MODELS[model], float(level),
                  1 if failure_truncated else 0, _library.doubles(at) if at.size else None, at.size,
                  points if at.size else None, ctypes.byref(c))

    def parameter(p: _library.NhppParameter) -> NhppParameter:
        return NhppParameter(p.name.decode(), p.estimate, p.se, (p.lower, p.upper))

    taken = points[:at.size]
    column = {f: np.array([getattr(p, f) for p in taken], dtype=np.float64)
              for f in ("age", "mcf", "se", "lower", "upper", "intensity")}
    return NhppFit(model=model, first=parameter(c.first), second=parameter(c.second),
                   covariance=np.array([[c.covariance[i][j] for j in range(2)] for i in range(2)]),
                   log_likelihood=c.log_likelihood, level=c.level, earliest_start=c.earliest_start,
                   latest_end=c.latest_end, systems=c.systems, systems_with_events=c.systems_with_events,
                   events=c.events, closed_form=bool(c.closed_form), **column)


@dataclass
class FleetTrendTests:
    """The fleet's trend tests: ``tests`` by name ("mil-hdbk-189", "laplace",
    "lewis-robinson"), and the coefficient of variation of the gaps that the
    Lewis-Robinson test divides by."""

    tests: Dict[str, TrendTest]
    gap_cv: float


def fleet_trend_tests(system: npt.ArrayLike, age: npt.ArrayLike, end: Union[npt.ArrayLike, Mapping],
                      start: Union[None, npt.ArrayLike, Mapping] = None, significance: float = 0.10,
                      failure_truncated: bool = False) -> FleetTrendTests:
    """The MIL-HDBK-189, Laplace and Lewis-Robinson tests of the fleet,
    pooled over its systems, two-sided at ``significance``."""
    names, a, e, s = _rows(system, age, end, start)
    tests = (_library.TrendTest * 3)()
    cv = ctypes.c_double(0)
    _library.call(_library.require("dravik3_fleet_trend_tests"), names, _library.doubles(a), _library.doubles(e),
                  None if s is None else _library.doubles(s), a.size, float(significance),
                  1 if failure_truncated else 0, tests, ctypes.byref(cv))
    out = {t.name: t for t in (TrendTest._from(c) for c in tests)}
    return FleetTrendTests(tests=out, gap_cv=cv.value)
