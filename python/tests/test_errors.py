"""Bad input raises ValueError with the library's message; nothing is
printed and the interpreter carries on."""

from __future__ import annotations

import math
import os
import subprocess
import sys

import numpy as np
import pytest

import dravik3

NAN = math.nan


@pytest.mark.parametrize("call,message", [
    (lambda: dravik3.weibull.cdf([1.0, NAN], 2, 1), "x[1] = nan is outside the domain of the weibull cdf"),
    (lambda: dravik3.weibull.cdf(1.0, 2, NAN), "scale = nan must be a finite number > 0"),
    (lambda: dravik3.normal.pdf(1.0, 0, 0), "sigma = 0 must be a finite number > 0"),
    (lambda: dravik3.normal.quantile([0.5, 1.0], 0, 1), "x[1] = 1 is outside the domain of the normal quantile"),
    (lambda: dravik3.lognormal.cdf(-1.0, 0, 1), "x[0] = -1 is outside the domain"),
    (lambda: dravik3.exponential.cdf(1.0, 1, 2), "takes the parameters rate: 2 given"),
    (lambda: dravik3.weibull.cdf("abc", 2, 1), "x must be numbers"),
    # Complex numbers are refused, not cut to their real parts.
    (lambda: dravik3.fit(np.array([16, 34, 45, 53.]) + 1j), "times must be real numbers, not complex ones"),
    (lambda: dravik3.weibull.cdf(1 + 2j, 2, 1), "x must be real numbers, not complex ones"),
    (lambda: dravik3.fit([16, 34, 45, complex(53, 0)]), "times must be real numbers, not complex ones"),
    # The correlation ranks rank-regression fits only.
    (lambda: dravik3.fit_and_rank([16, 34, 45, 53, 75], method="mle", rank_by="r"),
     "the correlation r belongs to rank regression"),
    (lambda: dravik3.rank_regression([1, 2, 3], dist="gamma"), 'unknown distribution "gamma"'),
    (lambda: dravik3.rank_regression([1, 2, 3], on="z"), "unknown regression 'z'"),
    (lambda: dravik3.rank_regression([5.0], dist="weibull"), "needs at least 2"),
    (lambda: dravik3.rank_regression([[1, 2], [3, 4]]), "times must be a 1-dimensional array, not of shape (2, 2)"),
    (lambda: dravik3.rank_regression([1, 2, 3], failed=[1, 0]), "failed has shape (2,), times has shape (3,)"),
    (lambda: dravik3.rank_regression([1, 2, 3], failed=[1, 2, 0]), "failed must hold True/False or 1/0"),
    (lambda: dravik3.rank_regression([1, NAN, 3]), "observation 1: a failure time must be a finite number (got NaN)"),
    (lambda: dravik3.rank_regression([1, 2, 3], counts=[1, -1, 1]), "observation 1: a count of units must not be negative (got -1)"),
    (lambda: dravik3.rank_regression([1, 2, 3], counts=[1, 1.5, 1]), "counts[1] = 1.5 is not a whole number"),
    (lambda: dravik3.median_ranks([0.0, 1.0]), "median ranking needs failure times above 0 (a failure at time 0 was given)"),
    (lambda: dravik3.duane([1.0]), "at least 2 times between failures"),
    (lambda: dravik3.duane([1.0, 5.0, 4.0]), "times[2] = 4.0 must be finite and not less than the time before it"),
    (lambda: dravik3.duane([0.0, 5.0]), "times[0] = 0.0 must be a finite time > 0"),
    (lambda: dravik3.duane([1.0, -1.0, 3.0], cumulative=False), "times_between[1] = -1 must be a finite time >= 0"),
    (lambda: dravik3.duane([1e308, 1e308], cumulative=False), "overflows (it is beyond the largest double)"),
    (lambda: dravik3.duane([1.0, NAN, 8.0]), "times[1] = nan"),
    (lambda: dravik3.fit([1, 2, 3], dist=7), "dist must be a str, not int"),
    (lambda: dravik3.crow_amsaa([1.0, 2.0]), "needs at least 3 failures; the data have 2"),
    (lambda: dravik3.crow_amsaa([5.0, 3.0, 9.0, 12.0]), "(3) is smaller than the one before it (5)"),
    (lambda: dravik3.crow_amsaa([1.0, 2.0, 3.0, 4.0], end=3.0), "(3) lies before the last failure (4)"),
    (lambda: dravik3.crow_amsaa([1.0, NAN, 3.0, 4.0]), "is not a finite number"),
    (lambda: dravik3.crow_amsaa([1.0, 2.0, 3.0, 4.0], significance=0.07), "not 0.07"),
    (lambda: dravik3.crow_amsaa_grouped([10.0, 20.0, 30.0], [1, 2]),
     "counts has shape (2,), interval_ends has shape (3,)"),
    (lambda: dravik3.crow_amsaa_grouped([10.0, 20.0, 30.0], [1, -2, 5]), "the count of failures is negative (-2)"),
    (lambda: dravik3.fit([1, 2, 3], method="ls"), "unknown method 'ls'"),
    (lambda: dravik3.fit([1, 2, 3], bounds="exact"), "unknown bound type 'exact'"),
])
def test_bad_input_raises_value_error_with_the_message(call, message, capfd):
    with pytest.raises(ValueError) as caught:
        call()
    assert message in str(caught.value)
    out, err = capfd.readouterr()
    assert out == "" and err == ""


def _has_life_fits():
    try:
        dravik3.fit([10.0, 20.0, 30.0, 40.0])
    except dravik3.Dravik3Error as error:
        return error.code != 5
    return True


