"""One analysis per group of a pandas DataFrame: the rows split by the text
of their key columns, every group fitted by the library in one call (its
threads inside), the results as a DataFrame with a row per group and model.

    >>> dravik3.fit_groups(frame, by=["part", "mode"], time="hours", state="failed", method="mle")
"""

from __future__ import annotations

import ctypes
import re
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

import numpy as np

from . import _library
from ._arrays import float_array, name_bytes
from ._library import INVALID_ARGUMENT, Dravik3Error
from .growth import _growth_options
from .life import _CRITERIA, _choice, _options

Columns = Union[str, Sequence[str]]


class KeyColumn(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char_p),
        ("levels", ctypes.POINTER(ctypes.c_char_p)),
        ("n_levels", ctypes.c_size_t),
        ("codes", ctypes.POINTER(ctypes.c_int64)),
    ]


class GroupGrowth(ctypes.Structure):
    _fields_ = [
        ("usable", ctypes.c_int),
        ("fit", _library.CrowAmsaaFit),
        ("problem", ctypes.c_char * _library.MESSAGE_SIZE),
        ("reason", ctypes.c_int),
    ]


_GROUPS_P = ctypes.c_void_p
_library._SIGNATURES.update({
    "dravik3_fit_groups": [ctypes.POINTER(KeyColumn), ctypes.c_size_t, ctypes.POINTER(ctypes.c_char_p),
                           ctypes.c_size_t, _library._double_p, _library._uchar_p, _library._double_p,
                           _library._double_p, _library._int64_p, ctypes.c_size_t,
                           ctypes.POINTER(_library.FitOptions), ctypes.c_int, ctypes.c_uint,
                           ctypes.POINTER(_GROUPS_P), _library._status_p],
    "dravik3_growth_groups": [ctypes.POINTER(KeyColumn), ctypes.c_size_t, _library._double_p, _library._uchar_p,
                              ctypes.c_size_t, ctypes.POINTER(_library.GrowthOptions), ctypes.c_uint,
                              ctypes.POINTER(_GROUPS_P), _library._status_p],
    "dravik3_groups_count": [_GROUPS_P],
    "dravik3_groups_levels": [_GROUPS_P, _library._int64_p, _library._int64_p, _library._status_p],
    "dravik3_groups_ranked": [_GROUPS_P, ctypes.POINTER(_library.Ranked), _library._status_p],
    "dravik3_groups_growth": [_GROUPS_P, ctypes.POINTER(GroupGrowth), _library._status_p],
    "dravik3_groups_free": [_GROUPS_P],
    "dravik3_group_order": [ctypes.POINTER(KeyColumn), ctypes.c_size_t, ctypes.c_size_t, _library._int64_p,
                            _library._status_p],
})
_library._RESULT_TYPES.update({"dravik3_groups_count": ctypes.c_size_t, "dravik3_groups_free": None})

_STATE_WORDS = {"f": 1, "failure": 1, "failed": 1, "fail": 1, "1": 1, "true": 1,
                "s": 0, "suspension": 0, "suspended": 0, "susp": 0, "c": 0, "censored": 0, "0": 0, "false": 0}


def _refuse(message: str) -> Dravik3Error:
    return Dravik3Error(message, INVALID_ARGUMENT)


def _pandas() -> Any:
    try:
        import pandas
    except ImportError as error:  # pragma: no cover - pandas is a test dependency
        raise ImportError("dravik3.fit_groups needs pandas (Debian: python3-pandas)") from error
    return pandas


def _names(by: Columns) -> List[str]:
    names = [by] if isinstance(by, str) else list(by)
    if not names:
        raise _refuse("by names no column: give a column name or a list of them")
    return names


def _column(frame: Any, name: Optional[str], role: str) -> Any:
    if name is None:
        return None
    if name not in frame.columns:
        raise _refuse(f"{role} column {name!r} is not in the frame (it has {', '.join(map(str, frame.columns))})")
    return frame[name]


