"""The server's API against the command line: the same bytes of JSON for the
same data and options, the command line's messages for bad input, and the
server's safety (token, Host, body limit, headers, stop on signals)."""
import base64
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import threading
import time
import xml.dom.minidom

import pytest

from conftest import ROOT, Server, tool

DATA = os.path.join(ROOT, "tests", "tool", "data")
ALT = os.path.join(ROOT, "tests", "reference", "alt")


def cli(args, cwd):
    r = subprocess.run([tool(), *args], cwd=cwd, capture_output=True, text=True, timeout=120)
    return r.returncode, r.stdout, r.stderr


def api(server, analysis, data, name, options, **more):
    body = {"data": data, "name": name, "options": options, **more}
    status, headers, raw = server.request("/api/" + analysis, json.dumps(body),
                                          {"Content-Type": "application/json"})
    reply = json.loads(raw)
    if status == 200:
        # The report's bytes, where the reply says they are.
        m = re.fullmatch(r"offset=(\d+); length=(\d+)", headers["X-Dravik3-Report"])
        start, length = int(m.group(1)), int(m.group(2))
        reply["json"] = raw[start:start + length].decode("utf-8")
        assert json.loads(reply["json"]) == reply["report"]
    return status, reply


def as_args(options):
    out = []
    for k, v in options.items():
        if v is True:
            out.append("--" + k)
        else:
            out += ["--" + k, str(v)]
    return out


# (analysis, folder, file, options): each compared byte for byte.
CASES = [
    ("fit", DATA, "signed.csv", {}),
    ("fit", DATA, "signed.csv", {"method": "mle", "dist": "weibull,lognormal", "bounds": "lr", "ci": "0.95"}),
    ("fit", DATA, "signed_counts.csv", {"method": "mle", "km": True, "b": "5,10", "rank-by": "bic"}),
    ("fit", DATA, "semicolon.csv", {"method": "rr", "rr": "y", "dist": "all", "ci": "0.9"}),
    ("fit", DATA, "grouped.tsv", {"method": "mle", "sides": "lower"}),
    ("growth", DATA, "growth_cumulative.csv", {}),
    ("growth", DATA, "growth_grouped.csv", {"grouped": True}),
    ("growth", DATA, "growth_intervals.csv", {"intervals": True, "method": "all", "at": "500"}),
    ("alt", ALT, "imotor.csv", {"stress": "temperature", "use": "130", "at": "20000"}),
    ("mcf", os.path.join(ROOT, "docs"), "valve-seats.csv", {}),
    ("mcf", os.path.join(ROOT, "docs"), "valve-seats.csv", {"variance": "naive", "ci": "0.95", "model": "loglinear"}),
    ("growth", os.path.join(ROOT, "docs"), "valve-seats.csv", {"system": "system", "model": "loglinear"}),
]


@pytest.mark.parametrize("analysis,folder,name,options", CASES)
def test_api_json_is_the_command_lines(server, analysis, folder, name, options):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        text = f.read()
    code, out, err = cli([analysis, name, "--json", *as_args(options)], folder)
    assert code == 0, err
    status, reply = api(server, analysis, text, name, options)
    assert status == 200, reply
    assert reply["json"] == out
    for svg in reply["plots"].values():
        xml.dom.minidom.parseString(svg.encode())


def test_api_plot_is_the_command_lines(server, tmp_path):
    with open(os.path.join(DATA, "signed.csv"), encoding="utf-8") as f:
        text = f.read()
    code, _, err = cli(["fit", os.path.join(DATA, "signed.csv"), "--method", "mle", "--plot", str(tmp_path / "p.svg")],
                       DATA)
    assert code == 0, err
    status, reply = api(server, "fit", text, os.path.join(DATA, "signed.csv"), {"method": "mle"})
    assert status == 200
    assert reply["plots"]["probability"] == (tmp_path / "p.svg").read_text(encoding="utf-8")


