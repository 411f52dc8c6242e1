"""Each call's message is its own: threads interleave failing and
succeeding calls (ctypes releases the interpreter lock during the call)."""

from __future__ import annotations

import threading

import numpy as np

import dravik3


def _run_in_threads(work, threads):
    """Runs work(0) .. work(threads - 1), each in its own thread, at once."""
    pool = [threading.Thread(target=work, args=(t,)) for t in range(threads)]
    for thread in pool:
        thread.start()
    for thread in pool:
        thread.join()


def test_messages_belong_to_their_call():
    threads = 8
    rounds = 300
    problems = []
    x = np.linspace(0.0, 5.0, 2000)
    expected = dravik3.weibull.cdf(x, 1.5, 2.0)

    def work(t):
        for k in range(rounds):
            if k % 2 == 0:
                try:
                    dravik3.normal.cdf(x, 0.0, -(t + 1))
                    problems.append(f"thread {t}: no error")
                except ValueError as error:
                    if str(error) != f"sigma = -{t + 1} must be a finite number > 0":
                        problems.append(f"thread {t}: {error}")
            else:
                if not np.array_equal(dravik3.weibull.cdf(x, 1.5, 2.0), expected):
                    problems.append(f"thread {t}: wrong values")

    _run_in_threads(work, threads)
    assert problems == []


def test_fit_messages_belong_to_their_call():
    # Thread t puts its NaN at observation t; its message must name t.
    threads = 6
    rounds = 60
    problems = []
    good_times = np.linspace(10.0, 200.0, 40)
    expected = dravik3.fit(good_times, method="mle").parameters

    def work(t):
        bad = good_times.copy()
        bad[t] = np.nan
        for k in range(rounds):
            if k % 2 == 0:
                try:
                    dravik3.fit(bad, method="mle")
                    problems.append(f"thread {t}: no error")
                except ValueError as error:
                    if not str(error).startswith(f"observation {t}:"):
                        problems.append(f"thread {t}: {error}")
            elif dravik3.fit(good_times, method="mle").parameters != expected:
                problems.append(f"thread {t}: wrong fit")

    _run_in_threads(work, threads)
    assert problems == []
