"""Compares a dravik3 fit --json report (standard input) with the stored R
values of tests/reference/life/fits.tsv for one data set, model, method and
bound type: every point value the file holds (estimates and B lives to
1e-6 relative, loglik/AICc/BIC/AD to 1e-6) and, for a likelihood fit, every
bound (to 1e-4 relative, as the library's own reference test).
Usage: against_reference.py FITS.TSV DATASET MODEL METHOD BOUNDS"""
import json
import sys

tsv, dataset, model, method, bounds = sys.argv[1:6]
report = json.load(sys.stdin)
fits = [f for f in report["fits"] if f["distribution"] == model]
if not fits or not fits[0]["fit"]:
    sys.exit("no %s fit in the report" % model)
fit = fits[0]
tool_model = {"weibull": "weibull", "weibull3": "weibull3", "exponential": "exponential",
              "normal": "normal", "lognormal": "lognormal"}[model]
ref_method = method  # rr, rry or mle
bad, checked = [], 0


def near(got, want, tol):
    return got is not None and abs(got - want) <= tol * max(abs(want), 1e-300)


for line in open(tsv):
    row = line.rstrip("\n").split("\t")
    if row[0] != dataset or row[1] != tool_model or row[2] != ref_method:
        continue
    quantity, want = row[5], float(row[6])
    if row[3] == "-":
        if quantity in ("loglik", "aicc", "bic", "ad", "r"):
            got = fit[quantity]
        elif quantity.startswith("B"):
            got = fit[quantity]
        else:
            got = fit["parameters"][quantity]
        tol = 1e-6
    elif row[3] == bounds:
        name, end = quantity.rsplit(".", 1)
        pair = fit["bounds"][name]
        got = pair[0] if end == "lower" else pair[1]
        tol = 1e-4
    else:
        continue
    checked += 1
    if not near(got, want, tol):
        bad.append("%s %s: %r, R gives %r" % (quantity, row[3], got, want))
if checked == 0:
    sys.exit("no reference values for %s %s %s" % (dataset, model, method))
if bad:
    sys.exit("\n".join(bad))
