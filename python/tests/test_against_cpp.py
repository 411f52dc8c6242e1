"""The package's results equal the C++ interfaces' bit for bit, on the
built-in samples and on a generated censored sample."""

from __future__ import annotations

import numpy as np
import pytest

import dravik3
from conftest import bits

SAMPLES = ["bearings", "censored"]


def sample(reference, name):
    return reference[f"sample.{name}.times"], reference[f"sample.{name}.failed"].astype(bool)


@pytest.mark.parametrize("dist,function,grid,parameters", [
    ("normal", "pdf", "real", (1.5, 2.5)),
    ("normal", "cdf", "real", (1.5, 2.5)),
    ("normal", "quantile", "p", (1.5, 2.5)),
    ("lognormal", "pdf", "x", (4.15, 0.55)),
    ("lognormal", "cdf", "x", (4.15, 0.55)),
    ("lognormal", "quantile", "p", (4.15, 0.55)),
    ("exponential", "pdf", "x", (0.01,)),
    ("exponential", "cdf", "x", (0.01,)),
    ("exponential", "quantile", "p", (0.01,)),
    ("weibull", "pdf", "x", (2.25, 81.0)),
    ("weibull", "cdf", "x", (2.25, 81.0)),
    ("weibull", "quantile", "p", (2.25, 81.0)),
])
def test_distributions(reference, dist, function, grid, parameters):
    x = reference[f"grid.{grid}"]
    f = getattr(getattr(dravik3, dist), function)
    assert bits(f(x, *parameters)) == bits(reference[f"dist.{dist}.{function}"])
    # A scalar gives a float with the same bits; a 2-D array keeps its shape.
    assert isinstance(f(float(x[1]), *parameters), float)
    assert float(f(float(x[1]), *parameters)).hex() == bits(reference[f"dist.{dist}.{function}"])[1]
    grid2 = f(x.reshape(2, 3), *parameters)
    assert grid2.shape == (2, 3) and bits(grid2) == bits(reference[f"dist.{dist}.{function}"])


@pytest.mark.parametrize("name", SAMPLES)
@pytest.mark.parametrize("dist", ["normal", "weibull", "lognormal"])
@pytest.mark.parametrize("on", ["x", "y"])
def test_rank_regression(reference, name, dist, on):
    times, failed = sample(reference, name)
    line = dravik3.rank_regression(times, failed, dist=dist, on=on)
    assert bits([*line.parameters.values(), line.r]) == bits(reference[f"rr.{name}.{dist}.{on}"])
    assert line.failures == int(failed.sum())


@pytest.mark.parametrize("name", SAMPLES)
def test_rank_regression_takes_the_units_in_any_order(reference, name):
    times, failed = sample(reference, name)
    order = np.random.default_rng(7).permutation(times.size)
    line = dravik3.rank_regression(times[order], failed[order], dist="weibull")
    assert bits([*line.parameters.values(), line.r]) == bits(reference[f"rr.{name}.weibull.x"])


def test_grouped_counts_are_the_units_repeated(reference):
    times, failed = sample(reference, "bearings")
    # 68.64 appears twice among the bearings: once with a count of 2.
    unique, counts = np.unique(times, return_counts=True)
    assert counts.max() == 2
    line = dravik3.rank_regression(unique, None, counts, dist="lognormal")
    assert bits([*line.parameters.values(), line.r]) == bits(reference["rr.bearings.lognormal.x"])


@pytest.mark.parametrize("name", SAMPLES)
def test_median_ranks(reference, name):
    times, failed = sample(reference, name)
    failure_times, ranks = dravik3.median_ranks(times, failed)
    assert bits(ranks) == bits(reference[f"ranks.{name}"])
    assert bits(failure_times) == bits(np.sort(times[failed]))


def test_duane_line(reference):
    result = dravik3.duane(reference["growth.times"])
    expected = reference["duane.growth"]
    assert bits([result.mtbf_at_unit_time, result.slope, result.lambda_, result.beta]) == bits(expected)
    # The same from the times between failures.
    between = dravik3.duane(np.diff(reference["growth.times"], prepend=0.0), cumulative=False)
    assert bits([between.slope]) == bits(expected[1:2])


FIT_CASES = [(name, model, method) for name in SAMPLES
             for model in dravik3.MODEL_NAMES
             for method in ["rr", "mle"]]


@pytest.mark.parametrize("name,model,method", FIT_CASES)
def test_life_data_fits(reference, name, model, method):
    key = f"fit.{name}.{model}.{method}"
    if key not in reference and f"{key}.error" not in reference:
        pytest.skip("this build of the analysis library has no life-data fits")
    times, failed = sample(reference, name)
    if f"{key}.error" in reference:
        with pytest.raises(ValueError, match=None) as caught:
            dravik3.fit(times, failed, dist=model, method=method)
        assert str(caught.value) == reference[f"{key}.error"]
        return
    r = dravik3.fit(times, failed, dist=model, method=method)
    values = []
    for name_, value in [*r.parameters.items(), *r.b_lives.items()]:
        lower, upper = r.bounds.get(name_, (0.0, 0.0))
        values += [value, lower, upper]
    ad = 0.0 if r.anderson_darling is None else r.anderson_darling
    try:
        q = r.quantile(0.25)
    except dravik3.Dravik3Error:
        q = float("nan")  # a defective population's F never reaches 0.25
    values += [r.r, r.loglik, r.aicc, r.bic, ad, r.cdf(100.0), q]
    assert bits(values) == bits(reference[key])


@pytest.mark.parametrize("name", SAMPLES)
def test_kaplan_meier(reference, name):
    times, failed = sample(reference, name)
    km = dravik3.kaplan_meier(times, failed, level=0.95)
    for field in ["times", "reliability", "lower", "upper"]:
        assert bits(getattr(km, field)) == bits(reference[f"km.{name}.{field}"]), field
    assert bits(km.greenwood_se) == bits(reference[f"km.{name}.se"])


