"""The per-group fits on a Dask cluster: the rows shuffled so that every
group lies in one partition, each partition fitted by the pandas path
(:func:`dravik3.fit_groups`, one library call per partition), the results a
Dask DataFrame.

    >>> import dask.dataframe as dd, dravik3.dask
    >>> frame = dd.read_csv("fleet-*.csv")
    >>> result = dravik3.dask.fit_groups(frame, by=["part", "mode"], time="hours", state="state")
    >>> table = dravik3.dask.in_key_order(result.compute(), by=["part", "mode"])

Every worker needs the package and the analysis library (DRAVIK3_LIBRARY
where it is not beside the package). The fits of a group depend only on its
rows, so the result does not depend on the partitions, the workers or a
worker lost and its tasks run again.
"""

from __future__ import annotations

from typing import Any, Callable, Optional, Sequence, Union

import numpy as np

from . import _library
from . import groups as _groups

Columns = Union[str, Sequence[str]]


def _by(by: Columns) -> list:
    return [by] if isinstance(by, str) else list(by)


def _per_group(frame: Any, by: Columns, analysis: Callable[..., Any], npartitions: Optional[int],
               partitioned: bool, options: dict) -> Any:
    """The rows shuffled on the key columns (a group's rows all go to one
    partition: the partition is chosen by a hash of the group's values), then
    the pandas analysis of each partition."""
    names = _by(by)
    missing = [n for n in names if n not in frame.columns]
    if missing:
        raise _groups._refuse(f"by column {missing[0]!r} is not in the frame (it has "
                              f"{', '.join(map(str, frame.columns))})")
    meta = analysis(frame._meta, by=names, **options)
    if partitioned:
        # Every group in one partition already: no shuffle.
        def fit_own(part: Any) -> Any:
            out = analysis(part, by=names, **options)
            return out.astype(meta.dtypes.to_dict()) if len(out) == 0 else out

        return frame.map_partitions(fit_own, meta=meta)
    # The key texts decide the groups; the hash is of the values, so the
    # shuffle is on the texts, which the values of one text share: as the
    # bytes the library takes (surrogateescape), since a text holding a byte
    # that is not UTF-8 cannot be hashed as UTF-8.
    keyed = frame.assign(**{f"__dravik3_key_{k}": frame[n].astype(str).str.encode("utf-8", "surrogateescape")
                            for k, n in enumerate(names)})
    shuffled = keyed.shuffle(on=[f"__dravik3_key_{k}" for k in range(len(names))], npartitions=npartitions)

    def fit_partition(part: Any) -> Any:
        part = part.drop(columns=[f"__dravik3_key_{k}" for k in range(len(names))])
        out = analysis(part, by=names, **options)
        # An empty partition's group columns keep the meta's dtypes.
        return out.astype(meta.dtypes.to_dict()) if len(out) == 0 else out

    return shuffled.map_partitions(fit_partition, meta=meta)


def fit_groups(frame: Any, by: Columns, npartitions: Optional[int] = None, partitioned: bool = False,
               **options: Any) -> Any:
    """:func:`dravik3.fit_groups` of a Dask DataFrame.

    Parameters
    ----------
    frame : dask.dataframe.DataFrame
    by : str or list of str
        The key columns; rows are grouped by their text, as in the pandas
        path.
    npartitions : int, optional
        Of the shuffled frame (the frame's own number when omitted).
    partitioned : bool
        True when every group's rows already lie in one partition (files
        per part number, a frame indexed by the key): no shuffle. A group
        split over partitions would then be fitted once per piece.
    **options
        time, state, count, lower, upper, dist, method, ci, bounds, sides, b,
        regression, rank_by and threads, as :func:`dravik3.fit_groups` takes
        them (threads is per partition: 0 for every processor of the worker;
        1 suits a worker with one thread per processor).

    Returns
    -------
    dask.dataframe.DataFrame
        The columns and dtypes of :func:`dravik3.fit_groups` on the same
        columns (the group columns with the frame's dtypes, ``model``,
        ``method`` and ``problem`` object, every number float64): its meta is
        the pandas path's result for no rows. Each partition holds whole
        groups, sorted by key; the partitions are in no key order:
        :func:`in_key_order` of the computed frame gives the pandas path's
        rows, row for row and bit for bit.
    """
    return _per_group(frame, by, _groups.fit_groups, npartitions, partitioned, options)


def growth_groups(frame: Any, by: Columns, npartitions: Optional[int] = None, partitioned: bool = False,
                  **options: Any) -> Any:
    """:func:`dravik3.growth_groups` of a Dask DataFrame (see
    :func:`fit_groups`). A group's failure times are taken in their order in
    its partition, which the shuffle keeps from the frame's partitions in
    order only within each input partition: give each system's rows sorted
    by time, or in one input partition."""
    return _per_group(frame, by, _groups.growth_groups, npartitions, partitioned, options)


def mcf_groups(frame: Any, by: Columns, npartitions: Optional[int] = None, partitioned: bool = False,
               **options: Any) -> Any:
    """:func:`dravik3.mcf_groups` of a Dask DataFrame (see :func:`fit_groups`).
    A group's MCF does not depend on the order of its rows, so the result
    equals the pandas path's whatever the shuffle; in_key_order gives its
    rows (each group's ages ascending) in the pandas path's order."""
    return _per_group(frame, by, _groups.mcf_groups, npartitions, partitioned, options)


def in_key_order(result: Any, by: Columns) -> Any:
    """A computed result in the pandas path's order: the groups in the
    library's order of their key texts (the UTF-8 bytes, column by column),
    each group's rows (its models, best first) as they came; the index
    renumbered from 0."""
    names = _by(by)
    order = np.zeros(len(result), dtype=np.int64)
    if len(result):
        _, columns, holder = _groups._keys(result, names)
        _library.call(_library.require("dravik3_group_order"), columns, len(names), len(result),
                      _library.int64s(order))
        del holder
    return result.iloc[order].reset_index(drop=True)
