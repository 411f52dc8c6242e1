#!/usr/bin/env python3
"""Prints the benchmark table from Google Benchmark's JSON, the numpy timings
and the peak-memory figures: median ns per call or per element, and ratios.
Every ratio is peer time / library time: above 1, the library is faster.

Usage: report.py RESULTS.json NUMPY.json MEMORY.json PIPELINES.json [BASELINE_PIPELINES.json]
"""
import json
import sys
from collections import defaultdict


def load_medians(path):
    with open(path) as f:
        data = json.load(f)
    medians = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") not in (None, "median"):
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        per_item = 1e9 / b["items_per_second"]
        medians[name] = per_item
    return data.get("context", {}), medians


def pipeline_rows(path):
    rows = defaultdict(dict)
    for k, v in load_medians(path)[1].items():
        name, n = k.split("/")[:2]
        rows[name][int(n)] = v
    return rows


def pipelines(path, baseline_path, numpy_rows):
    """The fit pipelines: ns per element, the peer ratio against numpy +
    scipy, and (with a baseline run) the speed-up over the baseline."""
    ours = pipeline_rows(path)
    base = pipeline_rows(baseline_path) if baseline_path else {}
    sizes = sorted({n for r in ours.values() for n in r})
    head = "".join("%9s" % ("1e%d" % (len(str(n)) - 1)) for n in sizes)
    print("Fit pipelines (fitDistribution, rank regression on X; sorted Weibull samples, complete or every")
    print("tenth unit suspended): library ns per element, then peer time / library time (> 1: library faster)")
    print("%-44s%s" % ("", head))
    for kind in ("normal", "lognormal", "weibull"):
        for cens in ("complete", "suspended"):
            key = "%s_%s" % (kind, cens)
            lib = ours["pipeline_" + key]
            print("%-44s%s" % ("%s %s: library ns/element" % (kind, cens),
                               "".join("%9.2f" % lib[n] for n in sizes)))
            peer = numpy_rows.get("numpy_" + key, {})
            print("%-44s%s" % ("  numpy + scipy / library",
                               "".join("%9.2f" % (peer[n] / lib[n]) if n in peer else "%9s" % "-" for n in sizes)))
            old = base.get("pipeline_" + key)
            if old:
                print("%-44s%s" % ("  baseline build / library (speed-up)",
                                   "".join("%9.2f" % (old[n] / lib[n]) for n in sizes)))
            lanes8 = ours.get("lanes8_" + key)
            if lanes8:
                print("%-44s%s" % ("  on the baseline 8 lanes / library",
                                   "".join("%9.2f" % (lanes8[n] / lib[n]) for n in sizes)))


def main():
    context, med = load_medians(sys.argv[1])
    with open(sys.argv[2]) as f:
        numpy_rows = json.load(f)
    with open(sys.argv[3]) as f:
        memory = json.load(f)

    print("run: %s on %s, %d CPUs at %s MHz" % (
        context.get("date", "?"), context.get("host_name", "?"), context.get("num_cpus", 0),
        context.get("mhz_per_cpu", "?")))
    print()

    # Per call.
    print("Per call (median ns over 4096 random inputs; ratio = time / the library's time)")
    print("%-30s %10s %10s" % ("operation", "ns/call", "ratio"))
    calls = [(k[len("call_"):], v) for k, v in med.items() if k.startswith("call_")]
    for name, v in calls:
        print("%-30s %10.2f" % (name, v))
    print()
    groups = [
        ("erfc", "kernel_erfc", ["peer_glibc_erfc", "peer_boost_erfc", "peer_gsl_erfc"]),
        ("NormalCDF", "call_NormalCDF", ["kernel_normal_cdf", "peer_glibc_normal_cdf", "peer_boost_normal_cdf",
                                          "peer_gsl_normal_cdf"]),
        ("NormalInvCDF", "call_NormalInvCDF", ["kernel_normal_quantile", "kernel_erfcinv",
                                                "peer_boost_normal_quantile", "peer_gsl_normal_quantile"]),
        ("Gammln", "call_Gammln", ["kernel_gammln", "peer_glibc_lgamma", "peer_boost_lgamma", "peer_gsl_lgamma"]),
    ]
    print("%-16s %-30s %10s %10s" % ("against", "peer", "ns/call", "ratio"))
    for label, ours, peers in groups:
        base = med[ours]
        print("%-16s %-30s %10.2f %10s" % (label, ours, base, "1.00"))
        for p in peers:
            print("%-16s %-30s %10.2f %10.2f" % ("", p, med[p], med[p] / base))
    print()

    # Per element.
    rows = defaultdict(dict)
    for k, v in med.items():
        if "/" not in k:
            continue
        name, n = k.split("/")[:2]
        rows[name][int(n)] = v
    for r in numpy_rows:
        rows[r["name"]][r["n"]] = r["ns_per_element"]
    sizes = sorted({n for r in rows.values() for n in r})
    print("Per element (median ns per element)")
    print("%-38s" % "routine" + "".join("%10s" % ("1e%d" % (len(str(n)) - 1)) for n in sizes) + "%9s" % "flat")
    for name in sorted(rows, key=lambda s: (not s.startswith("array_"), s)):
        r = rows[name]
        line = "%-38s" % name.replace("array_", "")
        line += "".join("%10.2f" % r[n] if n in r else "%10s" % "-" for n in sizes)
        span = [r[n] for n in sizes if n >= 1000 and n in r]
        line += "%9.2f" % (max(span) / min(span)) if span else ""
        print(line)
    print()

    print("Peer ratios from this run (peer time / library time, > 1: the library is faster)")
    for fit in ("NormalRRFit", "LogNormalRRFit", "WeibullRRFit"):
        plain, fast = rows["plain_" + fit], rows["array_" + fit]
        print("  plain loop / %-14s: " % fit + ", ".join(
            "1e%d %.2f" % (len(str(n)) - 1, plain[n] / fast[n]) for n in sizes))
    print("Overheads from this run (library time / a reference, > 1: the library takes longer)")
    floor = rows["floor_one_log_per_element"]
    print("  WeibullRRFit / one log per element: " + ", ".join(
        "1e%d %.2f" % (len(str(n)) - 1, rows["array_WeibullRRFit"][n] / floor[n]) for n in sizes))
    print("  operation / its kernel: NormalCDF %.2f, NormalInvCDF %.2f, Gammln %.2f" % (
        med["call_NormalCDF"] / med["kernel_normal_cdf"], med["call_NormalInvCDF"] / med["kernel_normal_quantile"],
        med["call_Gammln"] / med["kernel_gammln"]))
    print()
    pipelines(sys.argv[4], sys.argv[5] if len(sys.argv) > 5 else None, rows)
    print()
    print("Peak heap of fitDistribution at n = 1e7 (three arrays of n doubles = %.1f MB)" % (
        memory[0]["three_arrays_bytes"] / 1e6))
    for m in memory:
        print("  code %d: %.1f MB peak, %+d bytes over three arrays, %d bytes left live" % (
            m["code"], m["peak_bytes"] / 1e6, m["peak_bytes"] - m["three_arrays_bytes"], m["left_live"]))


if __name__ == "__main__":
    main()
