"""Reliability growth: the Duane line through the fixed library."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import Any

import numpy as np
import numpy.typing as npt

from . import _library
from ._arrays import float_array
from ._library import INVALID_DATA, Dravik3Error
from ._plotting import axes


@dataclass
class DuaneResult:
    """The Duane line ln(cumulative MTBF) = ln(mtbf_at_unit_time) + slope ln(T).

    Attributes
    ----------
    mtbf_at_unit_time : float
        exp(intercept) of the line.
    slope : float
        The growth rate.
    lambda_ : float
        1 / mtbf_at_unit_time, of the power law N(T) = lambda T^beta.
    beta : float
        1 - slope.
    cumulative_times : numpy.ndarray
        The cumulative failure times.
    """

    mtbf_at_unit_time: float
    slope: float
    lambda_: float
    beta: float
    cumulative_times: np.ndarray

    def cumulative_mtbf(self, t: npt.ArrayLike) -> Any:
        """Cumulative MTBF on the line at time t."""
        return self.mtbf_at_unit_time * np.power(np.asarray(t, dtype=np.float64), self.slope)

    def instantaneous_mtbf(self, t: npt.ArrayLike) -> Any:
        """Instantaneous MTBF on the line at time t: cumulative / (1 - slope)."""
        return self.cumulative_mtbf(t) / (1.0 - self.slope)

    def plot(self, ax: Any = None) -> Any:
        """The Duane plot on log-log axes: the observed cumulative MTBF and the line."""
        ax = axes(ax)
        T = self.cumulative_times
        observed = T / np.arange(1, T.size + 1)
        ax.loglog(T, observed, "o", label="cumulative MTBF")
        grid = np.geomspace(T[0], T[-1], 200)
        ax.loglog(grid, self.cumulative_mtbf(grid), label=f"Duane line, slope {self.slope:.4g}")
        ax.loglog(grid, self.instantaneous_mtbf(grid), "--", label="instantaneous MTBF")
        ax.set_xlabel("cumulative time")
        ax.set_ylabel("MTBF")
        ax.legend()
        return ax


def duane(times: npt.ArrayLike, cumulative: bool = True) -> DuaneResult:
    """Fits the Duane line to the failure times of one system.

    Parameters
    ----------
    times : array_like of float, 1-D
        Cumulative failure times (ascending), or with ``cumulative=False``
        the times between failures.
    cumulative : bool

    Returns
    -------
    DuaneResult

    Raises
    ------
    ValueError
        Fewer than 2 failures, times not increasing, NaN: the library's
        message.
    """
    t = float_array(times, "times", ndim=1)
    if cumulative:
        if t.size and not (np.isfinite(t[0]) and t[0] > 0):
            raise Dravik3Error(f"times[0] = {t[0]!r} must be a finite time > 0", INVALID_DATA)
        between = np.ascontiguousarray(np.diff(t, prepend=0.0))
        bad = ~(np.isfinite(between) & (between > 0))
        if np.any(bad):
            i = int(np.argmax(bad))
            raise Dravik3Error(f"times[{i}] = {t[i]!r} must be finite and greater than the time before it",
                               INVALID_DATA)
    else:
        between = t
    result = _library.DuaneFit()
    _library.call(_library.require("dravik3_duane"), _library.doubles(between), between.size,
                  ctypes.byref(result))
    return DuaneResult(mtbf_at_unit_time=result.mtbf_at_unit_time, slope=result.slope, lambda_=result.lambda_,
                       beta=result.beta, cumulative_times=np.cumsum(between) if not cumulative else t.copy())
