"""Conversion of user input to the contiguous arrays the C interface reads,
with the checks that numpy and ctypes would otherwise turn into crashes or
silent truncation."""

from __future__ import annotations

from typing import Any, Optional

import numpy as np
import numpy.typing as npt

from ._library import INVALID_ARGUMENT, Dravik3Error


def _refuse(message: str) -> Dravik3Error:
    return Dravik3Error(message, INVALID_ARGUMENT)


def float_array(values: npt.ArrayLike, name: str, ndim: Optional[int] = None) -> np.ndarray:
    """values as a C-contiguous float64 array (a copy when needed). Complex
    numbers are refused (numpy would drop their imaginary parts with a
    warning only), as are objects that are not numbers."""
    given = np.asarray(values)
    if given.dtype.kind == "c":
        raise _refuse(f"{name} must be real numbers, not complex ones")
    if given.dtype.kind == "O" and any(isinstance(v, complex) for v in given.reshape(-1).tolist()):
        raise _refuse(f"{name} must be real numbers, not complex ones")
    try:
        array = np.asarray(given, dtype=np.float64)
    except (TypeError, ValueError) as error:
        raise _refuse(f"{name} must be numbers: {error}") from None
    if ndim is not None and array.ndim != ndim:
        raise _refuse(f"{name} must be a {ndim}-dimensional array, not of shape {array.shape}")
    return array if array.flags.c_contiguous else array.copy(order="C")


def same_length(array: np.ndarray, reference: np.ndarray, name: str, reference_name: str) -> None:
    if array.shape != reference.shape:
        raise _refuse(f"{name} has shape {array.shape}, {reference_name} has shape {reference.shape}: "
                      "they must match")


def flag_array(values: Any, like: np.ndarray, name: str) -> Optional[np.ndarray]:
    """True/False (or 1/0) per entry as bytes of 0 and 1."""
    if values is None:
        return None
    array = np.asarray(values)
    if array.ndim != 1:
        raise _refuse(f"{name} must be a 1-dimensional array, not of shape {array.shape}")
    same_length(array, like, name, "times")
    if array.dtype != np.bool_:
        if array.dtype.kind not in "iuf" or not np.all((array == 0) | (array == 1)):
            raise _refuse(f"{name} must hold True/False or 1/0")
    return np.ascontiguousarray(array.astype(np.uint8))


def count_array(values: Any, like: np.ndarray, name: str = "counts",
                like_name: str = "times") -> Optional[np.ndarray]:
    """Whole numbers per entry as int64; the library checks their sign."""
    if values is None:
        return None
    array = np.asarray(values)
    if array.ndim != 1:
        raise _refuse(f"{name} must be a 1-dimensional array, not of shape {array.shape}")
    same_length(array, like, name, like_name)
    if array.dtype.kind in "iub":
        if array.dtype.kind == "u" and array.size and int(array.max()) > np.iinfo(np.int64).max:
            raise _refuse(f"{name} holds a value too large for a count")
        return np.ascontiguousarray(array.astype(np.int64))
    if array.dtype.kind == "f":
        whole = np.isfinite(array) & (np.floor(array) == array) & (np.abs(array) < 2.0**63)
        if not np.all(whole):
            index = int(np.argmin(whole))
            raise _refuse(f"{name}[{index}] = {array[index]!r} is not a whole number")
        return np.ascontiguousarray(array.astype(np.int64))
    raise _refuse(f"{name} must hold whole numbers, not {array.dtype}")


def name_bytes(value: Any, name: str) -> bytes:
    """A name for the library, as UTF-8 bytes."""
    if not isinstance(value, str):
        raise _refuse(f"{name} must be a str, not {type(value).__name__}")
    if "\0" in value:
        raise _refuse(f"{name} must not contain a NUL character")
    return value.encode("utf-8")
