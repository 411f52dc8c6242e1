"""Warranty returns in the shipment-and-return form ("Nevada" table): a row
per ship period with the units shipped and the returns by months in service,
turned into life data by the library."""

from __future__ import annotations

import ctypes
from typing import Any, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _library
from ._library import INVALID_ARGUMENT, Dravik3Error

_FAILURES = {"interval": 0, "month-end": 1}

_library._SIGNATURES.update({
    "dravik3_warranty_data": [_library._int64_p, _library._int64_p, ctypes.c_size_t, ctypes.c_size_t, ctypes.c_int,
                              _library._double_p, _library._double_p, _library._int64_p, ctypes.c_size_t,
                              _library._size_p, _library._status_p],
})


def _counts(values: Any, name: str, ndim: int) -> np.ndarray:
    given = np.asarray(values, dtype=np.float64)
    if given.ndim != ndim:
        raise Dravik3Error(f"{name} must be a {ndim}-dimensional array, not of shape {given.shape}", INVALID_ARGUMENT)
    given = np.where(np.isnan(given), 0.0, given)  # an empty cell of the triangle
    if not (np.isfinite(given) & (given == np.floor(given))).all():
        raise Dravik3Error(f"{name} must be whole numbers of units", INVALID_ARGUMENT)
    return np.ascontiguousarray(given, dtype=np.int64)


def warranty_data(shipped: npt.ArrayLike, returns: npt.ArrayLike,
                  failures: str = "interval") -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
    """The units of a shipment-and-return table as observations.

    Parameters
    ----------
    shipped : array_like of int, 1-D
        Units shipped per period, the oldest period first, up to the data's
        end: period i of P has been in service P - i months (the last one
        month).
    returns : array_like of int, 2-D
        returns[i, m - 1]: units of period i returned in their m-th month in
        service (NaN or 0 for the cells a period had not reached).
    failures : {"interval", "month-end"}
        A return in month m failed in (m - 1, m] (the first month's
        left-censored), or exactly at m.

    Returns
    -------
    lower, upper, counts : ndarray
        In the form of :func:`dravik3.fit_intervals`: the returns, then each
        period's units still in service suspended at its age (upper = inf).

    Raises
    ------
    ValueError
        More returns than units shipped (reason returns_exceed_shipped), a
        return at an age the period had not reached (return_after_cutoff),
        negative counts.
    """
    if failures not in _FAILURES:
        raise Dravik3Error(f"unknown failures {failures!r} (known: interval, month-end)", INVALID_ARGUMENT)
    s = _counts(shipped, "shipped", 1)
    r = _counts(returns, "returns", 2)
    if r.shape[0] != s.size:
        raise Dravik3Error(f"returns has {r.shape[0]} rows, shipped {s.size} periods", INVALID_ARGUMENT)
    room = s.size * (r.shape[1] + 1)
    lower, upper = np.empty(room), np.empty(room)
    counts = np.empty(room, dtype=np.int64)
    n = ctypes.c_size_t(0)
    _library.call(_library.require("dravik3_warranty_data"), _library.int64s(s), _library.int64s(r), s.size,
                  r.shape[1], _FAILURES[failures], _library.doubles(lower), _library.doubles(upper),
                  _library.int64s(counts), room, ctypes.byref(n))
    return lower[:n.value].copy(), upper[:n.value].copy(), counts[:n.value].copy()


def nevada(frame: Any, shipped: str = "shipped", returns: Optional[Sequence[str]] = None,
           by: Union[None, str, Sequence[str]] = None, failures: str = "interval") -> Any:
    """A pandas DataFrame of ship periods as life-data rows, per group.

    `returns` names the columns of months in service 1, 2, ... (every
    column after `shipped` when omitted). With `by`, each group's rows, in
    their order in the frame, are a table of their own. The result has the
    `by` columns, then ``lower``, ``upper`` and ``count``, ready for
    ``dravik3.fit_groups(result, by=by, lower="lower", upper="upper",
    count="count", method="mle")`` (or :func:`dravik3.fit_intervals` of one
    table).
    """
    import pandas as pd

    columns = list(frame.columns)
    if shipped not in columns:
        raise Dravik3Error(f"shipped column {shipped!r} is not in the frame", INVALID_ARGUMENT)
    months = list(returns) if returns is not None else columns[columns.index(shipped) + 1:]
    if not months:
        raise Dravik3Error("no return columns", INVALID_ARGUMENT)
    names = [] if by is None else ([by] if isinstance(by, str) else list(by))
    pieces = []
    groups = frame.groupby(names, sort=False) if names else [((), frame)]
    for key, rows in groups:
        lower, upper, counts = warranty_data(rows[shipped].to_numpy(), rows[months].to_numpy(dtype=np.float64),
                                             failures)
        piece = pd.DataFrame({"lower": lower, "upper": upper, "count": counts})
        key = key if isinstance(key, tuple) else (key,)
        for name, value in reversed(list(zip(names, key))):
            piece.insert(0, name, value)
        pieces.append(piece)
    return pd.concat(pieces, ignore_index=True)