def test_api_png(server):
    status, reply = api(server, "fit", "10\n20\n30\n45\n60\n", "x", {"method": "mle", "dist": "weibull"}, png=True)
    assert status == 200
    png = base64.b64decode(reply["png"]["probability"])
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    assert len(png) > 1000


# Bad input: the command line's message and status, as JSON.
BAD = [
    ("fit", "10\nabc\n30\n", {}),
    ("fit", "10\n20\n30\n", {"method": "mle", "ci": "1.5"}),
    ("fit", "10\n-20\n", {}),
    ("fit", "10\n20\n30\n", {"method": "nope"}),
    ("growth", "5\n3\n", {}),
    ("alt", "time,temperature\n10,100\n", {"stress": "voltage"}),
    ("mcf", "system,age,end\nA,5,10\nA,12,10\n", {}),
    ("mcf", "system,age,end\nA,5,10\n", {"variance": "poisson"}),
]


@pytest.mark.parametrize("analysis,data,options", BAD)
def test_bad_input_gets_the_command_lines_message(server, tmp_path, analysis, data, options):
    (tmp_path / "bad.csv").write_text(data, encoding="utf-8")
    code, out, err = cli([analysis, "bad.csv", "--json", *as_args(options)], tmp_path)
    assert code in (1, 2)
    status, reply = api(server, analysis, data, "bad.csv", options)
    assert status == (400 if code == 2 else 422)
    assert reply["status"] == code
    if not err.startswith("dravik3: "):
        # CLI11's own parse messages come with its usage text.
        assert reply["error"].split(":")[0] in err
    else:
        assert "dravik3: " + reply["error"] + "\n" == err


@pytest.mark.parametrize("body,expect", [
    ("not json", "the request body is not JSON: at line 1, column 2: syntax error"),
    ('{"data": "1\\n2\\n", "listng": false}',
     '"listng" is not a key of the request; its keys are data, name, options, plots, png, listing'),
    ('{"data": "1\\n2\\n", "options": {"rank-by": "bic", "rank_by": "r"}}',
     '--rank-by is given twice in "options", as "rank-by" and as "rank_by": give it once'),
    ('{"options": {}}', "the request has no \"data\""),
    ('{"data": "1\\n2\\n", "options": {"plot": "/etc/x.svg"}}', "'plot' is not an option of fit"),
    ('{"data": "1\\n2\\n", "options": {"km": "yes"}}', "--km is a flag"),
])
def test_requests_the_api_refuses(server, body, expect):
    status, _, raw = server.request("/api/fit", body, {"Content-Type": "application/json"})
    assert status == 400
    assert expect in json.loads(raw)["error"]


def test_unknown_analysis(server):
    status, _, raw = server.request("/api/nothing", "{}", {"Content-Type": "application/json"})
    assert status == 404
    assert "fit, growth, alt" in json.loads(raw)["error"]


def test_token_is_required(server):
    assert server.request("/", token=False)[0] == 403
    assert server.request("/api/fit", '{"data": "1\\n2\\n3\\n"}', {"Content-Type": "application/json"},
                          token=False)[0] == 403
    # A wrong token of the right length.
    wrong = ("0" if server.token[0] != "0" else "1") + server.token[1:]
    assert server.request("/api/fit", '{"data": "1\\n2\\n3\\n"}', {"X-Dravik3-Token": wrong}, token=False)[0] == 403
    # The printed URL: the page, and the cookie for its files.
    status, headers, body = server.request("/?token=" + server.token, token=False)
    assert status == 200 and b"<html" in body
    cookie = headers["Set-Cookie"]
    assert "HttpOnly" in cookie and "SameSite=Strict" in cookie
    value = cookie.split(";")[0]
    assert server.request("/app.js", headers={"Cookie": value}, token=False)[0] == 200
    # The cookie alone does not reach the API.
    assert server.request("/api/fit", '{"data": "1\\n2\\n3\\n"}', {"Cookie": value}, token=False)[0] == 403