needs_fits = pytest.mark.skipif(not _has_life_fits(), reason="this build of the library has no life-data fits")


@needs_fits
@pytest.mark.parametrize("kwargs,message", [
    (dict(times=[1.0, NAN, 3.0]), "observation 1"),
    (dict(times=[1.0, -2.0, 3.0]), "observation 1"),
    (dict(times=[1.0, 2.0, 3.0], counts=[1, -4, 1]), "observation 1"),
    (dict(times=[1.0, 2.0, 3.0], dist="frechet"), "frechet"),
    (dict(times=[1.0, 2.0, 3.0], ci=1.5), ""),
])
def test_bad_fit_input_raises_value_error(kwargs, message, capfd):
    with pytest.raises(ValueError) as caught:
        dravik3.fit(**kwargs)
    assert message in str(caught.value)
    assert capfd.readouterr() == ("", "")


def test_the_error_carries_the_librarys_code():
    with pytest.raises(dravik3.Dravik3Error) as caught:
        dravik3.normal.cdf(0.0, 0, -1)
    assert caught.value.code == 1
    with pytest.raises(dravik3.Dravik3Error) as caught:
        dravik3.rank_regression([1.0])
    assert caught.value.code == 2


def test_a_missing_library_is_an_import_error_that_says_what_to_do(tmp_path):
    env = dict(os.environ, DRAVIK3_LIBRARY=str(tmp_path / "no-such-library.so"))
    result = subprocess.run([sys.executable, "-c", "import dravik3"], env=env, capture_output=True, text=True)
    assert result.returncode != 0
    assert "ImportError: dravik3: cannot load the analysis library" in result.stderr


def test_outputs_of_a_refused_call_are_not_half_written():
    # The library checks every x before it writes any result.
    x = np.array([1.0, 2.0, -1.0])
    with pytest.raises(ValueError):
        dravik3.weibull.cdf(x, 1.0, 1.0)
    assert list(x) == [1.0, 2.0, -1.0]


_HUGE = 2**62

# Each runs in its own interpreter, so that a crash fails the test instead of
# ending the test run; each must end in a ValueError with the message.
_HUGE_COUNT_CALLS = [
    ("dravik3.fit([10, 20, 30, 40, 50, 60], [1, 1, 1, 1, 1, 0], [Q, Q, Q, Q, 5, 2], dist='weibull', method='mle')",
     "the data set's units add up to more than 9007199254740992"),
    ("dravik3.fit([10, 20, 30, 40, 50, 60], [1, 1, 1, 1, 1, 0], [Q, Q, Q, Q, 5, 2])",
     "the data set's units add up to more than 9007199254740992"),
    ("dravik3.kaplan_meier([10, 20, 30, 40, 50, 60], [1, 1, 1, 1, 1, 0], [Q, Q, Q, Q, 5, 2])",
     "the data set's units add up to more than 9007199254740992"),
    ("dravik3.median_ranks([10, 20, 30, 40, 50, 60], [1, 1, 1, 1, 1, 0], [Q, Q, Q, Q, 5, 2])",
     "the data set's units add up to more than 9007199254740992"),
    ("dravik3.rank_regression([10, 20, 30, 40, 50, 60], [1, 1, 1, 1, 1, 0], [Q, Q, Q, Q, 5, 2])",
     "the data set's units add up to more than 9007199254740992"),
    ("dravik3.median_ranks([10, 20, 30], [1, 1, 1], [2**31 - 3, 2, 1])", "median ranking takes at most 2147483647 units"),
    ("dravik3.rank_regression([10, 20, 30], [1, 1, 1], [2**31 - 3, 2, 1])",
     "rank regression takes at most 2147483647 units"),
    ("dravik3.fit([10, 20, 30], [1, 1, 1], [2**31, 5, 5])", "rank regression takes at most 2147483647 units"),
]


@needs_fits
@pytest.mark.parametrize("call,message", _HUGE_COUNT_CALLS)
def test_huge_counts_are_a_value_error_never_a_crash(call, message):
    script = ("import dravik3\nQ = %d\ntry:\n    %s\nexcept ValueError as e:\n    print(e)\n" % (_HUGE, call))
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=dict(os.environ))
    assert result.returncode == 0, result.stderr
    assert message in result.stdout, result.stdout + result.stderr


@needs_fits
def test_a_fit_with_large_counts_keeps_them_grouped():
    # 10^10 units: the fit and its curve bounds work on the three groups.
    r = dravik3.fit([10.0, 20.0, 30.0], [1, 1, 1], [10**10, 5, 5], dist="weibull", method="mle")
    F, lower, upper = r.unreliability_bounds([15.0])
    assert np.all(np.isfinite([F[0], lower[0], upper[0]]))
    assert 0 <= lower[0] <= F[0] <= upper[0] <= 1


@needs_fits
def test_the_fitted_distribution_takes_infinite_times_at_their_limits():
    r = dravik3.fit([16, 34, 53, 75, 93, 120], [1, 1, 0, 1, 1, 0], method="mle")
    assert list(r.cdf([math.inf, -math.inf])) == [1.0, 0.0]
    assert list(r.pdf([math.inf, -math.inf])) == [0.0, 0.0]
    with pytest.raises(ValueError, match="outside the domain of the cdf"):
        r.cdf([1.0, NAN])


def test_duane_takes_simultaneous_failures_in_both_forms():
    by_cumulative = dravik3.duane([1.0, 3.0, 3.0, 4.0])
    by_between = dravik3.duane([1.0, 2.0, 0.0, 1.0], cumulative=False)
    assert by_cumulative.slope == by_between.slope and by_cumulative.beta == by_between.beta
