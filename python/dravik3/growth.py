"""Reliability growth: the Duane line through the fixed library and the
Crow-AMSAA power-law process by maximum likelihood."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import Any, Dict, Optional, Tuple

import numpy as np
import numpy.typing as npt

from . import _library
from ._arrays import count_array, float_array, same_length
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
        Fewer than 2 failures, a time below the one before it, NaN: the library's
        message.
    """
    t = float_array(times, "times", ndim=1)
    if cumulative:
        if t.size and not (np.isfinite(t[0]) and t[0] > 0):
            raise Dravik3Error(f"times[0] = {t[0]!r} must be a finite time > 0", INVALID_DATA)
        # Equal times are failures at the same time: a gap of 0.
        between = np.ascontiguousarray(np.diff(t, prepend=0.0))
        bad = ~(np.isfinite(between) & (between >= 0))
        if np.any(bad):
            i = int(np.argmax(bad))
            raise Dravik3Error(f"times[{i}] = {t[i]!r} must be finite and not less than the time before it",
                               INVALID_DATA)
    else:
        between = t
    result = _library.DuaneFit()
    _library.call(_library.require("dravik3_duane"), _library.doubles(between), between.size,
                  ctypes.byref(result))
    return DuaneResult(mtbf_at_unit_time=result.mtbf_at_unit_time, slope=result.slope, lambda_=result.lambda_,
                       beta=result.beta, cumulative_times=np.cumsum(between) if not cumulative else t.copy())


@dataclass
class GrowthAt:
    """The fitted power law at one time."""

    time: float
    cumulative_mtbf: float
    instantaneous_mtbf: float
    intensity: float
    expected_failures: float

    @classmethod
    def _from(cls, c: _library.GrowthAt) -> "GrowthAt":
        return cls(c.time, c.cumulative_mtbf, c.instantaneous_mtbf, c.intensity, c.expected_failures)


_VERDICTS = {0: "growth", 1: "deterioration", 2: "no significant trend"}


@dataclass
class TrendTest:
    """A test of a constant failure intensity against a trend (two-sided).

    ``acceptance`` holds the critical values: no trend while the statistic
    lies between them. ``verdict`` is "growth", "deterioration" or "no
    significant trend".
    """

    name: str
    statistic: float
    distribution: str
    degrees_of_freedom: float
    p_value: float
    significance: float
    acceptance: Tuple[float, float]
    verdict: str

    @classmethod
    def _from(cls, c: _library.TrendTest) -> "TrendTest":
        return cls(c.name.decode(), c.statistic, c.distribution.decode(), c.degrees_of_freedom, c.p_value,
                   c.significance, (c.acceptance_lower, c.acceptance_upper), _VERDICTS.get(c.verdict, "?"))


@dataclass
class CrowAmsaaResult:
    """A Crow-AMSAA (power-law process) fit by maximum likelihood.

    Attributes
    ----------
    termination : str
        "time" (ended at ``end``) or "failure" (at the last failure).
    failures : int
    end : float
    beta, beta_unbiased, lambda_ : float
        The estimates; N(t) = lambda t^beta.
    log_likelihood : float
    at_end : GrowthAt
        MTBFs, intensity and expected failures at the end of the test.
    at : GrowthAt or None
        The same at the time asked for.
    level : float
    bounds : dict of str to (float, float)
        "beta", "lambda", "instantaneous_mtbf" (at the end).
    bound_methods : dict of str to str
        How each bound was had.
    cramer_von_mises : dict
        "m", "statistic", "significance", "critical_value", "passed".
    laplace, mil_hdbk_189 : TrendTest
    """

    termination: str
    failures: int
    end: float
    beta: float
    beta_unbiased: float
    lambda_: float
    log_likelihood: float
    at_end: GrowthAt
    at: Optional[GrowthAt]
    level: float
    bounds: Dict[str, Tuple[float, float]]
    bound_methods: Dict[str, str]
    cramer_von_mises: Dict[str, Any]
    laplace: TrendTest
    mil_hdbk_189: TrendTest
    cumulative_times: np.ndarray

    def plot(self, ax: Any = None) -> Any:
        """The Duane plot of the data with the fitted cumulative and
        instantaneous MTBF curves (log-log axes)."""
        ax = axes(ax)
        T = self.cumulative_times
        ax.loglog(T, T / np.arange(1, T.size + 1), "o", label="cumulative MTBF")
        grid = np.geomspace(T[0], self.end, 200)
        cumulative = grid / (self.lambda_ * grid ** self.beta)
        ax.loglog(grid, cumulative, label=f"Crow-AMSAA cumulative MTBF, beta {self.beta:.4g}")
        ax.loglog(grid, cumulative / self.beta, "--", label="instantaneous MTBF")
        ax.set_xlabel("cumulative time")
        ax.set_ylabel("MTBF")
        ax.legend()
        return ax


def _growth_options(end: Optional[float], ci: float, significance: float,
                    at: Optional[float]) -> _library.GrowthOptions:
    options = _library.GrowthOptions()
    _library.require("dravik3_growth_options_default")(ctypes.byref(options))
    options.time_terminated = 0 if end is None else 1
    options.end = 0.0 if end is None else float(end)
    options.level = float(ci)
    options.significance = float(significance)
    options.has_at = 0 if at is None else 1
    options.at = 0.0 if at is None else float(at)
    return options


