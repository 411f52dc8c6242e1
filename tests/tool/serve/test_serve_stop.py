"""The server's stop on signals while analyses run: at the first SIGINT or
SIGTERM the analyses running are answered and those waiting for their turn
are refused at once (503); a second signal stops the server at once, its
analyses killed. No child of the server outlives it."""
import json
import signal
import threading
import time

import pytest

from conftest import Server
from test_serve_api import children_of, slow_fit_body


def post_all(server, body, count):
    """Sends `count` requests at once; each result is (status, reply or the
    error, seconds from the start) once its thread has ended."""
    results = [None] * count
    start = time.monotonic()

    def one(k):
        try:
            status, _, raw = server.request("/api/fit", body, {"Content-Type": "application/json"})
            results[k] = (status, json.loads(raw), time.monotonic() - start)
        except OSError as e:  # the connection ended without an answer
            results[k] = (None, repr(e), time.monotonic() - start)

    threads = [threading.Thread(target=one, args=(k,)) for k in range(count)]
    for t in threads:
        t.start()
    return threads, results, start


def wait_for_children(server, count, seconds=30):
    end = time.monotonic() + seconds
    while len(children_of(server.proc.pid)) < count and time.monotonic() < end:
        time.sleep(0.01)
    return children_of(server.proc.pid)


def ended(pid):
    """The process is gone, or dead and not yet reaped by its new parent."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except FileNotFoundError:
        return True


def test_the_first_signal_answers_the_running_and_refuses_the_waiting():
    s = Server()
    try:
        with open("/proc/%d/maps" % s.proc.pid) as f:
            if "libtsan" in f.read():
                # The two slow fits must end within the default time limit
                # to be answered: under ThreadSanitizer they take minutes.
                pytest.skip("the slow analyses outlast the time limit under ThreadSanitizer")
        threads, results, start = post_all(s, slow_fit_body(), 8)
        # Two run (the server's most at once), six wait for their turn.
        running = wait_for_children(s, 2)
        assert len(running) == 2
        time.sleep(1)  # the six others are read and waiting
        signalled = time.monotonic() - start
        s.proc.send_signal(signal.SIGINT)
        for t in threads:
            t.join(120)
        assert s.proc.wait(60) == 0
        answered = [r for r in results if r[0] == 200]
        refused = [r for r in results if r[0] == 503]
        assert len(answered) == 2 and len(refused) == 6, [r[:1] + r[2:] for r in results]
        for _, reply, seconds in refused:
            assert reply["error"].startswith("the server is stopping (it was sent SIGINT or SIGTERM): this "
                                             "analysis was not started"), reply
            assert reply["status"] == 1
            # At once, not after the running ones.
            assert seconds - signalled < 3
        assert max(r[2] for r in refused) < min(r[2] for r in answered)
        assert "stopping" in s.proc.stderr.read()
        assert all(ended(pid) for pid in running)
    finally:
        if s.proc.poll() is None:
            s.proc.kill()
            s.proc.wait(10)


def test_a_second_signal_stops_at_once_and_kills_the_analyses():
    s = Server()
    try:
        threads, results, _ = post_all(s, slow_fit_body(), 4)
        running = wait_for_children(s, 2)
        assert len(running) == 2
        s.proc.send_signal(signal.SIGTERM)
        time.sleep(0.3)
        at = time.monotonic()
        s.proc.send_signal(signal.SIGTERM)
        # The slow fits take seconds more; the server ends at once.
        assert s.proc.wait(10) == 1
        assert time.monotonic() - at < 2
        assert all(ended(pid) for pid in running)
        err = s.proc.stderr.read()
        assert "stopped at once: 2 analyses running were stopped unanswered" in err, err
        for t in threads:
            t.join(60)
        # Those waiting were refused at the first signal; the running ones
        # lost their connections unanswered.
        assert sorted(str(r[0]) for r in results) == ["503", "503", "None", "None"], results
    finally:
        if s.proc.poll() is None:
            s.proc.kill()
            s.proc.wait(10)
