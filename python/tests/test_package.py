"""The package's metadata and the library it loaded agree."""

from __future__ import annotations

import re
from pathlib import Path

import dravik3


def test_the_wheel_version_is_the_librarys():
    text = (Path(__file__).resolve().parent.parent / "pyproject.toml").read_text()
    version = re.search(r'^version = "([^"]+)"', text, re.M).group(1)
    assert version == dravik3.version()
