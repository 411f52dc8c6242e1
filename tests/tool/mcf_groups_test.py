#!/usr/bin/env python3
"""mcf with --by, as a user runs it: each group's JSON line holds, byte for
byte, what mcf gives for that group's rows alone; the summary holds the same
numbers; a bad group is reported with its line and the others go on (exit
status 1); plot files get safe names.

Usage: mcf_groups_test.py DRAVIK3 VALVE_SEATS_CSV"""

import atexit
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

tool = os.path.abspath(sys.argv[1])
valve = os.path.abspath(sys.argv[2])
work = tempfile.mkdtemp()
atexit.register(shutil.rmtree, work, ignore_errors=True)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*args):
    p = subprocess.run([tool, *args], capture_output=True, text=True, timeout=120, cwd=work)
    return p.returncode, p.stdout, p.stderr


def write(name, text):
    path = os.path.join(work, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return name


def after_sample(text):
    """The JSON from its "systems" key on: what does not name the source."""
    return text[text.index('"systems":'):].rstrip("\n")


# The valve seats split by plant (system numbers below 400 in one) and by a
# second key that puts "B" (byte 0x42) before "a" (0x61); the same system
# names in two groups are two fleets. Costs on every row. Group "bad" has an
# event after its system's end; group "neg" a negative age on line 4 of
# the file.
with open(valve, encoding="utf-8") as f:
    table = list(csv.reader(f))[1:]
rows = []
for k, (system, age, end) in enumerate(table):
    plant = "east" if int(system) < 400 else "west"
    shift = "a" if int(system) % 2 else "B"
    rows.append((plant, shift, system, age, end, "" if age == "" else str(10 + k % 7)))
rows.insert(2, ("neg", "a", "1", "-4", "50", "1"))
rows += [("bad", "a", "900", "12", "10", "3"), ("bad", "a", "901", "", "20", ""), ("neg", "a", "2", "5", "50", "1")]
header = "plant,shift,system,age,end,cost\n"
fleet = write("fleet.csv", header + "".join(",".join(r) + "\n" for r in rows))


def alone(keep):
    chosen = [r for r in rows if keep(r)]
    return write("alone.csv", header + "".join(",".join(r) + "\n" for r in chosen))


for extra in ([], ["--variance", "naive", "--ci", "0.95"], ["--cost", "cost"]):
    status, out, err = run("mcf", fleet, "--by", "plant,shift", "--json", *extra)
    check(status == 1, f"{extra}: exit status 1 with failed groups, not {status}")
    check("2 of 6 groups have no result" in err, f"{extra}: the failed groups counted: {err}")
    lines = out.splitlines()
    keys = [tuple(json.loads(line)["group"].values()) for line in lines]
    check(keys == [("bad", "a"), ("east", "B"), ("east", "a"), ("neg", "a"), ("west", "B"), ("west", "a")],
          f"{extra}: groups in byte order: {keys}")
    for text, (plant, shift) in zip(lines, keys):
        s, a, e = run("mcf", alone(lambda r: r[0] == plant and r[1] == shift), "--json", *extra)
        if plant in ("east", "west"):
            check(s == 0 and after_sample(text) == after_sample(a), f"{extra} {plant},{shift}: as its rows alone")
        else:
            problem = json.loads(text)["problem"]
            check(s == 1 and problem == "fleet.csv: " + e.split("alone.csv: ", 1)[1].strip()
                  .replace("line 2", "line 4"), f"{extra} {plant}: the problem of its rows alone: {problem} / {e}")
    check("line 4: the age -4" in out, f"{extra}: a bad row named by its line in the file: {out}")

# The summary: the numbers of the JSON's last step, to the bit.
status, out, err = run("mcf", fleet, "--by", "plant", "--json", "--cost", "cost", "--summary", "s.csv")
with open(os.path.join(work, "s.csv"), encoding="utf-8") as f:
    summary = list(csv.DictReader(f))
by_plant = {json.loads(line)["group"]["plant"]: json.loads(line) for line in out.splitlines()}
check([r["plant"] for r in summary] == ["bad", "east", "neg", "west"], f"summary rows: {summary}")
for r in summary:
    j = by_plant[r["plant"]]
    if "problem" in j:
        check(r["problem"] == j["problem"] and r["mcf"] == "" and r["systems"] == "", f"summary of {r['plant']}: {r}")
        continue
    last = j["steps"][-1]
    check(r["problem"] == "" and int(r["systems"]) == j["systems"] and int(r["events"]) == j["events"] and
          float(r["last_age"]) == last["age"] and float(r["mcf"]) == last["mcf"] and
          float(r["mcf_lower"]) == last["lower"] and float(r["mcf_upper"]) == last["upper"] and
          float(r["cost_mcf"]) == last["cost_mcf"], f"summary of {r['plant']}: {r} / {last}")

# Plots: one per good group, named after the key.
os.mkdir(os.path.join(work, "plots"))
status, out, err = run("mcf", fleet, "--by", "plant,shift", "--plot-dir", "plots")
made = sorted(os.listdir(os.path.join(work, "plots")))
check(made == ["east_B.svg", "east_a.svg", "west_B.svg", "west_a.svg"], f"plot files: {made}")
with open(os.path.join(work, "plots", "east_a.svg"), encoding="utf-8") as f:
    svg = f.read()
check(svg.startswith("<svg") or svg.startswith("<?xml"), "the plot is an SVG")
check("== plant=bad, shift=a ==\nno estimate: fleet.csv: system" in out, f"the table reports the bad group: {out[:200]}")

# Every group good: status 0.
status, out, err = run("mcf", alone(lambda r: r[0] in ("east", "west")), "--by", "plant")
check(status == 0 and err == "" and out.count("== plant=") == 2, f"all good: {status} {err}")

# Options that do not go with --by, and a key column that is not there.
for args, words in ((["--by", "plant", "--model", "powerlaw"], "--model is not available with --by"),
                    (["--by", "plant", "--plot", "x.svg"], "--plot-dir DIR"),
                    (["--summary", "x.csv"], "give --by COL"),
                    (["--by", "plant,"], "an empty column name"),
                    (["--by", "region"], "--by 'region' is neither a column's name")):
    status, out, err = run("mcf", fleet, *args)
    check(status != 0 and words in err and out == "", f"{args}: refused with '{words}': {status} {err}")

print(f"{'FAILED' if failures else 'passed'}: {len(failures)} failures")
sys.exit(1 if failures else 0)
