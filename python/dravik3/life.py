"""Life-data analysis: parametric fits with bounds, rank-regression lines
through the fixed library, median ranks and the Kaplan-Meier estimate."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass, field
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _library
from ._arrays import count_array, flag_array, float_array, name_bytes, same_length
from ._library import INVALID_ARGUMENT, Dravik3Error
from ._plotting import axes

ArrayOrFloat = Union[float, np.ndarray]

_METHODS = {"rr": 0, "mle": 1}
_REGRESSIONS = {"x": 0, "y": 1}
_BOUND_TYPES = {"fisher": 0, "lr": 1}
_SIDES = {"two-sided": 0, "lower": 1, "upper": 2}


def _choice(value: str, table: Dict[str, int], name: str) -> int:
    if value not in table:
        raise Dravik3Error(f"unknown {name} {value!r} (known: {', '.join(str(k) for k in table)})",
                           INVALID_ARGUMENT)
    return table[value]


def _name(table: Dict[str, int], code: int) -> str:
    for key, value in table.items():
        if value == code:
            return key
    return str(code)


def _text(raw: bytes) -> str:
    return raw.decode("utf-8", errors="replace")


def _life_arrays(times: npt.ArrayLike, failed: Any, counts: Any) -> Tuple[np.ndarray, Optional[np.ndarray],
                                                                          Optional[np.ndarray]]:
    t = float_array(times, "times", ndim=1)
    return t, flag_array(failed, t, "failed"), count_array(counts, t)


_SCALINGS = {0: "none", 1: "times", 2: "per_time", 3: "log_shift"}


@dataclass(frozen=True)
class ParameterInfo:
    """A parameter of a life model, as the library's model table gives it.

    Attributes
    ----------
    name : str
        Its key in :attr:`FitResult.parameters`.
    symbol : str
        Its symbol ("" for none).
    meaning : str
        In words.
    scaling : str
        How it changes when every time is multiplied by c: "none", "times"
        (by c), "per_time" (by 1/c) or "log_shift" (by ln c).
    positive : bool
    """

    name: str
    symbol: str
    meaning: str
    scaling: str
    positive: bool


@dataclass(frozen=True)
class ModelInfo:
    """A life model of the library's model table."""

    name: str
    title: str
    short_title: str
    paper: str
    log_time: bool
    has_location: bool
    estimated: int
    rank_regression: bool
    """Fitted by rank regression too (else by likelihood only)."""
    in_all: bool
    """Among the models compared by default (:data:`ALL_MODELS`)."""
    parameters: Tuple[ParameterInfo, ...]


def models() -> List[ModelInfo]:
    """The life models the library fits, in its table's order."""
    out = []
    for row in _library.model_rows():
        parameters = tuple(
            ParameterInfo(_text(p.name), _text(p.symbol), _text(p.meaning), _SCALINGS.get(p.scaling, str(p.scaling)),
                          bool(p.positive)) for p in row.parameters[:row.n_parameters])
        out.append(ModelInfo(_text(row.name), _text(row.title), _text(row.short_title), _text(row.paper),
                             bool(row.log_time), bool(row.has_location), int(row.estimated),
                             bool(row.rank_regression), bool(row.in_all), parameters))
    return out


MODEL_NAMES: Tuple[str, ...] = tuple(m.name for m in models())
"""The names of the library's life models."""

ALL_MODELS: Tuple[str, ...] = tuple(m.name for m in models() if m.in_all)
"""The models :func:`fit_and_rank` compares unless told otherwise (the
tool's ``--dist all``): both Weibull models, the exponential, the normal and
the log-normal."""