@pytest.mark.parametrize("host", ["evil.example:{port}", "127.0.0.1:1", "localhost.evil.example:{port}", ""])
def test_wrong_host_is_refused(server, host):
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    conn.putrequest("GET", "/?token=" + server.token, skip_host=True)
    if host:
        conn.putheader("Host", host.format(port=server.port))
    conn.endheaders()
    r = conn.getresponse()
    assert r.status == 421
    assert "answers requests to 127.0.0.1:%d only" % server.port in json.loads(r.read())["error"]
    conn.close()


def test_localhost_is_accepted(server):
    status, _, _ = server.request("/", headers={"Host": "localhost:%d" % server.port})
    assert status == 200
    # Host names are the same whatever their case.
    assert server.request("/", headers={"Host": "LocalHost:%d" % server.port})[0] == 200


def test_a_chunked_body_is_refused_before_it_is_read(server):
    # A body sent in chunks has no length to check; it was read whole (a
    # request of hundreds of megabytes took gigabytes) before this refusal.
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    conn.putrequest("POST", "/api/fit")
    conn.putheader("X-Dravik3-Token", server.token)
    conn.putheader("Content-Type", "application/json")
    conn.putheader("Transfer-Encoding", "chunked")
    conn.endheaders()
    conn.send(b"10\r\n{\"data\": \"1\\n2\\n\"}\r\n")
    r = conn.getresponse()
    assert r.status == 411
    assert "with a Content-Length" in json.loads(r.read())["error"]
    assert r.getheader("Connection") == "close"
    conn.close()
    # The server goes on serving.
    assert server.request("/api/fit", '{"data": "1\\n2\\n3\\n"}', {"Content-Type": "application/json"})[0] == 200


def test_a_port_in_use_is_refused(server):
    # A second server on the port of the first used to share it with the
    # first, each answering some of the connections.
    r = subprocess.run([tool(), "serve", "--port", str(server.port)], capture_output=True, text=True, timeout=30)
    assert r.returncode == 1
    assert "the port is taken" in r.stderr
    assert server.request("/")[0] == 200


def test_security_headers(server):
    for path in ["/", "/app.js", "/nothing"]:
        status, headers, _ = server.request(path)
        assert headers["Content-Security-Policy"].startswith("default-src 'self'")
        assert headers["X-Content-Type-Options"] == "nosniff"
        assert not any(k.lower().startswith("access-control-") for k in headers)
    assert server.request("/nothing")[0] == 404


def test_body_limit_is_stated(server):
    # The length is declared and refused before any of the body is read.
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    conn.putrequest("POST", "/api/fit")
    conn.putheader("X-Dravik3-Token", server.token)
    conn.putheader("Content-Type", "application/json")
    conn.putheader("Content-Length", str(200 << 20))
    conn.endheaders()
    r = conn.getresponse()
    assert r.status == 413
    assert json.loads(r.read())["error"] == ("the request body of %d bytes is larger than the 64 MiB (67108864 bytes) "
                                             "this server takes" % (200 << 20))
    conn.close()


def test_concurrent_requests(server):
    with open(os.path.join(DATA, "signed.csv"), encoding="utf-8") as f:
        text = f.read()
    code, out, _ = cli(["fit", "signed.csv", "--json", "--method", "mle"], DATA)
    results = []

    def one():
        results.append(api(server, "fit", text, "signed.csv", {"method": "mle"}))

    threads = [threading.Thread(target=one) for _ in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(120)
    assert len(results) == 6
    assert all(s == 200 and r["json"] == out for s, r in results)


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM])
def test_stops_cleanly_on_signals(sig):
    s = Server()
    assert s.request("/")[0] == 200
    s.proc.send_signal(sig)
    assert s.proc.wait(20) == 0
    assert "stopped" in s.proc.stderr.read()
    s.proc.stdout.close()
    s.proc.stderr.close()
    # The port is closed.
    with pytest.raises(OSError):
        socket.create_connection(("127.0.0.1", s.port), timeout=5).close()


