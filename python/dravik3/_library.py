"""Loading of the analysis library and the ctypes mirror of its C interface."""

from __future__ import annotations

import ctypes
import os
import sys
from pathlib import Path
from typing import Callable, Optional

import numpy as np

from . import _location

# The major version of the library's interface that these structs mirror.
ABI = 2

MESSAGE_SIZE = 256
NAME_SIZE = 24
MAX_PARAMETERS = 8
MAX_COORDINATES = 5
MAX_B_LIVES = 16
MODE_NAME_SIZE = 64

OK = 0
INVALID_ARGUMENT = 1
INVALID_DATA = 2
NOT_ESTIMABLE = 3
OUT_OF_MEMORY = 4
UNAVAILABLE = 5
INTERNAL_ERROR = 6


class Dravik3Error(ValueError):
    """A call the library refused, with the library's message.

    Attributes
    ----------
    code : int
        The library's status code (1 invalid argument, 2 invalid data,
        3 not estimable, 5 unavailable, 6 internal error).
    reason : str
        Why, as the library names it ("too_few_failures", "no_maximum", ...;
        "none" when the package itself refused the call).
    """

    def __init__(self, message: str, code: int, reason: str = "none") -> None:
        super().__init__(message)
        self.code = code
        self.reason = reason


class ParameterInfo(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char * NAME_SIZE),
        ("symbol", ctypes.c_char * 8),
        ("meaning", ctypes.c_char * 48),
        ("scaling", ctypes.c_int),
        ("positive", ctypes.c_int),
    ]


class ModelInfo(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char * NAME_SIZE),
        ("title", ctypes.c_char * 48),
        ("short_title", ctypes.c_char * 24),
        ("paper", ctypes.c_char * 16),
        ("log_time", ctypes.c_int),
        ("has_location", ctypes.c_int),
        ("estimated", ctypes.c_int),
        ("rank_regression", ctypes.c_int),
        ("in_all", ctypes.c_int),
        ("n_parameters", ctypes.c_size_t),
        ("parameters", ParameterInfo * MAX_PARAMETERS),
    ]


class DistributionInfo(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char * 16),
        ("n_parameters", ctypes.c_size_t),
        ("parameter_names", (ctypes.c_char * 16) * 2),
        ("parameter_positive", ctypes.c_int * 2),
        ("has_mean", ctypes.c_int),
    ]


class Status(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int), ("reason", ctypes.c_int), ("message", ctypes.c_char * MESSAGE_SIZE)]


class LineFit(ctypes.Structure):
    _fields_ = [("parameters", ctypes.c_double * 2), ("r", ctypes.c_double), ("failures", ctypes.c_size_t)]


class DuaneFit(ctypes.Structure):
    _fields_ = [
        ("mtbf_at_unit_time", ctypes.c_double),
        ("slope", ctypes.c_double),
        ("lambda_", ctypes.c_double),
        ("beta", ctypes.c_double),
    ]


class FitOptions(ctypes.Structure):
    _fields_ = [
        ("method", ctypes.c_int),
        ("regression", ctypes.c_int),
        ("with_bounds", ctypes.c_int),
        ("bound_type", ctypes.c_int),
        ("level", ctypes.c_double),
        ("sides", ctypes.c_int),
        ("n_b_lives", ctypes.c_size_t),
        ("b_percent", ctypes.c_double * MAX_B_LIVES),
    ]


class Estimate(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char * NAME_SIZE),
        ("value", ctypes.c_double),
        ("has_bounds", ctypes.c_int),
        ("lower", ctypes.c_double),
        ("upper", ctypes.c_double),
    ]


class FitResult(ctypes.Structure):
    _fields_ = [
        ("model", ctypes.c_char * NAME_SIZE),
        ("method", ctypes.c_int),
        ("n_parameters", ctypes.c_size_t),
        ("parameters", Estimate * MAX_PARAMETERS),
        ("n_b_lives", ctypes.c_size_t),
        ("b_lives", Estimate * MAX_B_LIVES),
        ("level", ctypes.c_double),
        ("bound_type", ctypes.c_int),
        ("sides", ctypes.c_int),
        ("r", ctypes.c_double),
        ("loglik", ctypes.c_double),
        ("aicc", ctypes.c_double),
        ("bic", ctypes.c_double),
        ("anderson_darling", ctypes.c_double),
        ("has_anderson_darling", ctypes.c_int),
        ("note", ctypes.c_char * MESSAGE_SIZE),
        ("units", ctypes.c_int64),
        ("data_fingerprint", ctypes.c_uint64),
        ("has_covariance", ctypes.c_int),
        ("n_free", ctypes.c_int),
        ("time_exponent", ctypes.c_int),
        ("theta", ctypes.c_double * MAX_COORDINATES),
        ("covariance", (ctypes.c_double * MAX_COORDINATES) * MAX_COORDINATES),
    ]


