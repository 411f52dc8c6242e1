"""Parametric recurrence models of a fleet of repairable systems: the
power-law and log-linear NHPP fitted by pooled maximum likelihood over each
system's window, the fitted MCF with its bounds, and the fleet's
MIL-HDBK-189, Laplace and Lewis-Robinson trend tests."""

from __future__ import annotations

import ctypes
import math
from collections.abc import Mapping
from dataclasses import dataclass
from typing import Dict, Optional, Sequence, Tuple, Union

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


TRUNCATIONS = {"time": 0, "failure": 1}
_UNSTATED = -1


def _is_unstated(value: object) -> bool:
    return value is None or (isinstance(value, float) and math.isnan(value)) or (isinstance(value, str) and not value)


def _truncation_code(value: object, where: str) -> int:
    if _is_unstated(value):
        return _UNSTATED
    word = str(value).lower() if isinstance(value, str) else None
    if word not in TRUNCATIONS:
        raise _library.Dravik3Error(f"{where}: {value!r} is not a truncation: 'time' (the system observed to its end) "
                                    "or 'failure' (to its last event), in any case", 1, "not_an_enumerator")
    return TRUNCATIONS[word]


def _truncation_rows(truncation: Union[Sequence[object], Mapping], system: npt.ArrayLike, n: int):
    """The truncation of each row as the C interface takes it: a column beside
    the rows (None, NaN or "" leave a row to its system's other rows) or a
    mapping from each system to its truncation."""
    labels = [str(v) for v in np.asarray(system, dtype=object).ravel()]
    if isinstance(truncation, Mapping):
        keyed = {str(k): _truncation_code(v, f"truncation[{k!r}]") for k, v in truncation.items()}
        codes = [keyed.get(s, _UNSTATED) for s in labels]
    else:
        values = list(np.asarray(truncation, dtype=object).ravel())
        if len(values) != n:
            raise _library.Dravik3Error(f"truncation has {len(values)} values and age {n}", 1, "lengths_differ")
        codes = [_truncation_code(v, f"truncation[{k}]") for k, v in enumerate(values)]
    return (ctypes.c_int * max(n, 1))(*codes)


def _one_truncation(failure_truncated: bool, truncation: object) -> None:
    if failure_truncated and truncation is not None:
        raise _library.Dravik3Error("failure_truncated and truncation: give one (truncation says it for each system)",
                                    1, "none")


def nhpp_fit(system: npt.ArrayLike, age: npt.ArrayLike, end: Union[npt.ArrayLike, Mapping],
             start: Union[None, npt.ArrayLike, Mapping] = None, model: str = "powerlaw", level: float = 0.90,
             failure_truncated: bool = False, ages: Optional[npt.ArrayLike] = None,
             truncation: Union[None, Sequence[object], Mapping] = None) -> NhppFit:
    """Fits the power-law or log-linear NHPP to a fleet given as rows (as for
    ``mcf``: ``system[k]`` had an event at ``age[k]``, none where it is NaN;
    ``end`` and ``start`` beside the rows or as mappings from system).
    ``failure_truncated``: every system's observation ended at its last
    event (its end must be that age). ``truncation``: each system's own,
    ``"time"`` or ``"failure"`` (any case), as a column beside the rows (a
    system's rows must agree; None, NaN or "" leave a row to the others) or
    as a mapping from system; not with ``failure_truncated``. ``ages``: where
    to give the fitted MCF."""
    if model not in MODELS:
        raise _library.Dravik3Error(f"model must be 'powerlaw' or 'loglinear', not {model!r}", 1, "unknown_name")
    _one_truncation(failure_truncated, truncation)
    names, a, e, s = _rows(system, age, end, start)
    at = np.zeros(0) if ages is None else float_array(ages, "ages", ndim=1)
    points = (_library.NhppMcfPoint * max(at.size, 1))()
    c = _library.NhppFit()
    tail = (MODELS[model], float(level))
    rest = (_library.doubles(at) if at.size else None, at.size, points if at.size else None, ctypes.byref(c))
    if truncation is None:
        _library.call(_library.require("dravik3_nhpp"), names, _library.doubles(a), _library.doubles(e),
                      None if s is None else _library.doubles(s), a.size, *tail, 1 if failure_truncated else 0, *rest)
    else:
        _library.call(_library.require("dravik3_nhpp_truncated"), names, _library.doubles(a), _library.doubles(e),
                      None if s is None else _library.doubles(s), _truncation_rows(truncation, system, a.size),
                      a.size, *tail, *rest)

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
                      failure_truncated: bool = False,
                      truncation: Union[None, Sequence[object], Mapping] = None) -> FleetTrendTests:
    """The MIL-HDBK-189, Laplace and Lewis-Robinson tests of the fleet,
    pooled over its systems, two-sided at ``significance``; ``truncation``
    as for ``nhpp_fit``."""
    _one_truncation(failure_truncated, truncation)
    names, a, e, s = _rows(system, age, end, start)
    tests = (_library.TrendTest * 3)()
    cv = ctypes.c_double(0)
    if truncation is None:
        _library.call(_library.require("dravik3_fleet_trend_tests"), names, _library.doubles(a), _library.doubles(e),
                      None if s is None else _library.doubles(s), a.size, float(significance),
                      1 if failure_truncated else 0, tests, ctypes.byref(cv))
    else:
        _library.call(_library.require("dravik3_fleet_trend_tests_truncated"), names, _library.doubles(a),
                      _library.doubles(e), None if s is None else _library.doubles(s),
                      _truncation_rows(truncation, system, a.size), a.size, float(significance), tests,
                      ctypes.byref(cv))
    out = {t.name: t for t in (TrendTest._from(c) for c in tests)}
    return FleetTrendTests(tests=out, gap_cv=cv.value)