@dataclass
class FitResult:
    """A fitted life distribution.

    Attributes
    ----------
    model : str
        "weibull", "weibull3", "exponential", "normal" or "lognormal".
    method : str
        "rr" (rank regression) or "mle" (maximum likelihood).
    parameters : dict of str to float
        The model's parameters by name: weibull scale, shape (and location
        for weibull3); exponential rate, mean; normal mean, sd; lognormal
        mu, sigma (of ln t) and mean, sd (of t).
    b_lives : dict of str to float
        "B1", "B10", ...: the time by which that percentage has failed.
    bounds : dict of str to (float, float)
        The confidence interval of each parameter and B life that has one.
    level : float
        Confidence level of the bounds.
    bound_type : str
        "fisher" or "lr".
    sides : str
        "two-sided", "lower" or "upper".
    r : float
        Correlation of the probability plot (rank regression).
    loglik, aicc, bic : float
        Log-likelihood at the estimate and the criteria derived from it.
    anderson_darling : float or None
        The Anderson-Darling statistic of the fit against the data; None
        where the library does not compute it (censored data).
    note : str
        A remark of the library on the fit, e.g. a boundary estimate.
    """

    model: str
    method: str
    parameters: Dict[str, float]
    b_lives: Dict[str, float]
    bounds: Dict[str, Tuple[float, float]]
    level: float
    bound_type: str
    sides: str
    r: float
    loglik: float
    aicc: float
    bic: float
    anderson_darling: Optional[float]
    note: str
    _result: Any = field(repr=False, compare=False)
    _times: Optional[np.ndarray] = field(default=None, repr=False, compare=False)
    _failed: Optional[np.ndarray] = field(default=None, repr=False, compare=False)
    _data: Any = field(default=None, repr=False, compare=False)
    _options: Any = field(default=None, repr=False, compare=False)

    @classmethod
    def _from(cls, result: _library.FitResult, times: Optional[np.ndarray] = None,
              failed: Optional[np.ndarray] = None, data: Any = None, options: Any = None) -> "FitResult":
        parameters: Dict[str, float] = {}
        b_lives: Dict[str, float] = {}
        bounds: Dict[str, Tuple[float, float]] = {}
        for table, estimates, n in ((parameters, result.parameters, result.n_parameters),
                                    (b_lives, result.b_lives, result.n_b_lives)):
            for k in range(n):
                e = estimates[k]
                name = _text(e.name)
                table[name] = e.value
                if e.has_bounds:
                    bounds[name] = (e.lower, e.upper)
        return cls(model=_text(result.model), method=_name(_METHODS, result.method), parameters=parameters,
                   b_lives=b_lives, bounds=bounds, level=result.level,
                   bound_type=_name(_BOUND_TYPES, result.bound_type), sides=_name(_SIDES, result.sides),
                   r=result.r, loglik=result.loglik, aicc=result.aicc, bic=result.bic,
                   anderson_darling=result.anderson_darling if result.has_anderson_darling else None,
                   note=_text(result.note), _result=result, _times=times, _failed=failed, _data=data,
                   _options=options)

    def _evaluate(self, function: str, x: npt.ArrayLike) -> ArrayOrFloat:
        values = float_array(x, "x")
        flat = values.reshape(-1)
        out = np.empty_like(flat)
        _library.call(_library.require("dravik3_fit_evaluate"), ctypes.byref(self._result), function.encode("ascii"),
                      _library.doubles(flat), flat.size, _library.doubles(out))
        return float(out[0]) if values.ndim == 0 else out.reshape(values.shape)

    def cdf(self, t: npt.ArrayLike) -> ArrayOrFloat:
        """Unreliability F(t) of the fitted distribution, of the shape of t."""
        return self._evaluate("cdf", t)

    def pdf(self, t: npt.ArrayLike) -> ArrayOrFloat:
        """Density of the fitted distribution at t."""
        return self._evaluate("pdf", t)

    def reliability(self, t: npt.ArrayLike) -> ArrayOrFloat:
        """Reliability 1 - F(t)."""
        return 1.0 - np.asarray(self.cdf(t)) if np.ndim(t) else 1.0 - float(self.cdf(t))

    def quantile(self, p: npt.ArrayLike) -> ArrayOrFloat:
        """The time at unreliability p, for 0 < p < 1."""
        return self._evaluate("quantile", p)

    def unreliability_bounds(self, t: npt.ArrayLike) -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
        """Bounds on the unreliability curve at the times t, at the fit's
        level and sides: Fisher or likelihood-ratio for a likelihood fit,
        beta-binomial (rank bounds) for rank regression.

        Returns
        -------
        (numpy.ndarray, numpy.ndarray, numpy.ndarray)
            F(t), its lower and its upper bound, each of the shape of t.
        """
        if self._data is None:
            raise Dravik3Error("curve bounds need the fit's data: available for fits made by fit()",
                               INVALID_ARGUMENT)
        times, failed, counts = self._data
        values = float_array(t, "t")
        flat = values.reshape(-1)
        outputs = [np.empty_like(flat) for _ in range(3)]
        _library.call(_library.require("dravik3_unreliability_bounds"), _library.doubles(times),
                      _library.flags(failed), _library.int64s(counts), times.size, ctypes.byref(self._options),
                      ctypes.byref(self._result), _library.doubles(flat), flat.size,
                      *(_library.doubles(o) for o in outputs))
        F, lower, upper = (o.reshape(values.shape) for o in outputs)
        return F, lower, upper

    def plot(self, ax: Any = None) -> Any:
        """Draws the fitted unreliability curve and, for right-censored data,
        the failures at their median ranks.

        Parameters
        ----------
        ax : matplotlib.axes.Axes, optional
            Where to draw; a new figure's axes when omitted.

        Returns
        -------
        matplotlib.axes.Axes

        Raises
        ------
        ImportError
            When matplotlib is not installed, with how to install it.
        """
        ax = axes(ax)
        low = float(self.quantile(0.001))
        high = float(self.quantile(0.999))
        grid = np.linspace(max(low, 0.0) if self.model != "normal" else low, high, 400)
        ax.plot(grid, self.cdf(grid), label=f"{self.model} ({self.method})")
        if self._times is not None:
            try:
                times, ranks = median_ranks(self._times, self._failed, self._data[2])
                ax.plot(times, ranks, "o", label="failures at median ranks")
            except Dravik3Error:
                pass
        ax.set_xlabel("time")
        ax.set_ylabel("unreliability F(t)")
        ax.set_ylim(0, 1)
        ax.legend()
        return ax