class GrowthOptions(ctypes.Structure):
    _fields_ = [
        ("time_terminated", ctypes.c_int),
        ("end", ctypes.c_double),
        ("level", ctypes.c_double),
        ("significance", ctypes.c_double),
        ("has_at", ctypes.c_int),
        ("at", ctypes.c_double),
    ]


class GrowthAt(ctypes.Structure):
    _fields_ = [(name, ctypes.c_double) for name in
                ("time", "cumulative_mtbf", "instantaneous_mtbf", "intensity", "expected_failures")]


class Bound(ctypes.Structure):
    _fields_ = [("lower", ctypes.c_double), ("upper", ctypes.c_double), ("method", ctypes.c_char * MESSAGE_SIZE)]


class TrendTest(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char * NAME_SIZE),
        ("statistic", ctypes.c_double),
        ("distribution", ctypes.c_char * (NAME_SIZE * 2)),
        ("degrees_of_freedom", ctypes.c_double),
        ("p_value", ctypes.c_double),
        ("significance", ctypes.c_double),
        ("acceptance_lower", ctypes.c_double),
        ("acceptance_upper", ctypes.c_double),
        ("verdict", ctypes.c_int),
    ]


class CrowAmsaaFit(ctypes.Structure):
    _fields_ = [
        ("time_terminated", ctypes.c_int),
        ("failures", ctypes.c_int64),
        ("end", ctypes.c_double),
        ("beta", ctypes.c_double),
        ("beta_unbiased", ctypes.c_double),
        ("lambda_", ctypes.c_double),
        ("log_likelihood", ctypes.c_double),
        ("at_end", GrowthAt),
        ("has_at", ctypes.c_int),
        ("at", GrowthAt),
        ("level", ctypes.c_double),
        ("beta_bounds", Bound),
        ("lambda_bounds", Bound),
        ("instantaneous_mtbf_bounds", Bound),
        ("cvm_m", ctypes.c_int64),
        ("cvm_statistic", ctypes.c_double),
        ("cvm_significance", ctypes.c_double),
        ("cvm_critical_value", ctypes.c_double),
        ("cvm_passed", ctypes.c_int),
        ("laplace", TrendTest),
        ("mil_hdbk_189", TrendTest),
    ]


class GroupedGrowthFit(ctypes.Structure):
    _fields_ = [
        ("failures", ctypes.c_int64),
        ("end", ctypes.c_double),
        ("beta", ctypes.c_double),
        ("lambda_", ctypes.c_double),
        ("log_likelihood", ctypes.c_double),
        ("at_end", GrowthAt),
        ("has_at", ctypes.c_int),
        ("at", GrowthAt),
        ("chi_square", ctypes.c_double),
        ("degrees_of_freedom", ctypes.c_int64),
        ("p_value", ctypes.c_double),
        ("significance", ctypes.c_double),
        ("critical_value", ctypes.c_double),
        ("passed", ctypes.c_int),
    ]


class Ranked(ctypes.Structure):
    _fields_ = [
        ("model", ctypes.c_char * NAME_SIZE),
        ("usable", ctypes.c_int),
        ("fit", FitResult),
        ("problem", ctypes.c_char * MESSAGE_SIZE),
        ("reason", ctypes.c_int),
    ]


class ModeFit(ctypes.Structure):
    _fields_ = [
        ("mode", ctypes.c_char * MODE_NAME_SIZE),
        ("failures", ctypes.c_int64),
        ("fit", FitResult),
    ]