def test_bind_to_another_loopback_address():
    # Tests bind loopback addresses only: 127.0.0.2 is one, so nothing is
    # said to be exposed, and its own address is the Host it answers.
    s = Server(["--bind", "127.0.0.2"])
    try:
        assert s.base_host.startswith("127.0.0.2:")
        assert s.request("/")[0] == 200
        assert s.request("/", headers={"Host": "127.0.0.1:%d" % s.port})[0] == 421
    finally:
        assert s.stop() == 0


def test_bind_needs_an_address():
    r = subprocess.run([tool(), "serve", "--bind", "example.com"], capture_output=True, text=True, timeout=30)
    assert r.returncode == 2
    assert "give an IP address" in r.stderr


def test_api_takes_json_only(server):
    # A form's body is refused before it is read (it would be parsed into
    # parameters first).
    status, _, raw = server.request("/api/fit", "data=1", {"Content-Type": "application/x-www-form-urlencoded"})
    assert status == 415
    assert json.loads(raw)["error"] == "send the request as JSON (Content-Type: application/json)"


def test_reports_are_not_compressed(server):
    # Browsers ask for brotli; compressing megabytes of report at its
    # highest level took seconds longer than the fit.
    body = json.dumps({"data": "10\n20\n30\n45\n60\n", "options": {"method": "mle"}})
    status, headers, _ = server.request("/api/fit", body, {"Content-Type": "application/json",
                                                           "Accept-Encoding": "gzip, deflate, br"})
    assert status == 200
    assert "Content-Encoding" not in headers


def test_a_report_without_its_listing(server):
    # The page asks for the report without the per-unit listing (megabytes
    # for a large sample): every other byte is the command line's.
    with open(os.path.join(DATA, "signed.csv"), encoding="utf-8") as f:
        text = f.read()
    code, out, err = cli(["fit", "signed.csv", "--json", "--method", "mle"], DATA)
    assert code == 0, err
    status, reply = api(server, "fit", text, "signed.csv", {"method": "mle"}, listing=False)
    assert status == 200
    assert reply["without"] == ["points"]
    assert reply["json"] == out[:out.rindex(',"points":[')] + "}\n"
    whole = json.loads(out)
    del whole["points"]
    assert reply["report"] == whole
    # A source named like the listing is not taken for it.
    status, reply = api(server, "fit", text, 'x,"points":[1]', {"method": "mle"}, listing=False)
    assert status == 200 and reply["report"]["sample"]["source"] == 'x,"points":[1]'
    assert "points" not in reply["report"] and reply["report"]["fits"] == whole["fits"]
    # An analysis without a listing: the report whole, nothing said left out.
    with open(os.path.join(DATA, "growth_cumulative.csv"), encoding="utf-8") as f:
        growth = f.read()
    code, out, _ = cli(["growth", "growth_cumulative.csv", "--json"], DATA)
    status, reply = api(server, "growth", growth, "growth_cumulative.csv", {}, listing=False)
    assert status == 200 and reply["json"] == out and "without" not in reply
    status, _, raw = server.request("/api/fit", json.dumps({"data": text, "listing": "no"}),
                                    {"Content-Type": "application/json"})
    assert status == 400 and "\"listing\" must be true or false" in json.loads(raw)["error"]


@pytest.mark.parametrize("body,twice", [
    ('{"data": "1\\n2\\n3\\n", "data": "4\\n5\\n6\\n"}', 'the key "data" twice'),
    ('{"data": "1\\n2\\n3\\n", "options": {"method": "mle", "method": "rr"}}', 'the key "method" (in "options") twice'),
    ('{"data": "1\\n2\\n3\\n", "plots": [], "png": false, "png": true}', 'the key "png" twice'),
    ('{"data": "1\\n2\\n3\\n", "plots": [{"a": 1, "a": 2}]}', 'the key "a" (in "plots"[0]) twice'),
    ('{"data": "1\\n2\\n3\\n", "plots": ["x", [], {"o": {"a": 1, "a": 2}}]}',
     'the key "a" (in "plots"[2]."o") twice'),
])
def test_a_key_given_twice_is_refused(server, body, twice):
    status, _, raw = server.request("/api/fit", body, {"Content-Type": "application/json"})
    assert status == 400
    reply = json.loads(raw)
    assert twice in reply["error"] and reply["status"] == 2