def _options(method: str, ci: Optional[float], bounds: str, sides: str, b: Sequence[float],
             regression: str) -> _library.FitOptions:
    codes = (_choice(method, _METHODS, "method"), _choice(regression, _REGRESSIONS, "regression"),
             _choice(bounds, _BOUND_TYPES, "bound type"), _choice(sides, _SIDES, "sides"))
    options = _library.FitOptions()
    _library.require("dravik3_fit_options_default")(ctypes.byref(options))
    options.method, options.regression, options.bound_type, options.sides = codes
    options.with_bounds = 0 if ci is None else 1
    if ci is not None:
        options.level = float(ci)
    percent = float_array(b, "b", ndim=1)
    if percent.size > _library.MAX_B_LIVES:
        raise Dravik3Error(f"at most {_library.MAX_B_LIVES} B lives, not {percent.size}", INVALID_ARGUMENT)
    options.n_b_lives = percent.size
    for k, value in enumerate(percent):
        options.b_percent[k] = value
    return options


def fit(times: npt.ArrayLike, failed: Optional[npt.ArrayLike] = None, counts: Optional[npt.ArrayLike] = None,
        dist: str = "weibull", method: str = "rr", ci: Optional[float] = 0.90, bounds: str = "fisher",
        sides: str = "two-sided", b: Sequence[float] = (1, 10, 50), regression: str = "x") -> FitResult:
    """Fits a life distribution to failures and suspensions.

    Parameters
    ----------
    times : array_like of float, 1-D
        Failure or suspension time of each entry, in any order.
    failed : array_like of bool, 1-D, optional
        True for a failure, False for a suspension (survived to its time);
        all failures when omitted.
    counts : array_like of int, 1-D, optional
        Units per entry (grouped data); one each when omitted.
    dist : str
        "weibull", "weibull3", "exponential", "normal" or "lognormal".
    method : {"rr", "mle"}
        Rank regression (median ranks, least squares) or maximum likelihood.
    ci : float or None
        Confidence level of the bounds, in (0, 1); None for no bounds.
    bounds : {"fisher", "lr"}
        Fisher-matrix or likelihood-ratio bounds.
    sides : {"two-sided", "lower", "upper"}
    b : sequence of float
        The B lives wanted, in percent.
    regression : {"x", "y"}
        Rank regression on X (time on the probability axis) or on Y.

    Returns
    -------
    FitResult

    Raises
    ------
    ValueError
        Wrong shapes, NaN or negative times, negative counts, an unknown
        distribution, too few failures, a likelihood without a maximum: the
        library's message.

    Examples
    --------
    >>> r = dravik3.fit([16, 34, 53, 75, 93, 120], failed=[1, 1, 0, 1, 1, 0], method="mle")
    >>> r.parameters["shape"], r.b_lives["B10"], r.bounds["B10"]
    """
    model = name_bytes(dist, "dist")
    t, f, c = _life_arrays(times, failed, counts)
    options = _options(method, ci, bounds, sides, b, regression)
    result = _library.FitResult()
    _library.call(_library.require("dravik3_fit_times"), model, _library.doubles(t), _library.flags(f),
                  _library.int64s(c), t.size, ctypes.byref(options), ctypes.byref(result))
    # The counts stay with their times: the library takes them as they are.
    return FitResult._from(result, t, f, data=(t, f, c), options=options)


