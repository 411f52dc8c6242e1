"""matplotlib, when it is installed."""

from __future__ import annotations

from typing import Any


def pyplot() -> Any:
    """matplotlib.pyplot, or an ImportError that says how to get it."""
    try:
        import matplotlib.pyplot as plt
    except ImportError:
        raise ImportError("plot() needs matplotlib, which is not installed "
                          "(Debian: apt install python3-matplotlib; elsewhere: pip install matplotlib)") from None
    return plt


def axes(ax: Any) -> Any:
    if ax is not None:
        return ax
    _, new = pyplot().subplots()
    return new
