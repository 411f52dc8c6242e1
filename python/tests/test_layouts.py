"""The ctypes mirror of the C interface's structs against the layouts the C
compiler gives them (printed by the build's dravik3_c_layouts program)."""

import os
import subprocess

import pytest

from dravik3 import _library

# The C name of each mirrored struct.
STRUCTS = {
    "dravik3_parameter_info": _library.ParameterInfo,
    "dravik3_model_info": _library.ModelInfo,
    "dravik3_distribution_info": _library.DistributionInfo,
    "dravik3_status": _library.Status,
    "dravik3_line_fit": _library.LineFit,
    "dravik3_duane_fit": _library.DuaneFit,
    "dravik3_fit_options": _library.FitOptions,
    "dravik3_estimate": _library.Estimate,
    "dravik3_fit_result": _library.FitResult,
    "dravik3_ranked": _library.Ranked,
    "dravik3_mode_fit": _library.ModeFit,
    "dravik3_competing_result": _library.CompetingResult,
    "dravik3_growth_options": _library.GrowthOptions,
    "dravik3_growth_at": _library.GrowthAt,
    "dravik3_bound": _library.Bound,
    "dravik3_trend_test": _library.TrendTest,
    "dravik3_crow_amsaa_fit": _library.CrowAmsaaFit,
    "dravik3_grouped_growth_fit": _library.GroupedGrowthFit,
    "dravik3_lr_test": _library.LrTest,
    "dravik3_alt_result": _library.AltResult,
    "dravik3_mcf_step": _library.McfStep,
    "dravik3_nhpp_parameter": _library.NhppParameter,
    "dravik3_nhpp_fit": _library.NhppFit,
    "dravik3_nhpp_mcf_point": _library.NhppMcfPoint,
}
# The per-group analyses (groups.py).
from dravik3 import groups as _groups  # noqa: E402

STRUCTS.update({"dravik3_key_column": _groups.KeyColumn, "dravik3_group_growth": _groups.GroupGrowth})
# The demonstration test plans.
STRUCTS.update({"dravik3_plan_input": _library.PlanInput, "dravik3_test_plan": _library.TestPlanResult})
# Optimal replacement.
STRUCTS.update({"dravik3_age_replacement": _library.AgeReplacement,
                "dravik3_overhaul_interval": _library.OverhaulInterval})
# ctypes field names that differ from C's (lambda is a Python keyword).
RENAMED = {"lambda": "lambda_"}


def c_layouts():
    program = os.environ.get("DRAVIK3_LAYOUT_PROGRAM")
    if not program:
        pytest.skip("DRAVIK3_LAYOUT_PROGRAM is not set (the build sets it)")
    text = subprocess.run([program], check=True, capture_output=True, text=True, timeout=60).stdout
    layouts = {}
    for line in text.splitlines():
        struct, field, number = line.split()
        layouts.setdefault(struct, {})[field] = int(number)
    return layouts


def test_every_struct_and_field_lies_where_c_puts_it():
    layouts = c_layouts()
    assert set(layouts) == set(STRUCTS)
    for name, mirror in STRUCTS.items():
        c = layouts[name]
        assert __import__("ctypes").sizeof(mirror) == c.pop("-"), name
        mirrored = {field for field, _ in mirror._fields_}
        assert {RENAMED.get(f, f) for f in c} == mirrored, name
        for field, offset in c.items():
            assert getattr(mirror, RENAMED.get(field, field)).offset == offset, f"{name}.{field}"