_CRITERIA = {None: -1, "r": 0, "loglik": 1, "aicc": 2, "bic": 3, "ad": 4}


@dataclass
class Ranked:
    """One entry of :func:`fit_and_rank`: the fit, or why there is none."""

    model: str
    usable: bool
    fit: Optional[FitResult]
    problem: str


def fit_and_rank(times: npt.ArrayLike, failed: Optional[npt.ArrayLike] = None,
                 counts: Optional[npt.ArrayLike] = None,
                 dists: Sequence[str] = ALL_MODELS,
                 method: str = "rr", rank_by: Optional[str] = None, ci: Optional[float] = 0.90,
                 bounds: str = "fisher", sides: str = "two-sided", b: Sequence[float] = (1, 10, 50),
                 regression: str = "x") -> List[Ranked]:
    """Fits each distribution and orders the usable fits best first.

    Parameters
    ----------
    times, failed, counts, method, ci, bounds, sides, b, regression
        As for :func:`fit`.
    dists : sequence of str
        The models to compare (by default :data:`ALL_MODELS`; any of
        :data:`MODEL_NAMES`).
    rank_by : {None, "r", "loglik", "aicc", "bic", "ad"}
        The criterion; None is r for rank regression and AICc for likelihood.

    Returns
    -------
    list of Ranked
        The usable fits best first, then the unusable ones with their reason.
    """
    names = [name_bytes(d, "dists[]") for d in dists]
    criterion = _choice(rank_by, _CRITERIA, "criterion")  # type: ignore[arg-type]
    t, f, c = _life_arrays(times, failed, counts)
    options = _options(method, ci, bounds, sides, b, regression)
    models = (ctypes.c_char_p * len(names))(*names)
    out = (_library.Ranked * max(len(names), 1))()
    _library.call(_library.require("dravik3_fit_and_rank"), models, len(names), _library.doubles(t),
                  _library.flags(f), _library.int64s(c), t.size, ctypes.byref(options), criterion, out)
    ranked = []
    for k in range(len(names)):
        entry = out[k]
        fit_result = None
        if entry.usable:
            single = _library.FitResult.from_buffer_copy(entry.fit)
            fit_result = FitResult._from(single, data=(t, f, c), options=options)
        ranked.append(Ranked(model=_text(entry.model), usable=bool(entry.usable), fit=fit_result,
                             problem=_text(entry.problem)))
    return ranked


def fit_intervals(lower: npt.ArrayLike, upper: npt.ArrayLike, counts: Optional[npt.ArrayLike] = None,
                  dist: str = "weibull", method: str = "mle", ci: Optional[float] = 0.90, bounds: str = "fisher",
                  sides: str = "two-sided", b: Sequence[float] = (1, 10, 50), regression: str = "x") -> FitResult:
    """Fits a life distribution to censored observations.

    Each entry is a group of units whose lives lie in [lower, upper]: an
    exact failure has lower == upper, a suspension upper = inf, a
    left-censored failure lower = 0, an interval 0 < lower < upper < inf.
    The other arguments are those of :func:`fit`.
    """
    model = name_bytes(dist, "dist")
    lo = float_array(lower, "lower", ndim=1)
    hi = float_array(upper, "upper", ndim=1)
    same_length(hi, lo, "upper", "lower")
    c = count_array(counts, lo)
    options = _options(method, ci, bounds, sides, b, regression)
    result = _library.FitResult()
    _library.call(_library.require("dravik3_fit"), model, _library.doubles(lo), _library.doubles(hi),
                  _library.int64s(c), lo.size, ctypes.byref(options), ctypes.byref(result))
    return FitResult._from(result)


@dataclass
class LineFit:
    """A rank-regression line through the fixed library.

    Attributes
    ----------
    dist : str
        "weibull", "normal" or "lognormal".
    parameters : dict of str to float
        weibull scale, shape; normal mean, sd; lognormal mean, sd of the
        time itself.
    r : float
        Correlation of the probability plot.
    failures : int
    """

    dist: str
    parameters: Dict[str, float]
    r: float
    failures: int


_LINE_PARAMETERS = {"weibull": ("scale", "shape"), "normal": ("mean", "sd"), "lognormal": ("mean", "sd")}