def _keys(frame: Any, by: List[str]) -> Tuple[List[Any], Any, Any]:
    """The key columns as the library takes them: per column its distinct
    values (uniques), their texts and each row's code. Keeps the ctypes
    buffers alive in the returned holder."""
    pd = _pandas()
    uniques, holder, columns = [], [], (KeyColumn * len(by))()
    for k, name in enumerate(by):
        column = _column(frame, name, "by")
        codes, values = pd.factorize(column, use_na_sentinel=False)
        codes = np.ascontiguousarray(codes, dtype=np.int64)
        texts = [str(v).encode("utf-8", errors="surrogateescape") for v in values]
        for t in texts:
            if b"\0" in t:
                raise _refuse(f"by column {name!r} holds a key with a NUL character: {t!r}")
        levels = (ctypes.c_char_p * max(1, len(texts)))(*texts)
        label = str(name).encode("utf-8", errors="surrogateescape")
        columns[k] = KeyColumn(label, levels, len(texts), codes.ctypes.data_as(_library._int64_p))
        holder += [codes, levels, label]
        uniques.append(values)
    return uniques, columns, holder


def _states(column: Any, n: int) -> Optional[np.ndarray]:
    if column is None:
        return None
    values = column.to_numpy()
    if values.dtype.kind in "biuf":
        numbers = values.astype(np.float64)
        if np.isnan(numbers).any() or not np.isin(numbers, (0.0, 1.0)).all():
            bad = values[~np.isin(numbers, (0.0, 1.0))][0]
            raise _refuse(f"state column {column.name!r}: {bad!r} is not a state (True/False, 1/0, F/S)")
        return np.ascontiguousarray(numbers != 0, dtype=np.uint8)
    # The distinct values read once each.
    pd = _pandas()
    codes, uniques = pd.factorize(values, use_na_sentinel=False)
    table = np.empty(len(uniques), dtype=np.uint8)
    for k, v in enumerate(uniques):
        s = _STATE_WORDS.get(str(v).strip().lower())
        if s is None:
            row = int(np.flatnonzero(codes == k)[0])
            raise _refuse(f"state column {column.name!r}, row {row}: {v!r} is not a state (True/False, 1/0, F/S)")
        table[k] = s
    return np.ascontiguousarray(table[codes])


def _counts(column: Any) -> Optional[np.ndarray]:
    if column is None:
        return None
    values = column.to_numpy()
    if values.dtype.kind not in "iu":
        numbers = float_array(values, "count", ndim=1)
        if not (np.isfinite(numbers) & (numbers == np.floor(numbers))).all():
            raise _refuse(f"count column {column.name!r} must hold whole numbers of units")
        values = numbers
    return np.ascontiguousarray(values, dtype=np.int64)


def _group_frame(uniques: List[Any], by: List[str], levels: np.ndarray, repeat: int) -> Dict[str, Any]:
    """The group columns, each group's values (the first of its text)
    repeated `repeat` times, under their own names."""
    out = {}
    for k, name in enumerate(by):
        values = uniques[k].take(levels[:, k]) if hasattr(uniques[k], "take") else np.asarray(uniques[k])[levels[:, k]]
        out[name] = np.repeat(np.asarray(values, dtype=object) if values.dtype.kind == "O" else np.asarray(values),
                              repeat)
    return out


def _dtype(t: Any) -> np.dtype:
    """The numpy dtype of a ctypes type, its fields at ctypes' offsets."""
    if isinstance(t, type) and issubclass(t, ctypes.Structure):
        fields = t._fields_
        return np.dtype({"names": [f[0] for f in fields], "formats": [_dtype(f[1]) for f in fields],
                         "offsets": [getattr(t, f[0]).offset for f in fields], "itemsize": ctypes.sizeof(t)})
    if isinstance(t, type) and issubclass(t, ctypes.Array):
        if t._type_ is ctypes.c_char:
            return np.dtype(f"S{t._length_}")
        return np.dtype((_dtype(t._type_), (t._length_,)))
    return np.dtype(t)


def _records(array: Any, struct: Any) -> np.ndarray:
    """A ctypes array of structs as a numpy record array (no copy)."""
    dtype = _dtype(struct)
    if len(array) == 0:
        return np.zeros(0, dtype=dtype)
    return np.frombuffer(array, dtype=dtype)


def _b_name(percent: float) -> str:
    text = repr(float(percent))
    return "B" + (text[:-2] if text.endswith(".0") else text)


def _text_column(raw: np.ndarray) -> np.ndarray:
    return np.array([t.decode("utf-8", errors="replace") for t in raw], dtype=object)


