"""Shared fixtures: the C++ reference results, read from the program the
build made (DRAVIK3_REFERENCE_PROGRAM)."""

from __future__ import annotations

import os
import subprocess
from typing import Dict, List

import numpy as np
import pytest


def _parse(text: str) -> Dict[str, object]:
    results: Dict[str, object] = {}
    for line in text.splitlines():
        key, _, rest = line.partition(":")
        if key.endswith(".error"):
            results[key] = rest.strip()
        else:
            results[key] = np.array([float.fromhex(v) for v in rest.split()], dtype=np.float64)
    return results


@pytest.fixture(scope="session")
def reference() -> Dict[str, object]:
    program = os.environ.get("DRAVIK3_REFERENCE_PROGRAM")
    if not program:
        pytest.skip("DRAVIK3_REFERENCE_PROGRAM is not set (ctest sets it)")
    output = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    return _parse(output)


def bits(values: object) -> List[str]:
    """Each double's hexadecimal form: equal lists mean equal bits."""
    return [float(v).hex() for v in np.asarray(values, dtype=np.float64).reshape(-1)]