def test_the_same_key_in_two_objects_is_taken(server):
    # Not a key given twice: the request's own check of its keys answers.
    body = '{"data": "10\\n20\\n30\\n", "options": {"method": "mle"}, "extra": {"options": {"method": "rr"}}}'
    status, _, raw = server.request("/api/fit", body, {"Content-Type": "application/json"})
    assert status == 400 and json.loads(raw)["error"].startswith('"extra" is not a key of the request')
    body = '{"data": "10\\n20\\n30\\n", "options": {"data": "x"}}'
    status, _, raw = server.request("/api/fit", body, {"Content-Type": "application/json"})
    assert status == 400 and json.loads(raw)["error"].startswith("'data' is not an option of fit")


def test_mcf_labels_are_the_librarys(server):
    with open(os.path.join(ROOT, "docs", "valve-seats.csv"), encoding="utf-8") as f:
        text = f.read()
    status, reply = api(server, "mcf", text, "valve-seats.csv", {"model": "powerlaw"})
    assert status == 200
    labels = reply["labels"]
    assert labels["model.lambda"] == "scale \u03bb" and labels["model.beta"] == "shape \u03b2"
    assert labels["model.a"] == "intercept a" and labels["model.b"] == "slope b"
    # Every single value of the report has its label.
    singles = [k for k, v in reply["report"].items() if not isinstance(v, (list, dict))]
    singles += ["model." + k for k, v in reply["report"]["model"].items() if not isinstance(v, (list, dict))]
    assert all(k in labels for k in singles), [k for k in singles if k not in labels]


def place_in(report, place):
    """The value at a place of a report ("fits.0.parameters.scale"); a list's
    entries' common key ("kaplan_meier.at_risk") is found in its first entry."""
    value = report
    for k in place.split("."):
        if isinstance(value, list):
            value = value[int(k)] if k.isdigit() else value[0][k]
        else:
            value = value[k]
    return value


@pytest.mark.parametrize("analysis,path,options,extra", [
    ("fit", None, {"method": "mle", "dist": "weibull,lognormal,normal", "km": True}, ["method", "ranked_by"]),
    ("fit", None, {"dist": "all", "rr": "y", "b": "10"}, ["method", "ranked_by"]),
    ("growth", os.path.join(DATA, "growth_cumulative.csv"), {"method": "all", "at": 500, "end": 200}, []),
    ("growth", os.path.join(DATA, "growth_grouped.csv"), {"grouped": True}, []),
    ("growth", os.path.join(ROOT, "docs", "valve-seats.csv"), {"system": "system", "at": 300}, []),
    ("alt", os.path.join(ALT, "imotor.csv"), {"stress": "temperature", "use": 130, "at": 20000, "model": "all"}, []),
])
def test_labels_name_the_places_of_the_report(server, analysis, path, options, extra):
    data = open(path).read() if path else "17.88\n28.92\n33.00\n41.52\n42.12\n45.60\n48.48\n51.84\n51.96\n"
    # As the page asks: without the listing, which no page shows.
    status, reply = api(server, analysis, data, "data.csv", options, listing=False)
    assert status == 200, reply
    labels = reply["labels"]
    assert labels
    # Every label is of a value the report has (or of a member it gives only
    # at times), in words, not its key.
    optional = {"open_lower", "open_upper", "problem", "missing", "suspensions_left_out", "intervals", "shape",
                "shape_test", "common_spread_loglik", "log_likelihood_of", "data", "reliability", "time"}
    for place, label in labels.items():
        assert label and "_" not in label, (place, label)
        if place in extra:
            continue
        try:
            place_in(reply["report"], place)
        except (KeyError, IndexError, TypeError):
            assert set(place.split(".")) & optional, "the label of " + place + " names no value of the report"

    # Every number of the report sits under a label: its own, or its
    # object's (a heading), or its list's columns'.
    def unlabelled(value, place):
        if place in labels or (place and place.rsplit(".", 1)[0] in labels):
            return []
        if isinstance(value, dict):
            return [p for k, v in value.items() for p in unlabelled(v, place + "." + k if place else k)]
        if isinstance(value, list):
            return [p for i, v in enumerate(value) for p in unlabelled(v, place + "." + str(i))]
        return [place] if isinstance(value, (int, float)) and not isinstance(value, bool) else []
    missing = unlabelled(reply["report"], "")
    assert missing == [], missing[:10]