def fit_groups(frame: Any, by: Columns, time: Optional[str] = None, state: Optional[str] = None,
               count: Optional[str] = None, lower: Optional[str] = None, upper: Optional[str] = None,
               dist: Union[str, Sequence[str]] = "weibull", method: str = "rr", ci: Optional[float] = 0.90,
               bounds: str = "fisher", sides: str = "two-sided", b: Sequence[float] = (1, 10, 50),
               regression: str = "x", rank_by: Optional[str] = None, threads: int = 0) -> Any:
    """Fits life distributions to each group of a DataFrame's rows.

    The rows are grouped by the text (``str``) of their values in the `by`
    columns; the groups are sorted by key, column by column, the texts
    compared byte by byte in UTF-8, as the tool's ``--by`` sorts them. Every
    group is fitted as :func:`dravik3.fit_and_rank` fits its rows alone (the
    same bits), in one call to the library, on `threads` threads (0: one per
    usable processor).

    Parameters
    ----------
    frame : pandas.DataFrame
    by : str or list of str
        The key columns.
    time : str, optional
        The column of failure or suspension times ("time" when neither it
        nor lower and upper are given).
    state : str, optional
        The column of states: True/1/"F" a failure, False/0/"S" a
        suspension; all failures when omitted.
    count : str, optional
        The column of units per row.
    lower, upper : str, optional
        Instead of time and state: the columns of interval ends, in the form
        of :func:`dravik3.fit_intervals` (lower == upper an exact failure,
        upper = inf a suspension, lower = 0 left-censored).
    dist : str or list of str
        The models, each fitted per group (one result row per group and
        model, best first by `rank_by`).
    method, ci, bounds, sides, b, regression
        As for :func:`dravik3.fit`.
    rank_by : {None, "r", "loglik", "aicc", "bic", "ad"}
        The criterion of the ranking (None: the method's default).
    threads : int
        0 for one thread per usable processor.

    Returns
    -------
    pandas.DataFrame
        One row per group and model: the `by` columns under their own names
        (each group's value as first met in the frame), ``model``,
        ``method``, one column per parameter by name (``scale``, ``shape``,
        ...) with ``<name>_lower`` and ``<name>_upper`` (NaN without bounds
        or for a parameter the row's model lacks), the B lives likewise
        (``B10``, ``B10_lower``, ``B10_upper``), ``loglik``, ``aicc``,
        ``bic`` (float64), and ``problem`` (the reason a group has no fit
        of that model; "" when it has one).

    Raises
    ------
    ValueError
        A column not in the frame, a state that is none, options out of
        range (before any fit). A bad value in one group is that group's
        ``problem``, not an exception.
    """
    pd = _pandas()
    names = _names(by)
    models = [dist] if isinstance(dist, str) else list(dist)
    if not models:
        raise _refuse("dist names no model")
    if time is None and lower is None and upper is None:
        time = "time"
    if (lower is None) != (upper is None):
        raise _refuse("interval rows need both a lower and an upper column")
    if lower is not None and (time is not None or state is not None):
        raise _refuse("give time (and state) or lower and upper columns, not both")
    n = len(frame)
    uniques, keys, holder = _keys(frame, names)
    counts = _counts(_column(frame, count, "count"))
    options = _options(method, ci, bounds, sides, b, regression)
    criterion = _choice(rank_by, _CRITERIA, "criterion")
    model_bytes = [name_bytes(m, "dist") for m in models]
    model_array = (ctypes.c_char_p * len(models))(*model_bytes)
    times = failed = lo = hi = None
    if lower is not None:
        lo = float_array(_column(frame, lower, "lower").to_numpy(), "lower", ndim=1)
        hi = float_array(_column(frame, upper, "upper").to_numpy(), "upper", ndim=1)
    else:
        times = float_array(_column(frame, time, "time").to_numpy(), "time", ndim=1)
        failed = _states(_column(frame, state, "state"), n)
    handle = _GROUPS_P()
    _library.call(_library.require("dravik3_fit_groups"), keys, len(names), model_array, len(models),
                  None if times is None else _library.doubles(times), _library.flags(failed),
                  None if lo is None else _library.doubles(lo), None if hi is None else _library.doubles(hi),
                  _library.int64s(counts), n, ctypes.byref(options), criterion, int(threads), ctypes.byref(handle))
    try:
        g = _library.require("dravik3_groups_count")(handle)
        levels = np.zeros((g, len(names)), dtype=np.int64)
        _library.call(_library.require("dravik3_groups_levels"), handle, _library.int64s(levels), None)
        ranked = (_library.Ranked * (g * len(models)))()
        if g > 0:
            _library.call(_library.require("dravik3_groups_ranked"), handle, ranked)
    finally:
        _library.require("dravik3_groups_free")(handle)
    del holder
    result = _ranked_frame(pd, uniques, names, levels, ranked, models, [options.b_percent[k] for k in
                                                                        range(options.n_b_lives)], method)
    result["problem"] = _rows_by_label(result["problem"].to_numpy(), frame.index)
    return result


