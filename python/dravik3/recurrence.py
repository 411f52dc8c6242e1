"""Recurrent events of a fleet of repairable systems: Nelson's mean
cumulative function (MCF) with its naive and robust variances."""

from __future__ import annotations

import ctypes
import math
import numbers
from collections.abc import Mapping
from dataclasses import dataclass
from typing import Any, Optional, Union

import numpy as np
import numpy.typing as npt

from . import _library
from ._arrays import float_array, same_length

VARIANCES = {"naive": 0, "robust": 1}


@dataclass
class Mcf:
    """The MCF at each distinct event age, ascending, just after the age.

    Attributes
    ----------
    age, events, at_risk : numpy.ndarray
        The age, the events of every system there and the systems at risk
        (start < age <= end).
    mcf, naive_variance, robust_variance, se, lower, upper : numpy.ndarray
        The estimate, both variances, the standard error by the chosen one
        and the bounds at ``level`` on the log scale.
    rate : numpy.ndarray
        The MCF's increase over the gap before each age, per unit age.
    cost, cost_mcf, cost_naive_variance, cost_robust_variance, cost_se, cost_lower, cost_upper : numpy.ndarray
        With costs, the costs at each age and the cost MCF with the same
        figures; zeros without.
    level, variance, systems, has_costs
    """

    age: np.ndarray
    events: np.ndarray
    at_risk: np.ndarray
    mcf: np.ndarray
    naive_variance: np.ndarray
    robust_variance: np.ndarray
    se: np.ndarray
    lower: np.ndarray
    upper: np.ndarray
    rate: np.ndarray
    cost: np.ndarray
    cost_mcf: np.ndarray
    cost_naive_variance: np.ndarray
    cost_robust_variance: np.ndarray
    cost_se: np.ndarray
    cost_lower: np.ndarray
    cost_upper: np.ndarray
    level: float
    variance: str
    systems: int
    has_costs: bool

    def to_frame(self) -> Any:
        """The steps as a pandas DataFrame (needs pandas); the cost columns
        only with costs."""
        import pandas as pd  # optional dependency

        columns = ["age", "events", "at_risk", "mcf", "naive_variance", "robust_variance", "se", "lower", "upper",
                   "rate"]
        if self.has_costs:
            columns += ["cost", "cost_mcf", "cost_naive_variance", "cost_robust_variance", "cost_se", "cost_lower",
                        "cost_upper"]
        return pd.DataFrame({c: getattr(self, c) for c in columns})


def _same_label(a: Any, b: Any) -> bool:
    if isinstance(a, (str, bytes)) != isinstance(b, (str, bytes)):
        return False
    if a is b:
        return True
    try:
        return bool(a == b)
    except (TypeError, ValueError):
        return False


def _text_labels(values: list, name: str) -> list:
    """The labels as UTF-8 text; two different labels with one text (1 and
    '1') are refused, as they would be taken for one system."""
    first: dict = {}
    out = []
    for v in values:
        t = str(v).encode("utf-8")
        if t in first and not _same_label(first[t], v):
            raise _library.Dravik3Error(
                f"{name} holds {first[t]!r} and {v!r}, which are different labels with the same text "
                f"{str(v)!r}: give each system one label (all text, or all numbers)", 2, "invalid_observation")
        first.setdefault(t, v)
        out.append(t)
    return out


def _labels(system: npt.ArrayLike) -> list:
    return _text_labels(list(np.asarray(system, dtype=object).ravel()), "system")


def mcf(system: npt.ArrayLike, age: npt.ArrayLike, end: Union[npt.ArrayLike, Mapping],
        start: Union[None, npt.ArrayLike, Mapping] = None, cost: Optional[npt.ArrayLike] = None,
        level: float = 0.90, variance: str = "robust") -> Mcf:
    """Nelson's mean cumulative function of recurrent events over a fleet.

    One entry per row: ``system[k]`` (any labels, compared as text; two
    different labels with the same text, such as 1 and '1', are refused) had an
    event at ``age[k]``, or none where ``age[k]`` is NaN (a row for a system
    without events). ``end`` is each system's end of observation, an array
    beside the rows (NaN leaves it to the system's other rows) or a mapping
    from system to end; ``start`` likewise (default: every system from 0).
    A system is observed over (start, end]: an event at its end age counts.
    ``cost`` gives each event's cost (then also the cost MCF). ``variance``
    chooses the variance of the bounds: "robust" (Lawless-Nadeau) or
    "naive" (Poisson). ``level`` is a number strictly between 0 and 1."""
    if variance not in VARIANCES:
        raise _library.Dravik3Error(f"variance must be 'naive' or 'robust', not {variance!r}", 1, "unknown_name")
    if isinstance(level, (str, bytes, bool, np.bool_)) or not isinstance(level, numbers.Real):
        raise _library.Dravik3Error(f"level must be a number, e.g. 0.9, not {level!r}", 1, "level_out_of_range")
    labels = _labels(system)
    a = float_array(age, "age", ndim=1)
    if len(labels) != a.size:
        raise _library.Dravik3Error(f"system has {len(labels)} values and age {a.size}", 1, "lengths_differ")

    def beside(values: Union[npt.ArrayLike, Mapping], name: str) -> np.ndarray:
        if isinstance(values, Mapping):
            keys = _text_labels(list(values.keys()), f"the keys of {name}")
            keyed = {t: float(v) for t, v in zip(keys, values.values())}
            return np.array([keyed.get(s, math.nan) for s in labels], dtype=np.float64)
        out = float_array(values, name, ndim=1)
        same_length(out, a, name, "age")
        return out

    e = beside(end, "end")
    s = None if start is None else beside(start, "start")
    c = None
    if cost is not None:
        c = float_array(cost, "cost", ndim=1)
        same_length(c, a, "cost", "age")
    n = a.size
    names = (ctypes.c_char_p * max(n, 1))(*labels)
    steps = (_library.McfStep * max(n, 1))()
    n_steps = ctypes.c_size_t(0)
    n_systems = ctypes.c_size_t(0)
    _library.call(_library.require("dravik3_mcf"), names, _library.doubles(a), _library.doubles(e),
                  None if s is None else _library.doubles(s), None if c is None else _library.doubles(c), n,
                  float(level), VARIANCES[variance], steps, ctypes.byref(n_steps), ctypes.byref(n_systems))
    k = n_steps.value
    taken = steps[:k]
    fields = {}
    for name, kind in _library.McfStep._fields_:
        dtype = np.int64 if kind is ctypes.c_int64 else np.float64
        fields[name] = np.array([getattr(t, name) for t in taken], dtype=dtype)
    return Mcf(**fields, level=float(level), variance=variance, systems=n_systems.value, has_costs=c is not None)
