"""Likelihood contours: the joint likelihood-ratio confidence region of two
parameters of a likelihood fit, traced by the analysis library as a polygon
per level."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import List, Optional, Sequence, Tuple

import numpy as np
import numpy.typing as npt

from . import _library
from ._arrays import count_array, float_array, same_length
from .life import FitResult

EDGES = ("on_contour", "at_limit", "unbounded")
MAX_POINTS = 100000


@dataclass
class Contour:
    """The region at one level.

    Attributes
    ----------
    level : float
    closed : bool
        Every ray from the estimate met the contour: the points are a
        closed polygon (the last joins the first).
    first, second : numpy.ndarray
        The two parameters at each point, one point per ray around the
        estimate.
    edges : list of str
        Per point: "on_contour"; "at_limit" (the ray reached the limit of a
        parameter's range, a location of 0, still inside the region); or
        "unbounded" (the profile never fell far enough: the region is open
        that way, the point the farthest searched).
    """

    level: float
    closed: bool
    first: np.ndarray
    second: np.ndarray
    edges: List[str]


@dataclass
class Contours:
    """The contours of one fit: the parameters' names, their estimates and
    one :class:`Contour` per level, in the order of the levels."""

    model: str
    first: str
    second: str
    estimate: Tuple[float, float]
    contours: List[Contour]


def contour(fit: FitResult, levels: Sequence[float] = (0.90,), params: Optional[Sequence[str]] = None,
            points: int = 72, spacing: str = "arc", lower: Optional[npt.ArrayLike] = None, upper: Optional[npt.ArrayLike] = None,
            counts: Optional[npt.ArrayLike] = None) -> Contours:
    """The likelihood contours of a likelihood fit (``method="mle"`` with
    bounds): at each level the set of (a, b) whose profile log-likelihood
    lies within chi-square(2, level) / 2 of the maximum.

    Parameters
    ----------
    fit : FitResult
        From :func:`fit` (its data are used) or :func:`fit_intervals` (give
        its data as ``lower``, ``upper``, ``counts``).
    levels : sequence of float
        Confidence levels, each in (0, 1).
    params : (str, str) or None
        The two parameters by name, e.g. ("scale", "location"); None for the
        model's first two (Weibull scale and shape, log-normal mu and sigma).
    points : int
        Points per contour (rays from the estimate), 8 to 100000.
    spacing : {"arc", "angle"}
        "angle": the rays at the angles 2 pi k / points in the coordinates
        the Fisher covariance standardises; "arc": placed again so that the
        points lie evenly along the polygon in the parameters' units (an
        open region keeps the even angles).
    lower, upper, counts : array_like, optional
        The fit's data in the form of :func:`fit_intervals`.

    Raises
    ------
    ValueError
        The library's message (Dravik3Error, with its ``reason``): a fit by
        rank regression or without bounds, other data than the fit's, a
        parameter the model does not have, a one-parameter model.
    """
    if lower is None:
        if fit._data is None:
            raise _library.Dravik3Error("a contour needs the fit's data: give lower, upper and counts for a fit of "
                                        "fit_intervals()", _library.INVALID_ARGUMENT)
        times, failed, c = fit._data
        lo = times
        hi = times.copy() if failed is None else np.where(failed != 0, times, np.inf)
    else:
        lo = float_array(lower, "lower", ndim=1)
        hi = float_array(upper, "upper", ndim=1)
        same_length(hi, lo, "upper", "lower")
        c = count_array(counts, lo, like_name="lower")
    level_array = float_array(levels, "levels", ndim=1)
    spacings = {"angle": 0, "arc": 1}
    if spacing not in spacings:
        raise _library.Dravik3Error(f"spacing must be 'arc' or 'angle', not {spacing!r}", _library.INVALID_ARGUMENT)
    if isinstance(points, bool) or not isinstance(points, (int, np.integer)):
        raise _library.Dravik3Error("points must be a whole number", _library.INVALID_ARGUMENT)
    if not 0 <= int(points) <= MAX_POINTS:
        raise _library.Dravik3Error(f"points = {points} is not between 8 and {MAX_POINTS}", _library.INVALID_ARGUMENT,
                                    "option_out_of_range")
    if params is None:
        first = second = None
    else:
        names = list(params)
        if len(names) != 2 or not all(isinstance(n, str) for n in names):
            raise _library.Dravik3Error("params is two parameter names, e.g. ('scale', 'shape')",
                                        _library.INVALID_ARGUMENT)
        first, second = (n.encode("utf-8") for n in names)
    k = int(points)
    room = level_array.size * k
    a = np.empty(room)
    b = np.empty(room)
    edges = (ctypes.c_int * max(room, 1))()
    closed = (ctypes.c_int * max(level_array.size, 1))()
    estimate = (ctypes.c_double * 2)()
    _library.call(_library.require("dravik3_likelihood_contours"), _library.doubles(lo), _library.doubles(hi),
                  _library.int64s(c), lo.size, ctypes.byref(fit._result), first, second,
                  _library.doubles(level_array), level_array.size, k, spacings[spacing], _library.doubles(a), _library.doubles(b),
                  edges, closed, estimate)
    parameters = [p for p in fit.parameters]
    names_out = (params[0], params[1]) if params is not None else (parameters[0], parameters[1])
    out = []
    for j, level in enumerate(level_array):
        s = slice(j * k, (j + 1) * k)
        out.append(Contour(level=float(level), closed=bool(closed[j]), first=a[s].copy(), second=b[s].copy(),
                           edges=[EDGES[edges[i]] for i in range(j * k, (j + 1) * k)]))
    return Contours(model=fit.model, first=names_out[0], second=names_out[1],
                    estimate=(estimate[0], estimate[1]), contours=out)