_ROW = re.compile(r"^row (\d+): ")


def _rows_by_label(problems: np.ndarray, index: Any) -> np.ndarray:
    """The library names a bad row by its position in the frame: named here
    by its index label instead, which a frame keeps when it is split (as the
    Dask path splits it)."""
    for k, text in enumerate(problems):
        found = _ROW.match(text)
        if found and int(found.group(1)) < len(index):
            problems[k] = f"row {index[int(found.group(1))]}: " + text[found.end():]
    return problems


def _parameter_names(models: List[str]) -> List[str]:
    from .life import models as model_table
    table = {m.name: m for m in model_table()}
    out: List[str] = []
    for m in models:
        info = table.get(m)
        for p in (info.parameters if info else ()):
            if p.name not in out:
                out.append(p.name)
    return out


def _ranked_frame(pd: Any, uniques: List[Any], names: List[str], levels: np.ndarray, ranked: Any,
                  models: List[str], percents: List[float], method: str) -> Any:
    m = len(models)
    rec = _records(ranked, _library.Ranked)
    columns = _group_frame(uniques, names, levels, m)
    columns["model"] = _text_column(rec["model"])
    columns["method"] = np.full(len(rec), method, dtype=object)
    usable = rec["usable"] != 0
    fit = rec["fit"]
    nan = np.full(len(rec), np.nan)

    def estimates(field: str, count_field: str, wanted: List[str]) -> None:
        values = fit[field]
        found = {w: (nan.copy(), nan.copy(), nan.copy()) for w in wanted}
        counts = fit[count_field]
        for k in range(values.shape[1] if values.ndim == 2 else 0):
            has = usable & (counts > k)
            if not has.any():
                continue
            keys = values["name"][:, k]
            for w in wanted:
                hit = has & (keys == w.encode("ascii"))
                if hit.any():
                    v, lo, hi = found[w]
                    with_bounds = hit & (values["has_bounds"][:, k] != 0)
                    v[hit] = values["value"][hit, k]
                    lo[with_bounds] = values["lower"][with_bounds, k]
                    hi[with_bounds] = values["upper"][with_bounds, k]
        for w in wanted:
            v, lo, hi = found[w]
            columns[w], columns[w + "_lower"], columns[w + "_upper"] = v, lo, hi

    estimates("parameters", "n_parameters", _parameter_names(models))
    estimates("b_lives", "n_b_lives", [_b_name(p) for p in percents])
    for name in ("loglik", "aicc", "bic"):
        columns[name] = np.where(usable, fit[name], np.nan)
    problems = _text_column(rec["problem"])
    problems[usable] = ""
    columns["problem"] = problems
    return pd.DataFrame(columns)


