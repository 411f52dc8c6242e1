"""Accelerated life tests: a life distribution whose life L (the Weibull
scale, the log-normal median, the exponential or normal mean) follows a
life-stress relationship, fitted by maximum likelihood to units at several
stress levels, and the distribution at any stress with Fisher or
likelihood-ratio bounds (the library's dravik3/alt.h). Temperatures (the
stress of Arrhenius and Eyring, the first of Peck and tnt) are in kelvin,
or in degrees Celsius with ``units="C"``, converted by the library; the
other stresses are taken as given."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass, field
from typing import Any, Dict, Optional, Sequence, Tuple

import numpy as np
import numpy.typing as npt

from . import _library
from ._arrays import count_array, float_array, flag_array, name_bytes, same_length
from ._library import INVALID_ARGUMENT, Dravik3Error
from .life import _BOUND_TYPES, _SIDES, _choice, _text

_TRANSFORMS = {"linear": 0, "log": 1, "reciprocal": 2}


@dataclass(frozen=True)
class AltLevel:
    """The fit of one stress level alone: its life L and spread (the shape,
    sigma or sd; 0 for the exponential) and log-likelihood; usable is False,
    with the problem, when it has none."""

    stress: Tuple[float, ...]
    units: int
    failures: int
    usable: bool
    life: float
    spread: float
    loglik: float
    problem: str


@dataclass(frozen=True)
class LikelihoodRatioTest:
    """2 (loglik of the larger model - of the smaller) against the
    chi-square with df degrees of freedom; available is False when the test
    could not be made."""

    available: bool
    statistic: float
    df: int
    p_value: float


@dataclass
class AltResult:
    """The fit of a relationship and distribution.

    Attributes
    ----------
    model, dist : str
        The relationship and distribution names.
    parameters : dict of str to float
        "a", the relationship's coefficients ("b", "n", "phi", "B",
        "b1"...), the spread ("shape", "sigma" or "sd"; none for the
        exponential).
    bounds : dict of str to (float, float)
        Their bounds (Fisher, or likelihood-ratio with ``bound_type`` "lr").
    bound_type : str
        "fisher" or "lr": the bounds of the parameters, of ``use`` and of
        the methods at a stress.
    open_ends : dict of str to (bool, bool)
        The likelihood-ratio bounds open on their lower or upper side (the
        profile likelihood never falls to its limit there; the bound is the
        end of the range), by name: the parameters' and those of ``use``
        ("acceleration" as "acceleration@" and the level's stresses).
        Empty for Fisher bounds.
    loglik, aicc, bic : float
    units, failures, levels : int
    common_shape_test, relationship_test : LikelihoodRatioTest
    common_shape_loglik : float
        Of the common-shape model (a life of each level's own, the spread
        common) on the levels with fits of their own.
    use : dict, optional
        At the use stress, when one was given: "life", "mean", the B lives
        ("B10", ...), "reliability" (at ``at``, when given) and
        "acceleration" of each level ("acceleration" is a list in the order
        of ``stresses``), each an (estimate, lower, upper) tuple.
    stresses : list of tuple
        The stress levels in the library's order (ascending: by the first
        stress, ties by the second, ...), the order of ``levels_alone``
        and of ``use["acceleration"]``.
    levels_alone : list of AltLevel
        Each level fitted alone, in the order of ``stresses`` (the
        common-shape test is made from them); computed when first read.
    shape_test : LikelihoodRatioTest, optional
        With ``shape="varying"``: the fit against the common spread (1
        degree of freedom). The parameters then hold "ln_shape0" and
        "ln_shape1" ("ln_sigma0", "ln_sigma1"; "ln_sd0", "ln_sd1") in place
        of the spread: ln shape = ln_shape0 + ln_shape1 x1, x1 the first
        transformed stress (1/T for Arrhenius, ln S for the power law).
    """

    model: str
    dist: str
    parameters: Dict[str, float]
    bounds: Dict[str, Tuple[float, float]]
    loglik: float
    aicc: float
    bic: float
    units: int
    failures: int
    levels: int
    common_shape_test: LikelihoodRatioTest
    relationship_test: LikelihoodRatioTest
    stresses: list
    use: Optional[Dict[str, Any]] = None
    common_shape_loglik: float = 0.0
    bound_type: str = "fisher"
    open_ends: Dict[str, Tuple[bool, bool]] = field(default_factory=dict)
    shape_test: Optional[LikelihoodRatioTest] = None
    _result: Any = field(default=None, repr=False, compare=False)
    _data: Any = field(default=None, repr=False, compare=False)
    _levels: Optional[list] = field(default=None, repr=False, compare=False)

    def _lr(self, function: str, *args: Any) -> Tuple[Any, Tuple[bool, bool]]:
        lo, hi, c, s = self._data
        out = _library.Estimate()
        open_ = (ctypes.c_int * 2)(0, 0)
        _library.call(_library.require(function), _library.doubles(lo), _library.doubles(hi), _library.int64s(c),
                      _library.doubles(s), lo.size, ctypes.byref(self._result), *args, ctypes.byref(out), open_)
        return out, (bool(open_[0]), bool(open_[1]))

    @property
    def levels_alone(self) -> list:
        if self._levels is None:
            lo, hi, c, s = self._data
            n = int(self._result.n_levels)
            out = (_library.AltLevel * max(n, 1))()
            _library.call(_library.require("dravik3_alt_levels"), _library.doubles(lo), _library.doubles(hi),
                          _library.int64s(c), _library.doubles(s), lo.size, ctypes.byref(self._result), out, n)
            k = int(self._result.n_stresses)
            self._levels = [AltLevel(stress=tuple(out[i].stress[j] for j in range(k)), units=int(out[i].units),
                                     failures=int(out[i].failures), usable=bool(out[i].usable), life=out[i].life,
                                     spread=out[i].spread, loglik=out[i].loglik, problem=_text(out[i].problem))
                            for i in range(n)]
        return self._levels

    def _at(self, quantity: str, stress: Any, x: float = 0.0, reference: Any = None) -> Tuple[float, float, float]:
        return self._estimate(quantity, stress, x, reference)[1:4]

    def _estimate(self, quantity: str, stress: Any, x: float = 0.0,
                  reference: Any = None) -> Tuple[str, float, float, float, Tuple[bool, bool]]:
        """The name, estimate, bounds and whether each end is open."""
        s = float_array(np.atleast_1d(stress), "stress", ndim=1)
        if s.size != self._result.n_stresses:
            raise Dravik3Error(f"stress must hold {self._result.n_stresses} values, not {s.size}", INVALID_ARGUMENT)
        r = None
        if reference is not None:
            r = float_array(np.atleast_1d(reference), "reference", ndim=1)
            same_length(r, s, "reference", "stress")
        if self.bound_type == "lr":
            out, open_ = self._lr("dravik3_alt_lr_at", quantity.encode(), _library.doubles(s),
                                  None if r is None else _library.doubles(r), float(x))
        else:
            out = _library.Estimate()
            _library.call(_library.require("dravik3_alt_at"), ctypes.byref(self._result), quantity.encode(),
                          _library.doubles(s), None if r is None else _library.doubles(r), float(x),
                          ctypes.byref(out))
            open_ = (False, False)
        return _text(out.name), out.value, out.lower, out.upper, open_

    def life(self, stress: Any) -> Tuple[float, float, float]:
        """L at the stress with its bounds."""
        return self._at("life", stress)

    def mean_life(self, stress: Any) -> Tuple[float, float, float]:
        return self._at("mean", stress)

    def b_life(self, stress: Any, percent: float) -> Tuple[float, float, float]:
        """The time by which `percent` % have failed at the stress."""
        return self._at("b", stress, percent)

    def reliability(self, stress: Any, time: float) -> Tuple[float, float, float]:
        return self._at("reliability", stress, time)

    def acceleration(self, stress: Any, use: Any) -> Tuple[float, float, float]:
        """L(use) / L(stress)."""
        return self._at("acceleration", stress, reference=use)


def _in_kelvin(model: str, stress: np.ndarray, what: str) -> np.ndarray:
    """Rows of stresses in degrees Celsius as the relationship takes them
    (its temperatures in kelvin), converted by the library."""
    out = np.empty_like(stress)
    try:
        _library.call(_library.require("dravik3_alt_stresses_in_kelvin"), name_bytes(model, "model"), b"C",
                      _library.doubles(stress), stress.shape[0], stress.shape[1], _library.doubles(out))
    except Dravik3Error as error:
        raise Dravik3Error(f"{what}: {error}", error.code, error.reason) from None
    return out


def _test(t: Any) -> LikelihoodRatioTest:
    return LikelihoodRatioTest(bool(t.available), t.statistic, int(t.df), t.p_value)


def alt(times: npt.ArrayLike, failed: Any = None, stress: npt.ArrayLike = (), model: str = "arrhenius",
        dist: str = "weibull", use: Optional[Any] = None, counts: Optional[npt.ArrayLike] = None,
        upper: Optional[npt.ArrayLike] = None, ci: float = 0.90, sides: str = "two-sided",
        b: Sequence[float] = (10, 50), transforms: Optional[Sequence[str]] = None, bounds: str = "fisher",
        at: Optional[float] = None, shape: str = "common", units: str = "K") -> AltResult:
    """Fits a life-stress relationship with a life distribution.

    Parameters
    ----------
    times : array_like of float, 1-D
        Each entry's time (with ``upper``, the lower end of its interval).
    failed : array_like of bool, 1-D, optional
        True for a failure, False for a suspension (every entry a failure
        when None); ignored with ``upper``.
    stress : array_like of float, shape (n,) or (n, k)
        Each entry's stresses (temperatures in kelvin); entries of equal
        stresses form a level.
    model : str
        "arrhenius", "eyring", "power", "exponential", "peck", "tnt" or
        "loglinear".
    dist : str
        "weibull", "lognormal", "exponential" or "normal".
    use : float or sequence of float, optional
        The use stress: the life, mean, B lives and acceleration factors
        there go into ``use``.
    counts : array_like of int, 1-D, optional
    upper : array_like of float, 1-D, optional
        Upper ends (inf for a suspension, equal to the lower end for an
        exact failure; a lower end of 0 is left-censored).
    ci : float
    sides : {"two-sided", "lower", "upper"}
    b : sequence of float
        The B lives at the use stress, in percent.
    transforms : sequence of str, optional
        The log-linear model's "linear", "log" or "reciprocal" per stress.
    bounds : {"fisher", "lr"}
        Fisher-matrix or likelihood-ratio bounds (profiles of the
        likelihood; they need the data, which the result keeps).
    at : float, optional
        A time: the reliability there at the use stress goes into ``use``.
    units : {"K", "C"}
        The unit of the temperatures in ``stress`` and ``use`` (the stress
        of Arrhenius and Eyring, the first of Peck and tnt): kelvin, or
        degrees Celsius, which the library converts to kelvin (+ 273.15).
        The result is the relationship's: its ``stresses`` and the
        stresses its methods take are in kelvin. Stresses apart in degrees
        Celsius but one in kelvin (0 and 1e-17) form one level.
    shape : {"common", "varying"}
        The spread (Weibull shape, log-normal sigma, normal sd) common to
        all stresses, or with its logarithm linear in the first transformed
        stress (not for the exponential, nor three stresses); the life and
        B lives at a stress then use the spread there. Likelihood-ratio
        bounds are not taken for a varying spread.
    """
    _choice(bounds, _BOUND_TYPES, "bound type")
    lo = float_array(times, "times", ndim=1)
    if upper is None:
        f = flag_array(failed, lo, "failed")
        hi = np.where(f.astype(bool), lo, np.inf) if f is not None else lo.copy()
    else:
        hi = float_array(upper, "upper", ndim=1)
        same_length(hi, lo, "upper", "times")
    c = count_array(counts, lo)
    s = float_array(stress, "stress")
    if s.ndim == 1:
        s = s.reshape(-1, 1)
    if s.ndim != 2 or s.shape[0] != lo.size:
        raise Dravik3Error(f"stress must have one row per entry of times ({lo.size}), not shape {s.shape}",
                           INVALID_ARGUMENT)
    s = np.ascontiguousarray(s)
    k = s.shape[1]
    _choice(units, {"K": 0, "C": 1}, "units")
    if units == "C":
        s = _in_kelvin(model, s, "stress")
        if use is not None:
            use = _in_kelvin(model, float_array(np.atleast_1d(use), "use", ndim=1).reshape(1, -1), "use")[0]
    c_transforms = None
    if transforms is not None:
        values = [_choice(t, _TRANSFORMS, "transforms") for t in transforms]
        c_transforms = (ctypes.c_int * max(len(values), 1))(*values)
        if len(values) != k:
            raise Dravik3Error(f"transforms holds {len(values)} names for {k} stresses", INVALID_ARGUMENT)
    varying = _choice(shape, {"common": 0, "varying": 1}, "shape") == 1
    result = _library.AltResult()
    shape_result = _library.LrTest()
    arguments = (_library.doubles(lo), _library.doubles(hi), _library.int64s(c), _library.doubles(s), lo.size, k,
                 name_bytes(model, "model"), name_bytes(dist, "dist"), c_transforms, float(ci),
                 _choice(sides, _SIDES, "sides"), ctypes.byref(result))
    if varying:
        _library.call(_library.require("dravik3_fit_alt_varying_shape"), *arguments, ctypes.byref(shape_result))
    else:
        _library.call(_library.require("dravik3_fit_alt"), *arguments)
    # The levels in the library's order, as the fit took them.
    n_levels = int(result.n_levels)
    ordered = np.empty((max(n_levels, 1), k))
    found = ctypes.c_size_t(0)
    _library.call(_library.require("dravik3_alt_stress_levels"), _library.doubles(s), lo.size, k,
                  _library.doubles(ordered), n_levels, ctypes.byref(found))
    levels = [tuple(row) for row in ordered[:found.value].tolist()]
    fit = AltResult(model=_text(result.relationship), dist=_text(result.distribution), parameters={},
                    bounds={}, loglik=result.loglik, aicc=result.aicc, bic=result.bic, units=int(result.units),
                    failures=int(result.failures), levels=int(result.n_levels),
                    common_shape_test=_test(result.common_shape_test),
                    relationship_test=_test(result.relationship_test), stresses=levels,
                    common_shape_loglik=result.common_shape_loglik, bound_type=bounds,
                    shape_test=_test(shape_result) if varying else None, _result=result, _data=(lo, np.ascontiguousarray(hi), c, s))
    for i in range(result.n_parameters):
        e = result.parameters[i]
        name = _text(e.name)
        if bounds == "lr":
            e, open_ = fit._lr("dravik3_alt_lr_parameter", name.encode())
            if any(open_):
                fit.open_ends[name] = open_
        fit.parameters[name] = e.value
        if e.has_bounds:
            fit.bounds[name] = (e.lower, e.upper)
    if use is not None:
        fit.use = {}

        def put(key: str, estimate: Tuple[str, float, float, float, Tuple[bool, bool]]) -> Tuple[float, float, float]:
            if any(estimate[4]):
                fit.open_ends[key] = estimate[4]
            return estimate[1:4]

        fit.use["life"] = put("life", fit._estimate("life", use))
        fit.use["mean"] = put("mean", fit._estimate("mean", use))
        for percent in b:
            estimate = fit._estimate("b", use, percent)
            fit.use[estimate[0]] = put(estimate[0], estimate)
        if at is not None:
            fit.use["reliability"] = put("reliability", fit._estimate("reliability", use, float(at)))
        fit.use["acceleration"] = [
            put("acceleration@" + ",".join(f"{x:g}" for x in level), fit._estimate("acceleration", level, 0.0, use))
            for level in levels]
    return fit
