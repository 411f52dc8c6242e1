"""Competing failure modes known per unit: each failure carries the name of
its mode; each mode is fitted by its own model with the other modes'
failures as suspensions, and the system of the modes in series has the
reliability S(t) = prod S_i(t), with Fisher bounds on ln(-ln S)."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass, field
from typing import Any, Dict, Mapping, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _library
from ._arrays import count_array, float_array, name_bytes, same_length
from ._library import INVALID_ARGUMENT, Dravik3Error
from .life import _METHODS, _SIDES, FitResult, _name, _options, _text

ArrayOrFloat = Union[float, np.ndarray]


@dataclass
class CompetingResult:
    """The fits of the failure modes and their system in series.

    Attributes
    ----------
    modes : dict of str to FitResult
        Each mode's fit to its data set, by mode name (sorted).
    failures : dict of str to int
        The failures of each mode.
    b_lives : dict of str to float
        The system's B lives ("B10": the time by which 10 % have failed of
        any mode).
    bounds : dict of str to (float, float)
        Their Fisher bounds, when the fits have bounds (likelihood fits
        with ``ci``).
    has_bounds : bool
    level : float
    sides : str
    method : str
    loglik : float
        The modes' log-likelihoods summed.
    estimated : int
        Parameters estimated, over all modes.
    units : int
    """

    modes: Dict[str, FitResult]
    failures: Dict[str, int]
    b_lives: Dict[str, float]
    bounds: Dict[str, Tuple[float, float]]
    has_bounds: bool
    level: float
    sides: str
    method: str
    loglik: float
    estimated: int
    units: int
    _result: Any = field(default=None, repr=False, compare=False)
    _fits: Any = field(default=None, repr=False, compare=False)
    _options: Any = field(default=None, repr=False, compare=False)

    def unreliability_bounds(self, t: npt.ArrayLike) -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
        """The system's unreliability F(t) = 1 - prod S_i(t) at the times t
        and its Fisher bounds (equal to F without bounds), each of the shape
        of t."""
        values = float_array(t, "t")
        flat = values.reshape(-1)
        outputs = [np.empty_like(flat) for _ in range(3)]
        _library.call(_library.require("dravik3_competing_unreliability"), ctypes.byref(self._result), self._fits,
                      ctypes.byref(self._options), _library.doubles(flat), flat.size,
                      *(_library.doubles(o) for o in outputs))
        F, lower, upper = (o.reshape(values.shape) for o in outputs)
        return F, lower, upper

    def cdf(self, t: npt.ArrayLike) -> ArrayOrFloat:
        """The system's unreliability at t."""
        F = self.unreliability_bounds(t)[0]
        return float(F) if np.ndim(t) == 0 else F


def _mode_names(modes: Any, n: int) -> list:
    names = list(modes) if not isinstance(modes, (str, bytes)) else None
    if names is None or len(names) != n:
        raise Dravik3Error(f"modes must hold one name (or None) per entry: {n} entries", INVALID_ARGUMENT)
    out = []
    for k, m in enumerate(names):
        if m is None:
            out.append(None)
        else:
            out.append(name_bytes(m, f"modes[{k}]"))
    return out


def fit_modes(times: npt.ArrayLike, modes: Sequence[Optional[str]], counts: Optional[npt.ArrayLike] = None,
              upper: Optional[npt.ArrayLike] = None, dist: Union[str, Mapping[str, str]] = "weibull",
              method: str = "rr", ci: Optional[float] = 0.90, sides: str = "two-sided",
              b: Sequence[float] = (1, 10, 50)) -> CompetingResult:
    """Fits competing failure modes known per unit.

    Parameters
    ----------
    times : array_like of float, 1-D
        Each entry's time: a failure's (or, with ``upper``, the lower end of
        its interval), a suspension's.
    modes : sequence of str or None
        The failure mode of each entry; "" or None for a suspension.
    counts : array_like of int, 1-D, optional
    upper : array_like of float, 1-D, optional
        Upper ends, as :func:`fit_intervals` takes them (inf for a
        suspension, lower == upper an exact failure, lower 0
        left-censored); without it every named entry is an exact failure
        and every unnamed one a suspension.
    dist : str or dict of str to str
        One model for every mode, or a model per mode name ("weibull" for a
        mode not named).
    method : {"rr", "mle"}
    ci : float or None
        The level of the bounds; the system's bounds are Fisher's (with
        likelihood fits).
    sides : {"two-sided", "lower", "upper"}
    b : sequence of float
        The system's B lives, in percent.

    Returns
    -------
    CompetingResult
    """
    lo = float_array(times, "times", ndim=1)
    names = _mode_names(modes, lo.size)
    if upper is None:
        hi = np.array([np.inf if not m else t for t, m in zip(lo, names)], dtype=float)
    else:
        hi = float_array(upper, "upper", ndim=1)
        same_length(hi, lo, "upper", "times")
    c = count_array(counts, lo)
    if isinstance(dist, str):
        model, per_mode = name_bytes(dist, "dist"), {}
    else:
        model, per_mode = b"weibull", dict(dist)
    mode_names = [name_bytes(k, "dist key") for k in per_mode]
    mode_models = [name_bytes(v, f"dist[{k!r}]") for k, v in per_mode.items()]
    options = _options(method, ci, "fisher", sides, b, "x")
    c_modes = (ctypes.c_char_p * max(lo.size, 1))(*names)
    c_names = (ctypes.c_char_p * max(len(mode_names), 1))(*mode_names)
    c_models = (ctypes.c_char_p * max(len(mode_models), 1))(*mode_models)
    result = _library.CompetingResult()
    room = len({m for m in names if m}) or 1
    fits = (_library.ModeFit * room)()
    _library.call(_library.require("dravik3_fit_competing"), _library.doubles(lo), _library.doubles(hi),
                  _library.int64s(c), c_modes, lo.size, model, c_names, c_models, len(mode_names),
                  ctypes.byref(options), ctypes.byref(result), fits, room)
    fitted: Dict[str, FitResult] = {}
    failures: Dict[str, int] = {}
    for k in range(result.n_modes):
        name = _text(fits[k].mode)
        fitted[name] = FitResult._from(fits[k].fit)
        failures[name] = int(fits[k].failures)
    b_lives: Dict[str, float] = {}
    bounds: Dict[str, Tuple[float, float]] = {}
    for k in range(result.n_b_lives):
        e = result.b_lives[k]
        b_lives[_text(e.name)] = e.value
        if e.has_bounds:
            bounds[_text(e.name)] = (e.lower, e.upper)
    return CompetingResult(modes=fitted, failures=failures, b_lives=b_lives, bounds=bounds,
                           has_bounds=bool(result.has_bounds), level=result.level,
                           sides=_name(_SIDES, result.sides), method=_name(_METHODS, result.method),
                           loglik=result.loglik, estimated=int(result.estimated), units=int(result.units),
                           _result=result, _fits=fits, _options=options)