def growth_groups(frame: Any, by: Columns, time: str = "time", state: Optional[str] = None,
                  end: Optional[float] = None, ci: float = 0.90, significance: float = 0.10,
                  at: Optional[float] = None, threads: int = 0) -> Any:
    """The Crow-AMSAA fit of each group's cumulative failure times.

    Each group's failure rows (`state` true, or every row), in their order
    in the frame, are fitted as :func:`dravik3.crow_amsaa` fits them alone,
    in one call to the library.

    Returns
    -------
    pandas.DataFrame
        One row per group: the `by` columns, ``model`` ("crow-amsaa"),
        ``method`` ("mle"), ``failures``, ``end``, ``beta``, ``lambda`` and
        the instantaneous MTBF at the end, each with ``_lower``/``_upper``
        bounds, ``loglik`` and ``problem`` ("" for a fit).
    """
    pd = _pandas()
    names = _names(by)
    n = len(frame)
    uniques, keys, holder = _keys(frame, names)
    times = float_array(_column(frame, time, "time").to_numpy(), "time", ndim=1)
    failed = _states(_column(frame, state, "state"), n)
    options = _growth_options(end, ci, significance, at)
    handle = _GROUPS_P()
    _library.call(_library.require("dravik3_growth_groups"), keys, len(names), _library.doubles(times),
                  _library.flags(failed), n, ctypes.byref(options), int(threads), ctypes.byref(handle))
    try:
        g = _library.require("dravik3_groups_count")(handle)
        levels = np.zeros((g, len(names)), dtype=np.int64)
        _library.call(_library.require("dravik3_groups_levels"), handle, _library.int64s(levels), None)
        fits = (GroupGrowth * g)()
        if g > 0:
            _library.call(_library.require("dravik3_groups_growth"), handle, fits)
    finally:
        _library.require("dravik3_groups_free")(handle)
    del holder
    rec = _records(fits, GroupGrowth)
    usable = rec["usable"] != 0
    f = rec["fit"]
    columns = _group_frame(uniques, names, levels, 1)
    columns["model"] = np.full(g, "crow-amsaa", dtype=object)
    columns["method"] = np.full(g, "mle", dtype=object)
    columns["failures"] = np.where(usable, f["failures"], 0).astype(np.int64)

    def put(name: str, values: np.ndarray) -> None:
        columns[name] = np.where(usable, values, np.nan)

    put("end", f["end"])
    for name, value, bound in (("beta", "beta", "beta_bounds"), ("lambda", "lambda_", "lambda_bounds"),
                               ("instantaneous_mtbf", None, "instantaneous_mtbf_bounds")):
        put(name, f[value] if value else f["at_end"]["instantaneous_mtbf"])
        put(name + "_lower", f[bound]["lower"])
        put(name + "_upper", f[bound]["upper"])
    put("loglik", f["log_likelihood"])
    problems = _text_column(rec["problem"])
    problems[usable] = ""
    columns["problem"] = problems
    return pd.DataFrame(columns)


class GroupMcf(ctypes.Structure):
    _fields_ = [
        ("usable", ctypes.c_int),
        ("n_steps", ctypes.c_size_t),
        ("n_systems", ctypes.c_size_t),
        ("events", ctypes.c_int64),
        ("problem", ctypes.c_char * _library.MESSAGE_SIZE),
        ("reason", ctypes.c_int),
    ]


_library._SIGNATURES.update({
    "dravik3_mcf_groups": [ctypes.POINTER(KeyColumn), ctypes.c_size_t, ctypes.POINTER(ctypes.c_char_p),
                           _library._double_p, _library._double_p, _library._double_p, _library._double_p,
                           ctypes.c_size_t, ctypes.c_double, ctypes.c_int, ctypes.c_uint, ctypes.POINTER(_GROUPS_P),
                           _library._status_p],
    "dravik3_groups_mcf_steps": [_GROUPS_P],
    "dravik3_groups_mcf": [_GROUPS_P, ctypes.POINTER(GroupMcf), ctypes.POINTER(_library.McfStep),
                           _library._status_p],
})
_library._RESULT_TYPES.update({"dravik3_groups_mcf_steps": ctypes.c_size_t})

_MCF_ROW = re.compile(r"^row (\d+)\b")
_MCF_STEPS = ["age", "events", "at_risk", "mcf", "naive_variance", "robust_variance", "se", "lower", "upper", "rate"]
_MCF_COSTS = ["cost", "cost_mcf", "cost_naive_variance", "cost_robust_variance", "cost_se", "cost_lower",
              "cost_upper"]


