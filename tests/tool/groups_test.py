#!/usr/bin/env python3
"""fit and growth with --by, as a user runs them: each group's JSON line
holds, byte for byte, what the command gives for that group's rows alone;
the summary holds the same numbers; bad groups are reported and the others
go on (exit status 1); plot files get safe, distinct names.

Usage: groups_test.py DRAVIK3"""

import atexit
import csv
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

tool = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp()
atexit.register(shutil.rmtree, work, ignore_errors=True)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*args, stdin=None):
    p = subprocess.run([tool, *args], capture_output=True, text=True, timeout=120, input=stdin, cwd=work)
    return p.returncode, p.stdout, p.stderr


def write(name, text):
    path = os.path.join(work, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def after_method(text):
    """The JSON from its "method" key on: what does not name the source."""
    return text[text.index('"method":'):].rstrip("\n")


# A fleet: three parts in two modes, rows mixed, Weibull lives with
# suspensions at 1400 hours; part P009 all suspended, P010 with a negative
# failure time, P011 with one failure.
random.seed(5)
rows = []
for i in range(240):
    part = ["P002", "P001", "p003"][i % 3]
    mode = "wear" if (i // 3) % 2 else "crack"
    t = random.weibullvariate(1000 * (1 + i % 3), 1.6)
    rows.append((part, mode, round(min(t, 1400), 3), "F" if t < 1400 else "S"))
rows += [("P009", "wear", 100, "S"), ("P009", "wear", 200, "S"), ("P010", "wear", -5, "F"),
         ("P010", "wear", 50, "F"), ("P010", "wear", 70, "F"), ("P011", "wear", 30, "F"), ("P011", "wear", 60, "S")]
fleet = write("fleet.csv", "plant,part,mode,hours,state\n" +
              "".join(f"north,{p},{m},{t},{s}\n" for p, m, t, s in rows))


def alone(part, mode=None):
    chosen = [r for r in rows if r[0] == part and (mode is None or r[1] == mode)]
    return write("alone.csv", "hours,state\n" + "".join(f"{t},{s}\n" for _, _, t, s in chosen))


for method, extra in (("rr", []), ("mle", ["--bounds", "lr"]), ("mle", ["--ci", "0.95", "--sides", "lower"])):
    status, out, err = run("fit", fleet, "--by", "part", "--dist", "weibull,lognormal", "--method", method,
                           "--json", *extra)
    check(status == 1, f"{method}: exit status 1 with failed groups, not {status}")
    check("3 of 6 groups have no result" in err, f"{method}: the failed groups counted: {err}")
    lines = [json.loads(line) for line in out.splitlines()]
    keys = [line["group"]["part"] for line in lines]
    check(keys == ["P001", "P002", "P009", "P010", "P011", "p003"], f"{method}: groups in byte order: {keys}")
    for text, line in zip(out.splitlines(), lines):
        part = line["group"]["part"]
        s, a, e = run("fit", alone(part), "--dist", "weibull,lognormal", "--method", method, "--json", *extra)
        if part in ("P001", "P002", "p003"):
            check(s == 0 and after_method(text) == after_method(a), f"{method}: {part} as its rows alone")
        else:
            check(s == 1 and "problem" in line, f"{method}: {part} reported without a fit")
            # The reason is the one the command gives for the rows alone (as
            # a table; for P010: the line in the whole file).
            if part != "P010":
                s, a, e = run("fit", alone(part), "--dist", "weibull,lognormal", "--method", method, *extra)
                check(line["problem"].split(": ", 1)[1] == e.strip().split(": ", 2)[2],
                      f"{method}: {part}'s reason {line['problem']!r} vs {e!r}")
    check("line 244, column 4" in lines[3]["problem"], f"the bad value's line: {lines[3]['problem']}")

# Two keys, likelihood with bounds: the summary's numbers are the JSON's.
summary = os.path.join(work, "summary.csv")
status, out, err = run("fit", fleet, "--by", "part,mode", "--method", "mle", "--dist", "weibull,lognormal",
                       "--json", "--summary", summary)
lines = {(l["group"]["part"], l["group"]["mode"]): l for l in map(json.loads, out.splitlines())}
with open(summary, newline="", encoding="utf-8") as f:
    table = list(csv.DictReader(f))
check(len(table) == 2 * len(lines), f"one summary row per group and model: {len(table)} for {len(lines)}")
check(list(table[0])[:4] == ["part", "mode", "model", "method"], f"summary columns: {list(table[0])[:6]}")
for row in table:
    line = lines[(row["part"], row["mode"])]
    if "problem" in line:
        check(row["problem"] != "" and row["scale"] == "", f"summary of a failed group: {row}")
        continue
    fit = [f for f in line["fits"] if f["distribution"] == row["model"]][0]
    for name, value in fit["parameters"].items():
        check(float(row[name]) == value, f"summary {row['part']} {row['model']} {name}")
        check(float(row[name + "_lower"]) == fit["bounds"][name][0], f"summary {name}_lower")
    for b in ("B1", "B10", "B50"):
        check(float(row[b]) == fit[b] and float(row[b + "_upper"]) == fit["bounds"][b][1], f"summary {b}")
    check(float(row["loglik"]) == fit["loglik"] and float(row["aicc"]) == fit["aicc"] and
          float(row["bic"]) == fit["bic"], "summary criteria")

# The table: a heading per group, the failed ones with their reason.
status, out, err = run("fit", fleet, "--by", "part", "--dist", "weibull")
check(status == 1 and out.count("== part=") == 6, "a heading per group")
check("== part=P009 ==\nno fit: " in out, "a failed group's reason under its heading")

# Plot files: safe, distinct names from hostile keys.
hostile = ["../up", ".hidden", "-rf", "a/b", "CON", "tab\there", "P1", "p1", "x" * 300, "", "é"]
text = "key,hours,state\n" + "".join(
    f"\"{k}\",{t},F\n" for k in hostile for t in (100, 200, 300, 450))
plots = os.path.join(work, "plots")
os.mkdir(plots)
status, out, err = run("fit", write("hostile.csv", text), "--by", "key", "--dist", "weibull", "--plot-dir", plots)
check(status == 0, f"hostile keys fitted: {err}")
names = sorted(os.listdir(plots))
check(len(names) == len(hostile), f"one plot per group: {names}")
check(len({n.lower() for n in names}) == len(names), "names distinct whatever the case")
for n in names:
    check("/" not in n and ".." not in n and n[0] not in ".-" and all(ord(c) >= 32 for c in n) and len(n) < 255,
          f"a safe name: {n!r}")
    check(n.endswith(".svg") and n.split(".")[0].upper() not in ("CON", "PRN", "AUX", "NUL"), f"not reserved: {n!r}")
os.symlink(plots, os.path.join(work, "link"))
status, out, err = run("fit", write("hostile.csv", text), "--by", "key", "--plot-dir", os.path.join(work, "link"))
check(status == 1 and "symbolic link" in err and out == "", f"a linked plot folder refused: {err}")
status, out, err = run("fit", fleet, "--by", "part", "--plot-dir", fleet)
check(status == 1 and "not a folder" in err, f"a file as the plot folder refused: {err}")
# A summary among the plots could take a group's plot name (it overwrote
# group A's plot); "-" made a file named "-".
status, out, err = run("fit", write("hostile.csv", text), "--by", "key", "--plot-dir", plots,
                       "--summary", os.path.join(plots, "P1.svg"))
check(status == 2 and "lies in --plot-dir" in err, f"a summary in the plot folder refused: {status} {err}")
status, out, err = run("fit", fleet, "--by", "part", "--summary", "-")
check(status == 2 and "give its name" in err and not os.path.exists("-"), f"--summary - refused: {status} {err}")
# A time of 0 in a growth group is named as 0, not -0, without contradicting
# the refusal it explains.
status, out, err = run("growth", write("zero.csv", "sys,time\nb,0\nb,3\nb,5\nb,9\n"), "--by", "sys")
check(status == 1 and "not 0 (without a state column every row of a growth file is a failure)" in out,
      f"a zero growth time: {status} {out} {err}")

# Usage errors.
for args, message in ((["--by", "part", "--plot", "x.svg"], "--plot-dir"),
                      (["--summary", "s.csv"], "give --by"),

                      (["--by", "nosuch"], "no such column"),
                      (["--by", "part", "--mode", "mode"], "--mode and --by")):
    status, out, err = run("fit", fleet, *args)
    check(status == 2 and message in err, f"usage error {args}: {status} {err}")
# A key column that is the time column leaves the rows without a time.
status, out, err = run("fit", fleet, "--by", "hours")
check(status == 1 and "no time column" in err and out == "", f"--by the time column: {err}")

# Growth: each system's Crow-AMSAA fit and Duane line as its times alone;
# a system with two failures reported.
systems = {"s1": [2.6, 5, 16.5, 21, 30, 40, 55.5, 70, 95], "s2": [3, 9, 30, 31, 60, 80], "s0": [10, 20]}
text = "system,time,state\n" + "".join(f"{s},{t},F\n" for s in systems for t in systems[s]) + "s1,99,S\n"
growth = write("growth.csv", text)
status, out, err = run("growth", growth, "--by", "system", "--method", "all", "--json", "--end", "100")
lines = out.splitlines()
check(status == 1 and len(lines) == 3, f"growth groups: {status} {err}")
check([json.loads(l)["group"]["system"] for l in lines] == ["s0", "s1", "s2"], "growth groups sorted")
check("problem" in json.loads(lines[0]), "s0 reported")
for line, system in zip(lines[1:], ["s1", "s2"]):
    one = write("one.csv", "time\n" + "".join(f"{t}\n" for t in systems[system]))
    s, a, e = run("growth", one, "--method", "all", "--json", "--end", "100")
    a_text = a
    g, a = json.loads(line), json.loads(a)
    del g["group"]
    # The sample names the file and counts the suspension rows left out;
    # the numbers parse back to the same doubles.
    check(s == 0 and {k: v for k, v in g.items() if k != "sample"} == {k: v for k, v in a.items() if k != "sample"},
          f"growth {system} as its times alone")
    check(line[line.index('"duane":'):] == a_text[a_text.index('"duane":'):].rstrip("\n"), f"growth {system} text")
status, out, err = run("growth", growth, "--by", "system", "--summary", summary)
with open(summary, newline="", encoding="utf-8") as f:
    table = list(csv.DictReader(f))
check([r["system"] for r in table] == ["s0", "s1", "s2"] and table[0]["problem"] != "", f"growth summary {table}")

# A large file is read in parallel parts: the same output as the reading in
# one piece (which a quoted field makes it take), and a bad value's message
# with its line in the whole file.
random.seed(9)
big_rows = [f"P{random.randrange(300):03d},{random.weibullvariate(100, 1.5):.4f},{random.choice('FFFS')}"
            for _ in range(300000)]
parallel = write("big.csv", "part,hours,state\n" + "\n".join(big_rows) + "\n")
first = big_rows[0].split(",", 1)
sequential = write("big_quoted.csv", "part,hours,state\n" + "\n".join(['"%s",%s' % (first[0], first[1])] + big_rows[1:]) + "\n")
check(os.path.getsize(parallel) > 4 << 20, "the large file is large enough for the parts")
outputs = []
for path in (parallel, sequential):
    summary_path = os.path.join(work, "big_summary.csv")
    status, out, err = run("fit", path, "--by", "part", "--dist", "weibull", "--method", "mle", "--json",
                           "--summary", summary_path)
    with open(summary_path, encoding="utf-8") as f:
        outputs.append((status, out.replace(os.path.basename(sequential), "big.csv"), f.read()))
check(outputs[0][0] == 0 and outputs[0] == outputs[1], "the parts read as the whole")
bad_line = 200001
bad = big_rows[:bad_line - 2] + [big_rows[bad_line - 2].rsplit(",", 2)[0] + ",-4,F"] + big_rows[bad_line - 1:]
status, out, err = run("fit", write("big_bad.csv", "part,hours,state\n" + "\n".join(bad) + "\n"), "--by", "part",
                       "--dist", "weibull", "--json")
bad_part = bad[bad_line - 2].split(",")[0]
line = [json.loads(l) for l in out.splitlines() if json.loads(l)["group"]["part"] == bad_part][0]
check(status == 1 and f"line {bad_line}, column 2" in line.get("problem", ""), f"the bad value's line: {line}")

# The shipment-and-return table of tests/analysis/warranty_test.cpp, per
# part: its rows worked by hand, and its fit the one R gives (6 digits).
nevada = write("nevada.csv", "part,period,shipped,m1,m2,m3\nA,Jan,100,2,3,1\nA,Feb,80,1,2,\nA,Mar,50,4,,\n"
               "B,Jan,40,1,0,2\nB,Feb,30,,1,\nB,Mar,20,,,\n")
status, out, err = run("warranty", nevada, "--by", "part")
check(status == 0 and out.splitlines()[:10] == [
    "part,lower,upper,count", "A,,1,2", "A,1,2,3", "A,2,3,1", "A,3,,94", "A,,1,1", "A,1,2,2", "A,2,,77", "A,,1,4",
    "A,1,,46"], f"warranty rows: {status} {err} {out}")
status, out, err = run("fit", "-", "--by", "part", "--method", "mle", "--dist", "weibull", "--json", stdin=out)
a = json.loads(out.splitlines()[0])["fits"][0]
check(status == 0 and f"{a['parameters']['scale']:.6g}" == "92.4505" and f"{a['parameters']['shape']:.6g}" == "0.759804",
      f"the warranty fit against R: {err} {a}")
status, out, err = run("warranty", write("bad.csv", "period,shipped,m1,m2\nJan,10,1,1\nFeb,5,1,1\n"))
check(status == 1 and "line 3: ship period 2" in err and out == "", f"a return after the cut-off: {err}")
status, out, err = run("warranty", write("bad.csv", "period,shipped,m1,m2\nJan,1,1,1\nFeb,5,1,\n"))
check(status == 1 and "more units returned than the 1 shipped" in err, f"returns above shipped: {err}")
# A table that ships nothing is refused (it printed a header and no rows).
status, out, err = run("warranty", write("bad.csv", "period,shipped,m1,m2\nJan,0,,\nFeb,0,,\n"))
check(status == 1 and "ships no units" in err and out == "", f"no units shipped: {status} {err} {out}")

print(f"{'FAILED' if failures else 'passed'}: {len(failures)} failures")
sys.exit(1 if failures else 0)