def children_of(pid):
    out = set()
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/children" % (pid, task)) as f:
            out.update(int(c) for c in f.read().split())
    return out


def slow_fit_body():
    # A fit made slow by its data: a million times, three models of three
    # parameters or more by likelihood (several seconds on any machine).
    import random
    r = random.Random(7)
    text = "".join("%.6g\n" % (1000 * r.weibullvariate(1, 1.5)) for _ in range(1000000))
    return json.dumps({"data": text, "options": {"method": "mle", "dist": "weibull_mixture,gamma,weibull3"},
                       "plots": []})


def test_an_analysis_beyond_the_time_limit_is_stopped():
    s = Server(["--time-limit", "1"])
    try:
        slow = {}
        body = slow_fit_body()

        def run_slow():
            t = time.monotonic()
            slow["status"], _, slow["raw"] = s.request("/api/fit", body, {"Content-Type": "application/json"})
            slow["seconds"] = time.monotonic() - t

        thread = threading.Thread(target=run_slow)
        thread.start()
        # While it runs (its child process started) the server answers
        # another user.
        end = time.monotonic() + 20
        while not children_of(s.proc.pid) and time.monotonic() < end:
            time.sleep(0.01)
        assert children_of(s.proc.pid)
        status, _, raw = s.request("/api/fit", json.dumps({"data": "10\n20\n30\n45\n60\n"}),
                                   {"Content-Type": "application/json"})
        assert status == 200
        thread.join(60)
        assert slow["status"] == 504
        reply = json.loads(slow["raw"])
        assert reply["error"].startswith("the analysis took longer than the 1 seconds this server gives one")
        assert "--time-limit" in reply["error"] and reply["status"] == 1
        assert slow["seconds"] < 30
        # Its work ended with the answer: no child of the server is left.
        assert children_of(s.proc.pid) == set()
        assert s.request("/api/fit", json.dumps({"data": "10\n20\n30\n"}), {"Content-Type": "application/json"})[0] == 200
    finally:
        assert s.stop() == 0


def test_an_analysis_beyond_the_memory_limit_gets_the_command_lines_message():
    s = Server(["--memory-limit", "150"])
    try:
        with open("/proc/%d/maps" % s.proc.pid) as f:
            if "san.so" in f.read():
                pytest.skip("a sanitizer's build sets no limit of address space")
        status, _, raw = s.request("/api/fit", slow_fit_body(), {"Content-Type": "application/json"})
        assert status == 422, raw[:300]
        error = json.loads(raw)["error"]
        assert "needs about" in error, error
        assert "this server gives one analysis (its --memory-limit 150, in MiB)" in error, error
        assert s.request("/api/fit", json.dumps({"data": "10\n20\n30\n"}), {"Content-Type": "application/json"})[0] == 200
    finally:
        assert s.stop() == 0


@pytest.mark.parametrize("args,message", [
    (["--time-limit", "0"], "--time-limit"),
    (["--time-limit", "abc"], "--time-limit: abc is not a number: give seconds from 0.01 to 86400"),
    # NaN passes every comparison of a range check.
    (["--time-limit", "nan"], "--time-limit: nan is not a number: give seconds from 0.01 to 86400"),
    (["--time-limit", "inf"], "--time-limit: inf is out of range"),
    (["--memory-limit", "-5"], "--memory-limit"),
    (["--memory-limit", "nan"], "--memory-limit: nan is not a number: give MiB from 0 to 1099511627776"),
    (["--memory-limit", "1.5"], "--memory-limit: 1.5 is not a whole number"),
    (["--port", "nan"], "--port: nan is not a number: give a port from 0 to 65535"),
    (["--port", "65536"], "--port: 65536 is out of range"),
])
def test_limits_must_be_given_right(args, message):
    r = subprocess.run([tool(), "serve", *args], capture_output=True, text=True, timeout=30)
    assert r.returncode == 2 and message in r.stderr


