"""Starts `dravik3 serve --port 0` on 127.0.0.1 for the tests and stops it.

The tool is $DRAVIK3_TOOL (the build's dravik3). Every wait is bounded; the
server is stopped by SIGTERM at the end and must exit by itself.
"""
import os
import re
import signal
import subprocess
import sys
import time
import urllib.error
import urllib.request

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))


def tool():
    path = os.environ.get("DRAVIK3_TOOL")
    if not path:
        pytest.fail("set DRAVIK3_TOOL to the dravik3 executable")
    return path


class Server:
    def __init__(self, args=()):
        self.proc = subprocess.Popen([tool(), "serve", "--port", "0", *args], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 20
        line = ""
        while time.monotonic() < deadline:
            line = self.proc.stdout.readline()
            if "http://" in line or not line:
                break
        m = re.search(r"(http://(127\.[0-9.]+:(\d+))/\?token=([0-9a-f]+))", line)
        if not m:
            self.proc.kill()
            self.proc.wait(10)
            raise RuntimeError("dravik3 serve printed no address: " + line + self.proc.stderr.read())
        self.url, self.base_host, self.port, self.token = m.group(1), m.group(2), int(m.group(3)), m.group(4)
        self.base = "http://" + self.base_host
        self.banner = line

    def request(self, path, body=None, headers=None, token=True, method=None):
        h = dict(headers or {})
        if token:
            h["X-Dravik3-Token"] = self.token
        data = body.encode() if isinstance(body, str) else body
        req = urllib.request.Request(self.base + path, data=data, headers=h, method=method)
        try:
            with urllib.request.urlopen(req, timeout=60) as r:
                return r.status, dict(r.headers), r.read()
        except urllib.error.HTTPError as e:
            return e.code, dict(e.headers), e.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(10)
            raise
        self.proc.stdout.close()
        if self.proc.returncode != 0:
            # Shown with the test's failure: why the server did not end well
            # (a sanitizer's report, a message).
            print(self.proc.stderr.read(), file=sys.stderr)
        self.proc.stderr.close()
        return self.proc.returncode


@pytest.fixture(scope="module")
def server():
    s = Server()
    yield s
    assert s.stop() == 0
