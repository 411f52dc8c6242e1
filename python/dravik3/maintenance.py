"""Optimal replacement: the age at which to replace a unit before it fails,
for a life model of the library's table given by its parameters, and the
overhaul interval of a power-law repairable system under minimal repair::

    r = dravik3.replacement("weibull", [1000, 2.5], cost_ratio=10)
    r.interval, r.cost_rate, r.run_to_failure, r.curve_age, r.curve_cost
    dravik3.overhaul(shape=2, scale=1e-6, cost_overhaul=5000, cost_repair=400).interval
"""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import List, Optional, Sequence, Tuple

import numpy as np
import numpy.typing as npt

from . import _library
from ._arrays import float_array


@dataclass
class Replacement:
    """The optimal age replacement.

    Attributes
    ----------
    interval : float
        T*, the age that minimises the cost per unit time.
    cost_rate : float
        The cost per unit time at T*, in the costs' units.
    run_to_failure : float
        The cost per unit time of replacing at failure only.
    mean_life, reliability, mean_cycle, saving : float
        The mean life, R(T*), the mean time between replacements and
        1 - cost_rate / run_to_failure.
    curve_age, curve_cost : numpy.ndarray
        The cost curve around T*, for a plot.
    """

    interval: float
    cost_rate: float
    run_to_failure: float
    mean_life: float
    reliability: float
    mean_cycle: float
    saving: float
    curve_age: np.ndarray
    curve_cost: np.ndarray


@dataclass
class Overhaul:
    """The optimal overhaul interval T*, its cost per unit time, the repairs
    expected per interval and the cost curve."""

    interval: float
    cost_rate: float
    expected_repairs: float
    curve_age: np.ndarray
    curve_cost: np.ndarray


def life_parameters(dist: str) -> List[str]:
    """The names of the parameters ``replacement`` takes for the model, in order."""
    f = _library.require("dravik3_life_parameters")
    n = ctypes.c_size_t(0)
    status = _library.Status()
    f(dist.encode("utf-8"), None, 0, ctypes.byref(n), ctypes.byref(status))
    if n.value == 0 and status.code != _library.OK:
        _library.raise_for(status)
    names = (ctypes.c_char * _library.NAME_SIZE * n.value)()
    _library.call(f, dist.encode("utf-8"), names, n.value, ctypes.byref(n))
    return [bytes(names[i]).split(b"\0", 1)[0].decode("ascii") for i in range(n.value)]


def _costs(cost_ratio: Optional[float], cost_planned: Optional[float],
           cost_unplanned: Optional[float]) -> Tuple[float, float]:
    if cost_ratio is not None:
        if cost_planned is not None or cost_unplanned is not None:
            raise _library.Dravik3Error("give either cost_ratio or cost_planned and cost_unplanned, not both",
                                        _library.INVALID_ARGUMENT)
        return 1.0, float(cost_ratio)
    if cost_planned is None or cost_unplanned is None:
        raise _library.Dravik3Error("the costs are needed: cost_ratio, or cost_planned and cost_unplanned",
                                    _library.INVALID_ARGUMENT)
    return float(cost_planned), float(cost_unplanned)


def replacement(dist: str, params: Sequence[float], cost_ratio: Optional[float] = None,
                cost_planned: Optional[float] = None, cost_unplanned: Optional[float] = None) -> Replacement:
    """The age-replacement interval minimising
    C(T) = (Cp R(T) + Cu F(T)) / integral_0^T R for the model ``dist`` with
    ``params`` (in the order of :func:`life_parameters`) and the costs: the
    ratio Cu / Cp, or both. A model whose cost keeps falling (a Weibull shape
    at or below 1) has no finite optimum: Dravik3Error with the reason
    "no_finite_optimum"."""
    planned, unplanned = _costs(cost_ratio, cost_planned, cost_unplanned)
    p = float_array(params, "params", ndim=1)
    result = _library.AgeReplacement()
    age = np.empty(_library.COST_CURVE_POINTS)
    cost = np.empty(_library.COST_CURVE_POINTS)
    _library.call(_library.require("dravik3_optimal_replacement"), dist.encode("utf-8"), _library.doubles(p), p.size,
                  planned, unplanned, ctypes.byref(result), _library.doubles(age), _library.doubles(cost))
    return Replacement(result.interval, result.cost_rate, result.run_to_failure, result.mean_life, result.reliability,
                       result.mean_cycle, result.saving, age, cost)


def replacement_cost(dist: str, params: Sequence[float], ages: npt.ArrayLike, cost_ratio: Optional[float] = None,
                     cost_planned: Optional[float] = None, cost_unplanned: Optional[float] = None) -> np.ndarray:
    """The cost per unit time C(T) at each age."""
    planned, unplanned = _costs(cost_ratio, cost_planned, cost_unplanned)
    p = float_array(params, "params", ndim=1)
    t = float_array(ages, "ages", ndim=1)
    out = np.empty(t.size)
    _library.call(_library.require("dravik3_replacement_cost"), dist.encode("utf-8"), _library.doubles(p), p.size,
                  planned, unplanned, _library.doubles(t), t.size, _library.doubles(out))
    return out


def overhaul(shape: float, scale: float, cost_overhaul: float, cost_repair: float) -> Overhaul:
    """The overhaul interval T* = (Co / (lambda (beta - 1) Cr))^(1/beta) of a
    power-law process with failure rate lambda beta t^(beta - 1) (``shape``
    beta, ``scale`` lambda) under minimal repair; beta <= 1 has none."""
    result = _library.OverhaulInterval()
    age = np.empty(_library.COST_CURVE_POINTS)
    cost = np.empty(_library.COST_CURVE_POINTS)
    _library.call(_library.require("dravik3_optimal_overhaul"), float(shape), float(scale), float(cost_overhaul),
                  float(cost_repair), ctypes.byref(result), _library.doubles(age), _library.doubles(cost))
    return Overhaul(result.interval, result.cost_rate, result.expected_repairs, age, cost)