class CompetingResult(ctypes.Structure):
    _fields_ = [
        ("method", ctypes.c_int),
        ("n_modes", ctypes.c_size_t),
        ("n_b_lives", ctypes.c_size_t),
        ("b_lives", Estimate * MAX_B_LIVES),
        ("has_bounds", ctypes.c_int),
        ("level", ctypes.c_double),
        ("sides", ctypes.c_int),
        ("loglik", ctypes.c_double),
        ("estimated", ctypes.c_int),
        ("units", ctypes.c_int64),
    ]


ALT_MAX_STRESSES = 3
ALT_MAX_COORDINATES = 5


class LrTest(ctypes.Structure):
    _fields_ = [
        ("available", ctypes.c_int),
        ("statistic", ctypes.c_double),
        ("df", ctypes.c_int),
        ("p_value", ctypes.c_double),
    ]


class McfStep(ctypes.Structure):
    _fields_ = [("age", ctypes.c_double), ("events", ctypes.c_int64), ("at_risk", ctypes.c_int64)] + [
        (name, ctypes.c_double) for name in (
            "mcf", "naive_variance", "robust_variance", "se", "lower", "upper", "rate", "cost", "cost_mcf",
            "cost_naive_variance", "cost_robust_variance", "cost_se", "cost_lower", "cost_upper")]


class NhppParameter(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char * NAME_SIZE)] + [
        (name, ctypes.c_double) for name in ("estimate", "se", "lower", "upper")]


class NhppFit(ctypes.Structure):
    _fields_ = [
        ("model", ctypes.c_int),
        ("closed_form", ctypes.c_int),
        ("systems", ctypes.c_int64),
        ("systems_with_events", ctypes.c_int64),
        ("events", ctypes.c_int64),
        ("level", ctypes.c_double),
        ("first", NhppParameter),
        ("second", NhppParameter),
        ("covariance", (ctypes.c_double * 2) * 2),
        ("log_likelihood", ctypes.c_double),
        ("earliest_start", ctypes.c_double),
        ("latest_end", ctypes.c_double),
    ]


class NhppMcfPoint(ctypes.Structure):
    _fields_ = [(name, ctypes.c_double) for name in ("age", "mcf", "se", "lower", "upper", "intensity")]


class AltResult(ctypes.Structure):
    _fields_ = [
        ("relationship", ctypes.c_char * NAME_SIZE),
        ("distribution", ctypes.c_char * NAME_SIZE),
        ("n_stresses", ctypes.c_size_t),
        ("transforms", ctypes.c_int * ALT_MAX_STRESSES),
        ("n_parameters", ctypes.c_size_t),
        ("parameters", Estimate * ALT_MAX_COORDINATES),
        ("has_bounds", ctypes.c_int),
        ("level", ctypes.c_double),
        ("sides", ctypes.c_int),
        ("loglik", ctypes.c_double),
        ("aicc", ctypes.c_double),
        ("bic", ctypes.c_double),
        ("estimated", ctypes.c_int),
        ("units", ctypes.c_int64),
        ("failures", ctypes.c_int64),
        ("n_levels", ctypes.c_size_t),
        ("common_shape_loglik", ctypes.c_double),
        ("common_shape_test", LrTest),
        ("relationship_test", LrTest),
        ("n_coordinates", ctypes.c_int),
        ("has_spread", ctypes.c_int),
        ("centre", ctypes.c_double * ALT_MAX_STRESSES),
        ("spread", ctypes.c_double * ALT_MAX_STRESSES),
        ("coordinates", ctypes.c_double * ALT_MAX_COORDINATES),
        ("covariance", (ctypes.c_double * ALT_MAX_COORDINATES) * ALT_MAX_COORDINATES),
    ]


_double_p = ctypes.POINTER(ctypes.c_double)
_int64_p = ctypes.POINTER(ctypes.c_int64)
_uchar_p = ctypes.POINTER(ctypes.c_ubyte)
_size_p = ctypes.POINTER(ctypes.c_size_t)
_status_p = ctypes.POINTER(Status)

