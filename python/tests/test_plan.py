"""The demonstration test plans through the package: the C++ results bit
for bit, the published success-run sizes, and the refusals with their
reasons."""

from __future__ import annotations

import math

import pytest

import dravik3
from conftest import bits


def plan_bits(p):
    return bits([p.reliability, p.confidence, p.units, p.failures, p.time, p.required_time, p.shape, p.mtbf,
                 p.exact, p.achieved_confidence])


def test_each_form_gives_the_libraries_bits(reference):
    assert plan_bits(dravik3.plan.zero_failure(reliability=0.9, confidence=0.9)) == bits(reference["plan.zero_failure"])
    assert plan_bits(dravik3.plan.binomial(reliability=0.9, confidence=0.9, failures=1)) == bits(
        reference["plan.binomial"])
    assert plan_bits(dravik3.plan.weibayes(reliability=0.9, confidence=0.9, failures=1, time=1200,
                                           required_time=1000, shape=3)) == bits(reference["plan.weibayes"])
    assert plan_bits(dravik3.plan.exponential(confidence=0.8, failures=3, time=4000,
                                              failure_truncated=True)) == bits(reference["plan.exponential"])
    b = dravik3.plan.weibayes_bound([800, 950, 1200, 1200, 1200, 1200], failures=2, shape=3, confidence=0.95,
                                    required_time=700)
    assert bits([b.eta_lower, b.reliability]) == bits(reference["plan.weibayes_bound"])


@pytest.mark.parametrize("reliability,confidence,units", [(0.90, 0.90, 22), (0.95, 0.90, 45), (0.95, 0.95, 59),
                                                          (0.99, 0.95, 299)])
def test_published_success_run_sizes(reliability, confidence, units):
    p = dravik3.plan.zero_failure(reliability=reliability, confidence=confidence)
    assert p.solved == "units" and p.units == units and p.achieved_confidence >= confidence
    assert p.kind == "zero-failure" and math.isnan(p.mtbf)


def test_the_quantity_left_out_is_solved_for():
    assert dravik3.plan.binomial(reliability=0.95, confidence=0.9, units=45).solved == "failures"
    assert dravik3.plan.exponential(confidence=0.9, mtbf=500).solved == "time"
    p = dravik3.plan.weibayes(reliability=0.9, confidence=0.9, units=10, required_time=1000, shape=2)
    assert p.solved == "time" and p.time > 1000
    assert math.isnan(dravik3.plan.weibayes_bound([100.0, 200.0], failures=0, shape=2, confidence=0.9).reliability)


@pytest.mark.parametrize("call,reason,words", [
    (lambda: dravik3.plan.zero_failure(reliability=1, confidence=0.9), "reliability_out_of_range",
     "a reliability of 1 cannot be shown"),
    (lambda: dravik3.plan.zero_failure(reliability=0.9, confidence=1.2), "level_out_of_range", "confidence"),
    (lambda: dravik3.plan.zero_failure(reliability=0.9), "plan_unknowns", "2 were left out"),
    (lambda: dravik3.plan.binomial(reliability=0.9, confidence=0.9, failures=-1), "option_out_of_range",
     "failures must be a whole number"),
    (lambda: dravik3.plan.binomial(reliability=0.9, confidence=0.9, units=0), "option_out_of_range", "units"),
    (lambda: dravik3.plan.binomial(confidence=0.9, units=5, failures=5), "failures_exceed_units",
     "at least one unit must survive"),
    (lambda: dravik3.plan.weibayes(reliability=0.9, confidence=0.9, time=-1, required_time=1, shape=2),
     "option_out_of_range", "time must be a finite number above 0"),
    (lambda: dravik3.plan.weibayes_bound([], failures=0, shape=2, confidence=0.9), "empty_data", "no times"),
])
def test_bad_input_is_refused_with_its_reason(call, reason, words):
    with pytest.raises(dravik3.Dravik3Error) as raised:
        call()
    assert raised.value.reason == reason and words in str(raised.value)
