"""The page in headless Chromium against the command line: every number the
page shows is the double of `dravik3 <command> --json` at the place the page
marks it with; files opened, bad files' messages, exports, projects, the
address's choices and two tabs at once.

Screenshots of each page go to $DRAVIK3_SCREENSHOTS when it is set."""
import glob
import json
import os
import struct
import subprocess
import time
import xml.dom.minidom

import pytest

from browser import chrome
from conftest import ROOT, Server, tool

DATA = os.path.join(ROOT, "tests", "tool", "data")
ALT = os.path.join(ROOT, "tests", "reference", "alt")

# The ball-bearing fatigue lives (millions of revolutions) of Lieblein and
# Zelen (1956), as a spreadsheet column is pasted.
BEARINGS = ("17.88\n28.92\n33.00\n41.52\n42.12\n45.60\n48.48\n51.84\n51.96\n54.12\n55.56\n67.80\n68.64\n68.64\n"
            "68.88\n84.12\n93.12\n98.64\n105.12\n105.84\n127.92\n128.04\n173.40\n")


def cli_json(args, cwd):
    r = subprocess.run([tool(), *args, "--json"], cwd=cwd, capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stderr
    return r.stdout


def cli_text(args, cwd):
    r = subprocess.run([tool(), *args], cwd=cwd, capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stderr
    return r.stdout


def cli_error(args, cwd):
    r = subprocess.run([tool(), *args, "--json"], cwd=cwd, capture_output=True, text=True, timeout=120)
    assert r.returncode != 0
    assert r.stderr.startswith("dravik3: ")
    return r.stderr[len("dravik3: "):].strip()


def at(report, path):
    for k in path.split("."):
        report = report[int(k)] if isinstance(report, list) else report[k]
    return report


def numbers_of(value, path=""):
    """The places of every number in a report."""
    if isinstance(value, dict):
        for k, v in value.items():
            yield from numbers_of(v, path + "." + k if path else k)
    elif isinstance(value, list):
        for i, v in enumerate(value):
            yield from numbers_of(v, path + "." + str(i))
    elif isinstance(value, (int, float)) and not isinstance(value, bool):
        yield path


@pytest.fixture(scope="module")
def page(server, tmp_path_factory):
    downloads = tmp_path_factory.mktemp("downloads")
    d = chrome(downloads)
    d.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})
    d.downloads = downloads
    yield d
    d.quit()