# name: (argument types); every function returns int unless listed below.
_SIGNATURES = {
    "dravik3_distribution": [ctypes.c_char_p, ctypes.c_char_p, _double_p, ctypes.c_size_t, _double_p,
                             ctypes.c_size_t, _double_p, _status_p],
    "dravik3_median_ranks": [_double_p, ctypes.c_size_t, _double_p, _double_p, _size_p, _status_p],
    "dravik3_rank_regression": [ctypes.c_char_p, ctypes.c_int, _double_p, ctypes.c_size_t,
                                ctypes.POINTER(LineFit), _status_p],
    "dravik3_duane": [_double_p, ctypes.c_size_t, ctypes.POINTER(DuaneFit), _status_p],
    "dravik3_rank_regression_times": [ctypes.c_char_p, ctypes.c_int, _double_p, _uchar_p, _int64_p, ctypes.c_size_t,
                                      ctypes.POINTER(LineFit), _status_p],
    "dravik3_ranked_units": [_double_p, _uchar_p, _int64_p, ctypes.c_size_t, _double_p, _uchar_p, _double_p,
                             ctypes.c_size_t, _size_p, _status_p],
    "dravik3_fit_options_default": [ctypes.POINTER(FitOptions)],
    "dravik3_fit": [ctypes.c_char_p, _double_p, _double_p, _int64_p, ctypes.c_size_t,
                    ctypes.POINTER(FitOptions), ctypes.POINTER(FitResult), _status_p],
    "dravik3_fit_times": [ctypes.c_char_p, _double_p, _uchar_p, _int64_p, ctypes.c_size_t,
                          ctypes.POINTER(FitOptions), ctypes.POINTER(FitResult), _status_p],
    "dravik3_fit_evaluate": [ctypes.POINTER(FitResult), ctypes.c_char_p, _double_p, ctypes.c_size_t, _double_p,
                             _status_p],
    "dravik3_unreliability_bounds": [_double_p, _uchar_p, _int64_p, ctypes.c_size_t, ctypes.POINTER(FitOptions),
                                     ctypes.POINTER(FitResult), _double_p, ctypes.c_size_t, _double_p, _double_p,
                                     _double_p, _status_p],
    "dravik3_fit_and_rank": [ctypes.POINTER(ctypes.c_char_p), ctypes.c_size_t, _double_p, _uchar_p, _int64_p,
                             ctypes.c_size_t, ctypes.POINTER(FitOptions), ctypes.c_int, ctypes.POINTER(Ranked),
                             _status_p],
    "dravik3_kaplan_meier": [_double_p, _uchar_p, _int64_p, ctypes.c_size_t, ctypes.c_double, _double_p,
                             _double_p, _double_p, _double_p, _double_p, _size_p, _status_p],
    "dravik3_growth_options_default": [ctypes.POINTER(GrowthOptions)],
    "dravik3_crow_amsaa": [_double_p, ctypes.c_size_t, ctypes.POINTER(GrowthOptions), ctypes.POINTER(CrowAmsaaFit),
                           _status_p],
    "dravik3_crow_amsaa_grouped": [_double_p, _int64_p, ctypes.c_size_t, ctypes.POINTER(GrowthOptions),
                                   ctypes.POINTER(GroupedGrowthFit), _double_p, _status_p],
    "dravik3_models": [ctypes.POINTER(ModelInfo), ctypes.c_size_t, _size_p, _status_p],
    "dravik3_distributions": [ctypes.POINTER(DistributionInfo), ctypes.c_size_t, _size_p, _status_p],
    "dravik3_version": [],
    "dravik3_status_name": [ctypes.c_int],
    "dravik3_reason_name": [ctypes.c_int],
}
# The nonparametric estimates (nonparametric.py).
_SIGNATURES.update({
    "dravik3_turnbull": [_double_p, _double_p, _int64_p, ctypes.c_size_t, ctypes.c_double, ctypes.c_int64,
                         _double_p, _double_p, _double_p, _double_p, _size_p, _int64_p, _double_p, _status_p],
    "dravik3_nelson_aalen": [_double_p, _uchar_p, _int64_p, ctypes.c_size_t, ctypes.c_double, _double_p, _int64_p,
                             _int64_p, _double_p, _double_p, _double_p, _double_p, _double_p, _size_p, _status_p],
})
# The competing failure modes (competing.py).
_SIGNATURES.update({
    "dravik3_fit_competing": [_double_p, _double_p, _int64_p, ctypes.POINTER(ctypes.c_char_p), ctypes.c_size_t,
                              ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_char_p),
                              ctypes.c_size_t, ctypes.POINTER(FitOptions), ctypes.POINTER(CompetingResult),
                              ctypes.POINTER(ModeFit), ctypes.c_size_t, _status_p],
    "dravik3_competing_unreliability": [ctypes.POINTER(CompetingResult), ctypes.POINTER(ModeFit),
                                        ctypes.POINTER(FitOptions), _double_p, ctypes.c_size_t, _double_p,
                                        _double_p, _double_p, _status_p],
})
# The likelihood contours (contour.py).
_SIGNATURES.update({
    "dravik3_likelihood_contours": [_double_p, _double_p, _int64_p, ctypes.c_size_t, ctypes.POINTER(FitResult),
                                    ctypes.c_char_p, ctypes.c_char_p, _double_p, ctypes.c_size_t, ctypes.c_int,
                                    ctypes.c_int, _double_p, _double_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                    _double_p, _status_p],
})
# Accelerated life tests (alt.py).
_SIGNATURES.update({
    "dravik3_fit_alt": [_double_p, _double_p, _int64_p, _double_p, ctypes.c_size_t, ctypes.c_size_t, ctypes.c_char_p,
                        ctypes.c_char_p, ctypes.POINTER(ctypes.c_int), ctypes.c_double, ctypes.c_int,
                        ctypes.POINTER(AltResult), _status_p],
    "dravik3_alt_at": [ctypes.POINTER(AltResult), ctypes.c_char_p, _double_p, _double_p, ctypes.c_double,
                       ctypes.POINTER(Estimate), _status_p],
})


