#!/usr/bin/env python3
"""A fit through `dravik3 serve` against the same fit on the command line,
timed in one run on the same data:

* the command line: `dravik3 fit FILE --json --plot F.svg [options]`, the
  whole process (reading, the fit, the JSON and the SVG written);
* the API: one POST /api/fit with the file's text and the same options,
  from the request sent to the whole reply received (the report as the
  command line writes it, and the SVG); its reading by a client is the
  page's figure; and the same as the page asks it, without the report's
  per-unit listing ("listing": false);
* the page (with --page, needs python3-selenium and chromium): the text set
  in the page, from the click on Analyse to the table and plot shown, as
  the page itself measures it (its status line says it).

Also prints the bytes of the page's first load (the HTML, its script
modules and style sheet). Best of the repetitions, in seconds, and the
ratio to the command line.

    bench/serve_fit.py TOOL [--rows 100000] [--repetitions 3] [--page]
"""
import argparse
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

import numpy as np


def best(f, repetitions):
    times = []
    for _ in range(repetitions):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("--rows", type=int, default=100000)
    ap.add_argument("--repetitions", type=int, default=3)
    ap.add_argument("--page", action="store_true")
    ap.add_argument("--options", default="method=mle,dist=weibull")
    a = ap.parse_args()
    options = dict(kv.split("=", 1) for kv in a.options.split(","))

    rng = np.random.default_rng(20261226)
    life = 1000 * rng.weibull(1.7, a.rows)
    censor = rng.uniform(200, 3000, a.rows)
    text = "time,state\n" + "".join("%.6g,%s\n" % (min(t, c), "F" if t <= c else "S") for t, c in zip(life, censor))
    work = tempfile.mkdtemp()
    path = os.path.join(work, "units.csv")
    with open(path, "w") as f:
        f.write(text)
    args = [x for k, v in options.items() for x in ("--" + k, v)]

    def cli():
        subprocess.run([a.tool, "fit", path, "--json", "--plot", os.path.join(work, "p.svg"), *args], check=True,
                       stdout=subprocess.DEVNULL)

    proc = subprocess.Popen([a.tool, "serve", "--port", "0"], stdout=subprocess.PIPE, text=True)
    try:
        line = proc.stdout.readline()
        url = re.search(r"http://\S+", line).group(0)
        base, token = url.split("/?token=")
        def api(listing=True):
            body = json.dumps({"data": text, "name": path, "options": options, "listing": listing}).encode()
            req = urllib.request.Request(base + "/api/fit", data=body,
                                         headers={"X-Dravik3-Token": token, "Content-Type": "application/json"})
            with urllib.request.urlopen(req, timeout=600) as r:
                raw = r.read()
            assert r.status == 200 and (len(raw) > len(text)) == listing

        first = 0
        for name in ["/", "/app.css", "/app.js", "/api.js", "/results.js", "/export.js", "/project.js", "/life.js",
                     "/growth.js", "/alt.js", "/mcf.js"]:
            req = urllib.request.Request(base + name + ("?token=" + token if name == "/" else ""),
                                         headers={"X-Dravik3-Token": token})
            with urllib.request.urlopen(req, timeout=60) as r:
                first += len(r.read())

        t_cli = best(cli, a.repetitions)
        t_api = best(api, a.repetitions)
        t_brief = best(lambda: api(False), a.repetitions)
        print("rows %d, options %s" % (a.rows, a.options))
        print("%-34s %8.3f s" % ("command line (fit --json --plot)", t_cli))
        print("%-34s %8.3f s  %.2fx" % ("API (POST /api/fit)", t_api, t_api / t_cli))
        print("%-34s %8.3f s  %.2fx" % ("API without the listing", t_brief, t_brief / t_cli))
        if a.page:
            sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "tool", "serve"))
            from browser import chrome
            from selenium.webdriver.common.by import By
            d = chrome(work)
            try:
                d.get(url + "#page=life&" + "&".join("%s=%s" % kv for kv in options.items()))
                d.execute_script("document.getElementById('life-data').value = arguments[0];", text)

                # The page's own time from Analyse to the results shown
                # (the polling of the driver left out).
                times = []
                for _ in range(a.repetitions):
                    d.execute_script("document.querySelector('#page-life .results').replaceChildren();")
                    d.find_element(By.ID, "life-run").click()
                    end = time.monotonic() + 600
                    while not d.find_elements(By.CSS_SELECTOR, "#page-life .results .exports"):
                        if time.monotonic() > end:
                            raise RuntimeError("the page gave no results")
                        time.sleep(0.01)
                    times.append(float(d.execute_script(
                        "return document.querySelector('#page-life .results').dataset.seconds")))
                t_page = min(times)
                print("%-34s %8.3f s  %.2fx" % ("page (Analyse to results shown)", t_page, t_page / t_cli))
            finally:
                d.quit()
        print("%-34s %8d bytes" % ("first page load", first))
    finally:
        proc.send_signal(signal.SIGTERM)
        proc.wait(30)


if __name__ == "__main__":
    main()