def big_fit_body():
    # A million times, one Weibull fit by likelihood: the report's listing
    # is 65 MB.
    import random
    r = random.Random(7)
    text = "".join("%.6g\n" % (1000 * r.weibullvariate(1, 1.5)) for _ in range(1000000))
    return json.dumps({"data": text, "options": {"method": "mle"}})


def test_the_memory_limit_is_memory_not_address_space():
    # The fit takes about 180 MB at its peak (the command line runs it under
    # `ulimit -d 307200`); the child's address space holds 64 MiB reserved
    # by the allocator for each thread of the fit and the program's code:
    # limited by its address space it was refused even at 800 MiB, with a
    # bare "not enough memory".
    body = big_fit_body()
    s = Server(["--memory-limit", "400"])
    try:
        with open("/proc/%d/maps" % s.proc.pid) as f:
            if "san.so" in f.read():
                pytest.skip("a sanitizer's build sets no limit of memory")
        status, _, raw = s.request("/api/fit", body, {"Content-Type": "application/json"})
        assert status == 200, raw[:300]
    finally:
        assert s.stop() == 0
    s = Server(["--memory-limit", "100"])
    try:
        status, _, raw = s.request("/api/fit", body, {"Content-Type": "application/json"})
        assert status == 422
        error = json.loads(raw)["error"]
        # Refused by the fit's check of its memory or by an allocation: the
        # server's limit named either way.
        assert ("this server gives one analysis (its --memory-limit 100, in MiB)" in error or
                error.startswith("not enough memory: the analysis needed more than the 100 MiB this server gives one "
                                 "(its --memory-limit 100)")), error
        assert error.endswith("; start the server with a larger --memory-limit, or run the analysis with the "
                              "command line"), error
    finally:
        assert s.stop() == 0


def worker(args, stdin):
    return subprocess.run([tool(), "serve", "--worker", *args], stdin=stdin, capture_output=True, timeout=60)


@pytest.mark.parametrize("args,body,code,reply", [
    (["fit"], b'{"data": "10\\n20\\n30\\n"}', 0, 200),
    (["fit"], b"not json", 2, 400),
    (["fit"], b'{"data": "x\\n"}', 1, 422),
    (["nothing"], b"{}", 2, 404),
])
def test_the_worker_by_hand_says_its_status(tmp_path, args, body, code, reply):
    path = tmp_path / "body.json"
    path.write_bytes(body)
    with open(path, "rb") as f:
        r = worker(args, f)
    assert r.returncode == code, r
    head, rest = r.stdout.split(b"\n", 1)
    assert head.split()[:2] == [b"dravik3-reply", str(reply).encode()]
    if reply == 400:
        assert json.loads(rest)["error"].startswith("the request body is not JSON: ")


@pytest.mark.parametrize("given", [["--port", "8080"], ["--bind", "127.0.0.1"], ["--open"]])
def test_the_worker_refuses_the_servers_options(given):
    r = worker(["fit", *given], subprocess.DEVNULL)
    assert r.returncode == 2 and r.stdout == b""
    assert b"serve --worker takes no " + given[0].encode() in r.stderr


def test_the_worker_on_a_terminal_says_it_is_internal():
    import pty
    leader, follower = pty.openpty()
    try:
        r = worker(["fit"], follower)
    finally:
        os.close(leader)
        os.close(follower)
    assert r.returncode == 2 and r.stdout == b""
    assert r.stderr.startswith(b"dravik3: serve --worker is internal to dravik3 serve")