@pytest.mark.parametrize("times,failed,fixed_form", [
    # At equal times a failure goes before a suspension, whatever the input order.
    ([20.0, 10.0, 20.0, 30.0, 40.0], [0, 1, 1, 1, 1], [10.0, 20.0, -20.0, 30.0, 40.0]),
    ([5.0, 0.0, 5.0, 9.0, 12.0], [1, 0, 0, 1, 1], [0.0, 5.0, -5.0, 9.0, 12.0]),
    ([-0.0, 3.0, 1.0, 2.0], [0, 1, 1, 1], [0.0, 1.0, 2.0, 3.0]),
])
def test_the_fixed_librarys_form_of_a_sample(times, failed, fixed_form):
    import ctypes
    from dravik3 import _library
    sample = np.array(fixed_form)
    line = _library.LineFit()
    _library.call(_library.require("dravik3_rank_regression"), b"weibull", 1, _library.doubles(sample), sample.size,
                  ctypes.byref(line))
    got = dravik3.rank_regression(times, failed)
    assert bits([*got.parameters.values(), got.r]) == bits([line.parameters[0], line.parameters[1], line.r])


@pytest.mark.parametrize("termination,end", [("failure", None), ("time", 700.0)])
def test_crow_amsaa(reference, termination, end):
    r = dravik3.crow_amsaa(reference["growth.times"], end=end, ci=0.95, at=1000.0)
    assert r.termination == termination and r.failures == 22
    values = [r.end, r.beta, r.beta_unbiased, r.lambda_, r.log_likelihood]
    for at in (r.at_end, r.at):
        values += [at.time, at.cumulative_mtbf, at.instantaneous_mtbf, at.intensity, at.expected_failures]
    for name in ("beta", "lambda", "instantaneous_mtbf"):
        values += list(r.bounds[name])
    values += [r.cramer_von_mises["statistic"], r.cramer_von_mises["critical_value"], r.laplace.statistic,
               r.laplace.p_value, r.mil_hdbk_189.statistic, r.mil_hdbk_189.p_value]
    assert bits(values) == bits(reference[f"crow.{termination}"])
    assert r.laplace.verdict in ("growth", "deterioration", "no significant trend")


def test_crow_amsaa_grouped(reference):
    r = dravik3.crow_amsaa_grouped(reference["grouped.ends"], reference["grouped.counts"].astype(int), at=1000.0)
    values = [r.end, r.beta, r.lambda_, r.log_likelihood, r.chi_square["statistic"], r.chi_square["p_value"],
              r.chi_square["critical_value"]]
    for at in (r.at_end, r.at):
        values += [at.time, at.cumulative_mtbf, at.instantaneous_mtbf, at.intensity, at.expected_failures]
    values += list(r.expected)
    assert bits(values) == bits(reference["grouped.fit"])


CURVE_TIMES = [50.0, 200.0, 400.0, 650.0]


@pytest.mark.parametrize("method", ["rr", "mle"])
@pytest.mark.parametrize("bounds", ["fisher", "lr"])
def test_unreliability_bounds(reference, method, bounds):
    times, failed = sample(reference, "censored")
    r = dravik3.fit(times, failed, dist="weibull", method=method, bounds=bounds, ci=0.95)
    F, lower, upper = r.unreliability_bounds(CURVE_TIMES)
    assert bits([*F, *lower, *upper]) == bits(reference[f"curve.censored.{method}.{bounds}"])


@pytest.mark.parametrize("name", SAMPLES)
@pytest.mark.parametrize("method,rank_by", [("rr", None), ("mle", None), ("mle", "bic")])
def test_fit_and_rank(reference, name, method, rank_by):
    times, failed = sample(reference, name)
    ranked = dravik3.fit_and_rank(times, failed, method=method, rank_by=rank_by)
    key = f"rank.{name}.{method}.{rank_by or 'default'}"
    expected = reference[key]
    models = ["weibull", "weibull3", "exponential", "normal", "lognormal"]
    got = []
    for entry in ranked:
        got += [float(models.index(entry.model)), float(entry.usable)]
        got += [entry.fit.loglik if entry.usable else 0.0]
    assert bits(got) == bits(expected)


@pytest.mark.parametrize("model", dravik3.MODEL_NAMES)
def test_interval_censored_fits(reference, model):
    key = f"intervalfit.censored.{model}"
    lower, upper = reference["intervals.censored.lower"], reference["intervals.censored.upper"]
    assert np.isinf(upper).any() and (lower == 0).any() and ((lower > 0) & (lower < upper) & np.isfinite(upper)).any()
    if f"{key}.error" in reference:
        with pytest.raises(ValueError) as caught:
            dravik3.fit_intervals(lower, upper, dist=model)
        assert str(caught.value) == reference[f"{key}.error"]
        return
    r = dravik3.fit_intervals(lower, upper, dist=model)
    values = []
    for name_, value in [*r.parameters.items(), *r.b_lives.items()]:
        values += [value, *r.bounds.get(name_, (0.0, 0.0))]
    values += [r.loglik, r.aicc, r.bic]
    assert bits(values) == bits(reference[key])


@pytest.mark.parametrize("method", ["rr", "mle"])
def test_a_suspension_written_as_an_interval_to_infinity_is_the_same_fit(reference, method):
    times, failed = sample(reference, "censored")
    by_times = dravik3.fit(times, failed, method=method)
    upper = np.where(failed, times, np.inf)
    by_intervals = dravik3.fit_intervals(times, upper, method=method)
    assert bits(list(by_times.parameters.values())) == bits(list(by_intervals.parameters.values()))