def mcf_groups(frame: Any, by: Columns, system: str = "system", age: str = "age", end: str = "end",
               start: Optional[str] = None, cost: Optional[str] = None, level: float = 0.90,
               variance: str = "robust", threads: int = 0) -> Any:
    """Nelson's mean cumulative function of each group of a DataFrame's rows.

    The rows are grouped by the text of their `by` columns as in
    :func:`fit_groups`; each group's rows are the fleet :func:`dravik3.mcf`
    takes (one row per event, NaN age for a row that only gives a system's
    window; a system's name is its own within its group), and its MCF is
    the one that call gives for those rows alone (the same bits), every
    group in one call to the library on `threads` threads.

    Parameters
    ----------
    frame : pandas.DataFrame
    by : str or list of str
        The key columns.
    system, age, end : str
        The columns of the systems, the event ages and each system's end of
        observation.
    start : str, optional
        The column of each system's start of observation (default: 0).
    cost : str, optional
        The column of each event's cost: also the cost MCF.
    level, variance
        As for :func:`dravik3.mcf`.
    threads : int
        0 for one thread per usable processor.

    Returns
    -------
    pandas.DataFrame
        One row per group and distinct event age, ascending: the `by`
        columns under their own names, ``systems`` (the group's), ``age``,
        ``events``, ``at_risk``, ``mcf``, ``naive_variance``,
        ``robust_variance``, ``se``, ``lower``, ``upper``, ``rate`` (the
        fields of :func:`dravik3.mcf`), with `cost` also ``cost``,
        ``cost_mcf``, ``cost_naive_variance``, ``cost_robust_variance``,
        ``cost_se``, ``cost_lower`` and ``cost_upper``, and ``problem``. A
        group without an estimate has one row: its numbers NaN (counts 0)
        and ``problem`` the reason, a bad row named by its index label.

    Raises
    ------
    ValueError
        A column not in the frame, a level or variance out of range (before
        any group).
    """
    pd = _pandas()
    names = _names(by)
    if variance not in ("naive", "robust"):
        raise _refuse(f"variance must be 'naive' or 'robust', not {variance!r}")
    n = len(frame)
    uniques, keys, holder = _keys(frame, names)
    labels = [str(v).encode("utf-8", errors="surrogateescape") for v in _column(frame, system, "system").to_numpy()]
    a = float_array(_column(frame, age, "age").to_numpy(), "age", ndim=1)
    e = float_array(_column(frame, end, "end").to_numpy(), "end", ndim=1)
    s = None if start is None else float_array(_column(frame, start, "start").to_numpy(), "start", ndim=1)
    c = None if cost is None else float_array(_column(frame, cost, "cost").to_numpy(), "cost", ndim=1)
    system_array = (ctypes.c_char_p * max(n, 1))(*labels)
    handle = _GROUPS_P()
    _library.call(_library.require("dravik3_mcf_groups"), keys, len(names), system_array, _library.doubles(a),
                  _library.doubles(e), None if s is None else _library.doubles(s),
                  None if c is None else _library.doubles(c), n, float(level), 0 if variance == "naive" else 1,
                  int(threads), ctypes.byref(handle))
    try:
        g = _library.require("dravik3_groups_count")(handle)
        levels = np.zeros((g, len(names)), dtype=np.int64)
        _library.call(_library.require("dravik3_groups_levels"), handle, _library.int64s(levels), None)
        per = (GroupMcf * max(g, 1))()
        steps = (_library.McfStep * max(1, _library.require("dravik3_groups_mcf_steps")(handle)))()
        if g > 0:
            _library.call(_library.require("dravik3_groups_mcf"), handle, per, steps)
    finally:
        _library.require("dravik3_groups_free")(handle)
    del holder
    rec = _records(per, GroupMcf)[:g]
    usable = rec["usable"] != 0
    counts = rec["n_steps"].astype(np.int64)
    repeat = np.where(usable, counts, 1)
    step = _records(steps, _library.McfStep)[:int(counts[usable].sum())]
    columns = _group_frame(uniques, names, levels, 1)
    columns = {k: np.repeat(v, repeat) for k, v in columns.items()}
    columns["systems"] = np.repeat(np.where(usable, rec["n_systems"], 0).astype(np.int64), repeat)
    # Each group's steps where it has them, one row of NaN where it has none.
    at = np.cumsum(repeat) - repeat
    taken = np.concatenate([np.arange(a0, a0 + k) for a0, k in zip(at[usable], counts[usable])]) \
        if usable.any() else np.zeros(0, dtype=np.int64)
    rows = int(repeat.sum())
    for name in _MCF_STEPS + (_MCF_COSTS if cost is not None else []):
        kind = np.int64 if name in ("events", "at_risk") else np.float64
        values = np.zeros(rows, dtype=kind) if kind is np.int64 else np.full(rows, np.nan)
        values[taken] = step[name]
        columns[name] = values
    problems = np.repeat(_text_column(rec["problem"]), repeat)
    problems[np.repeat(usable, repeat)] = ""
    for k, text in enumerate(problems):
        found = _MCF_ROW.match(text)
        if found and 0 < int(found.group(1)) <= len(frame.index):
            problems[k] = f"row {frame.index[int(found.group(1)) - 1]}" + text[found.end():]
    columns["problem"] = problems
    return pd.DataFrame(columns)
