"""plot() draws with matplotlib when it is installed, and says what is
missing when it is not."""

from __future__ import annotations

import subprocess
import sys

import pytest

import dravik3

GROWTH = [2.7, 10.3, 12.5, 30.6, 57, 61.3, 80, 109.5, 125, 128.6, 143.8, 167.9, 229.2, 296.7, 320.6, 328.2,
          366.2, 396.7, 421.1, 438.2, 501.2, 620]


def test_duane_plot_is_written(tmp_path):
    pytest.importorskip("matplotlib")
    import matplotlib
    matplotlib.use("Agg")
    ax = dravik3.duane(GROWTH).plot()
    path = tmp_path / "duane.png"
    ax.figure.savefig(path)
    assert path.stat().st_size > 1000
    assert len(ax.get_lines()) == 3


def test_without_matplotlib_plot_says_how_to_get_it():
    # A fresh interpreter in which importing matplotlib fails.
    code = ("import sys; sys.modules['matplotlib'] = None; sys.modules['matplotlib.pyplot'] = None\n"
            "import dravik3\n"
            "try:\n"
            "    dravik3.duane([1.0, 3.0, 7.0]).plot()\n"
            "except ImportError as e:\n"
            "    print(e)\n")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout
    assert "plot() needs matplotlib, which is not installed" in out
    assert "python3-matplotlib" in out