def wait(d, condition, what, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    logs = d.get_log("browser")
    raise AssertionError("timed out waiting for " + what + "; browser log: " + repr(logs))


def by_id(d, ident):
    from selenium.webdriver.common.by import By
    return d.find_element(By.ID, ident)


def css(d, selector):
    from selenium.webdriver.common.by import By
    return d.find_elements(By.CSS_SELECTOR, selector)


def run(d, prefix):
    """Presses Analyse and waits for the results or the message."""
    d.execute_script("document.getElementById(arguments[0] + '-error').hidden = true;"
                     "document.querySelector('#page-' + arguments[0] + ' .results').replaceChildren();", prefix)
    by_id(d, prefix + "-run").click()
    wait(d, lambda: css(d, "#page-%s .results .exports" % prefix) or by_id(d, prefix + "-error").is_displayed(),
         "the results of " + prefix)


def page_numbers(d, prefix):
    return d.execute_script(
        "return [...document.querySelectorAll('#page-' + arguments[0] + ' .results span.num')]"
        ".map(s => [s.dataset.path, s.textContent]);", prefix)


def same_numbers(d, prefix, report):
    shown = page_numbers(d, prefix)
    assert shown
    for path, text in shown:
        expected = at(report, path)
        # The same double: the page's shortest text reads back to it.
        assert float(text) == expected and struct.pack("<d", float(text)) == struct.pack("<d", float(expected)), path
    return {p for p, _ in shown}


def screenshot(d, name):
    folder = os.environ.get("DRAVIK3_SCREENSHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        d.save_screenshot(os.path.join(folder, name + ".png"))


def set_data(d, prefix, text, name):
    d.execute_script("document.getElementById(arguments[0] + '-data').value = '';", prefix)
    by_id(d, prefix + "-data").send_keys(text)
    field = by_id(d, prefix + "-name")
    field.clear()
    field.send_keys(name)


def open_page(d, server, hash_part=""):
    # A new load each time (a change of the hash alone keeps the page).
    d.get("about:blank")
    d.get(server.url + hash_part)
    wait(d, lambda: css(d, "#tab-life"), "the page")


def test_without_the_token_the_page_is_refused(page, server):
    page.get(server.base + "/")
    assert "open the address the server printed" in page.find_element("tag name", "body").text
    assert not css(page, "#tab-life")


def test_bearings_pasted_every_number_is_the_command_lines(page, server, tmp_path):
    (tmp_path / "bearings.csv").write_text(BEARINGS)
    open_page(page, server)
    set_data(page, "life", BEARINGS, "bearings.csv")
    for options, args in [({}, []), ({"method": "mle"}, ["--method", "mle"])]:
        from selenium.webdriver.support.ui import Select
        Select(by_id(page, "life-method")).select_by_value(options.get("method", "rr"))
        run(page, "life")
        assert not by_id(page, "life-error").is_displayed()
        report = json.loads(cli_json(["fit", "bearings.csv", *args], tmp_path))
        shown = same_numbers(page, "life", report)
        # Every figure of every fit is on the page.
        wanted = {p for p in numbers_of(report["fits"], "fits")}
        assert wanted <= shown, sorted(wanted - shown)[:5]
        assert css(page, "#page-life figure.plot svg")
        # Hovering over a point shows its time and plotting position (its
        # title in the tool's SVG).
        first = page.execute_script(
            "return document.querySelector('#page-life svg .point-at title').textContent;")
        assert first.startswith("time %g, F = " % report["points"][0]["time"])
    screenshot(page, "life")


def test_censored_file_opened(page, server):
    open_page(page, server, "#page=life&method=mle&km=true")
    path = os.path.join(DATA, "signed_counts.csv")
    by_id(page, "life-file").send_keys(path)
    wait(page, lambda: by_id(page, "life-name").get_attribute("value") == "signed_counts.csv", "the file read")
    run(page, "life")
    report = json.loads(cli_json(["fit", "signed_counts.csv", "--method", "mle", "--km"], DATA))
    assert report["sample"]["suspensions"] > 0
    shown = same_numbers(page, "life", report)
    assert "kaplan_meier.0.reliability" in shown
    assert {p for p in numbers_of(report["fits"], "fits")} <= shown


@pytest.mark.parametrize("content,options", [
    ("10\nabc\n30\n", []),
    ("10\n-20\n", []),
    ("time,state\n10,F\n20,X\n", []),
])
def test_invalid_file_shows_the_command_lines_message(page, server, tmp_path, content, options):
    (tmp_path / "bad.csv").write_text(content)
    message = cli_error(["fit", "bad.csv", *options], tmp_path)
    open_page(page, server)
    by_id(page, "life-file").send_keys(str(tmp_path / "bad.csv"))
    wait(page, lambda: by_id(page, "life-data").get_attribute("value") == content, "the file read")
    run(page, "life")
    error = by_id(page, "life-error")
    assert error.is_displayed()
    assert error.text == message
    screenshot(page, "life-error")


def downloaded(d, pattern, before):
    def find():
        files = [f for f in glob.glob(os.path.join(str(d.downloads), pattern))
                 if f not in before and not f.endswith(".crdownload")]
        return files[0] if files else None
    return wait(d, find, "the download " + pattern)


def test_exports(page, server, tmp_path):
    (tmp_path / "bearings.csv").write_text(BEARINGS)
    open_page(page, server, "#page=life&method=mle&dist=weibull%2Clognormal&bands=true")
    set_data(page, "life", BEARINGS, "bearings.csv")
    run(page, "life")
    page.execute_script("window.scrollTo(0, 0);")
    screenshot(page, "life-mle")
    cli = cli_json(["fit", "bearings.csv", "--method", "mle", "--dist", "weibull,lognormal", "--ci", "0.9"], tmp_path)
    # Data and choices changed after the results are shown: the exports are
    # still those of the results.
    from selenium.webdriver.support.ui import Select
    page.execute_script("document.getElementById('life-data').value = '1\\n2\\n3\\n';")
    Select(by_id(page, "life-method")).select_by_value("rr")
    before = set(glob.glob(os.path.join(str(page.downloads), "*")))
    css(page, "#page-life .export-svg")[0].click()
    svg = downloaded(page, "bearings.svg", before)
    xml.dom.minidom.parse(svg)
    css(page, "#page-life .export-png")[0].click()
    png = open(downloaded(page, "bearings.png", before), "rb").read()
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = struct.unpack(">II", png[16:24])
    assert width >= 800 and height >= 400
    css(page, "#page-life .export-json")[0].click()
    assert open(downloaded(page, "bearings.json", before), encoding="utf-8").read() == cli
    css(page, "#page-life .export-csv")[0].click()
    rows = open(downloaded(page, "bearings-table.csv", before), encoding="utf-8").read().splitlines()
    report = json.loads(cli)
    assert rows[0].split(",") == ["Rank", "Model", "Parameters", "B lives", "Goodness of fit"]
    assert len(rows) == 1 + len(report["fits"])
    assert all(len(r.split(",")) == 5 for r in rows)
    # The model as the text report names the best fit.
    text = cli_text(["fit", "bearings.csv", "--method", "mle", "--dist", "weibull,lognormal", "--ci", "0.9"], tmp_path)
    assert "\n1 " + rows[1].split(",")[1] + "   loglik " in text
    css(page, "#page-life .export-html")[0].click()
    html = open(downloaded(page, "bearings-report.html", before), encoding="utf-8").read()
    assert "<table" in html and "<svg" in html and "dravik3 fit --method mle" in html
    assert repr(report["fits"][0]["parameters"][next(iter(report["fits"][0]["parameters"]))]) in html


def test_project_saved_and_opened(page, server, tmp_path):
    (tmp_path / "bearings.csv").write_text(BEARINGS)
    open_page(page, server, "#page=life&method=mle&dist=weibull&b=5%2C10")
    set_data(page, "life", BEARINGS, "bearings.csv")
    run(page, "life")
    before = set(glob.glob(os.path.join(str(page.downloads), "*")))
    by_id(page, "project-save").click()
    project = downloaded(page, "bearings.dravik3.json", before)
    saved = json.load(open(project, encoding="utf-8"))
    assert saved["page"] == "life" and saved["choices"]["method"] == "mle" and saved["data"] == BEARINGS
    # A fresh page, the project opened: the same analysis again.
    open_page(page, server)
    by_id(page, "project-open").send_keys(project)
    wait(page, lambda: css(page, "#page-life .results .exports"), "the project's results")
    report = json.loads(cli_json(["fit", "bearings.csv", "--method", "mle", "--dist", "weibull", "--b", "5,10"],
                                 tmp_path))
    same_numbers(page, "life", report)
    assert "method=mle" in page.current_url and "b=5%2C10" in page.current_url


def test_the_address_keeps_the_choices(page, server):
    open_page(page, server, "#page=growth&method=all&at=500")
    assert by_id(page, "page-growth").is_displayed()
    assert by_id(page, "growth-method").get_attribute("value") == "all"
    assert by_id(page, "growth-at").get_attribute("value") == "500"
    from selenium.webdriver.support.ui import Select
    Select(by_id(page, "growth-method")).select_by_value("duane")
    assert "method=duane" in page.current_url


def test_growth_page(page, server):
    open_page(page, server, "#page=growth&method=all&at=500")
    set_data(page, "growth", open(os.path.join(DATA, "growth_cumulative.csv")).read(), "growth_cumulative.csv")
    run(page, "growth")
    report = json.loads(cli_json(["growth", "growth_cumulative.csv", "--method", "all", "--at", "500"], DATA))
    shown = same_numbers(page, "growth", report)
    assert set(numbers_of(report)) <= shown
    assert css(page, "#page-growth figure.plot svg")
    screenshot(page, "growth")


def test_alt_page(page, server):
    open_page(page, server, "#page=alt&stress=temperature&use=130&at=20000")
    set_data(page, "alt", open(os.path.join(ALT, "imotor.csv")).read(), "imotor.csv")
    run(page, "alt")
    assert not by_id(page, "alt-error").is_displayed(), by_id(page, "alt-error").text
    report = json.loads(cli_json(["alt", "imotor.csv", "--stress", "temperature", "--use", "130", "--at", "20000"],
                                 ALT))
    shown = same_numbers(page, "alt", report)
    # Every number of the report (a list of one stress was shown as a bound
    # with a missing end).
    assert set(numbers_of(report)) <= shown, sorted(set(numbers_of(report)) - shown)[:5]
    assert "–" not in by_id(page, "page-alt").find_element("css selector", ".results table").text
    assert len(css(page, "#page-alt figure.plot svg")) == 2
    screenshot(page, "alt")


def test_two_tabs_at_once(page, server, tmp_path):
    (tmp_path / "bearings.csv").write_text(BEARINGS)
    open_page(page, server, "#page=life&method=mle&bounds=lr")
    first = page.current_window_handle
    page.switch_to.new_window("tab")
    open_page(page, server, "#page=life&method=rr")
    second = page.current_window_handle
    for handle in (first, second):
        page.switch_to.window(handle)
        set_data(page, "life", BEARINGS, "bearings.csv")
    # Both sent before either is read.
    for handle in (first, second):
        page.switch_to.window(handle)
        by_id(page, "life-run").click()
    for handle, args in ((first, ["--method", "mle", "--bounds", "lr"]), (second, ["--method", "rr"])):
        page.switch_to.window(handle)
        wait(page, lambda: css(page, "#page-life .results .exports"), "the results in each tab")
        same_numbers(page, "life", json.loads(cli_json(["fit", "bearings.csv", *args], tmp_path)))
    page.switch_to.window(second)
    page.close()
    page.switch_to.window(first)


def test_keyboard_alone(page, server):
    from selenium.webdriver.common.keys import Keys
    open_page(page, server)
    tab = by_id(page, "tab-life")
    tab.click()
    tab.send_keys(Keys.ARROW_RIGHT)
    assert page.switch_to.active_element.get_attribute("id") == "tab-growth"
    assert by_id(page, "page-growth").is_displayed() and not by_id(page, "page-life").is_displayed()
    page.switch_to.active_element.send_keys(Keys.ARROW_LEFT)
    assert by_id(page, "page-life").is_displayed()
    # Every control of the page has a name a screen reader reads.
    unnamed = page.execute_script("""
        return [...document.querySelectorAll('#page-life input, #page-life select, #page-life textarea')]
          .filter(e => !(e.labels && e.labels.length) && !e.getAttribute('aria-label')).map(e => e.id);""")
    assert unnamed == []
    # The data typed, Ctrl+Enter runs the analysis.
    area = by_id(page, "life-data")
    area.send_keys(BEARINGS)
    area.send_keys(Keys.CONTROL, Keys.ENTER)
    wait(page, lambda: css(page, "#page-life .results .exports"), "the results")
    assert "Done: Life data" in by_id(page, "status").get_attribute("textContent")


def test_grid_and_paper(page, server, tmp_path):
    from selenium.webdriver.support.ui import Select
    rows = [("12", "F", "2"), ("30", "S", "1"), ("41", "F", "1"), ("55", "F", "3")]
    (tmp_path / "grid.csv").write_text("time,state,count\n" + "".join(",".join(r) + "\n" for r in rows))
    open_page(page, server, "#page=life&dist=weibull%2Clognormal")
    css(page, "#page-life .grid-editor summary")[0].click()
    add = [b for b in css(page, "#page-life .grid-editor button") if b.text == "Add row"][0]
    add.click()
    cells = css(page, "#page-life table.grid tbody input")
    assert len(cells) == 12
    for k, value in enumerate(v for r in rows for v in r):
        cells[k].send_keys(value)
    [b for b in css(page, "#page-life .grid-editor button") if b.text == "Use the grid as the data"][0].click()
    assert by_id(page, "life-data").get_attribute("value") == (tmp_path / "grid.csv").read_text()
    set_name = by_id(page, "life-name")
    set_name.clear()
    set_name.send_keys("grid.csv")
    run(page, "life")
    same_numbers(page, "life", json.loads(cli_json(["fit", "grid.csv", "--dist", "weibull,lognormal"], tmp_path)))
    # One paper of the two.
    panels = css(page, "#page-life svg g.panel")
    assert len(panels) == 2
    Select(css(page, "#page-life .plot-controls select")[0]).select_by_index(2)
    shown = [p for p in css(page, "#page-life svg g.panel") if p.value_of_css_property("display") != "none"]
    assert len(shown) == 1
    screenshot(page, "life-grid-one-paper")


VALVE = os.path.join(ROOT, "docs", "valve-seats.csv")


@pytest.mark.parametrize("hash_part,args", [
    ("", []),
    ("&variance=naive&ci=0.95&model=powerlaw", ["--variance", "naive", "--ci", "0.95", "--model", "powerlaw"]),
])
def test_mcf_page_the_valve_seats_pasted(page, server, tmp_path, hash_part, args):
    text = open(VALVE).read()
    (tmp_path / "valve-seats.csv").write_text(text)
    open_page(page, server, "#page=mcf" + hash_part)
    set_data(page, "mcf", text, "valve-seats.csv")
    run(page, "mcf")
    assert not by_id(page, "mcf-error").is_displayed(), by_id(page, "mcf-error").text
    report = json.loads(cli_json(["mcf", "valve-seats.csv", *args], tmp_path))
    shown = same_numbers(page, "mcf", report)
    # Every number of the report is on the page: each step, each system's
    # window, the fitted model and its MCF.
    assert set(numbers_of(report)) <= shown, sorted(set(numbers_of(report)) - shown)[:5]
    assert ("model.beta" in shown) == bool(args)
    # The summaries show labels, not the report's keys; the model's
    # parameters by the library's labels.
    heads = page.execute_script(
        "return [...document.querySelectorAll('#page-mcf table.flat tbody th')].map(t => t.textContent);")
    assert heads[:3] == ["Sample", "Systems", "Events"] and "Latest end of observation" in heads
    assert not [h for h in heads if "_" in h or h.startswith("model")], heads
    assert ("shape \u03b2" in heads) == bool(args)
    assert css(page, "#page-mcf figure.plot svg")
    # The table export is the steps' table: a row per event age.
    csv = page.execute_script(
        "return [...document.querySelector('#page-mcf table.main').querySelectorAll('tr')].length;")
    assert csv == len(report["steps"]) + 1
    screenshot(page, "mcf" + ("-model" if args else ""))
    page.execute_script("document.querySelector('#page-mcf figure.plot').scrollIntoView();")
    screenshot(page, "mcf-plot" + ("-model" if args else ""))
    if args:
        page.execute_script("document.querySelectorAll('#page-mcf table.flat')[1].scrollIntoView();")
        screenshot(page, "mcf-model-table")


def test_mcf_page_with_costs(page, server, tmp_path):
    text = "system,age,end,cost\nA,5,30,100\nA,12,30,40.5\nB,8,20,70\nC,,25,\nC,20,25,12\n"
    (tmp_path / "costs.csv").write_text(text)
    open_page(page, server, "#page=mcf&cost=cost")
    set_data(page, "mcf", text, "costs.csv")
    run(page, "mcf")
    assert not by_id(page, "mcf-error").is_displayed(), by_id(page, "mcf-error").text
    report = json.loads(cli_json(["mcf", "costs.csv", "--cost", "cost"], tmp_path))
    assert set(numbers_of(report)) <= same_numbers(page, "mcf", report)


def test_mcf_page_a_bad_table_shows_the_command_lines_message(page, server, tmp_path):
    text = "system,age,end\nA,5,10\nA,12,10\n"
    (tmp_path / "bad.csv").write_text(text)
    open_page(page, server, "#page=mcf")
    set_data(page, "mcf", text, "bad.csv")
    run(page, "mcf")
    assert by_id(page, "mcf-error").is_displayed()
    assert cli_error(["mcf", "bad.csv"], tmp_path) in by_id(page, "mcf-error").text


def test_growth_page_a_fleet_of_systems(page, server, tmp_path):
    text = open(VALVE).read()
    (tmp_path / "valve-seats.csv").write_text(text)
    open_page(page, server, "#page=growth&system=system&model=loglinear")
    set_data(page, "growth", text, "valve-seats.csv")
    run(page, "growth")
    assert not by_id(page, "growth-error").is_displayed(), by_id(page, "growth-error").text
    report = json.loads(cli_json(["growth", "valve-seats.csv", "--system", "system", "--model", "loglinear"],
                                 tmp_path))
    shown = same_numbers(page, "growth", report)
    assert set(numbers_of(report)) <= shown, sorted(set(numbers_of(report)) - shown)[:5]
    assert by_id(page, "growth-method").get_attribute("disabled")
    screenshot(page, "growth-fleet")


def shown_words(d, prefix):
    """The results' words: their paragraphs, table captions, headings and row labels."""
    return d.execute_script(
        "const r = document.querySelector('#page-' + arguments[0] + ' .results');"
        "return [...r.querySelectorAll('p.summary, caption, th')].map(e => e.textContent);", prefix)


# For each page, the words its results must show, each of them the text
# report's own (the same choices given to the command without --json).
LABELLED = [
    ("life", "#page=life&method=mle&dist=weibull%2Clognormal&km=true", BEARINGS, "bearings.csv",
     ["fit", "--method", "mle", "--dist", "weibull,lognormal", "--km"],
     ["Method: maximum likelihood, 90 % two-sided Fisher-matrix bounds", "Ranked by AICc (smallest first).",
      "Kaplan-Meier estimate, 90 % two-sided bounds (Greenwood, log scale)",
      "scale \u03b7", "shape \u03b2", "\u03bc of ln t", "\u03c3 of ln t", "B10 life", "at risk", "std. error"],
     ["scale \u03b7 = ", "shape \u03b2 = ", "AICc = ", "BIC = ", "AD = ", "loglik = ", "B10 life = ",
      "Weibull: 90 % two-sided Fisher-matrix bounds", "Log-normal"]),
    ("life", "#page=life&rr=y&dist=normal%2Cweibull", BEARINGS, "bearings.csv",
     ["fit", "--rr", "y", "--dist", "normal,weibull"],
     ["Method: rank regression on Y, median ranks by Johnson's adjusted ranks and Benard's approximation",
      "Ranked by the correlation coefficient r of the probability plot."],
     ["mean \u03bc = ", "std. dev. \u03c3 = ", "r\u00b2 = ", "scale \u03b7 = "]),
    ("growth", "#page=growth&method=all&at=500", None, "growth_cumulative.csv",
     ["growth", "--method", "all", "--at", "500"],
     ["slope (growth rate)", "cumulative MTBF at unit time", "At T = 500 (the line extended)",
      "\u03b2 unbiased, (n - 2)/n \u03b2",
      "At the last failure (T = 109.5)", "Power law N(T) = \u03bb T^\u03b2", "90 % two-sided bounds",
      "Crow-AMSAA power law N(t) = \u03bb t^\u03b2, maximum likelihood, failure-terminated (the test ended at the last "
      "failure, T = 109.5)", "Goodness of fit, Cram\u00e9r-von Mises (M = 7, significance 0.1)", "MIL-HDBK-189",
      "At the time asked for (T = 500)"], []),
    ("alt", "#page=alt&stress=temperature&use=130&at=20000", None, "imotor.csv",
     ["alt", "--stress", "temperature", "--use", "130", "--at", "20000"],
     ["Arrhenius (ln L = a + b/T), Weibull life, L = scale \u03b7, its spread common to every stress",
      "90 % two-sided, Fisher matrix", "At the use stress 130", "life L", "mean life", "R(20000)",
      "acceleration factor of each test level against the use stress", "Each stress level alone",
      "common shape (each level's own against one)", "relationship (a life per level against it)", "AICc"], []),
    ("growth", "#page=growth&system=system", None, "valve-seats.csv",
     ["growth", "--system", "system"],
     ["Trend tests (significance 0.1, pooled over the systems)", "log-likelihood", "Systems"],
     ["shape \u03b2", "scale \u03bb"]),
]


@pytest.mark.parametrize("prefix,hash_part,text,name,args,words,cells", LABELLED)
def test_the_pages_show_the_text_reports_words(page, server, tmp_path, prefix, hash_part, text, name, args, words,
                                               cells):
    folder = {"growth_cumulative.csv": DATA, "imotor.csv": ALT, "valve-seats.csv": os.path.dirname(VALVE)}.get(
        name, str(tmp_path))
    if text is None:
        text = open(os.path.join(folder, name)).read()
    else:
        (tmp_path / name).write_text(text)
    report_text = cli_text([args[0], name, *args[1:]], folder)
    open_page(page, server, hash_part)
    set_data(page, prefix, text, name)
    run(page, prefix)
    assert not by_id(page, prefix + "-error").is_displayed(), by_id(page, prefix + "-error").text
    shown = shown_words(page, prefix)
    page_text = by_id(page, "page-" + prefix).find_element("css selector", ".results").text
    for w in words:
        # The text report's words (a line of it, or a heading ended by a colon)...
        assert w.replace("Method: ", "Method:  ") in report_text, w
        # ... on the page, as a label or a heading of their own.
        assert any(w in s for s in shown), (w, shown)
    for c in cells:
        assert c in page_text, c
    # No key of the report stands as a label: no "estimation mle", no "aicc",
    # no place with its underscores.
    assert "estimation" not in page_text and "ranked_by" not in page_text
    assert not [s for s in shown if "_" in s], [s for s in shown if "_" in s]
    screenshot(page, prefix + "-labels-" + args[-1].replace(",", "-"))