def crow_amsaa(times: npt.ArrayLike, end: Optional[float] = None, ci: float = 0.90, significance: float = 0.10,
               at: Optional[float] = None) -> CrowAmsaaResult:
    """Fits the Crow-AMSAA power-law process to the failures of one system.

    Parameters
    ----------
    times : array_like of float, 1-D
        Cumulative failure times, ascending (equal times are simultaneous
        failures); at least 3.
    end : float, optional
        The end of a time-terminated test (not before the last failure);
        failure-terminated when omitted.
    ci : float
        Two-sided confidence level of the bounds.
    significance : float
        Of the Cramer-von Mises and trend tests (0.20, 0.15, 0.10, 0.05 or
        0.01, the tabulated values).
    at : float, optional
        A further time at which to evaluate the MTBFs.

    Returns
    -------
    CrowAmsaaResult

    Raises
    ------
    ValueError
        Fewer than 3 failures, times out of order, an end before the last
        failure, an untabulated significance: the library's message.
    """
    t = float_array(times, "times", ndim=1)
    options = _growth_options(end, ci, significance, at)
    c = _library.CrowAmsaaFit()
    _library.call(_library.require("dravik3_crow_amsaa"), _library.doubles(t), t.size, ctypes.byref(options),
                  ctypes.byref(c))
    bounds = {"beta": c.beta_bounds, "lambda": c.lambda_bounds, "instantaneous_mtbf": c.instantaneous_mtbf_bounds}
    return CrowAmsaaResult(
        termination="time" if c.time_terminated else "failure", failures=int(c.failures), end=c.end, beta=c.beta,
        beta_unbiased=c.beta_unbiased, lambda_=c.lambda_, log_likelihood=c.log_likelihood,
        at_end=GrowthAt._from(c.at_end), at=GrowthAt._from(c.at) if c.has_at else None, level=c.level,
        bounds={k: (b.lower, b.upper) for k, b in bounds.items()},
        bound_methods={k: b.method.decode("utf-8", errors="replace") for k, b in bounds.items()},
        cramer_von_mises={"m": int(c.cvm_m), "statistic": c.cvm_statistic, "significance": c.cvm_significance,
                          "critical_value": c.cvm_critical_value, "passed": bool(c.cvm_passed)},
        laplace=TrendTest._from(c.laplace), mil_hdbk_189=TrendTest._from(c.mil_hdbk_189), cumulative_times=t.copy())


@dataclass
class GroupedGrowthResult:
    """A Crow-AMSAA fit of failures counted per interval.

    Attributes
    ----------
    failures : int
    end : float
        The end of the last interval.
    beta, lambda_, log_likelihood : float
    at_end : GrowthAt
    at : GrowthAt or None
    expected : numpy.ndarray
        Fitted failures per interval.
    chi_square : dict
        "statistic", "degrees_of_freedom", "p_value", "significance",
        "critical_value", "passed".
    """

    failures: int
    end: float
    beta: float
    lambda_: float
    log_likelihood: float
    at_end: GrowthAt
    at: Optional[GrowthAt]
    expected: np.ndarray
    chi_square: Dict[str, Any]


def crow_amsaa_grouped(interval_ends: npt.ArrayLike, counts: npt.ArrayLike, ci: float = 0.90,
                       significance: float = 0.10, at: Optional[float] = None) -> GroupedGrowthResult:
    """Fits the Crow-AMSAA process to failures counted per interval.

    Parameters
    ----------
    interval_ends : array_like of float, 1-D
        Ascending ends of the intervals; the first starts at 0.
    counts : array_like of int, 1-D
        Failures in each interval.
    ci, significance, at
        As for :func:`crow_amsaa`; any significance in (0, 1).

    Returns
    -------
    GroupedGrowthResult
    """
    ends = float_array(interval_ends, "interval_ends", ndim=1)
    c = count_array(counts, ends, like_name="interval_ends")
    if c is None:
        raise Dravik3Error("counts are needed", _library.INVALID_ARGUMENT)
    options = _growth_options(None, ci, significance, at)
    result = _library.GroupedGrowthFit()
    expected = np.empty(ends.size)
    _library.call(_library.require("dravik3_crow_amsaa_grouped"), _library.doubles(ends), _library.int64s(c),
                  ends.size, ctypes.byref(options), ctypes.byref(result), _library.doubles(expected))
    return GroupedGrowthResult(
        failures=int(result.failures), end=result.end, beta=result.beta, lambda_=result.lambda_,
        log_likelihood=result.log_likelihood, at_end=GrowthAt._from(result.at_end),
        at=GrowthAt._from(result.at) if result.has_at else None, expected=expected,
        chi_square={"statistic": result.chi_square, "degrees_of_freedom": int(result.degrees_of_freedom),
                    "p_value": result.p_value, "significance": result.significance,
                    "critical_value": result.critical_value, "passed": bool(result.passed)})