class AltLevel(ctypes.Structure):
    _fields_ = [
        ("stress", ctypes.c_double * ALT_MAX_STRESSES),
        ("units", ctypes.c_int64),
        ("failures", ctypes.c_int64),
        ("usable", ctypes.c_int),
        ("life", ctypes.c_double),
        ("spread", ctypes.c_double),
        ("loglik", ctypes.c_double),
        ("problem", ctypes.c_char * MESSAGE_SIZE),
    ]


# The accelerated life tests' likelihood-ratio bounds and levels (alt.py).
_SIGNATURES.update({
    "dravik3_alt_lr_parameter": [_double_p, _double_p, _int64_p, _double_p, ctypes.c_size_t,
                                 ctypes.POINTER(AltResult), ctypes.c_char_p, ctypes.POINTER(Estimate),
                                 ctypes.POINTER(ctypes.c_int), _status_p],
    "dravik3_alt_lr_at": [_double_p, _double_p, _int64_p, _double_p, ctypes.c_size_t, ctypes.POINTER(AltResult),
                          ctypes.c_char_p, _double_p, _double_p, ctypes.c_double, ctypes.POINTER(Estimate),
                          ctypes.POINTER(ctypes.c_int), _status_p],
    "dravik3_alt_levels": [_double_p, _double_p, _int64_p, _double_p, ctypes.c_size_t, ctypes.POINTER(AltResult),
                           ctypes.POINTER(AltLevel), ctypes.c_size_t, _status_p],
})
# The mean cumulative function of a fleet (recurrence.py).
_SIGNATURES.update({
    "dravik3_mcf": [ctypes.POINTER(ctypes.c_char_p), _double_p, _double_p, _double_p, _double_p, ctypes.c_size_t,
                    ctypes.c_double, ctypes.c_int, ctypes.POINTER(McfStep), _size_p, _size_p, _status_p],
})
# The accelerated-life fit with a spread that varies with stress (alt.py).
_SIGNATURES.update({
    "dravik3_fit_alt_varying_shape": [_double_p, _double_p, _int64_p, _double_p, ctypes.c_size_t, ctypes.c_size_t,
                                      ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int), ctypes.c_double,
                                      ctypes.c_int, ctypes.POINTER(AltResult), ctypes.POINTER(LrTest), _status_p],
})
# The recurrence models of a fleet and its trend tests (nhpp.py).
_SIGNATURES.update({
    "dravik3_nhpp": [ctypes.POINTER(ctypes.c_char_p), _double_p, _double_p, _double_p, ctypes.c_size_t, ctypes.c_int,
                     ctypes.c_double, ctypes.c_int, _double_p, ctypes.c_size_t, ctypes.POINTER(NhppMcfPoint),
                     ctypes.POINTER(NhppFit), _status_p],
    "dravik3_fleet_trend_tests": [ctypes.POINTER(ctypes.c_char_p), _double_p, _double_p, _double_p, ctypes.c_size_t,
                                  ctypes.c_double, ctypes.c_int, ctypes.POINTER(TrendTest), _double_p, _status_p],
})
# The same with each system's own truncation, a column beside the rows (nhpp.py).
_SIGNATURES.update({
    "dravik3_nhpp_truncated": [ctypes.POINTER(ctypes.c_char_p), _double_p, _double_p, _double_p,
                               ctypes.POINTER(ctypes.c_int), ctypes.c_size_t, ctypes.c_int, ctypes.c_double, _double_p,
                               ctypes.c_size_t, ctypes.POINTER(NhppMcfPoint), ctypes.POINTER(NhppFit), _status_p],
    "dravik3_fleet_trend_tests_truncated": [ctypes.POINTER(ctypes.c_char_p), _double_p, _double_p, _double_p,
                                            ctypes.POINTER(ctypes.c_int), ctypes.c_size_t, ctypes.c_double,
                                            ctypes.POINTER(TrendTest), _double_p, _status_p],
})
_RESULT_TYPES = {
    "dravik3_version": ctypes.c_char_p,
    "dravik3_status_name": ctypes.c_char_p,
    "dravik3_reason_name": ctypes.c_char_p,
    "dravik3_fit_options_default": None,
    "dravik3_growth_options_default": None,
}


