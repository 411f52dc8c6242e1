"""Optimal replacement through the package: the C++ results bit for bit,
the agreement with R's minimisation, and the refusals with their reasons."""

from __future__ import annotations

import numpy as np
import pytest

import dravik3
from conftest import bits


def test_age_replacement_gives_the_libraries_bits(reference):
    r = dravik3.replacement("gamma", [3, 200], cost_ratio=10)
    assert bits([r.interval, r.cost_rate, r.run_to_failure, r.mean_life, r.reliability, r.mean_cycle,
                 r.saving]) == bits(reference["replacement.gamma"])
    assert bits(r.curve_age) == bits(reference["replacement.gamma.curve_age"])
    assert bits(r.curve_cost) == bits(reference["replacement.gamma.curve_cost"])
    o = dravik3.overhaul(shape=1.4, scale=0.02, cost_overhaul=12000, cost_repair=1500)
    assert bits([o.interval, o.cost_rate, o.expected_repairs]) == bits(reference["replacement.overhaul"])


def test_the_costs_either_way_and_the_cost_at_ages():
    a = dravik3.replacement("weibull", [1000, 2.5], cost_ratio=10)
    b = dravik3.replacement("weibull", [1000, 2.5], cost_planned=1, cost_unplanned=10)
    assert a.interval == b.interval
    # T* from the first-order condition in R (tests/reference/replacement).
    assert a.interval == pytest.approx(354.5744096302335, rel=1e-9)
    c = dravik3.replacement_cost("weibull", [1000, 2.5], [a.interval, 100.0], cost_ratio=10)
    assert c[0] == pytest.approx(a.cost_rate, rel=1e-12) and c[1] > c[0]
    assert dravik3.life_parameters("weibull_mixture") == ["proportion", "scale1", "shape1", "scale2", "shape2"]


@pytest.mark.parametrize("call,reason,words", [
    (lambda: dravik3.replacement("weibull", [1000, 0.9], cost_ratio=10), "no_finite_optimum", "no finite age"),
    (lambda: dravik3.replacement("weibull", [1000, 3], cost_ratio=1), "no_finite_optimum", "never pays"),
    (lambda: dravik3.replacement("weibull", [1000], cost_ratio=10), "option_out_of_range", "takes 2 parameters"),
    (lambda: dravik3.replacement("weibul", [1000, 2], cost_ratio=10), "unknown_name", "weibul"),
    (lambda: dravik3.replacement("weibull", [1000, 2], cost_ratio=-2), "option_out_of_range", "unplanned cost"),
    (lambda: dravik3.replacement("weibull", [1000, 2]), "none", "the costs are needed"),
    (lambda: dravik3.overhaul(shape=1, scale=1, cost_overhaul=1, cost_repair=1), "no_finite_optimum",
     "overhauling never pays"),
    (lambda: dravik3.life_parameters("nope"), "unknown_name", "nope"),
])
def test_bad_input_is_refused_with_its_reason(call, reason, words):
    with pytest.raises(dravik3.Dravik3Error) as raised:
        call()
    assert raised.value.reason == reason and words in str(raised.value)