def rank_regression(times: npt.ArrayLike, failed: Optional[npt.ArrayLike] = None,
                    counts: Optional[npt.ArrayLike] = None, dist: str = "weibull", on: str = "x") -> LineFit:
    """The fixed library's rank-regression line (median ranks by Johnson's
    adjusted ranks and Benard's approximation, least squares).

    Parameters
    ----------
    times, failed, counts
        As for :func:`fit`.
    dist : {"weibull", "normal", "lognormal"}
    on : {"x", "y"}
        Regress time on the probability axis ("x") or the reverse.

    Returns
    -------
    LineFit
    """
    t, f, c = _life_arrays(times, failed, counts)
    line = _library.LineFit()
    on_x = _choice(on, {"x": 1, "y": 0}, "regression")
    _library.call(_library.require("dravik3_rank_regression_times"), name_bytes(dist, "dist"), on_x,
                  _library.doubles(t), _library.flags(f), _library.int64s(c), t.size, ctypes.byref(line))
    names = _LINE_PARAMETERS[dist]
    return LineFit(dist=dist, parameters={names[0]: line.parameters[0], names[1]: line.parameters[1]}, r=line.r,
                   failures=int(line.failures))


def median_ranks(times: npt.ArrayLike, failed: Optional[npt.ArrayLike] = None,
                 counts: Optional[npt.ArrayLike] = None) -> Tuple[np.ndarray, np.ndarray]:
    """Median ranks of the failures, for a probability plot.

    Returns
    -------
    (numpy.ndarray, numpy.ndarray)
        The failure times in ascending order and their median ranks.
    """
    t, f, c = _life_arrays(times, failed, counts)
    ranked_units = _library.require("dravik3_ranked_units")
    # The library checks the data and says how many units they hold; then
    # the room for them is made.
    m = ctypes.c_size_t(0)
    status = _library.Status()
    if ranked_units(_library.doubles(t), _library.flags(f), _library.int64s(c), t.size, None, None, None, 0,
                    ctypes.byref(m), ctypes.byref(status)) != _library.OK and m.value == 0:
        _library.raise_for(status)
    unit_times = np.empty(m.value)
    unit_failed = np.empty(m.value, dtype=np.uint8)
    ranks = np.empty(m.value)
    _library.call(ranked_units, _library.doubles(t), _library.flags(f), _library.int64s(c), t.size,
                  _library.doubles(unit_times), _library.flags(unit_failed), _library.doubles(ranks), m.value,
                  ctypes.byref(m))
    failures = unit_failed[:m.value].astype(bool)
    return unit_times[:m.value][failures].copy(), ranks[:m.value][failures].copy()


@dataclass
class KaplanMeier:
    """The Kaplan-Meier estimate: one entry per distinct failure time.

    Attributes
    ----------
    times, reliability, greenwood_se, lower, upper : numpy.ndarray
        The failure times, the reliability just after each, Greenwood's
        standard error and the bounds at the level.
    level : float
    """

    times: np.ndarray
    reliability: np.ndarray
    greenwood_se: np.ndarray
    lower: np.ndarray
    upper: np.ndarray
    level: float

    def plot(self, ax: Any = None) -> Any:
        """Draws the estimate as a step curve with its bounds."""
        ax = axes(ax)
        ax.step(self.times, self.reliability, where="post", label="Kaplan-Meier")
        ax.step(self.times, self.lower, where="post", linestyle="--", label=f"{self.level:g} bounds")
        ax.step(self.times, self.upper, where="post", linestyle="--")
        ax.set_xlabel("time")
        ax.set_ylabel("reliability R(t)")
        ax.legend()
        return ax


def kaplan_meier(times: npt.ArrayLike, failed: Optional[npt.ArrayLike] = None,
                 counts: Optional[npt.ArrayLike] = None, level: float = 0.90) -> KaplanMeier:
    """Kaplan-Meier estimate of the reliability of right-censored data, with
    Greenwood's variance and bounds at ``level``; arguments as for
    :func:`fit`."""
    t, f, c = _life_arrays(times, failed, counts)
    outputs = [np.empty(t.size) for _ in range(5)]
    steps = ctypes.c_size_t(0)
    _library.call(_library.require("dravik3_kaplan_meier"), _library.doubles(t), _library.flags(f),
                  _library.int64s(c), t.size, float(level), *(_library.doubles(o) for o in outputs),
                  ctypes.byref(steps))
    k = steps.value
    return KaplanMeier(*(o[:k].copy() for o in outputs), level=float(level))