def _library_names() -> list[str]:
    if sys.platform.startswith("win") or sys.platform == "cygwin":
        return ["Dravik3Analysis.dll"]
    if sys.platform == "darwin":
        return [f"libDravik3Analysis.{ABI}.dylib", "libDravik3Analysis.dylib"]
    return [f"libDravik3Analysis.so.{ABI}", "libDravik3Analysis.so"]


def _candidates() -> list[Path]:
    """Where the library is looked for, in order."""
    found: list[Path] = []
    here = Path(__file__).resolve().parent
    directories = [here]
    if _location.LIBRARY_DIR:
        directories.append((here / _location.LIBRARY_DIR).resolve())
    for directory in directories:
        found.extend(directory / name for name in _library_names())
    return found


def _load() -> ctypes.CDLL:
    explicit = os.environ.get("DRAVIK3_LIBRARY")
    if explicit:
        paths = [Path(explicit)]
    else:
        paths = [p for p in _candidates() if p.exists()]
    if not paths:
        searched = "\n  ".join(str(p) for p in _candidates())
        raise ImportError(
            "dravik3: the analysis library was not found; set DRAVIK3_LIBRARY to its path "
            f"(libDravik3Analysis.so or Dravik3Analysis.dll). Searched:\n  {searched}")
    path = paths[0]
    if hasattr(os, "add_dll_directory") and path.parent.is_dir():
        # Windows: Dravik3DLL.dll and the compiler's run-time DLLs beside it.
        os.add_dll_directory(str(path.parent))
    try:
        return ctypes.CDLL(str(path))
    except OSError as error:
        raise ImportError(f"dravik3: cannot load the analysis library {path}: {error}") from error


_lib = _load()


def function(name: str) -> Optional[Callable[..., int]]:
    """The C function of that name with its signature, or None when this
    build of the library lacks it."""
    try:
        f = getattr(_lib, name)
    except AttributeError:
        return None
    f.argtypes = _SIGNATURES[name]
    f.restype = _RESULT_TYPES.get(name, ctypes.c_int)
    return f


def require(name: str) -> Callable[..., int]:
    f = function(name)
    if f is None:
        raise Dravik3Error(f"this build of the analysis library has no {name}", UNAVAILABLE)
    return f


def call(f: Callable[..., int], *args: object) -> None:
    """Calls f with a fresh status as its last argument; raises on failure."""
    status = Status()
    if f(*args, ctypes.byref(status)) != OK:
        raise_for(status)


def raise_for(status: Status) -> None:
    """Raises the exception of a failed call's status."""
    message = status.message.decode("utf-8", errors="replace")
    if status.code == OUT_OF_MEMORY:
        raise MemoryError(message)
    raise Dravik3Error(message, status.code, reason_name(status.reason))


def reason_name(reason: int) -> str:
    return require("dravik3_reason_name")(reason).decode("ascii")


def doubles(array: np.ndarray) -> "ctypes._Pointer[ctypes.c_double]":
    return array.ctypes.data_as(_double_p)


def int64s(array: Optional[np.ndarray]) -> Optional["ctypes._Pointer[ctypes.c_int64]"]:
    return None if array is None else array.ctypes.data_as(_int64_p)


def flags(array: Optional[np.ndarray]) -> Optional["ctypes._Pointer[ctypes.c_ubyte]"]:
    return None if array is None else array.ctypes.data_as(_uchar_p)


def version() -> str:
    return require("dravik3_version")().decode("ascii")


def _table(name: str, struct: type) -> list:
    """Every row of one of the library's tables (the models, the distributions)."""
    f = require(name)
    n = ctypes.c_size_t(0)
    status = Status()
    f(None, 0, ctypes.byref(n), ctypes.byref(status))
    rows = (struct * n.value)()
    call(f, rows, n.value, ctypes.byref(n))
    return list(rows)


def model_rows() -> list:
    return _table("dravik3_models", ModelInfo)


def distribution_rows() -> list:
    return _table("dravik3_distributions", DistributionInfo)


# The demonstration test plans (plan.py).
class PlanInput(ctypes.Structure):
    _fields_ = [(name, ctypes.c_double) for name in
                ("reliability", "confidence", "units", "failures", "time", "required_time", "shape", "mtbf")] + [
        ("failure_truncated", ctypes.c_int)]


class TestPlanResult(ctypes.Structure):
    __test__ = False  # not a pytest test class
    _fields_ = [("solved", ctypes.c_char * NAME_SIZE)] + [
        (name, ctypes.c_double) for name in
        ("reliability", "confidence", "units", "failures", "time", "required_time", "shape", "mtbf")] + [
        ("failure_truncated", ctypes.c_int), ("exact", ctypes.c_double), ("achieved_confidence", ctypes.c_double)]


_SIGNATURES.update({
    "dravik3_solve_plan": [ctypes.c_char_p, ctypes.POINTER(PlanInput), ctypes.POINTER(TestPlanResult), _status_p],
    "dravik3_weibayes_bound": [_double_p, ctypes.c_size_t, ctypes.c_double, ctypes.c_double, ctypes.c_double,
                               ctypes.c_double, _double_p, _double_p, _status_p],
})


# Optimal replacement (maintenance.py).
COST_CURVE_POINTS = 121


class AgeReplacement(ctypes.Structure):
    _fields_ = [(name, ctypes.c_double) for name in
                ("interval", "cost_rate", "run_to_failure", "mean_life", "reliability", "mean_cycle", "saving")]


class OverhaulInterval(ctypes.Structure):
    _fields_ = [(name, ctypes.c_double) for name in ("interval", "cost_rate", "expected_repairs")]


_SIGNATURES.update({
    "dravik3_life_parameters": [ctypes.c_char_p, ctypes.c_void_p, ctypes.c_size_t, _size_p, _status_p],
    "dravik3_optimal_replacement": [ctypes.c_char_p, _double_p, ctypes.c_size_t, ctypes.c_double, ctypes.c_double,
                                    ctypes.POINTER(AgeReplacement), _double_p, _double_p, _status_p],
    "dravik3_replacement_cost": [ctypes.c_char_p, _double_p, ctypes.c_size_t, ctypes.c_double, ctypes.c_double,
                                 _double_p, ctypes.c_size_t, _double_p, _status_p],
    "dravik3_optimal_overhaul": [ctypes.c_double, ctypes.c_double, ctypes.c_double, ctypes.c_double,
                                 ctypes.POINTER(OverhaulInterval), _double_p, _double_p, _status_p],
})
# The stress levels of accelerated life tests in the library's order (alt.py).
_SIGNATURES.update({
    "dravik3_alt_stress_levels": [_double_p, ctypes.c_size_t, ctypes.c_size_t, _double_p, ctypes.c_size_t, _size_p,
                                  _status_p],
})

# Stresses of accelerated life tests from degrees Celsius to kelvin (alt.py).
_SIGNATURES.update({
    "dravik3_alt_stresses_in_kelvin": [ctypes.c_char_p, ctypes.c_char_p, _double_p, ctypes.c_size_t, ctypes.c_size_t,
                                       _double_p, _status_p],
})
