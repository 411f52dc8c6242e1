#!/usr/bin/env bash
# Tests of the dravik3 command-line tool as a user runs it: golden outputs,
# every accepted input form, input errors with their messages and exit
# status, the SVG plots and a parameter-recovery check. (The reading speed
# is measured in bench/, not here.)
# Usage: run_tool_tests.sh DRAVIK3
set -u
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
data=$here/data
golden=$here/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); printf 'FAIL: %s\n' "$*"; }

# expect_output NAME GOLDEN [ARGS...] : stdout equals the golden file, status 0
expect_output() {
    local name=$1 expected=$2; shift 2
    local out status
    out=$("$tool" "$@" 2>"$work/err" <"${STDIN:-/dev/null}"); status=$?
    if [ $status -ne 0 ]; then fail "$name: exit $status: $(cat "$work/err")"; return; fi
    if ! diff -u "$expected" <(printf '%s\n' "$out") >"$work/diff"; then fail "$name: output differs"; cat "$work/diff"; return; fi
    pass
}

# expect_error NAME STATUS MESSAGE [ARGS...] : exit status and a stderr line containing MESSAGE, empty stdout
expect_error() {
    local name=$1 want=$2 message=$3; shift 3
    local out status
    out=$("$tool" "$@" 2>"$work/err" <"${STDIN:-/dev/null}"); status=$?
    if [ $status -ne "$want" ]; then fail "$name: exit $status, expected $want ($(cat "$work/err"))"; return; fi
    if ! grep -qF -- "$message" "$work/err"; then fail "$name: stderr lacks '$message': $(cat "$work/err")"; return; fi
    if [ -n "$out" ]; then fail "$name: unexpected output: $out"; return; fi
    pass
}

# --- golden outputs of the built-in samples and a censored sample ---------
expect_output "built-in fit, table" "$golden/bearings.txt" fit
# expect_same_keys NAME GOLDEN [ARGS...] : the JSON keeps every key and value of the golden
expect_same_keys() {
    local name=$1 expected=$2; shift 2
    if "$tool" "$@" <"${STDIN:-/dev/null}" 2>"$work/err" | python3 "$here/same_keys.py" "$expected" >"$work/diff"; then pass
    else fail "$name: $(cat "$work/diff" "$work/err")"; fi
}
expect_same_keys "built-in fit, JSON" "$golden/bearings.json" fit --json
expect_output "built-in growth, table" "$golden/growth.txt" growth
expect_output "built-in growth, JSON" "$golden/growth.json" growth --json
expect_output "built-in growth, Duane line alone, as before" "$golden/growth_duane.txt" growth --method duane
expect_output "built-in growth, Duane line alone, JSON as before" "$golden/growth_duane.json" growth --method duane --json
STDIN=$data/signed.csv expect_same_keys "censored sample from standard input" "$golden/censored.json" fit --json -
STDIN=$data/signed.csv expect_output "Weibull on Y" "$golden/censored_weibull_rry.txt" fit --rr y --dist weibull -

# --- every accepted input form gives the same fit --------------------------
reference=$("$tool" fit --json "$data/signed.csv" | sed 's/.*"fits"/"fits"/')
for f in state_crlf.csv semicolon.csv grouped.tsv unordered.csv signed_counts.csv; do
    got=$("$tool" fit --json "$data/$f" | sed 's/.*"fits"/"fits"/')
    if [ "$got" = "$reference" ]; then pass; else fail "input form $f gives another fit"; fi
done
grouped_units=$("$tool" fit --json "$data/grouped.tsv" | grep -o '"units":12,"failures":9,"suspensions":3')
[ -n "$grouped_units" ] && pass || fail "grouped data: wrong unit counts"

# --- usage and data errors ---------------------------------------------------
printf 'time\n' >"$work/header_only.csv"
printf '10\n20\nabc\n' >"$work/text.csv"
printf 'time,state\n10,F\n20,F\n30,maybe\n' >"$work/state.csv"
printf '10\ninf\n30\n' >"$work/inf.csv"
printf '10,2\n20,-1\n' >"$work/negative_count.csv"
printf '10,2\n20,1.5\n' >"$work/fraction.csv"
printf '10\n-20\n-30\n' >"$work/one_failure.csv"
printf '%s\n' -1 -2 >"$work/no_failure.csv"
printf '10,F\n0,F\n' >"$work/zero_failure.csv"
printf '5\n5\n' >"$work/equal.csv"
printf '10;F\n20\n' >"$work/missing_state.csv"
: >"$work/empty.csv"
printf '# only a comment\n\n' >"$work/comments.csv"
expect_error "missing file" 1 "cannot read '$work/missing.csv'" fit "$work/missing.csv"
expect_error "directory" 1 "is a directory" fit "$work"
expect_error "empty file" 1 "holds no data" fit "$work/empty.csv"
expect_error "only comments" 1 "holds no data" fit "$work/comments.csv"
expect_error "header without data" 1 "holds no units" fit "$work/header_only.csv"
expect_error "non-numeric field" 1 "line 3, column 1: 'abc' is not a number" fit "$work/text.csv"
expect_error "bad state" 1 "line 4, column 2: 'maybe' is not a state" fit "$work/state.csv"
expect_error "missing state" 1 "line 2, column 2: the state is missing" fit "$work/missing_state.csv"
expect_error "infinite time" 1 "line 2, column 1: the time 'inf' is not finite" fit "$work/inf.csv"
expect_error "negative count" 1 "line 2, column 2: the count '-1' is negative" fit "$work/negative_count.csv"
expect_error "fractional count" 1 "the count '1.5' is not a whole number" fit "$work/fraction.csv"
expect_error "one failure" 1 "the sample has 1 failure: a rank-regression fit needs at least two" fit "$work/one_failure.csv"
expect_error "no failure" 1 "the sample has 0 failures" fit "$work/no_failure.csv"
expect_error "failure at time zero" 1 "line 2, column 1: a failure time must be positive" fit "$work/zero_failure.csv"
expect_error "no spread" 1 "no Weibull fit: the fit is degenerate" fit --dist weibull "$work/equal.csv"
printf '%s\n' 10 10.000000000000002 10.000000000000004 >"$work/near_equal.csv"
expect_error "a few units in the last place of spread" 1 "no distribution fit: the fit is degenerate" fit "$work/near_equal.csv"
expect_error "a few units in the last place of spread, one model" 1 "no Normal fit: the fit is degenerate" fit --method mle --dist normal "$work/near_equal.csv"
# The exponential likelihood needs no spread: 5 failures over a total time of 25.
printf '5\n5\n5\n5\n5\n' >"$work/five_equal.csv"
"$tool" fit --method mle --dist exponential --json "$work/five_equal.csv" | python3 -c '
import json, sys
f = json.load(sys.stdin)["fits"][0]
assert f["fit"] and f["parameters"]["rate"] == 0.2 and len(f["bounds"]["rate"]) == 2, f' \
    && pass || fail "exponential likelihood fit of tied failures"
"$tool" fit --method mle --json "$work/near_equal.csv" | python3 -c '
import json, sys
fits = json.load(sys.stdin)["fits"]
assert [f["distribution"] for f in fits if f["fit"]] == ["exponential"], fits
assert all("degenerate" in f["problem"] for f in fits if not f["fit"]), fits' \
    && pass || fail "--dist all with near-tied failures: only the exponential fit"
"$tool" fit --method mle --ci 0.9 --plot "$work/tied.svg" "$work/five_equal.csv" >/dev/null && xmllint --noout "$work/tied.svg" \
    && pass || fail "plot of tied failures"
# --time alone would read a left-out column of states as nothing: refused.
printf 'a,b\n10,F\n20,F\n30,S\n' >"$work/unchosen_state.csv"
expect_error "--time alone beside a state column" 1 "line 2, column 2: 'F' is a state, but no state column was chosen" \
    fit --time a --dist weibull "$work/unchosen_state.csv"
"$tool" fit --time a --state b --dist weibull --json "$work/unchosen_state.csv" | grep -q '"failures":2,"suspensions":1' \
    && pass || fail "--time with --state reads the states"
printf 'a,b\n10,7\n20,8\n30,9\n' >"$work/unchosen_numbers.csv"
"$tool" fit --time a --dist weibull --json "$work/unchosen_numbers.csv" | grep -q '"failures":3,"suspensions":0' \
    && pass || fail "--time alone beside a column of numbers"
# Reading errors name the file, with one file or several.
printf '1\nNaN\n3\n' >"$work/nan_time.csv"
printf '%s\n' 16 34 45 53 75 >"$work/good.csv"
expect_error "reading error names the file" 1 "$work/nan_time.csv: line 2, column 1: the time 'NaN' is not finite" fit "$work/nan_time.csv"
expect_error "reading error names the second file" 1 "$work/nan_time.csv: line 2, column 1: the time 'NaN' is not finite" \
    fit "$work/good.csv" "$work/nan_time.csv"
STDIN=$work/nan_time.csv expect_error "reading error names standard input" 1 "standard input: line 2, column 1" fit -
expect_error "growth reading error names the file" 1 "$work/nan_time.csv: line 2, column 1" growth "$work/nan_time.csv"
expect_error "column number 0" 2 "--time 0: columns are numbered from 1" fit --time 0 "$work/unchosen_state.csv"
# Options that would do nothing are refused, as --bounds with rank regression is.
expect_error "--rr with mle" 2 "--rr chooses the regression of a rank-regression fit" fit --rr y --method mle
expect_error "--sides with rank regression, no band" 2 "--sides chooses the side of the bounds" fit --sides lower
"$tool" fit --method mle --dist weibull --sides lower --km "$work/good.csv" | grep -q 'Kaplan-Meier estimate, 90 % two-sided bounds (Greenwood, log scale; two-sided whatever --sides says)' \
    && pass || fail "Kaplan-Meier bounds say they are two-sided with --sides lower"
# Suspensions at time 0 are kept (as units) but pointed out.
printf '0\n0\n5\n6\n' >"$work/zero_suspensions.csv"
"$tool" fit --method mle --dist weibull "$work/zero_suspensions.csv" | grep -q '^Note:    2 suspensions at time 0 carry no information' \
    && pass || fail "suspensions at time 0 are pointed out"
"$tool" fit --method mle --dist weibull --json "$work/zero_suspensions.csv" | grep -q '"suspensions_at_zero":2' \
    && pass || fail "JSON: suspensions at time 0"
# Messages quote times in the data's units, not the fit's rescaled ones.
printf '%s\n' 1e300 2e300 3e300 5e300 >"$work/huge_times.csv"
expect_error "rescaled time in a message" 1 "approaches the first failure (1e+300)" fit --method mle --dist weibull3 "$work/huge_times.csv"
printf '%s\n' 1e-300 2e-300 3e-300 5e-300 >"$work/tiny_times.csv"
"$tool" fit --method mle "$work/tiny_times.csv" | grep -q 'approaches the first failure (1e-300)' \
    && pass || fail "rescaled time in a fit's problem"
"$tool" fit --method mle --ci 0.999999999 --dist weibull | grep -q '^Method:  maximum likelihood, 99.9999999 % two-sided' \
    && pass || fail "a level just below 1 is not shown as 100 %"
expect_error "unknown distribution" 2 "--dist: unknown model \"frechet\" (known: weibull, weibull3" fit --dist frechet
expect_error "unknown model in a list" 2 "unknown model \"weibul\"" fit --dist all,weibul
expect_error "unknown regression" 2 "--rr: z not in" fit --rr z
expect_error "unknown option" 2 "--bogus" fit --bogus
expect_error "no subcommand" 2 "A subcommand is required" 
expect_error "unknown subcommand" 2 "subcommand" frobnicate
expect_error "dist: wrong count" 2 "dist normal cdf takes X MU SIGMA (3 numbers), not 2" dist normal cdf 1 0
expect_error "dist: bad sigma" 2 "sigma must be positive" dist normal pdf 0 0 -1
expect_error "dist: bad probability" 2 "strictly between 0 and 1" dist lognormal inv 1 0 1
expect_error "dist: mean of another" 2 "Weibull distribution only" dist normal mean 1 2
expect_error "dist: unknown name" 2 "NAME: gamma not in" dist gamma pdf 1 2
expect_error "growth: one failure" 1 "the sample has 1 failure: a growth fit needs at least two failures" growth --method duane "$data/../data/one_growth.csv"
expect_error "growth: one failure, Crow-AMSAA" 1 "the sample has 1 failure: a Crow-AMSAA fit needs at least 3" growth "$data/../data/one_growth.csv"
expect_error "dist: zero sigma" 2 "sigma must be positive" dist normal pdf 0 0 0
expect_error "dist: probability above 1" 2 "a probability must lie in [0, 1)" dist weibull inv 1.5 2 1000
expect_error "dist: probability 1" 2 "strictly between 0 and 1" dist normal inv 1 0 1
expect_error "dist: not finite" 2 "every number must be finite" dist weibull cdf nan 2 1000
# x - mu overflows; the standardised value is 2.
[ "$("$tool" dist normal cdf 1e308 -1e308 1e308)" = 0.977249868051821 ] && pass || fail "dist normal cdf: x - mu overflows"
[ "$("$tool" dist normal pdf 1e308 -1e308 1e308)" = "$(python3 -c 'import math; print("%.15g" % (math.exp(-2) / math.sqrt(2 * math.pi) / 1e308))')" ] \
    && pass || fail "dist normal pdf: x - mu overflows"
printf '%s\n' 10 25 40 70 100 150 >"$work/growth_short.csv"
expect_error "growth: end far beyond the failures" 1 "--end 1e+308: the fitted MTBF or failure intensity at the end of the test" \
    growth "$work/growth_short.csv" --end 1e308
expect_error "growth: end far beyond the failures, JSON" 1 "is not a finite positive number" \
    growth "$work/growth_short.csv" --end 1e308 --json
"$tool" growth "$work/growth_short.csv" --end 1e308 --plot "$work/growth_end.svg" >/dev/null 2>&1
[ $? -eq 1 ] && [ ! -e "$work/growth_end.svg" ] && pass || fail "growth: end far beyond the failures still drew a plot"
# A reader that stops early: the lost output is a failure with a message, not a signal.
# (The JSON of 20000 units is far larger than a pipe's buffer.)
awk 'BEGIN { for (i = 1; i <= 20000; ++i) print i }' >"$work/pipe.csv"
status=$( { "$tool" fit --json --dist weibull "$work/pipe.csv" 2>"$work/pipe_err"; echo $? >"$work/pipe_status"; } | head -c 1 >/dev/null; cat "$work/pipe_status")
[ "$status" = 1 ] && grep -q "cannot write to standard output" "$work/pipe_err" && pass || fail "closed pipe: exit $status, $(cat "$work/pipe_err")"
printf '10\n5\n' >"$work/descending.csv"
expect_error "growth: descending" 1 "line 2, column 1: cumulative failure times must be in ascending order: '5' comes after 10 (a repeated time is a simultaneous failure" growth "$work/descending.csv"
printf '0\n10\n5\n' >"$work/zero_interval.csv"
expect_error "growth: zero first interval" 1 "line 1, column 1: a time between failures must be positive (zero only after the first" growth --intervals "$work/zero_interval.csv"

# Near the top of the double range a closed bound overflows: it is shown as
# overflow with a note, never as inf, and the JSON tells it from an open end.
printf '%s\n' 1e308 1.7e308 1.79e308 >"$work/top.csv"
"$tool" fit --method mle --dist weibull "$work/top.csv" >"$work/top.txt" 2>"$work/err"
[ $? -eq 0 ] && ! grep -qi 'inf\|nan' "$work/top.txt" && grep -q 'scale η .*\[.*, overflow\]' "$work/top.txt" &&
    grep -q 'note: a bound shown as overflow lies beyond the largest double' "$work/top.txt" && pass ||
    fail "bounds past the largest double: $(cat "$work/top.txt" "$work/err")"
"$tool" fit --method mle --dist weibull --json "$work/top.csv" | python3 -c '
import json, sys
b = json.load(sys.stdin)["fits"][0]["bounds"]
assert b["scale"][1] == "overflow" and isinstance(b["scale"][0], float), b' && pass || fail "JSON bound past the largest double"
"$tool" fit --method mle --dist weibull --sides lower --json "$work/top.csv" | python3 -c '
import json, sys
b = json.load(sys.stdin)["fits"][0]["bounds"]
assert b["scale"][1] is None, b' && pass || fail "JSON open end of a one-sided bound is null"
# A plot that cannot be drawn fails before anything is printed.
expect_error "plot past the largest double" 1 "cannot draw the plot" fit --method mle --ci 0.9 --plot "$work/top.svg" "$work/top.csv"
[ ! -e "$work/top.svg" ] && pass || fail "a plot that could not be drawn left a file"

# No plot file is left behind when the analysis fails.
"$tool" fit --plot "$work/failed.svg" "$work/one_failure.csv" 2>/dev/null
[ ! -e "$work/failed.svg" ] && [ ! -e "$work/failed.svg.partial" ] && pass || fail "a failed fit wrote a plot file"
expect_error "unwritable plot" 1 "cannot write" fit --plot "$work/no/such/dir/plot.svg"

# --- help, version, dist values ------------------------------------------------
# A quantile of a tiny probability is not 0: (1e-20)^(1/2) 100 = 1e-8,
# -ln(1 - 1e-20) / 0.01 = 1e-18 (the fixed library's 1 - p is 1 there), and
# the B life at 1e-20 % is scale (1e-22)^(1/shape).
[ "$("$tool" dist weibull inv 1e-20 2 100)" = "1e-08" ] && pass || fail "weibull quantile of 1e-20"
[ "$("$tool" dist exponential inv 1e-20 0.01)" = "1e-18" ] && pass || fail "exponential quantile of 1e-20"
b=$("$tool" fit --json --dist weibull --b 1e-20 | python3 -c '
import json, sys
f = json.load(sys.stdin)["fits"][0]
p = f["parameters"]
print(abs(f["B1e-20"] / (p["scale"] * (1e-22) ** (1 / p["shape"])) - 1) < 1e-12)')
[ "$b" = "True" ] && pass || fail "rank-regression B life at 1e-20 %: $b"
"$tool" --help | grep -q "fit" && pass || fail "--help"
"$tool" fit --help | grep -q -- "--dist" && pass || fail "fit --help"
"$tool" --version | grep -qE '^dravik3 [0-9]+\.[0-9]+\.[0-9]+' && pass || fail "--version"
check_value() {
    local got; got=$("$tool" dist "$@" 2>&1)
    [ "$got" = "$expected" ] && pass || fail "dist $*: got '$got', expected '$expected'"
}
expected=0.158655253931457 check_value normal cdf -1 0 1
expected=1.95996398454005 check_value normal inv 0.975 0 1
expected=886.226925452758 check_value weibull mean 2 1000
expected=0.632120558828558 check_value weibull cdf 100 2 100
expected=0.270670566473225 check_value exponential pdf 1 2
expected=7.38905609893065 check_value lognormal inv 0.5 2 1
# The same values with the parameters named, in any order and place.
expected=0.158655253931457 check_value normal cdf -1 --sigma 1 --mu 0
expected=1.95996398454005 check_value --mu 0 normal inv 0.975 --sigma=1
expected=886.226925452758 check_value weibull mean --scale 1000 --shape 2
expected=0.632120558828558 check_value weibull cdf 100 --scale 100 --shape 2
expected=0.270670566473225 check_value exponential pdf --rate 2 1
expected=7.38905609893065 check_value lognormal inv 0.5 --mu 2 --sigma 1
# Numbers that look like options are numbers.
expected=0.308537538725987 check_value normal cdf -.5 0 1
expected=0.308537538725987 check_value normal cdf -1 --mu -.5 --sigma 1
expect_error "dist: -inf is a number, not finite" 2 "every number must be finite" dist normal cdf -inf 0 1
expect_error "dist: a named parameter of another" 2 "--rate is not a parameter of the normal distribution (it takes --mu and --sigma)" dist normal cdf 1 --rate 2
expect_error "dist: a named parameter missing" 2 "dist weibull cdf: --scale is missing (name every parameter, or give them all in order: X SHAPE SCALE)" dist weibull cdf 1 --shape 2
expect_error "dist: named and positional mixed" 2 "dist normal cdf with named parameters takes X alone, not 2 numbers" dist normal cdf 1 0 --sigma 1
expect_error "dist: a parameter twice" 2 "--mu is given twice" dist normal cdf 1 --mu 0 --mu 1 --sigma 1
expect_error "dist: an option without its number" 2 "--sigma needs a number" dist normal cdf 1 --mu 0 --sigma
expect_error "dist: not a number" 2 "VALUES: 'abc' is not a number" dist normal cdf abc 0 1
expect_error "dist: an unknown option among the numbers" 2 "'--bogus' is neither a number nor a parameter" dist normal cdf 1 --bogus 2
expect_error "dist: a bad named parameter is checked as a positional one" 2 "shape and scale must be positive" dist weibull cdf 1 --shape -2 --scale 1

# --- growth from intervals equals growth from cumulative times ---------------
"$tool" growth --json "$data/growth_cumulative.csv" | sed 's/.*"duane"/"duane"/' >"$work/g1"
"$tool" growth --json --intervals "$data/growth_intervals.csv" | sed 's/.*"duane"/"duane"/' >"$work/g2"
cmp -s "$work/g1" "$work/g2" && pass || fail "growth: intervals and cumulative times differ"

# --- plots ---------------------------------------------------------------------------
svg_count() { xmllint --xpath "count($2)" "$1" 2>/dev/null; }
"$tool" fit --plot "$work/all.svg" >/dev/null || fail "fit --plot"
"$tool" fit --dist weibull --plot "$work/weibull.svg" "$data/signed.csv" >/dev/null || fail "fit --dist weibull --plot"
"$tool" growth --plot "$work/duane.svg" >/dev/null || fail "growth --plot"
for f in all weibull duane; do
    xmllint --noout "$work/$f.svg" 2>"$work/err" && pass || fail "$f.svg is not well-formed XML: $(cat "$work/err")"
done
[ "$(svg_count "$work/all.svg" "//*[local-name()='g'][@class='panel']")" = 3 ] && pass || fail "three panels"
# 23 units, two of them failed at 68.64: 22 markers per panel, the tie marked "×2".
[ "$(svg_count "$work/all.svg" "//*[local-name()='circle'][@class='point']")" = 66 ] && pass || fail "22 markers per panel"
grep -q '×2' "$work/all.svg" && pass || fail "the tie at 68.64 is labelled with its count"
[ "$(svg_count "$work/all.svg" "//*[local-name()='path'][@class='fit-line']")" = 3 ] && pass || fail "a fitted line per panel"
# 9 failures, two of them at 53: 8 markers.
[ "$(svg_count "$work/weibull.svg" "//*[local-name()='circle'][@class='point']")" = 8 ] && pass || fail "9 failures plotted as 8 markers"
for label in 1 2 5 10 20 50 63.2 90 99; do
    [ "$(svg_count "$work/weibull.svg" "//*[local-name()='text'][contains(@class,'tick-label y')][.='$label']")" = 1 ] \
        && pass || fail "Weibull paper lacks the $label% tick"
done
[ "$(svg_count "$work/weibull.svg" "//*[local-name()='text'][contains(@class,'tick-label x')][.='100']")" = 1 ] \
    && pass || fail "decade label 100"
[ "$(svg_count "$work/weibull.svg" "//*[local-name()='text'][contains(@class,'axis-label')]")" = 2 ] && pass || fail "axis labels"
grep -q 'r² = ' "$work/weibull.svg" && grep -q 'β (shape) = ' "$work/weibull.svg" && pass || fail "legend"
[ "$(svg_count "$work/duane.svg" "//*[local-name()='circle'][@class='point']")" = 22 ] && pass || fail "Duane points"
if command -v rsvg-convert >/dev/null; then
    for f in all weibull duane; do
        rsvg-convert -o "$work/$f.png" "$work/$f.svg" 2>"$work/err" && [ -s "$work/$f.png" ] && pass \
            || fail "rsvg-convert $f.svg: $(cat "$work/err")"
    done
else
    fail "rsvg-convert is not installed"
fi

# --- recovering known Weibull parameters ------------------------------------
# n = 10000 lives from eta = 1000, beta = 1.8 by inversion with a fixed seed.
awk 'BEGIN { srand(20261222); for (i = 0; i < 10000; i++) { u = rand(); if (u <= 0) u = 1e-12;
      printf "%.10g\n", 1000 * (-log(u)) ^ (1 / 1.8) } }' >"$work/weibull.csv"
json=$("$tool" fit --dist weibull --json "$work/weibull.csv")
scale=$(printf '%s' "$json" | sed 's/.*"scale":\([^,}]*\).*/\1/')
shape=$(printf '%s' "$json" | sed 's/.*"shape":\([^,}]*\).*/\1/')
awk -v s="$scale" -v b="$shape" 'BEGIN { exit !(s > 970 && s < 1030 && b > 1.75 && b < 1.85) }' \
    && pass || fail "Weibull recovery: scale $scale, shape $shape"

# --- how the reader reads a file: table of input, arguments, expected units ---
# Each case: the CSV text (printf format), the expected "failures suspensions"
# and the arguments before the file.
reads_as() {
    local name=$1 csv=$2 want=$3; shift 3
    printf "$csv" >"$work/case.csv"
    local json status
    json=$("$tool" fit --dist weibull --json "$@" "$work/case.csv" 2>"$work/err"); status=$?
    if [ $status -ne 0 ]; then fail "$name: exit $status: $(cat "$work/err")"; return; fi
    local got
    got=$(printf '%s' "$json" | sed 's/.*"failures":\([0-9]*\),"suspensions":\([0-9]*\).*/\1 \2/')
    [ "$got" = "$want" ] && pass || fail "$name: read as '$got' (failures suspensions), expected '$want'"
}
reads_as "censored column: 1 = suspension" 'hours,censored\n10,0\n20,1\n30,0\n40,0\n' "3 1"
reads_as "censor column" 'time,censor\n10,0\n20,1\n30,1\n40,0\n' "2 2"
reads_as "suspended column" 'time;Suspended\n10;0\n20;1\n30;0\n' "2 1"
reads_as "status column: 1 = failure" 'hours,status\n10,0\n20,1\n30,1\n' "2 1"
reads_as "event column" 'time,event\n10,1\n20,1\n30,0\n' "2 1"
reads_as "failed column" 'time,failed\n10,1\n20,1\n30,0\n' "2 1"
reads_as "censored column with F/S words" 'time,censored\n10,F\n20,S\n30,F\n' "2 1"
reads_as "header columns in another order" 'count,state,time\n2,F,10\n1,S,20\n3,F,30\n' "5 1"
reads_as "quoted fields" '"10","F"\n"20","F"\n"30","S"\n' "2 1"
reads_as "quoted header" '"time","state"\n"10","F"\n"20","F"\n' "2 0"
reads_as "quoted field holding the separator" 'time;state;note\n"10";"F";"a;b"\n20;F;"c;""d"""\n' "2 0" --time time --state state
reads_as "byte-order mark before the header" '\357\273\277time,state\n10,F\n20,F\n' "2 0"
reads_as "byte-order mark before data" '\357\273\27710\n20\n' "2 0"
reads_as "--time and --state by name" 'hours,kind,note\n10,1,a\n20,0,b\n30,1,c\n' "2 1" --time hours --state kind
reads_as "--time and --state by number" '7,10,F\n8,20,S\n9,30,F\n' "2 1" --time 2 --state 3
reads_as "--state names a censored column" 'hours,censored\n10,1\n20,0\n30,0\n' "2 1" --state censored
reads_as "--count" 'time,state,qty\n10,F,2\n15,F,2\n20,S,2\n' "4 2" --count 3
reads_as "two columns of 0/1 read as states" '10,1\n20,0\n30,1\n' "2 1"
reads_as "a later count above 1 makes a count column" '10,1\n20,0\n30,2\n' "3 0"
reads_as "comments, blank lines, CRLF" '# x\r\n\r\n10,F\r\n  \r\n20,F\r\n#end\r\n' "2 0"

# A doubled quote stands for one quote: inside a number it is a data error
# pointing at the field, not a silent header or a crash.
printf '"time","state"\n"10","F"\n"3""0","S"\n' >"$work/dq.csv"
expect_error "doubled quote inside a number" 1 "line 3, column 1: '3\"0' is not a number" fit "$work/dq.csv"

# --- input errors: table of input, arguments, status and message ------------
# Each case: the CSV text (printf format), the status, the message, the arguments.
rejects() {
    local name=$1 csv=$2 want=$3 message=$4; shift 4
    printf "$csv" >"$work/bad.csv"
    expect_error "$name" "$want" "$message" "$@" "$work/bad.csv"
}
rejects "unknown column name" 'hours,kind\n10,a\n20,b\n' 1 "column name 'kind' is not one the tool knows (time: time/" fit
rejects "header with no time column" 'state,count\nF,1\nF,2\n' 1 "the header names no time column" fit
rejects "two time columns" 'time,hours\n1,2\n3,4\n' 1 "two time columns, 'time' and 'hours'; choose one with --time" fit
rejects "1e400 is no header" '1e400\n20\n30\n' 1 "line 1, column 1: the time '1e400' is out of the range of a double" fit
rejects "1e-400 underflows" '10\n1e-400\n30\n' 1 "line 2, column 1: the time '1e-400' is out of the range" fit
rejects "a sign after a sign" '10\n+-20\n' 1 "line 2, column 1: '+-20' is not a number" fit
rejects "0x10 is no header" '0x10\n20\n30\n' 1 "line 1, column 1: '0x10' is not a number" fit
rejects "12,5;S is no header" '12,5;S\n20;S\n30;F\n' 1 "line 1, column 1: '12,5' is not a number" fit
rejects "a row with more fields" '10\n20,S\n30\n' 1 "line 2: the row has 2 fields, the first row has 1" fit
rejects "a row with fewer fields" 'time,state\n10,F\n20\n' 1 "line 3, column 2: the state is missing (the row has 1 field, the header has 2)" fit
rejects "trailing separator" '10,F,\n20,F,\n' 1 "line 1, column 3: the count is empty" fit
rejects "trailing separator after a header" 'time,state\n10,F,\n' 1 "line 2: the row has 3 fields, the header has 2" fit
rejects "four unnamed columns" '1,2,3,4\n' 1 "4 fields; without a header naming them" fit
rejects "unclosed quote" 'time\n"10\n20\n' 1 "line 2: a quoted field is never closed" fit
rejects "text after a closing quote" '"10"x,F\n' 1 "line 1, column 1: text after the closing quote" fit
rejects "a 0/1 censored column with a bad state" 'time,censored\n10,1\n20,2\n' 1 "line 3, column 2: '2' is not a state (F/S, failure/suspension, 1/0 with 1 = censored)" fit
rejects "--time name without a header" '10\n20\n' 2 "--time hours: the input has no header row to name it" fit --time hours
rejects "--state number out of range" 'time\n10\n20\n' 2 "--state 3: the input has 1 column" fit --state 3
rejects "--time name not in the header" 'time,state\n10,F\n' 2 "--time hours: the header has no such column (it has 'time', 'state')" fit --time hours
rejects "--time and --state on one column" 'a,b\n10,F\n' 2 "one column cannot hold two of" fit --time 1 --state 1
rejects "growth: counts refused" 'time,count\n10,2\n20,1\n' 1 "a growth fit reads one failure per row" growth
rejects "growth: intervals with states" 'time,state\n10,F\n20,F\n' 1 "take no state column" growth --intervals
expect_error "empty FILE argument" 2 "FILE is an empty name" fit ""
expect_error "empty FILE argument, growth" 2 "FILE is an empty name" growth ""
expect_error "column options without a file" 2 "choose the columns of a FILE" fit --time 1
expect_error "empty plot name" 2 "the plot file name is empty" fit --plot ""
expect_error "empty plot name, growth" 2 "the plot file name is empty" growth --plot ""
expect_error "plot name ending in /" 1 "the name ends in '/'" fit --plot "$work/nodir/"

# A line counter past 2^31 cannot be tested in a test's time; the reader
# counts lines in 64 bits. Lines inside quoted fields are counted:
printf 'note,time\n"a\nb",10\nc,20\nd,abc\n' >"$work/lines.csv"
expect_error "line numbers count line ends inside quotes" 1 "line 5, column 2: 'abc' is not a number" fit --time time "$work/lines.csv"

# --- large inputs are read in parallel parts: same result, same line numbers -
awk 'BEGIN { srand(11); for (i = 0; i < 400000; i++) { u = rand(); if (u <= 0) u = 1e-12;
      printf "%.6f,%s\n", 100 * (-log(u)) ^ (1 / 1.5), (i % 7 == 0 ? "S" : "F") } }' >"$work/large.csv"
{ cat "$work/large.csv"; printf '"12.5",F\n'; } >"$work/large_quoted.csv"   # a quote: read in one piece
{ cat "$work/large.csv"; printf '12.5,F\n'; } >"$work/large_plain.csv"
a=$("$tool" fit --json "$work/large_plain.csv" | sed 's/.*"fits"/"fits"/' | cut -c1-2000)
b=$("$tool" fit --json "$work/large_quoted.csv" | sed 's/.*"fits"/"fits"/' | cut -c1-2000)
[ -n "$a" ] && [ "$a" = "$b" ] && pass || fail "parallel and one-piece reading give different fits"
{ head -n 299999 "$work/large.csv"; printf '12.5,X\n'; tail -n +300000 "$work/large.csv"; } >"$work/large_bad.csv"
expect_error "an error deep in a large file keeps its line number" 1 "line 300000, column 2: 'X' is not a state" fit "$work/large_bad.csv"
{ printf 'time,state\n'; head -n 350000 "$work/large.csv"; printf '1,F,3\n'; } >"$work/large_width.csv"
expect_error "a field-count error deep in a large file" 1 "line 350002: the row has 3 fields, the header has 2" fit "$work/large_width.csv"

# --- growth on a time,state file: suspensions are not failures --------------
printf 'time,state\n2.7,F\n5,S\n10.3,F\n12.5,F\n30.6,F\n' >"$work/growth_states.csv"
printf '2.7\n10.3\n12.5\n30.6\n' >"$work/growth_plain.csv"
a=$("$tool" growth --json "$work/growth_states.csv" | sed 's/.*"duane"/"duane"/')
b=$("$tool" growth --json "$work/growth_plain.csv" | sed 's/.*"duane"/"duane"/')
[ -n "$a" ] && [ "$a" = "$b" ] && pass || fail "growth: a suspension row changed the fit"
"$tool" growth "$work/growth_states.csv" | grep -q "Suspensions: 1 row left out" && pass || fail "growth: suspension rows not reported"
printf 'hours,note\n2.7,a\n10.3,b\n12.5,c\n30.6,d\n' >"$work/growth_named.csv"
c=$("$tool" growth --json --time hours "$work/growth_named.csv" | sed 's/.*"duane"/"duane"/')
[ "$c" = "$b" ] && pass || fail "growth: --time did not pick the column"

# --- grouped counts: never expanded beyond what the analysis can hold --------
printf '10,100000000\n20,3\n' >"$work/huge_count.csv"
# (A sanitizer build cannot start under an address-space limit at all.)
if (ulimit -v 1500000; "$tool" --version) >/dev/null 2>&1; then
    out=$(ulimit -v 1500000; "$tool" fit "$work/huge_count.csv" 2>"$work/err"); status=$?
    [ $status -eq 1 ] && grep -q "units needs about .* MB of memory, more than the" "$work/err" && [ -z "$out" ] \
        && pass || fail "a count of 1e8 under a 1.5 GB limit: exit $status, $(cat "$work/err")"
    # Likelihood fits never expand counts: rows of 10^7 and 7 * 10^8 units
    # fit under a 2 GB limit, which rank regression of the same rows (a
    # double a unit) is refused before any work, with its figure.
    printf 'time,state,count\n10,F,10000000\n20,F,10000000\n30,S,10000000\n40,F,10000000\n' >"$work/four_rows.csv"
    printf 'time,state,count\n10,F,700000000\n20,F,700000000\n30,S,700000000\n' >"$work/three_rows.csv"
    for f in four_rows three_rows; do
        out=$(ulimit -v 2000000; "$tool" fit --method mle "$work/$f.csv" 2>"$work/err"); status=$?
        [ $status -eq 0 ] && grep -q "^1 " <<<"$out" && pass || fail "mle of $f under a 2 GB limit: exit $status, $(cat "$work/err")"
    done
    out=$(ulimit -v 2000000; "$tool" fit "$work/three_rows.csv" 2>"$work/err"); status=$?
    [ $status -eq 1 ] && grep -q "the analysis of 2100000000 units needs about [0-9]* MB of memory" "$work/err" \
        && [ -z "$out" ] && pass || fail "rank regression of 2.1e9 units under 2 GB: exit $status, $(cat "$work/err")"
    # An endless input is refused, not read until the machine runs out.
    out=$(ulimit -v 1500000; timeout 60 "$tool" fit /dev/zero 2>"$work/err"); status=$?
    [ $status -eq 1 ] && grep -q "cannot read '/dev/zero': it is larger than .* MB, a quarter of the memory" "$work/err" \
        && pass || fail "endless input: exit $status, $(cat "$work/err")"
else
    echo "skipped: the memory checks under ulimit -v (this build cannot run under the limit)"
fi
printf '10,2147483647\n20,1\n' >"$work/int_count.csv"
expect_error "total above the int count" 1 "more than 2147483647 units" fit "$work/int_count.csv"
printf '10,2147483648\n' >"$work/over_count.csv"
expect_error "one count above the int count" 1 "the count '2147483648' is above 2147483647" fit "$work/over_count.csv"

# --- echoed fields are short and escaped ------------------------------------
printf 'x\033[31m%0200d\n20\n' 1 >"$work/escape.csv"
"$tool" fit "$work/escape.csv" 2>"$work/err" >/dev/null
if grep -q $'\033' "$work/err"; then fail "an escape sequence reached the terminal"
elif ! grep -qF "'x\\x1B[31m" "$work/err" || ! grep -qF "... (206 bytes)" "$work/err"; then fail "echo not escaped/cut: $(cat "$work/err")"
elif [ "$(wc -c <"$work/err")" -gt 600 ]; then fail "message too long"; else pass; fi
printf 'ab\000cd\n20\n' >"$work/nul.csv"
expect_error "a NUL byte is shown escaped" 1 "'ab\\x00cd' is not a number" fit "$work/nul.csv"
head -c 20000000 /dev/zero | tr '\0' 'a' >"$work/long.csv"
"$tool" fit "$work/long.csv" 2>"$work/err" >/dev/null
[ "$(wc -c <"$work/err")" -lt 600 ] && grep -q "(20000000 bytes)" "$work/err" && pass || fail "a 20 MB field is echoed whole"

# --- JSON is valid UTF-8 whatever the file name; it carries the points ------
name=$(printf "$work/n\377\001.csv")
cp "$data/signed.csv" "$name"
"$tool" fit --json "$name" >"$work/utf8.json" 2>"$work/err" || fail "fit of a file with byte 0xFF in its name: $(cat "$work/err")"
python3 - "$work/utf8.json" <<'PY' && pass || fail "JSON with a 0xFF file name is not valid UTF-8 JSON"
import json, sys
raw = open(sys.argv[1], 'rb').read()
doc = json.loads(raw.decode('utf-8'))  # raises on invalid UTF-8
assert '\ufffd' in doc['sample']['source']
PY
python3 - "$work/utf8.json" <<'PY' && pass || fail "JSON points: wrong count, order or ranks"
import json, sys
doc = json.load(open(sys.argv[1], encoding='utf-8'))
pts = doc['points']
assert len(pts) == doc['sample']['units'] == 12
assert [p['failure'] for p in pts].count(True) == doc['sample']['failures']
assert all((p['median_rank'] is None) != p['failure'] for p in pts)
ranks = [p['median_rank'] for p in pts if p['failure']]
assert ranks == sorted(ranks) and 0 < ranks[0] and ranks[-1] < 1
times = [p['time'] for p in pts]
assert times == sorted(times)
PY

# --- writes cut short: a message and status 1, the old file kept, nothing left -
mkdir -p "$work/cut"
printf 'old\n' >"$work/cut/p.svg"
out=$(ulimit -f 4; "$tool" fit --plot "$work/cut/p.svg" 2>&1); status=$?
[ $status -eq 1 ] && grep -q "cannot write '$work/cut/p.svg': File too large" <<<"$out" && pass \
    || fail "a plot past the file-size limit: exit $status, $out"
[ "$(cat "$work/cut/p.svg")" = old ] && [ "$(ls -A "$work/cut")" = p.svg ] && pass \
    || fail "a plot cut short left $(ls -A "$work/cut")"
out=$( (ulimit -f 1; "$tool" fit --json >"$work/cut/out.json") 2>&1); status=$?
[ $status -eq 1 ] && grep -q "cannot write to standard output: File too large" <<<"$out" && pass \
    || fail "standard output past the file-size limit: exit $status, $out"
# A replaced plot keeps its mode.
chmod 600 "$work/cut/p.svg"
"$tool" fit --plot "$work/cut/p.svg" >/dev/null
[ "$(stat -c %a "$work/cut/p.svg")" = 600 ] && pass || fail "a replaced plot of mode 0600 became $(stat -c %a "$work/cut/p.svg")"
# Ended by a signal while it writes a large plot: nothing is left but the
# old plot or the new one (whenever the signal comes).
python3 -c '
import random
r = random.Random(5)
print("\n".join("%.6f" % r.weibullvariate(100, 1.5) for _ in range(200000)))' >"$work/cut/large.csv"
for signal in TERM INT KILL; do
    "$tool" fit --dist weibull --km --plot "$work/cut/km.png" "$work/cut/large.csv" >/dev/null 2>&1 &
    pid=$!
    sleep 0.5
    kill -$signal $pid 2>/dev/null
    wait $pid 2>/dev/null
    left=$(ls -A "$work/cut" | grep -v -x -e p.svg -e out.json -e large.csv -e km.png)
    [ -z "$left" ] && pass || fail "SIG$signal during a plot's write left $left"
done

# --- a plot of a large sample stays small and draws as PNG ----------------------
python3 -c '
import random
r = random.Random(5)
print("\n".join("%.6f" % r.weibullvariate(100, 1.5) for _ in range(400000)))' >"$work/km400k.csv"
if "$tool" fit --dist weibull --km --plot "$work/km400k.svg" "$work/km400k.csv" >/dev/null; then
    size=$(stat -c %s "$work/km400k.svg")
    [ "$size" -lt 1000000 ] && pass || fail "the Kaplan-Meier plot of 400000 failures is $size bytes"
else
    fail "the Kaplan-Meier SVG of 400000 failures"
fi
if "$tool" dist normal cdf 0 0 1 >/dev/null && "$tool" fit --plot "$work/probe.png" >/dev/null 2>&1; then
    "$tool" fit --dist weibull --km --plot "$work/km400k.png" "$work/km400k.csv" >/dev/null \
        && [ -s "$work/km400k.png" ] && pass || fail "the Kaplan-Meier PNG of 400000 failures"
fi

# --- output files are never written through a link, onto a device or an input -
mkdir -p "$work/plots"
printf 'keep\n' >"$work/plots/target"
ln -s "$work/plots/target" "$work/plots/link.svg"
expect_error "plot onto a symbolic link" 1 "it is a symbolic link" fit --plot "$work/plots/link.svg"
[ "$(cat "$work/plots/target")" = keep ] && pass || fail "the link's target was changed"
mkfifo "$work/plots/fifo.svg"
expect_error "plot onto a FIFO" 1 "it exists and is not a regular file" fit --plot "$work/plots/fifo.svg"
[ -p "$work/plots/fifo.svg" ] && pass || fail "the FIFO was replaced"
# A device node of the test's own when run as root (a faulty tool must not
# be able to replace the system's /dev/null); /dev/null, which an ordinary
# user cannot replace, otherwise.
device=/dev/null
if [ "$(id -u)" -eq 0 ] && mknod "$work/plots/null" c 1 3 2>/dev/null; then device=$work/plots/null; fi
expect_error "plot onto a device" 1 "cannot write '$device': it exists and is not a regular file" fit --plot "$device"
[ -c "$device" ] && pass || fail "$device is no longer a device"
expect_error "plot onto a folder" 1 "it exists and is not a regular file" fit --plot "$work/plots"
cp "$data/signed.csv" "$work/plots/in.csv"
expect_error "plot onto the input file" 1 "it is the input file" fit --plot "$work/plots/in.csv" "$work/plots/in.csv"
ln "$work/plots/in.csv" "$work/plots/hard.svg"
expect_error "plot onto a hard link of the input" 1 "it is the input file" fit --plot "$work/plots/hard.svg" "$work/plots/in.csv"
STDIN=$work/plots/in.csv expect_error "plot onto the standard input's file" 1 "it is the input file" fit --plot "$work/plots/in.csv" -
cmp -s "$data/signed.csv" "$work/plots/in.csv" && pass || fail "the input file was changed"
ln -s "$work/plots/elsewhere" "$work/plots/old.svg.partial"
"$tool" fit --plot "$work/plots/old.svg" >/dev/null 2>"$work/err" && [ ! -e "$work/plots/elsewhere" ] && [ -s "$work/plots/old.svg" ] \
    && pass || fail "an old .partial link was written through: $(cat "$work/err")"
ls -a "$work/plots" | grep -q '^\.old\.svg\.' && fail "a temporary file was left behind" || pass
printf 'old\n' >"$work/plots/replace.svg"
"$tool" fit --plot "$work/plots/replace.svg" >/dev/null && grep -q '<svg' "$work/plots/replace.svg" && pass || fail "a regular plot file is not replaced"
expect_error "the OS error text" 1 "cannot write '$work/no/such/dir/plot.svg': No such file or directory" fit --plot "$work/no/such/dir/plot.svg"
if [ "$(id -u)" -ne 0 ]; then
    mkdir "$work/ro"; chmod 555 "$work/ro"
    expect_error "read-only folder" 1 "Permission denied" fit --plot "$work/ro/p.svg"
fi

# --- lost standard output is a failure ----------------------------------------
for args in "fit" "fit --json" "growth" "dist normal cdf 0 0 1" "--help"; do
    # shellcheck disable=SC2086
    "$tool" $args >/dev/full 2>"$work/err"; status=$?
    [ $status -eq 1 ] && grep -q "cannot write to standard output" "$work/err" && pass \
        || fail "$args >/dev/full: exit $status, $(cat "$work/err")"
    # shellcheck disable=SC2086
    "$tool" $args >&- 2>"$work/err"; status=$?
    [ $status -eq 1 ] && pass || fail "$args with standard output closed: exit $status"
done

# --- text: plurals, signs, columns, parameter order -------------------------
printf '10\n20\n-30\n' >"$work/one_susp.csv"
"$tool" fit "$work/one_susp.csv" | grep -qx 'Units:   3 (2 failures, 1 suspension)' && pass || fail "singular 'suspension'"
printf '10\n15\n18\n20\n21\n' >"$work/falling.csv"
line=$("$tool" growth --method duane "$work/falling.csv" | grep '^Duane line')
case $line in *"+ -"*) fail "growth line prints '+ -': $line" ;; *" - "*" ln(T)") pass ;; *) fail "growth line: $line" ;; esac
printf '%s\n' 1e300 2e300 3e300 4e300 5e300 >"$work/wide_numbers.csv"
"$tool" fit "$work/wide_numbers.csv" | awk '
    /^  distribution/ { h = $0; gsub("²", "2", h); want = index(h, "parameters"); next }
    want && /^[0-9] / { n++; p = index($0, "mean"); if (!p) p = index($0, "scale"); if (p != want) bad = 1 }
    END { exit !(n == 5 && !bad) }' && pass || fail "table columns shift with long numbers"
# These five times have their best 3-parameter location at 0: the table says so.
"$tool" fit "$work/wide_numbers.csv" | grep -q '^Weibull 3-p: the correlation has no interior maximum in the location' \
    && pass || fail "rank-regression table: the 3-parameter boundary note"
"$tool" dist --help | grep -q "SHAPE first, then SCALE" && pass || fail "dist --help does not say the Weibull order"

# --- diagnoses that say what is wrong; never NaN as a result -----------------
printf '%s\n' 1e-300 2e-300 3e-300 4e-300 5e-300 >"$work/tiny.csv"
printf '%s\n' 1 2 3 4 5 >"$work/ones.csv"
printf '%s\n' 1e300 2e300 3e300 4e300 5e300 >"$work/huge.csv"
# The fits are scale-equivariant: r and the shape agree with those of 1..5.
r_of() { "$tool" fit --json "$1" | python3 -c '
import json, sys
d = json.load(sys.stdin)
print(" ".join("%s:%s:%.12g" % (f["distribution"], f["fit"], f.get("r", 0)) for f in sorted(d["fits"], key=lambda f: f["distribution"])))'; }
ref=$(r_of "$work/ones.csv")
for f in tiny huge; do
    got=$(r_of "$work/$f.csv")
    [ "$got" = "$ref" ] && pass || fail "$f times: fits '$got', expected '$ref' as for 1..5"
done
"$tool" fit --json "$work/tiny.csv" | python3 -c '
import json, sys
d = json.load(sys.stdin)
f = {x["distribution"]: x for x in d["fits"]}
assert abs(f["normal"]["parameters"]["mean"] / 3e-300 - 1) < 1e-12
assert abs(f["weibull"]["parameters"]["scale"] / 3.51363e-300 - 1) < 1e-5
' && pass || fail "normal mean of the tiny times"
printf '721272120,264\n' >"$work/one_time.csv"
expect_error "failures all at one time are no fit, whatever the rounding" 1 "no distribution fit: the fit is degenerate (the failures are all at one time" fit "$work/one_time.csv"
expected=0 check_value lognormal pdf 1e-310 0 1
printf '4294967297\n0.5\n' >"$work/wide_growth.csv"
expect_error "growth: no NaN or infinity printed" 1 "the Duane fit gives no finite cumulative MTBF at unit time for these times" growth --method duane --intervals "$work/wide_growth.csv"
expect_error "dist: no NaN result" 1 "is not a finite number" dist weibull pdf 0 0.5 1
# --- fits through the analysis library, against the stored R values -------
# (tests/reference/life: R's survival::survreg and lm, script beside them)
reference=$here/../reference/life
# data set, model, method, bounds, extra options
while read -r set model method bounds extra; do
    # shellcheck disable=SC2086
    if "$tool" fit --json --method "${method/rry/rr}" --dist "$model" $extra "$reference/$set.csv" 2>"$work/err" |
        python3 "$here/against_reference.py" "$reference/fits.tsv" "$set" "$model" "$method" "$bounds" >"$work/diff" 2>&1
    then pass; else fail "$set $model $method $bounds against R: $(cat "$work/diff" "$work/err")"; fi
done <<'CASES'
bearings weibull mle fisher
bearings weibull mle lr --bounds lr
bearings lognormal mle fisher
bearings exponential mle lr --bounds lr
bearings normal mle fisher
aml lognormal mle lr --bounds lr
aml weibull mle fisher
fluazinam weibull mle fisher
salinity lognormal mle fisher
salinity weibull mle lr --bounds lr
smokedfish weibull mle fisher
smokedfish normal mle lr --bounds lr
bearings weibull3 rr -
bearings exponential rr -
aml exponential rry - --rr y
aml lognormal rr -
groundbeef weibull mle fisher
CASES

# The same fit to 6 digits in the table.
"$tool" fit --method mle --dist weibull "$reference/bearings.csv" >"$work/mle.txt"
grep -q '^  scale η      81.8783    \[68.8865, 97.3204\]$' "$work/mle.txt" && pass || fail "mle table: scale with Fisher bounds: $(cat "$work/mle.txt")"
grep -q 'loglik -113.691   AICc 231.983   BIC 233.654   AD 0.32861' "$work/mle.txt" && pass || fail "mle table: goodness of fit"
grep -q '^Method:  maximum likelihood, 90 % two-sided Fisher-matrix bounds$' "$work/mle.txt" && pass || fail "mle table: method line"

# The JSON of a likelihood fit: the new keys and the bounds object.
"$tool" fit --json --method mle --dist weibull --ci 0.95 --b 10,50 "$reference/bearings.csv" | python3 -c '
import json, sys
f = json.load(sys.stdin)["fits"][0]
for k in ("method", "loglik", "aicc", "bic", "ad", "bounds", "parameters", "B10", "B50"):
    assert k in f, k
assert "B1" not in f
assert f["method"] == "mle"
b = f["bounds"]
assert b["level"] == 0.95 and b["type"] == "fisher" and b["sides"] == "two"
for k in ("scale", "shape", "B10", "B50"):
    lo, hi = b[k]
    assert lo < (f["parameters"].get(k) or f[k]) < hi, k
' && pass || fail "mle JSON keys and bounds"
# One-sided: the lower bound at 0.9 is the two-sided 0.8 one, the other end open.
lower=$("$tool" fit --json --method mle --dist weibull --sides lower "$reference/bearings.csv" | python3 -c '
import json, sys; print("%.12g %s" % tuple(json.load(sys.stdin)["fits"][0]["bounds"]["shape"]))')
two=$("$tool" fit --json --method mle --dist weibull --ci 0.8 "$reference/bearings.csv" | python3 -c '
import json, sys; print("%.12g" % json.load(sys.stdin)["fits"][0]["bounds"]["shape"][0])')
[ "$lower" = "$two None" ] && pass || fail "one-sided lower bound: '$lower' against '$two None'"
# Rank regression fits carry no parameter bounds, but every new key.
"$tool" fit --json --dist weibull | python3 -c '
import json, sys
f = json.load(sys.stdin)["fits"][0]
assert f["method"] == "rr" and f["bounds"] is None and f["ad"] > 0 and f["loglik"] < 0
' && pass || fail "rr JSON: method, bounds null, goodness of fit"
# --rank-by orders --dist all.
order=$("$tool" fit --json --method mle --rank-by bic | python3 -c '
import json, sys; f = json.load(sys.stdin)["fits"]; print(all(a["bic"] <= b["bic"] for a, b in zip(f, f[1:])), len(f))')
[ "$order" = "True 5" ] && pass || fail "--rank-by bic: $order"
order=$("$tool" fit --json --method mle | python3 -c '
import json, sys; f = json.load(sys.stdin)["fits"]; print(all(a["aicc"] <= b["aicc"] for a, b in zip(f, f[1:])))')
[ "$order" = "True" ] && pass || fail "mle ranks by AICc by default"

# --- the parallel reading applies the rules of one reading ----------------------
# The first row's note is no state, so --time 1 alone reads every time as a
# signed time; the rows after it end in F, which the parts read in parallel
# must not check as if each were the first row.
python3 -c '
import random, sys
r = random.Random(7)
out = ["hours,note", "%.6f,x" % r.uniform(1, 1000)] + ["%.6f,F" % r.uniform(1, 1000) for _ in range(600000)]
sys.stdout.write("\n".join(out) + "\n")' >"$work/parts.csv"
a=$("$tool" fit --time 1 --dist weibull "$work/parts.csv" 2>&1); status_a=$?
b=$(taskset -c 0 "$tool" fit --time 1 --dist weibull "$work/parts.csv" 2>&1); status_b=$?
[ $status_a -eq 0 ] && [ $status_b -eq 0 ] && [ "$a" = "$b" ] && pass \
    || fail "the reading in parts differs from one reading: $status_a '$a' against $status_b '$b'"
# A bad row far into the file is reported with its line in the whole file.
sed -i '500000s/F$/X/' "$work/parts.csv"
sed -i '500000s/,X$/,X,7/' "$work/parts.csv"
out=$("$tool" fit --time 1 --dist weibull "$work/parts.csv" 2>&1); status=$?
[ $status -eq 1 ] && grep -q "line 500000" <<<"$out" && pass || fail "a bad row in a part: $status $out"

# --- file names reach the terminal escaped -------------------------------------
odd="$work/$(printf 'e\033]0;pwned\007.csv')"
cp "$data/signed.csv" "$odd"
"$tool" fit "$odd" | head -1 | grep -q -F 'e\x1B]0;pwned\x07.csv' && pass || fail "a file name's escape sequence on the Sample line"
"$tool" fit "$odd" | head -1 | grep -q "$(printf '\033')" && fail "a raw ESC reached the terminal" || pass
out=$("$tool" fit "$odd.missing" 2>&1)
grep -q -F "cannot read '$work/e\x1B]0;pwned\x07.csv.missing'" <<<"$out" && pass || fail "a file name's escape sequence in a message: $out"
cp "$data/signed.csv" "$work/é.csv"
"$tool" fit "$work/é.csv" | head -1 | grep -q "é.csv" && pass || fail "a UTF-8 file name is shown as it is"

# --- B lives whose percentages print alike keep names of their own -------------
keys=$("$tool" fit --json --method mle --dist weibull --b 10,10.00001,99.99999999999999 | python3 -c '
import json, sys
f = json.load(sys.stdin)["fits"][0]
print(" ".join(k for k in f if k.startswith("B")), " ".join(sorted(f["bounds"])))')
[ "$keys" = "B10 B10.00001 B99.99999999999999 B10 B10.00001 B99.99999999999999 level scale shape sides type" ] && pass \
    || fail "B life names: $keys"
expect_error "a B life asked for twice" 2 "the B life at 10 % is asked for twice" fit --b 10,1,10
# Every finite double is a time for --at, the subnormal ones too.
"$tool" growth --at 1e-320 >/dev/null && pass || fail "growth --at 1e-320"
expect_error "--at 1e-400" 2 "a time must be positive and finite, not 1e-400" growth --at 1e-400
# An open end of a one-sided bound is null in JSON, for a positive quantity too.
ends=$("$tool" fit --json --method mle --dist weibull --sides upper | python3 -c '
import json, sys
b = json.load(sys.stdin)["fits"][0]["bounds"]
print(b["scale"][0], b["shape"][0], b["B10"][0] is None, b["B10"][1] > 0)')
[ "$ends" = "None None True True" ] && pass || fail "open ends of one-sided bounds: $ends"

# --- a column name that two columns carry ---------------------------------------
printf 'hours,hours,state\n10,100,F\n20,200,F\n30,300,F\n45,350,F\n' >"$work/twice.csv"
out=$("$tool" fit --time hours "$work/twice.csv" 2>"$work/err"); status=$?
[ $status -eq 2 ] && grep -q -- "--time hours: columns 1 and 2 are both named 'hours'; give the column's number" "$work/err" \
    && [ -z "$out" ] && pass || fail "an ambiguous --time name: exit $status, $(cat "$work/err")"
"$tool" fit --time 2 "$work/twice.csv" | grep -q "^Units:   4" && pass || fail "--time 2 picks the second hours column"

# --- interval rows -------------------------------------------------------------
# The censored sample written as interval rows (an empty upper: suspended)
# gives the same likelihood fit as its signed form.
printf 'from,to\n' >"$work/as_intervals.csv"
grep -v '^#' "$data/signed.csv" | awk '{ if ($1 > 0) print $1 "," $1; else print -$1 "," }' >>"$work/as_intervals.csv"
# The same units in another form and order: the same fit, bit for bit (the
# library fits every data set in one order).
python3 - "$tool" "$data/signed.csv" "$work/as_intervals.csv" <<'PY' && pass || fail "interval rows of exact failures and suspensions give another fit"
import json, subprocess, sys
tool, a, b = sys.argv[1:4]
def fits(path):
    out = subprocess.run([tool, "fit", "--json", "--method", "mle", path], check=True, capture_output=True, text=True)
    return json.loads(out.stdout)["fits"]
assert fits(a) == fits(b)
PY
printf 'hours,end\n3,3\n,8\n5,9\n12,\n20,20\n7,11\n' >"$work/mixed.csv"
c=$("$tool" fit --json --method mle --dist weibull --lower hours --upper end "$work/mixed.csv" | python3 -c '
import json, sys; d = json.load(sys.stdin); s = d["sample"]; print(s["units"], s["failures"], s["suspensions"], s["censored_failures"], len(d["points"]))')
[ "$c" = "6 5 1 3 6" ] && pass || fail "--lower/--upper with a header: $c"
printf '3,3\n,8\n5,9\n12,\n20,20\n7,11\n' >"$work/mixed_noheader.csv"
d=$("$tool" fit --json --method mle --dist weibull --lower 1 --upper 2 "$work/mixed_noheader.csv" | sed 's/.*"fits"//')
e=$("$tool" fit --json --method mle --dist weibull --lower hours --upper end "$work/mixed.csv" | sed 's/.*"fits"//')
[ "$d" = "$e" ] && pass || fail "--lower/--upper by column number"
printf 'lower,upper,count\n' >"$work/bad_interval.csv"
rejects() { # NAME CSV-TEXT STATUS MESSAGE ARGS...
    local name=$1 text=$2 status=$3 message=$4; shift 4
    printf "$text" >"$work/case.csv"
    expect_error "$name" "$status" "$message" "$@" "$work/case.csv"
}
rejects "interval: upper below lower" 'lower,upper\n5,3\n' 1 "line 2, column 2: the upper time '3' is below the lower time '5'" fit --method mle
rejects "interval: both empty" 'lower,upper\n5,6\n,\n' 1 "line 3: both the lower and the upper time are empty" fit --method mle
rejects "interval: negative lower" 'lower,upper\n-1,6\n' 1 "the lower time '-1' is negative" fit --method mle
rejects "interval: zero upper" 'lower,upper\n,0\n' 1 "the upper time '0' must be positive" fit --method mle
rejects "interval: lower only" 'lower,count\n5,1\n' 1 "a lower time column but no upper one" fit --method mle
rejects "interval: with a state" 'lower,upper,state\n5,6,F\n' 1 "also a state column" fit --method mle
rejects "interval: text" 'lower,upper\n5,abc\n' 1 "line 2, column 2: 'abc' is not a number" fit --method mle
rejects "interval: rank regression" 'start,end\n5,6\n7,7\n8,8\n' 1 "rank regression cannot place on the plot: fit them with --method mle" fit
rejects "interval: growth" 'lower,upper\n5,6\n' 1 "lower and upper time columns" growth
rejects "interval: Kaplan-Meier" 'lower,upper\n5,6\n7,7\n9,9\n' 1 "--km: the Kaplan-Meier estimate takes exact failures and suspensions" fit --method mle --km
expect_error "--lower without --upper" 2 "--lower and --upper go together" fit --method mle --lower 1 "$data/signed.csv"

# --- errors of the new options --------------------------------------------------
printf '10\n-20\n-30\n' >"$work/one.csv"
printf '%s\n' -1 -2 >"$work/none.csv"
expect_error "mle: all suspended" 1 "every unit is suspended" fit --method mle "$work/none.csv"
expect_error "mle: one failure, two parameters" 1 "needs at least 2" fit --method mle --dist weibull "$work/one.csv"
expect_error "--ci out of range" 2 "--ci: the confidence level must lie strictly between 0 and 1" fit --method mle --ci 1.5
expect_error "--ci zero" 2 "--ci: the confidence level must lie strictly between 0 and 1" fit --ci 0
expect_error "--rank-by r with mle" 2 "--rank-by r ranks rank-regression fits" fit --method mle --rank-by r
expect_error "--bounds with rr" 2 "--bounds chooses the bounds of a likelihood fit" fit --bounds lr
expect_error "one-sided at a low level" 2 "a one-sided bound needs a level above 0.5" fit --method mle --sides upper --ci 0.4
expect_error "--b outside (0, 100)" 2 "--b: a B life is at a percentage strictly between 0 and 100" fit --b 0,10
expect_error "--b not a number" 2 "--b" fit --b x
expect_error "unknown method" 2 "--method: ls not in" fit --method ls
expect_error "unknown bounds" 2 "--bounds: wald not in" fit --method mle --bounds wald
expect_error "standard input twice" 2 "standard input (-) can be read only once" fit - -
expect_error "an empty second FILE" 2 "FILE is an empty name" fit "$data/signed.csv" ""
printf '10\n' >"$work/only_one.csv"
# AICc of two units and two parameters is no number: "-" and null, never inf or NaN.
printf '10\n20\n' >"$work/two_units.csv"
"$tool" fit --dist weibull "$work/two_units.csv" | grep -q '^1 Weibull       -6.51477   -          14.4158    0.266665$' && pass || fail "AICc of two units in the table"
"$tool" fit --json --method mle --dist weibull "$work/two_units.csv" | python3 -c '
import json, sys; f = json.load(sys.stdin)["fits"][0]; assert f["aicc"] is None and f["bic"] is not None' && pass || fail "AICc of two units in JSON"
printf '1e-300\n2e-300\n' >"$work/two_tiny.csv"
# No NaN reaches the output of any model (a failure short of its parameters is a reason, not a number).
for method in rr mle; do
    out=$("$tool" fit --method "$method" --json "$data/signed.csv" 2>&1)
    case $out in *NaN*|*nan*|*inf*) fail "$method prints a non-number: $out" ;; *) pass ;; esac
done

# --- Kaplan-Meier ------------------------------------------------------------------
# aml against survival::survfit (conf.type "log"), at 0.90.
"$tool" fit --json --km --dist weibull "$reference/aml.csv" | python3 -c '
import json, sys
km = json.load(sys.stdin)["kaplan_meier"]
ref = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.startswith("aml\t0.9\t")]
assert len(ref) == len(km), (len(ref), len(km))
for r, k in zip(ref, km):
    t, n, d, s, se, lo, hi = map(float, r[2:])
    assert k["time"] == t and k["at_risk"] == n and k["failed"] == d
    for got, want in ((k["reliability"], s), (k["se"], se), (k["lower"], lo), (k["upper"], hi)):
        assert abs(got - want) <= 1e-9 * max(abs(want), 1), (t, got, want)
' "$reference/km.tsv" && pass || fail "--km: Kaplan-Meier of aml against R"
"$tool" fit --km --dist weibull "$reference/aml.csv" | grep -q '^Kaplan-Meier estimate, 90 % two-sided bounds' && pass || fail "--km table"

# --- rescaling of extreme times, by likelihood too --------------------------------
awk -F, 'NR > 1 { for (i = 0; i < $3; i++) print $1 * 1e-250 }' "$reference/bearings.csv" >"$work/bearings_tiny.csv"
awk -F, 'NR > 1 { for (i = 0; i < $3; i++) print $1 }' "$reference/bearings.csv" >"$work/bearings_plain.csv"
python3 - "$tool" "$work/bearings_plain.csv" "$work/bearings_tiny.csv" <<'PY' && pass || fail "mle of times scaled by 1e-250"
import json, math, subprocess, sys
tool, plain, tiny = sys.argv[1:4]
def fit(path):
    out = subprocess.run([tool, "fit", "--json", "--method", "mle", "--dist", "weibull", path], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)["fits"][0]
a, b = fit(plain), fit(tiny)
assert abs(b["parameters"]["scale"] / (a["parameters"]["scale"] * 1e-250) - 1) < 1e-9
assert abs(b["parameters"]["shape"] / a["parameters"]["shape"] - 1) < 1e-9
assert abs(b["bounds"]["B10"][0] / (a["bounds"]["B10"][0] * 1e-250) - 1) < 1e-8
# The density of each of the 23 failures grows by 1e250.
assert abs(b["loglik"] - (a["loglik"] + 23 * 250 * math.log(10))) < 1e-6 * abs(b["loglik"])
PY

# --- several files -------------------------------------------------------------------
"$tool" fit --json --dist weibull "$data/signed.csv" "$reference/bearings.csv" | python3 -c '
import json, sys
d = json.load(sys.stdin)
s = d["samples"]
assert len(s) == 2 and s[0]["sample"]["units"] == 12 and s[1]["sample"]["units"] == 23
assert all(x["fits"][0]["distribution"] == "weibull" for x in s)
' && pass || fail "two files: a JSON array under samples"
[ "$("$tool" fit --dist weibull "$data/signed.csv" "$reference/bearings.csv" | grep -c '^Sample:')" = 2 ] && pass || fail "two files: two table sections"
expect_error "second file bad" 1 "only_one.csv: the sample has 1 failure" fit "$data/signed.csv" "$work/only_one.csv"

# --- plots with bands, Kaplan-Meier and two samples ----------------------------------
"$tool" fit --method mle --dist weibull --ci 0.9 --km --plot "$work/bands.svg" "$data/signed.csv" >/dev/null || fail "plot with bands and KM"
xmllint --noout "$work/bands.svg" && pass || fail "bands.svg is not well-formed"
[ "$(svg_count "$work/bands.svg" "//*[contains(@class,'band')]")" -ge 1 ] && pass || fail "bands.svg has no band"
[ "$(svg_count "$work/bands.svg" "//*[contains(@class,'km')]")" -ge 1 ] && pass || fail "bands.svg has no Kaplan-Meier estimate"
grep -q 'Fisher bounds' "$work/bands.svg" && grep -q 'maximum likelihood' "$work/bands.svg" && pass || fail "bands.svg legend"
"$tool" fit --ci 0.9 --dist weibull --plot "$work/rr_bands.svg" "$data/signed.csv" >/dev/null
grep -q 'beta-binomial bounds' "$work/rr_bands.svg" && pass || fail "rank regression band is beta-binomial"
"$tool" fit --dist weibull --plot "$work/two.svg" "$data/signed.csv" "$reference/bearings.csv" >/dev/null || fail "two samples plot"
[ "$(svg_count "$work/two.svg" "//*[local-name()='path'][@class='fit-line']")" = 2 ] && pass || fail "two samples: two fitted lines"
# --- the models on their papers ---------------------------------------------------
models_data=$data/models
# The legend's text, its wrapped lines joined.
legend_text() {
    python3 -c '
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(" ".join(e.text or "" for e in root.iter() if e.get("class") == "legend-text"))' "$1"
}
# Left- and interval-censored data: Turnbull's estimate as the points, one
# at the upper end of each innermost interval whose F lies inside (0, 1),
# rising with time; the legend says what they are.
turnbull_points() {
    "$tool" nonparametric --estimate turnbull --json "$1" | python3 -c '
import json, sys
print(sum(1 for i in json.load(sys.stdin)["intervals"] if i["upper"] is not None and 0 < 1 - i["survival"] < 1))'
}
points_rise() {
    python3 -c '
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
pts = sorted((float(e.get("cx")), float(e.get("cy"))) for e in root.iter() if e.get("class") == "point")
assert pts and all(b[1] <= a[1] for a, b in zip(pts, pts[1:])), pts' "$1"
}
for set in "$reference/smokedfish.csv" "$here/../reference/nonparametric/cracks.csv" "$models_data/gamma_sim.csv"; do
    name=$(basename "$set" .csv)
    "$tool" fit --method mle --dist weibull --plot "$work/interval_$name.svg" "$set" >/dev/null || fail "interval plot of $name"
    [ "$(svg_count "$work/interval_$name.svg" "//*[local-name()='circle'][@class='point']")" = "$(turnbull_points "$set")" ] \
        && pass || fail "$name: a point per innermost interval of Turnbull's estimate"
    points_rise "$work/interval_$name.svg" && pass || fail "$name: Turnbull's points do not rise with time"
    legend_text "$work/interval_$name.svg" | grep -q "points: Turnbull's estimate of F at the upper end of each innermost interval" \
        && pass || fail "$name: the legend does not say what the points are"
done
# Beyond 1000 rows the plot draws no Turnbull points (its iteration would
# take minutes), says so, and its time axis still covers the data (with no
# point and no suspension to place it by).
awk 'BEGIN { print "lower,upper"; for (i = 1; i <= 1001; i++) printf "%d,%d\n", i, i + 5 + i % 7 }' >"$work/many_intervals.csv"
"$tool" fit --method mle --dist weibull --plot "$work/many_intervals.svg" "$work/many_intervals.csv" >/dev/null \
    && legend_text "$work/many_intervals.svg" | grep -q "no points: Turnbull's estimate is drawn for at most 1000 rows of data, these have 1001" \
    && [ "$(svg_count "$work/many_intervals.svg" "//*[@class='point']")" = 0 ] \
    && [ "$(svg_count "$work/many_intervals.svg" "//*[local-name()='text'][contains(@class,'tick-label x')][.='1000']")" = 1 ] \
    && pass || fail "interval data beyond 1000 rows: no points, said, on an axis covering the data"
# The gamma model on its own paper at the fitted shape: the fit is a straight
# line (through the origin) on a linear time axis; inside the frame every
# point of the line lies on the line through its ends (straight_line SVG
# INDEX PIXELS: the INDEX-th line of the gamma panel, within PIXELS).
straight_line() {
    python3 -c '
import re, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
# The gamma panel: its frame and its lines.
root = next(g for g in root.iter() if g.get("class") == "panel"
            and any(t.get("class") == "title" and t.text.startswith("Gamma") for t in g.iter()))
frame = next(e for e in root.iter() if e.get("class") == "frame-border")
x0, y0 = float(frame.get("x")), float(frame.get("y"))
x1, y1 = x0 + float(frame.get("width")), y0 + float(frame.get("height"))
lines = [e for e in root.iter() if e.get("class") == "fit-line"]
d = lines[int(sys.argv[2])].get("d")
pts = [(float(a), float(b)) for a, b in re.findall(r"(-?[0-9.]+),(-?[0-9.]+)", d)]
pts = [p for p in pts if x0 < p[0] < x1 and y0 < p[1] < y1]
(ax, ay), (bx, by) = pts[0], pts[-1]
bend = max(abs((by - ay) * (x - ax) - (bx - ax) * (y - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2) ** 0.5 for x, y in pts)
sys.exit(0 if len(pts) > 20 and bend < float(sys.argv[3]) else 1)' "$@"
}
gamma_shape() { "$tool" fit --method mle --dist gamma --json "$1" | python3 -c 'import json, sys; print("%.6g" % json.load(sys.stdin)["fits"][0]["parameters"]["shape"])'; }
"$tool" fit --method mle --dist gamma --ci 0.9 --plot "$work/gamma.svg" "$models_data/gamma_sim.csv" >/dev/null || fail "gamma plot"
k=$(gamma_shape "$models_data/gamma_sim.csv")
[ "$(svg_count "$work/gamma.svg" "//*[local-name()='text'][@class='title'][.='Gamma probability plot (shape k = $k)']")" = 1 ] \
    && pass || fail "the gamma paper's title names its shape $k"
straight_line "$work/gamma.svg" 0 0.5 && pass || fail "the gamma fit is no straight line on its paper"
legend_text "$work/gamma.svg" | grep -q "gamma paper at the fit's shape k = $k: the fit is a straight line through the origin" \
    && pass || fail "the gamma paper's legend"
[ "$(svg_count "$work/gamma.svg" "//*[contains(@class,'band')]")" -ge 1 ] && pass || fail "the gamma fit's band"
! grep -q 'log scale' "$work/gamma.svg" && pass || fail "the gamma paper's time axis is linear"
# Two samples: the paper at the best-ranked gamma fit's shape (the fans'
# gamma fit ranks second there, the simulated sample's first), said in the
# legend; that fit is the straight one. The simulated times times 40, on the
# fans' scale, have the same shape.
awk -F, 'NR == 1 { print; next } { printf "%s,%s,%s\n", ($1 == "" ? "" : $1 * 40), ($2 == "" ? "" : $2 * 40), $3 }' \
    "$models_data/gamma_sim.csv" >"$work/gamma_sim_40.csv"
"$tool" fit --method mle --dist gamma,lognormal --plot "$work/gammas.svg" "$models_data/genfan.csv" "$work/gamma_sim_40.csv" >/dev/null \
    || fail "two gamma fits on one plot"
legend_text "$work/gammas.svg" | grep -qF "gamma paper at shape k = $k, that of the best-ranked gamma fit ($work/gamma_sim_40.csv, rank 1)" \
    && pass || fail "two gamma fits: the paper's shape and whose it is"
straight_line "$work/gammas.svg" 1 0.5 && pass || fail "two gamma fits: the best-ranked one is no straight line"
! straight_line "$work/gammas.svg" 0 5 && pass || fail "two gamma fits: the fans' fit of another shape is straight too"
# Each fit names its own model, also as a curve on another model's paper.
for case in "weibull_mixture mixture_sim Weibull mixture" "weibull_competing competing_sim Weibull competing" \
            "lognormal3 lognormal3_sim Log-normal 3-p" "exponential2 lognormal3_sim Exponential 2-p"; do
    set -- $case
    model=$1 file=$2; shift 2
    "$tool" fit --method mle --dist "$model" --ci 0.9 --plot "$work/$model.svg" "$models_data/$file.csv" >/dev/null || fail "$model plot"
    text=$(legend_text "$work/$model.svg")
    case $text in
        *"$* fit, maximum likelihood; "*) pass ;;
        *) fail "$model: the legend does not name its model: $text" ;;
    esac
    case $text in *"Weibull fit"*|*"Log-normal fit"*) fail "$model: the legend names the paper's model: $text" ;; *) pass ;; esac
    [ "$(svg_count "$work/$model.svg" "//*[contains(@class,'band')]")" -ge 1 ] && pass || fail "$model: no band"
done
"$tool" fit --method mle --dist exponential --plot "$work/exponential.svg" >/dev/null
legend_text "$work/exponential.svg" | grep -q 'Exponential fit, maximum likelihood; ' && pass || fail "the exponential fit's legend"
# A defective population's curve levels off at its proportion p and is never
# drawn above it: on Weibull paper the pixel row of F is linear in
# ln(-ln(1 - F)), placed by the labelled ticks 1 % and 10 %.
"$tool" fit --method mle --dist weibull_defective --ci 0.9 --plot "$work/defective.svg" "$models_data/ic_lfp.csv" >/dev/null \
    || fail "defective plot"
p=$("$tool" fit --method mle --dist weibull_defective --json "$models_data/ic_lfp.csv" | python3 -c 'import json, sys; print(json.load(sys.stdin)["fits"][0]["parameters"]["proportion"])')
python3 -c '
import math, re, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
p = float(sys.argv[2])
tick = {e.text: float(e.get("y")) - 4 for e in root.iter() if e.get("class") == "tick-label y"}
w = lambda F: math.log(-math.log1p(-F))
a, b = tick["1"], tick["10"]
row = lambda F: a + (w(F) - w(0.01)) / (w(0.1) - w(0.01)) * (b - a)
d = next(e for e in root.iter() if e.get("class") == "fit-line").get("d")
ys = [float(y) for y in re.findall(r",(-?[0-9.]+)", d)]
assert min(ys) >= row(p) - 0.02, (min(ys), row(p))
assert abs(ys[-1] - row(p)) < 1, (ys[-1], row(p))' "$work/defective.svg" "$p" \
    && pass || fail "the defective curve does not level off at its proportion $p"
[ "$(svg_count "$work/defective.svg" "//*[contains(@class,'band')]")" -ge 1 ] && pass || fail "defective: no band"
# A B life never reached: the text says so, the JSON has null.
"$tool" fit --method mle --dist weibull_defective --b 0.5,50 "$models_data/ic_lfp.csv" >"$work/defective.txt"
grep -Eq '^  B50 life +never reached$' "$work/defective.txt" && ! grep -q 'inf' "$work/defective.txt" \
    && pass || fail "a B life never reached: $(cat "$work/defective.txt")"
"$tool" fit --method mle --dist weibull_defective --b 0.5,50 --json "$models_data/ic_lfp.csv" | python3 -c '
import json, sys
f = json.load(sys.stdin)["fits"][0]
assert f["B50"] is None and f["bounds"]["B50"] is None and f["B0.5"] > 0 and len(f["bounds"]["B0.5"]) == 2, f' \
    && pass || fail "a B life never reached in the JSON"
# Ten models in the rank-regression table: the ranks stay apart from the names.
"$tool" fit --dist all,loglogistic,gumbel,lognormal3,exponential2,gamma "$models_data/genfan.csv" >"$work/ten.txt"
grep -q '^10 Gamma  *no fit: ' "$work/ten.txt" && grep -q '^1  Exponential ' "$work/ten.txt" \
    && pass || fail "ten ranks: $(cat "$work/ten.txt")"
"$tool" fit --method mle --dist weibull --ci 0.95 --sides lower --bounds lr --plot "$work/one_sided.svg" "$data/signed.csv" >/dev/null
grep -q '95 % one-sided lower likelihood-ratio bounds' "$work/one_sided.svg" && [ "$(svg_count "$work/one_sided.svg" "//*[contains(@class,'band')]")" -ge 1 ] \
    && pass || fail "one-sided band at 95 %"
# A one-sided band lies on the side of its bound in the table: a lower bound
# on time is a higher F, above the line (smaller y on the page); an upper
# bound on time lies below it. Checked at the band's first time.
band_side() {
    python3 -c '
import re, sys
svg = open(sys.argv[1]).read()
def points(cls):
    return [[tuple(map(float, p.split(","))) for p in re.findall(r"-?[0-9.]+,-?[0-9.]+", d)]
            for d in re.findall(r"<path class=\"" + cls + r"\"[^>]* d=\"([^\"]*)\"", svg)]
line = points("fit-line")[0]
edges = points("band-edge")
x = edges[0][0][0]
y_line = next(q[1] + (p[1] - q[1]) * (x - q[0]) / (p[0] - q[0]) for q, p in zip(line, line[1:]) if q[0] <= x <= p[0])
far = [e[0][1] for e in edges if abs(e[0][1] - y_line) > 2]
print("above" if far and all(y < y_line for y in far) else "below" if far and all(y > y_line for y in far) else "unclear")
' "$1"
}
for method in "--method mle" ""; do
    "$tool" fit $method --dist weibull --ci 0.9 --sides lower --plot "$work/side_lower.svg" "$data/signed.csv" >/dev/null
    "$tool" fit $method --dist weibull --ci 0.9 --sides upper --plot "$work/side_upper.svg" "$data/signed.csv" >/dev/null
    [ "$(band_side "$work/side_lower.svg")" = above ] && pass || fail "fit $method --sides lower: band not at the shorter times"
    [ "$(band_side "$work/side_upper.svg")" = below ] && pass || fail "fit $method --sides upper: band not at the longer times"
    legend=$([ -n "$method" ] && echo Fisher || echo beta-binomial)
    grep -q "one-sided lower $legend bounds on time (an upper bound on F)" "$work/side_lower.svg" && pass || fail "fit $method: the one-sided band's legend names its side"
done
# Band edges never fall with time (y on the page never grows along x); a
# beta-binomial band stops at the first and last rank, not running flat.
band_edges_rise() {
    python3 -c '
import re, sys
svg, strict = open(sys.argv[1]).read(), sys.argv[2] == "strict"
edges = [[tuple(map(float, p.split(","))) for p in re.findall(r"-?[0-9.]+,-?[0-9.]+", d)]
         for d in re.findall(r"<path class=\"band-edge\"[^>]* d=\"([^\"]*)\"", svg)]
assert edges
# Points beyond the frame are drawn on it: segments along the frame are skipped.
ys = [y for e in edges for _, y in e]
xs = [x for e in edges for x, _ in e]
for e in edges:
    for (x0, y0), (x1, y1) in zip(e, e[1:]):
        if y0 == y1 and y0 in (min(ys), max(ys)) or x0 == x1 == max(xs):
            continue
        assert x1 > x0 and (y1 < y0 - 1e-9 if strict else y1 <= y0 + 1e-9), (x0, y0, x1, y1)
' "$1" "$2"
}
"$tool" fit --dist weibull --ci 0.9 --plot "$work/rr_band.svg" "$data/signed.csv" >/dev/null
band_edges_rise "$work/rr_band.svg" strict && pass || fail "beta-binomial band runs flat beyond the ranks"
"$tool" fit --method mle --dist weibull3 --ci 0.9 --plot "$work/w3_band.svg" >/dev/null
band_edges_rise "$work/w3_band.svg" monotone && grep -q 'clipped where it would fall with time' "$work/w3_band.svg" \
    && pass || fail "Weibull 3-p band is not monotone, or its clipping unsaid"
# --dist all draws one fit per paper: the legend and the text name the others.
"$tool" fit --plot "$work/left_out.svg" >"$work/left_out.txt"
[ "$(grep -o 'not drawn here: [A-Za-z0-9 -]* (rank [0-9])' "$work/left_out.svg" | wc -l)" = 2 ] && pass || fail "legend names the fits not drawn"
grep -q '^(each paper shows its best-ranked fit; not drawn: ' "$work/left_out.txt" && pass || fail "text names the fits not drawn"
model_plots="interval_smokedfish interval_cracks interval_gamma_sim gamma gammas weibull_mixture weibull_competing lognormal3 exponential2 defective"
for f in bands rr_bands two one_sided $model_plots; do
    rsvg-convert "$work/$f.svg" -o "$work/$f.png" 2>"$work/err" && pass || fail "$f.svg does not render: $(cat "$work/err")"
done
# DRAVIK3_KEEP_PLOTS=DIR keeps them there, to look at.
for f in bands two $model_plots; do cp "$work/$f.png" "${DRAVIK3_KEEP_PLOTS:-$work}/" 2>/dev/null || true; done

# --- Crow-AMSAA growth against the stored reference values ------------------
# tests/reference/growth holds the data sets and the values computed from the
# handbook's closed forms in R (make_reference.R); the tool must give them.
refs=$here/../reference/growth/reference_values.inc
python3 - "$refs" "$work" <<'PY' || fail "cannot read the growth reference values"
import re, sys
text = open(sys.argv[1]).read()
for name, body in re.findall(r'std::vector<double> (\w+)_times\{([^}]*)\}', text):
    with open(f"{sys.argv[2]}/ref_{name}.csv", "w") as f:
        f.write("".join(v.strip() + "\n" for v in body.split(",")))
PY
# Each case: the reference fit, the data set (or "builtin"), the options.
growth_matches() {
    local id=$1 set=$2; shift 2
    local file=()
    [ "$set" = builtin ] || file=("$work/ref_$set.csv")
    "$tool" growth --json --at 1000 "$@" "${file[@]}" >"$work/crow.json" 2>"$work/err" \
        || { fail "growth $id: $(cat "$work/err")"; return; }
    python3 - "$refs" "$id" "$work/crow.json" <<'PY' && pass || fail "growth $id: differs from the reference values"
import json, re, sys
refs = {q: float(v) for f, q, v in re.findall(r'\{"(\w+)", "([\w.]+)", ([-+0-9.e]+)\}', open(sys.argv[1]).read())
        if f == sys.argv[2]}
c = json.load(open(sys.argv[3]))["crow_amsaa"]
b, tr = c["bounds"], c["trend"]
got = {"beta": c["beta"], "beta_unbiased": c["beta_unbiased"], "lambda": c["lambda"],
       "log_likelihood": c["log_likelihood"],
       "end.cumulative_mtbf": c["cumulative_mtbf"], "end.instantaneous_mtbf": c["instantaneous_mtbf"],
       "end.intensity": c["failure_intensity"],
       "at.cumulative_mtbf": c["at"]["cumulative_mtbf"], "at.instantaneous_mtbf": c["at"]["instantaneous_mtbf"],
       "at.intensity": c["at"]["failure_intensity"],
       "beta.lower": b["beta"][0], "beta.upper": b["beta"][1],
       "lambda.lower": b["lambda"][0], "lambda.upper": b["lambda"][1],
       "mtbf.lower": b["instantaneous_mtbf"][0], "mtbf.upper": b["instantaneous_mtbf"][1],
       "cvm.statistic": c["cramer_von_mises"]["statistic"],
       "laplace.statistic": tr["laplace"]["statistic"], "laplace.p_value": tr["laplace"]["p_value"],
       "mil.statistic": tr["mil_hdbk_189"]["statistic"], "mil.p_value": tr["mil_hdbk_189"]["p_value"],
       "mil.lower": tr["mil_hdbk_189"]["acceptance"][0], "mil.upper": tr["mil_hdbk_189"]["acceptance"][1]}
# Closed forms to 1e-9; the exact failure-terminated MTBF bounds (quadrature)
# and the p-values to 1e-7, as the library's own tests.
loose = {"mtbf.lower", "mtbf.upper", "laplace.p_value", "mil.p_value"}
assert len(refs) == len(got), sorted(set(refs) ^ set(got))
bad = [(q, got[q], v) for q, v in refs.items() if abs(got[q] - v) > (1e-7 if q in loose else 1e-9) * abs(v)]
assert not bad, bad
assert c["bounds"]["level"] == 0.9 and c["cramer_von_mises"]["significance"] == 0.1
PY
}
growth_matches sample22_failure builtin
growth_matches sample22_time620 builtin --end 620
growth_matches sample22_time700 builtin --end 700
growth_matches halfbeak_failure halfbeak
growth_matches halfbeak_time26 halfbeak --end 26
growth_matches even20_time205 even20 --end 205
growth_matches slope_change_failure slope_change
growth_matches ties_time80 ties --end 80

# Verdicts in words and in the JSON: each case the data set, options, the
# JSON's termination, Cramer-von Mises verdict, Laplace and MIL-HDBK-189
# verdicts, and the table's words for them.
verdicts() {
    local name=$1 set=$2 want=$3 words=$4; shift 4
    local file=()
    [ "$set" = builtin ] || file=("$work/ref_$set.csv")
    local got
    got=$("$tool" growth --json "$@" "${file[@]}" | python3 -c '
import json, sys
c = json.load(sys.stdin)["crow_amsaa"]
print(c["termination"], c["cramer_von_mises"]["passed"], c["trend"]["laplace"]["verdict"], "/", c["trend"]["mil_hdbk_189"]["verdict"])')
    [ "$got" = "$want" ] && pass || fail "$name: '$got', expected '$want'"
    "$tool" growth "$@" "${file[@]}" >"$work/table" && grep -qF "$words" "$work/table" \
        && pass || fail "$name: the table lacks '$words': $(cat "$work/table")"
}
verdicts "built-in sample: fits, growth" builtin "failure True growth / growth" \
    "the power law fits these data (not rejected)"
verdicts "a change of slope: the power law does not fit" slope_change "failure False no significant trend / growth" \
    "the power law does not fit these data (rejected)"
verdicts "evenly spaced failures: no trend" even20 "time True no significant trend / no significant trend" \
    "Laplace        U = 0.188926, p = 0.8502: no significant trend" --end 205
verdicts "the diesel engine: deterioration" halfbeak "failure False deterioration / deterioration" \
    "significant deterioration (the failures come closer together)"

# The table shows the reference values to its 6 digits, and names the
# method of each bound.
"$tool" growth --end 700 >"$work/table"
python3 - "$refs" "$work/table" <<'PY' && pass || fail "growth table: values or methods differ: $(cat "$work/table")"
import re, sys
refs = {q: float(v) for f, q, v in re.findall(r'\{"(\w+)", "([\w.]+)", ([-+0-9.e]+)\}', open(sys.argv[1]).read())
        if f == "sample22_time700"}
t = open(sys.argv[2], encoding="utf-8").read()
six = lambda q: "%.6g" % refs[q]
for line in ["β                                 %s" % six("beta"),
             "β unbiased, (n - 1)/n β           %s" % six("beta_unbiased"),
             "instantaneous MTBF                %s" % six("end.instantaneous_mtbf"),
             "%s to %s" % (six("beta.lower"), six("beta.upper")),
             "%s to %s" % (six("mtbf.lower"), six("mtbf.upper")),
             "time-terminated at T = 700", "90 % two-sided bounds",
             "instantaneous MTBF: fisher matrix", "β: chi-square"]:
    assert line in t, line
PY

# Grouped data (interval end times and counts) against the reference values.
grouped_matches() {
    local id=$1 file=$2
    "$tool" growth --grouped --json "$file" >"$work/grouped.json" 2>"$work/err" \
        || { fail "grouped $id: $(cat "$work/err")"; return; }
    python3 - "$refs" "$id" "$work/grouped.json" <<'PY' && pass || fail "grouped $id: differs from the reference values"
import json, re, sys
refs = {q: float(v) for f, q, v in re.findall(r'\{"(\w+)", "([\w.]+)", ([-+0-9.e]+)\}', open(sys.argv[1]).read())
        if f == sys.argv[2]}
c = json.load(open(sys.argv[3]))["crow_amsaa"]
got = {"beta": c["beta"], "lambda": c["lambda"], "log_likelihood": c["log_likelihood"],
       "end.instantaneous_mtbf": c["instantaneous_mtbf"], "chi2.statistic": c["chi_square"]["statistic"],
       "chi2.p_value": c["chi_square"]["p_value"], "chi2.critical": c["chi_square"]["critical_value"]}
for i, iv in enumerate(c["intervals"]):
    got["expected.%d" % (i + 1)] = iv["expected"]
assert set(got) == set(refs), sorted(set(refs) ^ set(got))
bad = [(q, got[q], v) for q, v in refs.items() if abs(got[q] - v) > (1e-7 if q == "chi2.p_value" else 1e-9) * abs(v)]
assert not bad, bad
assert c["data"] == "grouped" and c["chi_square"]["passed"] == (sys.argv[2] == "sample22_grouped")
PY
}
grouped_matches sample22_grouped "$data/growth_grouped.csv"
grouped_matches grouped_misfit "$data/growth_grouped_misfit.csv"
"$tool" growth --grouped "$data/growth_grouped_misfit.csv" | grep -qF "the power law does not fit these data (rejected)" \
    && pass || fail "grouped misfit: no verdict in words"
# Two unnamed columns of 0s and 1s are counts with --grouped, not states.
printf '10,1\n20,1\n30,0\n40,1\n50,1\n' >"$work/grouped01.csv"
"$tool" growth --grouped --json "$work/grouped01.csv" | python3 -c '
import json, sys
c = json.load(sys.stdin)["crow_amsaa"]
assert c["failures"] == 4 and [i["observed"] for i in c["intervals"]] == [1, 1, 0, 1, 1]' \
    && pass || fail "grouped: a 0/1 count column was read as states"

# Simultaneous failures: a repeated cumulative time and a zero time between
# failures after the first are the same data.
printf '5\n12\n12\n30\n' >"$work/tie_cumulative.csv"
printf '5\n7\n0\n18\n' >"$work/tie_intervals.csv"
a=$("$tool" growth --method all --json "$work/tie_cumulative.csv" | sed 's/.*"duane"/"duane"/')
b=$("$tool" growth --method all --json --intervals "$work/tie_intervals.csv" | sed 's/.*"duane"/"duane"/')
[ -n "$a" ] && [ "$a" = "$b" ] && pass || fail "growth: a repeated time and a zero interval differ"

# --method all prints both; the JSON keeps the Duane keys with every method.
"$tool" growth --method all >"$work/table"
grep -q '^Duane line: ' "$work/table" && grep -q '^Crow-AMSAA power law' "$work/table" && pass || fail "--method all: $(cat "$work/table")"
"$tool" growth | grep -q '^Duane line' && fail "--method crow printed the Duane line" || pass
for m in crow all; do
    "$tool" growth --method $m --json | python3 -c '
import json, sys
d = json.load(sys.stdin)
assert {"duane", "power_law", "last_failure", "crow_amsaa"} <= set(d)' && pass || fail "--method $m: JSON keys"
done
"$tool" growth --method duane --json | grep -q crow_amsaa && fail "--method duane made a Crow-AMSAA fit" || pass
# --ci and --significance reach the fit.
"$tool" growth --ci 0.8 --significance 0.05 --json | python3 -c '
import json, sys
c = json.load(sys.stdin)["crow_amsaa"]
assert c["bounds"]["level"] == 0.8 and c["cramer_von_mises"]["significance"] == 0.05
assert c["trend"]["laplace"]["significance"] == 0.05 and c["bounds"]["beta"][0] > 0.3928720' \
    && pass || fail "--ci 0.8 --significance 0.05"

# Growth input errors: table of data, status, message and options.
printf '10\n20\n' >"$work/two.csv"
printf '5\n5\n5\n' >"$work/same.csv"
printf '10\nnan\n30\n' >"$work/nan.csv"
printf '10\n0\n30\n' >"$work/zero_time.csv"
printf '100,2\n100,3\n200,1\n' >"$work/grouped_same.csv"
printf '100,2\n200,-1\n300,1\n' >"$work/grouped_negative.csv"
printf '100\n200\n' >"$work/grouped_one.csv"
printf '100,1\n200,2\n' >"$work/grouped_two.csv"
printf 'time,state,count\n100,F,2\n200,F,3\n300,F,1\n' >"$work/grouped_state.csv"
grows_wrong() {
    local name=$1 want=$2 message=$3; shift 3
    expect_error "growth: $name" "$want" "$message" growth "$@"
}
grows_wrong "two failures for Crow-AMSAA" 1 "the sample has 2 failures: a Crow-AMSAA fit needs at least 3 (--method duane draws the Duane line from 2)" "$work/two.csv"
grows_wrong "end before the last failure" 1 "--end 600 lies before the last failure, at 620" --end 600
grows_wrong "a zero cumulative time" 1 "line 2, column 1: a cumulative failure time must be positive (the test starts at 0)" "$work/zero_time.csv"
grows_wrong "not a number" 1 "line 2, column 1: the time 'nan' is not finite" "$work/nan.csv"
grows_wrong "every failure at the end" 1 "every failure lies at the end of the test" "$work/same.csv"
grows_wrong "grouped: end times not increasing" 1 "line 2, column 1: the end times of the intervals must increase: '100' comes after 100" --grouped "$work/grouped_same.csv"
grows_wrong "grouped: negative count" 1 "line 2, column 2: the count '-1' is negative" --grouped "$work/grouped_negative.csv"
grows_wrong "grouped: no count column" 1 "need two columns: the end time of each interval and the failures in it" --grouped "$work/grouped_one.csv"
grows_wrong "grouped: two intervals" 1 "needs at least 3 intervals" --grouped "$work/grouped_two.csv"
grows_wrong "grouped: a state column" 1 "take no state column" --grouped "$work/grouped_state.csv"
grows_wrong "a count column without --grouped" 1 "(for failures counted per interval, use --grouped)" "$data/growth_grouped.csv"
grows_wrong "grouped with --end" 2 "--end does not apply to grouped data" --grouped --end 700 "$data/growth_grouped.csv"
grows_wrong "grouped with the Duane line" 2 "the Duane line needs each failure's time" --grouped --method all "$data/growth_grouped.csv"
grows_wrong "grouped with intervals" 2 "give one" --grouped --intervals "$data/growth_grouped.csv"
grows_wrong "grouped with bounds" 2 "--ci does not apply to grouped data" --grouped --ci 0.95 "$data/growth_grouped.csv"
printf 'time,state\n10,S\n20,S\n' >"$work/growth_suspended.csv"
grows_wrong "only suspensions" 1 "the input holds no failures" "$work/growth_suspended.csv"
grows_wrong "grouped without a file" 2 "describe a FILE" --grouped
grows_wrong "untabulated significance" 2 "tabulated at 0.20, 0.15, 0.10, 0.05 and 0.01 significance only, not 0.3" --significance 0.3
grows_wrong "level outside (0, 1)" 2 "--ci: must lie strictly between 0 and 1, not 1.5" --ci 1.5
grows_wrong "an infinite end" 2 "--end: a time must be positive and finite, not inf" --end inf
grows_wrong "a zero time for --at" 2 "--at: a time must be positive and finite, not 0" --at 0
grows_wrong "an unknown method" 2 "--method: weibull not in" --method weibull
grows_wrong "a time for --at where the fit underflows" 1 "--at 1e-300: the fitted MTBF at this time is not a finite positive number" --at 1e-300 "$work/ref_halfbeak.csv"
"$tool" growth --plot "$work/nogrowth.svg" --end 600 2>/dev/null
[ ! -e "$work/nogrowth.svg" ] && pass || fail "a failed growth fit wrote a plot"
# An untabulated significance is fine for the chi-square test of grouped data.
"$tool" growth --grouped --significance 0.3 --json "$data/growth_grouped.csv" | grep -q '"significance":0.3' \
    && pass || fail "grouped: --significance 0.3"
# Simultaneous failures all at the end of a time-terminated test: the Crow-AMSAA
# fit exists, the Duane line does not; the table and JSON say only what exists.
"$tool" growth --end 10 --json "$work/same.csv" | python3 -c '
import json, sys
d = json.load(sys.stdin)
assert "duane" not in d and abs(d["crow_amsaa"]["beta"] - 3 / (3 * __import__("math").log(2))) < 1e-12' \
    && pass || fail "three simultaneous failures, time-terminated"

# The growth plot: points, the Duane line, both Crow-AMSAA curves, a legend.
"$tool" growth --plot "$work/growth.svg" >/dev/null || fail "growth --plot"
"$tool" growth --grouped --plot "$work/grouped.svg" "$data/growth_grouped.csv" >/dev/null || fail "growth --grouped --plot"
"$tool" growth --method duane --plot "$work/duane_only.svg" >/dev/null || fail "growth --method duane --plot"
for f in growth grouped duane_only; do
    xmllint --noout "$work/$f.svg" 2>"$work/err" && pass || fail "$f.svg is not well-formed XML: $(cat "$work/err")"
done
for class in fit-line crow-cumulative crow-instantaneous; do
    [ "$(svg_count "$work/growth.svg" "//*[local-name()='path'][@class='$class']")" = 1 ] && pass || fail "growth plot lacks $class"
done
[ "$(svg_count "$work/growth.svg" "//*[local-name()='circle'][@class='point']")" = 22 ] && pass || fail "growth plot: 22 points"
grep -q 'Crow-AMSAA, maximum likelihood, failure-terminated: β = 0.6142' "$work/growth.svg" && pass || fail "growth plot legend"
[ "$(svg_count "$work/grouped.svg" "//*[local-name()='circle'][@class='point']")" = 6 ] && pass || fail "grouped plot: a point per interval"
[ "$(svg_count "$work/grouped.svg" "//*[local-name()='text'][@class='count']")" = 6 ] && pass || fail "grouped plot: counts"
[ "$(svg_count "$work/grouped.svg" "//*[local-name()='path'][@class='fit-line']")" = 0 ] && pass || fail "grouped plot has a Duane line"
[ "$(svg_count "$work/duane_only.svg" "//*[local-name()='path'][@class='crow-cumulative']")" = 0 ] && pass || fail "Duane-only plot has a Crow-AMSAA curve"
# The time axis reaches the end of the test and --at, beyond the last failure (150).
printf '%s\n' 10 25 40 70 100 150 >"$work/growth_to_end.csv"
"$tool" growth --end 200 --at 300 --method all --plot "$work/growth_to_end.svg" "$work/growth_to_end.csv" >/dev/null
[ "$(svg_count "$work/growth_to_end.svg" "//*[local-name()='text'][contains(@class,'tick-label x')][.='200']")" = 1 ] \
    && pass || fail "growth plot time axis stops before the end of the test"
if "$tool" growth --plot "$work/growth.png" >/dev/null 2>"$work/err"; then
    [ "$(head -c 8 "$work/growth.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] && pass || fail "growth.png is not a PNG"
else
    grep -q "writes no PNG" "$work/err" && pass || fail "growth --plot x.png: $(cat "$work/err")"
fi
# The PNG renderer is a module loaded only for a PNG: a copy of the tool
# without it still fits and writes SVG, and a PNG asked of it is refused
# with status 1, the reason, and no file.
if [ -e "$(dirname "$tool")/dravik3_png.so" ]; then
    mkdir -p "$work/alone"
    cp "$tool" "$work/alone/dravik3"
    "$work/alone/dravik3" fit --plot "$work/alone/ok.svg" >/dev/null 2>"$work/err" && [ -s "$work/alone/ok.svg" ] \
        && pass || fail "a tool without its PNG renderer cannot write SVG: $(cat "$work/err")"
    "$work/alone/dravik3" fit --plot "$work/alone/no.png" >/dev/null 2>"$work/err"
    [ $? -eq 1 ] && grep -q "the PNG renderer is not installed" "$work/err" && [ ! -e "$work/alone/no.png" ] \
        && pass || fail "a PNG without the renderer: $(cat "$work/err")"
    # Runs that write no PNG do not load librsvg.
    if command -v ldd >/dev/null; then
        ! ldd "$tool" | grep -q librsvg && pass || fail "the tool links librsvg at start-up"
    fi
fi
# --- nonparametric estimates ------------------------------------------------------
np_reference=$here/../reference/nonparametric
life_reference=$here/../reference/life
STDIN=$np_reference/cracks.csv expect_output "nonparametric: Turnbull's estimate of cracks, table" \
    "$golden/nonparametric_cracks.txt" nonparametric -
STDIN=$life_reference/aml.csv expect_output "nonparametric: Nelson-Aalen of aml, table" "$golden/nonparametric_aml.txt" \
    nonparametric --estimate nelson-aalen -
# The values against R: Turnbull's against the closed form (cracks), the
# isotonic regression (turbine) and R's tight iteration (smokedfish), within
# the accuracy of the default tolerance; Nelson-Aalen against survfit.
for set in nonparametric/cracks nonparametric/turbine life/smokedfish; do
    "$tool" nonparametric --json "$here/../reference/$set.csv" | python3 -c '
import json, math, sys
j = json.load(sys.stdin)
assert j["estimate"] == "turnbull", j["estimate"]
ref = [l.rstrip("\n").split("\t") for l in open(sys.argv[1])]
ref = [r for r in ref if r[0] == sys.argv[2] and r[1] != "survfit"]
assert len(ref) == len(j["intervals"]), (len(ref), len(j["intervals"]))
for r, k in zip(ref, j["intervals"]):
    lower, upper, mass, survival = map(float, r[2:6])
    assert k["lower"] == lower and (k["upper"] if k["upper"] is not None else math.inf) == upper, (k, r)
    assert abs(k["mass"] - mass) <= 1e-8 and abs(k["survival"] - survival) <= 1e-8, (k, r)
' "$np_reference/turnbull.tsv" "${set#*/}" && pass || fail "nonparametric: Turnbull's estimate of $set against R"
done
"$tool" nonparametric --json --estimate nelson-aalen --level 0.95 "$life_reference/aml.csv" | python3 -c '
import json, sys
j = json.load(sys.stdin)
ref = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.startswith("aml\t0.95\t")]
assert j["estimate"] == "nelson-aalen" and j["level"] == 0.95 and len(ref) == len(j["steps"])
for r, k in zip(ref, j["steps"]):
    t, n, d = float(r[2]), int(r[3]), int(r[4])
    assert k["time"] == t and k["at_risk"] == n and k["failed"] == d, (k, r)
    for key, want in zip(("cumulative_hazard", "se", "lower", "upper", "reliability"), map(float, r[5:])):
        assert abs(k[key] - want) <= 1e-13 * max(abs(want), 1), (t, key, k[key], want)
' "$np_reference/nelson_aalen.tsv" && pass || fail "nonparametric: Nelson-Aalen of aml against R"
# The default: Kaplan-Meier for exact failures and suspensions, the same
# steps as fit --km; Turnbull's as soon as one unit is interval-censored.
km_fit=$("$tool" fit --json --km --dist weibull "$life_reference/aml.csv" | python3 -c 'import json, sys; print(json.dumps(json.load(sys.stdin)["kaplan_meier"]))')
km_np=$("$tool" nonparametric --json "$life_reference/aml.csv" | python3 -c '
import json, sys; j = json.load(sys.stdin); assert j["estimate"] == "km"; print(json.dumps(j["steps"]))')
[ -n "$km_np" ] && [ "$km_fit" = "$km_np" ] && pass || fail "nonparametric: the default for right-censored data is not fit --km's estimate"
printf 'lower,upper\n5,5\n7,7\n6,9\n10,\n' >"$work/np_one_interval.csv"
"$tool" nonparametric --json "$work/np_one_interval.csv" | grep -q '"estimate":"turnbull"' && pass || fail "nonparametric: the default for interval data"
# Columns chosen by name, as fit takes them: the same estimate.
awk -F, 'NR == 1 { print "from,to,units" } NR > 1 { print $1 "," $2 "," $3 }' "$np_reference/cracks.csv" >"$work/np_named.csv"
[ "$("$tool" nonparametric --json --lower from --upper to --count units "$work/np_named.csv" | sed 's/.*"estimate"/"estimate"/')" = \
  "$("$tool" nonparametric --json "$np_reference/cracks.csv" | sed 's/.*"estimate"/"estimate"/')" ] \
    && pass || fail "nonparametric: columns chosen by name give another estimate"
printf '%s\n' -3 -5 >"$work/np_suspended.csv"
"$tool" nonparametric --estimate nelson-aalen "$work/np_suspended.csv" | grep -q '^No unit failed: the cumulative hazard is 0' \
    && pass || fail "nonparametric: Nelson-Aalen of suspensions only"
"$tool" nonparametric --estimate turnbull --json "$work/np_suspended.csv" | grep -q '"intervals":\[{"lower":5.0,"upper":null,"mass":1.0,"survival":0.0}\]' \
    && pass || fail "nonparametric: Turnbull's estimate of suspensions only"
expect_error "nonparametric: Kaplan-Meier of interval data" 1 \
    "the data hold 94 left- or interval-censored units: the Kaplan-Meier estimate takes exact failures and suspensions only; give --estimate turnbull" \
    nonparametric --estimate km "$np_reference/cracks.csv"
expect_error "nonparametric: Nelson-Aalen of interval data" 1 "the Nelson-Aalen estimate takes exact failures and suspensions only" \
    nonparametric --estimate nelson-aalen "$np_reference/cracks.csv"
expect_error "nonparametric: Kaplan-Meier of suspensions only" 1 "the Kaplan-Meier estimate needs at least one failure" \
    nonparametric "$work/np_suspended.csv"
expect_error "nonparametric: --level with Turnbull's" 2 "--level sets the bounds of km and nelson-aalen" \
    nonparametric --level 0.95 "$np_reference/cracks.csv"
expect_error "nonparametric: --level out of range" 2 "--level: must lie strictly between 0 and 1" nonparametric --level 1.5
expect_error "nonparametric: unknown estimate" 2 "--estimate: kaplan not in" nonparametric --estimate kaplan
expect_error "nonparametric: columns of the built-in sample" 2 "choose the columns of a FILE" nonparametric --time 1
expect_error "nonparametric: missing file" 1 "cannot read '$work/np_missing.csv'" nonparametric "$work/np_missing.csv"
: >"$work/np_empty.csv"
expect_error "nonparametric: empty file" 1 "$work/np_empty.csv: " nonparametric "$work/np_empty.csv"

# --- competing failure modes (fit --mode) ------------------------------------------
modes_reference=$here/../reference/modes
STDIN=$modes_reference/pump.csv expect_output "fit --mode: three modes, one log-normal, table" "$golden/modes_pump.txt" \
    fit - --mode mode --method mle --dist weibull,controller=lognormal
# The modes' fits and the system's B lives with their Fisher bounds against R.
for case in weibull:weibull mixed:weibull,controller=lognormal; do
    "$tool" fit --json --mode mode --method mle --dist "${case#*:}" "$modes_reference/pump.csv" | python3 -c '
import json, sys
want = {}
for line in open(sys.argv[1]).read().splitlines()[1:]:
    d, c, q, w, v = line.split("\t")
    if d == "pump" and c == sys.argv[2]:
        want[(q, w)] = float(v)
got = json.load(sys.stdin)
close = lambda a, b, tol: abs(a - b) <= tol * abs(b)
ok = True
for m in got["modes"]:
    fit = m["report"]["fits"][0]
    for (q, w), v in want.items():
        if q == m["mode"] and w in fit["parameters"]:
            ok &= close(fit["parameters"][w], v, 1e-6)
s = got["system"]
for b in ("B1", "B10", "B50"):
    ok &= close(s[b], want[("system", b)], 1e-6)
    ok &= close(s["bounds"][b][0], want[("system", b + ".lower")], 1e-5)
    ok &= close(s["bounds"][b][1], want[("system", b + ".upper")], 1e-5)
ok &= close(s["loglik"], want[("system", "loglik")], 1e-9)
sys.exit(0 if ok else 1)
' "$modes_reference/modes.tsv" "${case%%:*}" && pass || fail "fit --mode: the $case fit against R"
done
# The same units with the columns named otherwise, a state column, counts and
# the rows in another order give the same system.
{ echo 'failure mode;hours;status;n'
  tail -n +2 "$modes_reference/pump.csv" | sort -t, -k1,1gr | awk -F, '{ print $2 ";" $1 ";" ($2 == "" ? "S" : "F") ";1" }'
} >"$work/modes_named.csv"
system_of() { "$tool" fit --json --method mle "$@" | python3 -c 'import json, sys; print(json.dumps(json.load(sys.stdin)["system"]))'; }
[ -n "$(system_of --mode mode "$modes_reference/pump.csv")" ] &&
[ "$(system_of --mode mode "$modes_reference/pump.csv")" = "$(system_of --mode 'failure mode' "$work/modes_named.csv")" ] \
    && pass || fail "fit --mode: named columns, states, counts and another order give another system"
expect_error "fit --mode: interval rows by rank regression" 1 "failure mode 'bearing': " \
    fit "$modes_reference/inspected.csv" --mode mode
"$tool" fit --mode mode --method mle --ci 0.9 --plot "$work/modes.svg" "$modes_reference/inspected.csv" >/dev/null &&
    grep -q 'System, every failure mode' "$work/modes.svg" && grep -q 'Fisher bounds of the system' "$work/modes.svg" \
    && [ "$(svg_count "$work/modes.svg" "//*[@class='point']")" -gt 0 ] \
    && legend_text "$work/modes.svg" | grep -q "System, every failure mode: .*points: Turnbull's estimate" \
    && legend_text "$work/modes.svg" | grep -q "System curve, the modes in series" \
    && pass || fail "fit --mode: the plot of interval data with Turnbull's points and the system's band"
printf 'time,mode,state\n10,a,F\n20,,F\n' >"$work/modes_state.csv"
expect_error "fit --mode: a state that disagrees with the mode" 1 "line 3: the state says failure but the mode column is empty" \
    fit --mode mode "$work/modes_state.csv"
printf 'time,mode\n10,a\nten,b\n' >"$work/modes_word.csv"
expect_error "fit --mode: a time that is no number" 1 "line 3, column 1: 'ten' is not a time" fit --mode mode "$work/modes_word.csv"
printf 'lower,upper,mode\n10,,a\n' >"$work/modes_suspended.csv"
expect_error "fit --mode: a suspension with a mode" 1 "line 2: a suspension (an interval without an upper end) has no failure mode" \
    fit --method mle --mode mode "$work/modes_suspended.csv"
printf 'time,mode\n10,\n20,\n' >"$work/modes_none.csv"
expect_error "fit --mode: no failure" 1 "there is no failure mode to fit" fit --mode mode "$work/modes_none.csv"
expect_error "fit --mode: the built-in sample" 2 "--mode chooses the column of failure modes of a FILE" fit --mode mode
expect_error "fit --mode: two files" 2 "--mode fits the failure modes of one FILE" \
    fit --mode mode "$modes_reference/pump.csv" "$modes_reference/pump.csv"
expect_error "fit --mode: --km" 2 "--km is not drawn for failure modes" fit --mode mode --km "$modes_reference/pump.csv"
expect_error "fit --mode: --dist all" 2 "with --mode give one model for every mode" fit --mode mode --dist all "$modes_reference/pump.csv"
expect_error "fit --mode: a mode without a model" 2 "the failure mode 'controller' has no model" \
    fit --mode mode --dist seal=weibull,bearing=weibull "$modes_reference/pump.csv"
expect_error "fit --mode: a model for no mode" 2 "'gear', which is not a failure mode of the data" \
    fit --mode mode --dist weibull,gear=normal "$modes_reference/pump.csv"
expect_error "fit --mode: likelihood-ratio bounds" 2 "Fisher bounds only" \
    fit --mode mode --method mle --bounds lr "$modes_reference/pump.csv"
expect_error "fit --mode: no such column" 2 "--mode kind: the header has no such column" fit --mode kind "$modes_reference/pump.csv"
expect_error "fit: MODE=MODEL without --mode" 2 "MODE=MODEL pairs choose the models of failure modes: give --mode" \
    fit --dist seal=weibull "$modes_reference/pump.csv"
# --- likelihood contours (fit --contour) -------------------------------------
contour_reference=$here/../reference/contour
life_reference=$here/../reference/life
# The points of the JSON against R's (contour.tsv), to 8 significant digits.
contour_matches() { # DATASET MODEL LEVEL
    "$tool" fit --json --method mle --dist "$2" --contour "$3" --contour-points 12 --contour-spacing angle "$life_reference/$1.csv" |
        python3 -c '
import csv, json, sys
got = json.load(sys.stdin)["contours"][0]
dataset, model, level = sys.argv[2], sys.argv[3], float(sys.argv[4])
rows = [r for r in csv.DictReader(open(sys.argv[1]), delimiter="\t")
        if r["dataset"] == dataset and r["model"] == model and float(r["level"]) == level]
points = got["levels"][0]["points"]
assert got["distribution"] == model and len(rows) == len(points) == 12, (got["distribution"], len(rows))
for r, p in zip(rows, points):
    for want, have in ((float(r["first_value"]), p[0]), (float(r["second_value"]), p[1])):
        assert abs(have - want) <= 1e-8 * abs(want), (r["k"], have, want)
    assert p[2] == "on_contour"
' "$contour_reference/contour.tsv" "$1" "$2" "$3"
}
contour_matches bearings weibull 0.9 && pass || fail "contour: bearings Weibull at 0.9 differs from R"
contour_matches aml lognormal 0.95 && pass || fail "contour: aml log-normal at 0.95 differs from R"
# Two samples on one plot: a path per sample and level, an estimate each, a legend row each.
"$tool" fit --method mle --dist lognormal --contour 0.9,0.95 --plot "$work/contours.svg" \
    "$life_reference/bearings.csv" "$life_reference/aml.csv" >"$work/contours.txt" 2>"$work/err"
if xmllint --noout "$work/contours.svg" 2>/dev/null &&
   [ "$(svg_count "$work/contours.svg" '//*[local-name()="path" and contains(@class,"contour")]')" = 4 ] &&
   [ "$(svg_count "$work/contours.svg" '//*[@class="estimate"]')" = 2 ] &&
   grep -q 'Contour plot written to' "$work/contours.txt" &&
   [ "$(grep -c '90 %       72      closed' "$work/contours.txt")" = 2 ]; then pass
else fail "contour: two samples on one plot: $(cat "$work/err")"; fi
# An open region is said to be open, and drawn open.
"$tool" fit --method mle --dist weibull3 --contour 0.9 --plot "$work/open.svg" "$life_reference/bearings.csv" \
    >"$work/open.txt" 2>"$work/err"
if grep -q 'open: unbounded along some rays' "$work/open.txt" &&
   [ "$(svg_count "$work/open.svg" '//*[local-name()="path" and contains(@class," open")]')" = 1 ] &&
   ! grep -q ' Z"' "$work/open.svg"; then pass
else fail "contour: the open three-parameter Weibull region: $(cat "$work/err")"; fi
# As PNG, through the same renderer as the probability plots (when the build has it).
if "$tool" fit --method mle --dist weibull --contour 0.9 --plot "$work/c.png" >/dev/null 2>"$work/err"; then
    [ "$(head -c 4 "$work/c.png" | od -An -c | tr -d ' ')" = "211PNG" ] && pass || fail "contour: not a PNG"
else grep -q "writes no PNG" "$work/err" && pass || fail "contour: PNG: $(cat "$work/err")"; fi
expect_error "contour: rank regression" 2 "--contour traces the regions of a likelihood fit: give --method mle" \
    fit --dist weibull --contour 0.9
expect_error "contour: params without levels" 2 "give --contour LEVEL too" fit --method mle --contour-params scale,shape
expect_error "contour: points without levels" 2 "give --contour LEVEL too" fit --method mle --contour-points 20
expect_error "contour: spacing without levels" 2 "give --contour LEVEL too" fit --method mle --contour-spacing angle
# With several models the contour is the best-ranked fit's that has one (the
# exponential, of one parameter, is passed over).
"$tool" fit --method mle --dist exponential,weibull --contour 0.9 --json "$life_reference/aml.csv" |
    grep -q '"contours":\[{"contour":true,"distribution":"weibull"' && pass || fail "contour: the model of --dist with several"
expect_error "contour: level not a number" 2 "'abc' is not a number" fit --method mle --contour 0.9,abc
expect_error "contour: level out of range" 2 "must lie strictly between 0 and 1 (got 1.5)" fit --method mle --dist weibull --contour 1.5
expect_error "contour: one name" 2 "give two parameter names" fit --method mle --contour 0.9 --contour-params scale
expect_error "contour: unknown parameter" 2 "has no parameter \"rate\"" \
    fit --method mle --dist weibull --contour 0.9 --contour-params scale,rate
expect_error "contour: one-parameter model" 2 "exponential likelihood varies one parameter" \
    fit --method mle --dist exponential --contour 0.9
expect_error "contour: too few points" 2 "between 8 and 100000 points" fit --method mle --dist weibull --contour 0.9 --contour-points 3
[ ! -e "$work/never.svg" ] && "$tool" fit --method mle --dist exponential --contour 0.9 --plot "$work/never.svg" 2>/dev/null
[ ! -e "$work/never.svg" ] && pass || fail "contour: a refused contour wrote its plot"

# --- the models outside the location-scale family ---------------------------
# Meeker (1987): 4156 integrated circuits, 28 failures, 4128 running at 1370 h.
{
    printf 'time,state,count\n'
    for t in 0.1 0.1 0.15 0.6 0.8 0.8 1.2 2.5 3 4 4 6 10 10 12.5 20 20 43 43 48 48 54 74 84 94 168 263 593; do
        printf '%s,F,1\n' "$t"
    done
    printf '1370,S,4128\n'
} >"$work/circuits.csv"
out=$("$tool" fit "$work/circuits.csv" --method mle --dist weibull_defective --json)
case $out in
*'"distribution":"weibull_defective"'*'"B50":null'*'never reached: at most 0.67'*) pass ;;
*) fail "defective subpopulation: JSON of a B life never reached: $out" ;;
esac
"$tool" fit "$work/circuits.csv" --method mle --dist weibull_defective | grep -q "proportion p 0.00674" && pass ||
    fail "defective subpopulation: the proportion in the table"
expect_error "rank regression of a general model" 1 "fitted by maximum likelihood only" \
    fit "$life_reference/bearings.csv" --dist gamma
expect_error "a model the data do not support" 1 "every unit can fail in the best fit" \
    fit "$life_reference/bearings.csv" --method mle --dist weibull_defective
# Refused among others: the others are ranked, the refusal said.
"$tool" fit "$life_reference/bearings.csv" --method mle --dist weibull,weibull_competing |
    grep -q "Weibull competing: no fit: .*grow without bound" && pass || fail "a general model refused in a ranking"
"$tool" fit --help | grep -q "gamma, weibull_mixture, weibull_competing, weibull_defective, lognormal_defective" &&
    pass || fail "the help lists every model"

# A likelihood-ratio bound whose profile never falls to the limit is open:
# inf in the table, null in the JSON, never "overflow".
{ cat "$life_reference/bearings.csv"; printf '150,,5\n'; } >"$work/bearings150.csv"
out=$("$tool" fit "$work/bearings150.csv" --method mle --dist weibull_mixture --bounds lr --json)
case $out in
*'"shape2":['*',null]'*) case $out in *overflow*) fail "open bound: JSON says overflow" ;; *) pass ;; esac ;;
*) fail "open bound: JSON of the open end: $out" ;;
esac
# --- accelerated life tests (alt) ---------------------------------------------
alt_reference=$here/../reference/alt
# Against R (tests/reference/alt): the JSON's parameters, log-likelihood and
# use-level results, each with its bounds, for a relationship of each kind.
for case in imotor:temperature:arrhenius:weibull:130 capacitor:temperature,voltage:tnt:lognormal:150,150 \
    ifluid:voltage:power:exponential:20 imotor:temperature:eyring:weibull:130 imotor:temperature:eyring:lognormal:130 generated:temperature:arrhenius:lognormal:40; do
    IFS=: read -r set columns model dist use <<<"$case"
    "$tool" alt "$alt_reference/$set.csv" --stress "$columns" --model "$model" --dist "$dist" --use "$use" --json |
        python3 -c '
import json, sys
want = {}
for line in open(sys.argv[1]).read().splitlines()[1:]:
    d, m, dist, q, v = line.split("\t")
    if (d, m, dist) == tuple(sys.argv[2:5]):
        want[q] = float(v)
fit = json.load(sys.stdin)["fits"][0]
close = lambda a, b, tol: abs(a - b) <= tol * abs(b)
ok = close(fit["loglik"], want["loglik"], 1e-8)
for p in fit["parameters"]:
    ok &= close(p["value"], want[p["name"]], 1e-8)
    ok &= close(p["lower"], want[p["name"] + ".lower"], 1e-6) and close(p["upper"], want[p["name"] + ".upper"], 1e-6)
use = fit["use"]
for name, e in [("life", use["life"]), ("mean", use["mean"])] + [(b["name"], b) for b in use["b_lives"]]:
    ok &= close(e["value"], want["use." + name], 1e-8)
    ok &= close(e["lower"], want["use." + name + ".lower"], 1e-6) and close(e["upper"], want["use." + name + ".upper"], 1e-6)
af = use["acceleration"][-1]
ok &= close(af["value"], want["use.AF"], 1e-8) and close(af["lower"], want["use.AF.lower"], 1e-6)
sys.exit(0 if ok else 1)
' "$alt_reference/alt.tsv" "$set" "$model" "$dist" && pass || fail "alt: the $case fit against R"
done
# The table as a user reads it: the use stress in the file's units, the
# levels alone, the tests.
out=$("$tool" alt "$alt_reference/imotor.csv" --stress temperature --use 130 --at 20000)
case $out in
*"Units:   40 (17 failures, 23 suspensions) at 4 stress levels"*"Stress:  temperature (°C)"*"At the use stress 130:"*"B10             22797        [15199.4, 34192.2]"*"R(20000)        0.931956     [0.772833, 0.980913]"*"  150             3.1268 "*"  150             10      0         no fit: needs 2 failures of its own; has 0"*"common shape"*"relationship"*) pass ;;
*) fail "alt: the imotor table: $out" ;;
esac
# Kelvin as given: the same fit as Celsius converted.
awk -F, 'NR == 1 { print; next } { $1 = $1 + 273.15; print }' OFS=, "$alt_reference/imotor.csv" >"$work/imotor_k.csv"
[ "$("$tool" alt "$work/imotor_k.csv" --stress temperature --units K --json | python3 -c 'import json,sys; print("%.9g" % json.load(sys.stdin)["fits"][0]["loglik"])')" = "-146.254296" ] &&
    pass || fail "alt: temperatures in kelvin"
# Every relationship and distribution that takes two stresses, ranked by AICc.
out=$("$tool" alt "$alt_reference/capacitor.csv" --stress temperature,voltage --model all --dist all --use 150,150)
case $out in
*"1  temperature-humidity (Peck), log-normal  -242.610      493.899"*"12 general log-linear, exponential"*"Ranked by AICc"*) pass ;;
*) fail "alt: the ranking of every model and distribution: $out" ;;
esac
[ "$("$tool" alt "$alt_reference/capacitor.csv" --stress temperature,voltage --model all --dist all --json |
    python3 -c 'import json,sys; print(len(json.load(sys.stdin)["fits"]))')" = 12 ] && pass || fail "alt: JSON of the ranking"
# The log-linear model with transforms is the temperature-non-thermal model.
a=$("$tool" alt "$alt_reference/capacitor.csv" --stress temperature,voltage --model tnt --json | python3 -c 'import json,sys; print("%.8g" % json.load(sys.stdin)["fits"][0]["loglik"])')
awk -F, 'NR == 1 { print; next } { $1 = $1 + 273.15; print }' OFS=, "$alt_reference/capacitor.csv" >"$work/capacitor_k.csv"
b=$("$tool" alt "$work/capacitor_k.csv" --stress temperature,voltage --model loglinear --transform reciprocal,log --json | python3 -c 'import json,sys; print("%.8g" % json.load(sys.stdin)["fits"][0]["loglik"])')
[ "$a" = "$b" ] && pass || fail "alt: log-linear with transforms ($b) against tnt ($a)"
# Refusals, with their status.
printf 'temp,time,state\n100,10,F\n100,20,F\n100,30,F\n' >"$work/alt_one_level.csv"
expect_error "alt: one stress level" 1 "one stress level only" alt "$work/alt_one_level.csv" --stress temp
printf 'temp,time,state\n100,10,F\n100,20,F\n-300,30,F\n-300,40,F\n' >"$work/alt_cold.csv"
expect_error "alt: below absolute zero" 1 "temp = -300 °C is at or below absolute zero" alt "$work/alt_cold.csv" --stress temp
expect_error "alt: 0 K" 1 "at or below absolute zero (0 K)" alt "$work/alt_cold.csv" --stress temp --units K
printf 'volts,time,state\n10,10,F\n10,20,F\n0,30,F\n0,40,F\n' >"$work/alt_zero.csv"
expect_error "alt: a power law at stress 0" 1 "takes its logarithm, so it must be above 0" \
    alt "$work/alt_zero.csv" --stress volts --model power
expect_error "alt: use stress below absolute zero" 2 "--use -280: the temperature temperature = -280 °C" \
    alt "$alt_reference/imotor.csv" --stress temperature --use -280
expect_error "alt: use stress count" 2 "2 values for 1 stress" alt "$alt_reference/imotor.csv" --stress temperature --use 1,2
expect_error "alt: model of two stresses" 2 "takes 2 stresses; --stress names 1" \
    alt "$alt_reference/imotor.csv" --stress temperature --model peck
expect_error "alt: unknown column" 2 "--stress temp: the header has no such column" alt "$alt_reference/imotor.csv" --stress temp
expect_error "alt: unknown model" 2 "unknown relationship \"arrhenious\"" alt "$alt_reference/imotor.csv" --stress temperature --model arrhenious
expect_error "alt: transform of another model" 2 "--transform chooses" \
    alt "$alt_reference/imotor.csv" --stress temperature --transform log
expect_error "alt: --at without --use" 2 "give --use too" alt "$alt_reference/imotor.csv" --stress temperature --at 100
printf 'temp,time,state\n100,10,F\n\n# a comment\n100,abc,F\n120,5,F\n' >"$work/alt_bad_time.csv"
expect_error "alt: the line and column of a bad time" 1 "alt_bad_time.csv: line 5, column 2: 'abc' is not a number" \
    alt "$work/alt_bad_time.csv" --stress temp
printf 'temp,time,state\n100,10,F\nhot,20,F\n' >"$work/alt_bad_stress.csv"
expect_error "alt: the line of a bad stress" 1 "line 3, column 1: the stress 'hot' is not a finite number" \
    alt "$work/alt_bad_stress.csv" --stress temp
printf 'temp,time,state\n100,10,F\n120,20,S\n120,30,S\n' >"$work/alt_few.csv"
expect_error "alt: too few failures" 1 "needs at least 3 failures; the data hold 1" alt "$work/alt_few.csv" --stress temp
"$tool" --help | grep -q "alt" && pass || fail "alt: in the help"
# A --use the relationship cannot take is a usage error that names --use,
# whether the stress is a temperature or not; an empty --use is refused.
expect_error "alt: power law --use 0" 2 "--use 0: the stress asked for is 0: the inverse power law relationship takes its logarithm" \
    alt "$alt_reference/imotor.csv" --stress temperature --model power --use 0
expect_error "alt: Eyring --use below absolute zero" 2 "--use -280: the temperature temperature = -280 °C is at or below absolute zero" \
    alt "$alt_reference/imotor.csv" --stress temperature --model eyring --use -280
expect_error "alt: empty --use" 2 "--use is empty" alt "$alt_reference/imotor.csv" --stress temperature --use ""
# Eyring reads a temperature: degrees Celsius converted as for Arrhenius,
# so kelvin given as kelvin is the same fit, and the output says how each
# model read the stress.
for model in eyring arrhenius; do
    c=$("$tool" alt "$alt_reference/imotor.csv" --stress temperature --model $model --json | python3 -c 'import json,sys; print(repr(json.load(sys.stdin)["fits"][0]["loglik"]))')
    k=$("$tool" alt "$work/imotor_k.csv" --stress temperature --model $model --units K --json | python3 -c 'import json,sys; print(repr(json.load(sys.stdin)["fits"][0]["loglik"]))')
    # Only the rounding of T = C + 273.15 may differ.
    python3 -c 'import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); sys.exit(0 if abs(a - b) <= 1e-9 * abs(b) else 1)' "$c" "$k" &&
        pass || fail "alt: $model in kelvin and in Celsius: $c against $k"
done
out=$("$tool" alt "$alt_reference/imotor.csv" --stress temperature --model all --dist weibull --use 130)
case $out in
*"Note: the models see temperature differently: Arrhenius and Eyring take it as a temperature in kelvin (°C + 273.15), inverse power law and exponential as given (in °C)."*"the model takes temperature as given"*) pass ;;
*) fail "alt: the ranking says which models read a temperature: $out" ;;
esac
out=$("$tool" alt "$alt_reference/capacitor.csv" --stress temperature,voltage --model tnt)
case $out in
*"the model takes temperature as a temperature in kelvin (°C + 273.15); voltage as given"*) pass ;;
*) fail "alt: tnt says how it reads its stresses: $out" ;;
esac
# A B percentage whose life is 0 in doubles is refused, never printed as NaN.
expect_error "alt: --b 5e-324" 2 "--b 5e-324: the B life at 5e-324 % is not representable" \
    alt "$alt_reference/imotor.csv" --stress temperature --use 130 --b 5e-324
expect_error "alt: --b 1e-320" 2 "--b 1e-320: the B life at 1e-320 % at this stress is exp(-877.4" \
    alt "$alt_reference/ifluid.csv" --stress voltage --model power --use 20 --b 1e-320
out=$("$tool" alt "$alt_reference/imotor.csv" --stress temperature --use 130 --b 1e-300)
case $out in *nan*) fail "alt: --b 1e-300 prints NaN: $out" ;; *"B1e-300 "*) pass ;; *) fail "alt: --b 1e-300: $out" ;; esac
# Plots: none written unless every one can be; one prefix on a plot's message.
mkdir -p "$work/altplots" && rm -f "$work/altplots/"*
expect_error "alt: a plot that cannot be written" 1 "cannot write '/nonexistent-folder/x.png': its folder" \
    alt "$alt_reference/imotor.csv" --stress temperature --plot "$work/altplots/a.svg" --probability-plot /nonexistent-folder/x.png
[ -z "$(ls -A "$work/altplots")" ] && pass || fail "alt: a plot left behind when another failed: $(ls -A "$work/altplots")"
# A probability plot of levels whose units are all interval- or
# left-censored: the lines drawn, the legend saying why there are no points.
printf 'temperature,lower,upper,count\n150,,1000,2\n150,1000,2000,3\n150,2000,,5\n170,,500,4\n170,500,1000,4\n170,1000,,2\n190,,200,6\n190,200,400,3\n190,400,,1\n' >"$work/alt_intervals.csv"
"$tool" alt "$work/alt_intervals.csv" --stress temperature --use 130 --probability-plot "$work/altplots/p.svg" >/dev/null &&
    grep -q "line only: interval- or left-censored units" "$work/altplots/p.svg" && pass ||
    fail "alt: the probability plot of interval-censored levels"
# The title names the line-only levels only when there are some (it did on
# every plot).
grep -q "drawn by their line only" "$work/altplots/p.svg" && pass || fail "alt: the line-only title"
"$tool" alt "$alt_reference/imotor.csv" --stress temperature --use 130 --probability-plot "$work/altplots/q.svg" >/dev/null &&
    ! grep -q "drawn by their line only" "$work/altplots/q.svg" && pass || fail "alt: a line-only title without such levels"
# The capacitor's probability plot (8 levels and the use stress): a colour
# of its own for every line, the use stress's line dash-dotted with no
# marker or count of failures, the second stress named by its column.
"$tool" alt "$alt_reference/capacitor.csv" --stress temperature,voltage --model tnt --use 150,150 \
    --probability-plot "$work/altplots/cap.svg" >/dev/null
python3 - "$work/altplots/cap.svg" <<'PY' && pass || fail "alt: the capacitor probability plot's colours, markers and use line"
import re, sys
svg = open(sys.argv[1]).read()
lines = re.findall(r'<path class="fit-line"[^>]*stroke="(#[0-9A-Fa-f]{6})"[^>]*>', svg)
use = [l for l in re.findall(r'<path class="fit-line"[^>]*>', svg) if 'stroke-dasharray' in l]
ok = len(lines) == 9 and len(set(lines)) == 9 and len(use) == 1
ok &= "use stress 150 °C, voltage 150: Weibull fit" in svg and "use stress 150 °C, voltage 150: 0 failures" not in svg
ok &= "180 °C, voltage 350: 4 failures" in svg
# The levels' points: no two levels share both colour and marker.
groups = re.findall(r'<g class="points sample-(\d+)">\n<g class="point-at"><title>[^<]*</title>(<[^>]*>)', svg)
styles = set()
for _, first in groups:
    shape = first.split()[0]
    size = re.search(r'(r|width)="([0-9.]+)"', first)
    fill = re.search(r'fill="([^"]*)"', first).group(1)
    stroke = re.search(r'stroke="([^"]*)"', first)
    styles.add((shape, size.group(2) if size else "", fill, stroke.group(1) if stroke else ""))
ok &= len(groups) == 8 and len(styles) == 8
sys.exit(0 if ok else 1)
PY
# Singular counts.
printf 'temp,time,state\n100,10,F\n100,20,F\n120,5,F\n120,8,S\n' >"$work/alt_one_susp.csv"
out=$("$tool" alt "$work/alt_one_susp.csv" --stress temp)
case $out in *"Units:   4 (3 failures, 1 suspension) at 2 stress levels"*) pass ;; *) fail "alt: 1 suspension: $out" ;; esac
# Likelihood-ratio bounds against R's profiles (tests/reference/alt, lr.*).
"$tool" alt "$alt_reference/imotor.csv" --stress temperature --use 130 --b 10 --bounds lr --json | python3 -c '
import json, sys
want = {}
for line in open(sys.argv[1]).read().splitlines()[1:]:
    d, m, dist, q, v = line.split("\t")
    if (d, m, dist) == ("imotor", "arrhenius", "weibull") and q.startswith("lr."):
        want[q[3:]] = float(v)
doc = json.load(sys.stdin)
fit = doc["fits"][0]
close = lambda a, b: abs(a - b) <= 1e-8 * abs(b)
ok = doc["bounds"] == "lr"
items = [(p["name"], p) for p in fit["parameters"]] + [("life", fit["use"]["life"]), ("B10", fit["use"]["b_lives"][0])]
for name, e in items:
    ok &= close(e["lower"], want[name + ".lower"]) and close(e["upper"], want[name + ".upper"])
sys.exit(0 if ok else 1)
' "$alt_reference/alt.tsv" && pass || fail "alt: likelihood-ratio bounds against R"
# The mean life, reliability, acceleration factor and the normal's B lives
# by profiles against R's (lr.tsv, make_lr_reference.R).
for dist in weibull normal; do
    at=20000
    [ "$dist" = normal ] && at=25000
    "$tool" alt "$alt_reference/imotor.csv" --stress temperature --use 130 --b 10,50 --at $at --dist $dist \
        --bounds lr --json | python3 -c '
import json, sys
dist = sys.argv[2]
want = {}
for line in open(sys.argv[1]).read().splitlines()[1:]:
    d, m, di, q, v = line.split("\t")
    if (d, m, di) == ("imotor", "arrhenius", dist) and q.startswith("lr."):
        want[q[3:]] = float(v)
use = json.load(sys.stdin)["fits"][0]["use"]
close = lambda a, b: abs(a - b) <= 1e-8 * abs(b)
items = [("mean", use["mean"]), ("R", use["reliability"]), ("AF", use["acceleration"][-1])]
if dist == "normal":
    items += [("life", use["life"]), ("B10", use["b_lives"][0]), ("B50", use["b_lives"][1])]
ok = True
for name, e in items:
    ok &= close(e["value"], want[name]) and close(e["lower"], want[name + ".lower"]) and \
        close(e["upper"], want[name + ".upper"]) and "open_lower" not in e and "open_upper" not in e
sys.exit(0 if ok else 1)
' "$alt_reference/lr.tsv" $dist && pass || fail "alt: likelihood-ratio bounds of every quantity against R ($dist)"
done
"$tool" alt "$alt_reference/imotor.csv" --stress temperature --use 130 --dist all --bounds lr |
    grep -q "Bounds:  90 % two-sided, likelihood ratio$" && pass || fail "alt: lr bounds in a ranking with the normal"
# An open end (far beyond the test stresses) marked in the table and in JSON.
out=$("$tool" alt "$alt_reference/ifluid.csv" --stress voltage --model power --use 1e-6 --b 10 --bounds lr)
case $out in
*"(open: the profile likelihood never falls to its limit on that side)"*"life L "*"inf (open)]"*) pass ;;
*) fail "alt: an open end in the table: $out" ;;
esac
"$tool" alt "$alt_reference/ifluid.csv" --stress voltage --model power --use 1e-6 --b 10 --bounds lr --json |
    python3 -c '
import json, sys
life = json.load(sys.stdin)["fits"][0]["use"]["life"]
sys.exit(0 if life["upper"] is None and life["open_upper"] is True and "open_lower" not in life else 1)
' && pass || fail "alt: an open end in JSON"
# The plots: the life-stress plot of one stress, the probability plot of any.
out=$("$tool" alt "$alt_reference/imotor.csv" --stress temperature --use 130 --plot "$work/alt_ls.svg" \
    --probability-plot "$work/alt_pp.svg")
case $out in
*"Life-stress plot written to"*"Probability plot written to"*) pass ;;
*) fail "alt: the plots said written: $out" ;;
esac
grep -q "Life-stress plot" "$work/alt_ls.svg" && grep -q "B10 life, 90 % Fisher bounds" "$work/alt_ls.svg" &&
    grep -q "temperature (°C), reciprocal scale" "$work/alt_ls.svg" && pass || fail "alt: the life-stress plot"
grep -q "use stress 130 °C" "$work/alt_pp.svg" && grep -q "170 °C: 7 failures, 3 suspensions" "$work/alt_pp.svg" &&
    pass || fail "alt: the probability plot per stress"
# Two stresses: the first B life against the first stress at each level of
# the second and at the use stress's, its bounds at the use stress's only;
# three are refused.
"$tool" alt "$alt_reference/capacitor.csv" --stress temperature,voltage --model tnt --use 150,150 --b 10 \
    --plot "$work/alt_ls2.svg" >/dev/null &&
    grep -q "B10 life at voltage 150 (use), 90 % Fisher bounds, dashed" "$work/alt_ls2.svg" &&
    grep -q "B10 life at voltage 350<" "$work/alt_ls2.svg" &&
    grep -q "temperature (°C), reciprocal scale" "$work/alt_ls2.svg" && pass || fail "alt: the life-stress plot of two stresses"
# The lines are clipped to the frame itself (the clip path lies in the
# coordinates of the group it clips): not cut below the frame's top.
grep -q '<clipPath id="clip-ls"><rect x="84.00" y="0"' "$work/alt_ls2.svg" && pass || fail "alt: the plot's clip path"
printf 'a,b,c,time,state\n1,1,1,10,F\n2,1,1,20,F\n1,2,1,30,F\n1,1,2,40,F\n2,2,2,15,F\n2,1,2,25,F\n' >"$work/alt_three.csv"
expect_error "alt: a life-stress plot of three stresses" 2 "one or two stresses: the general log-linear relationship has 3" \
    alt "$work/alt_three.csv" --stress a,b,c --model loglinear --plot "$work/alt_never.svg"
[ ! -e "$work/alt_never.svg" ] && pass || fail "alt: a refused plot was written"
"$tool" alt "$alt_reference/capacitor.csv" --stress temperature,voltage --model tnt --use 150,150 \
    --probability-plot "$work/alt_pp2.svg" >/dev/null && grep -q "use stress 150 °C, voltage 150" "$work/alt_pp2.svg" &&
    pass || fail "alt: the probability plot of two stresses"

# dravik3 mcf: the valve seats against the stored values made in R, the
# windows fixture with costs, the plot, and refusals with their lines.
mcf_reference=$here/../reference/mcf
"$tool" mcf "$mcf_reference/valveseat.csv" --ci 0.95 --json | python3 -c '
import json, sys
rows = [l.split("\t") for l in open(sys.argv[1]).read().splitlines()]
head, rows = rows[0], [dict(zip(rows[0], r)) for r in rows[1:]]
want = [r for r in rows if r["dataset"] == "valveseat"]
doc = json.load(sys.stdin)
close = lambda a, b: abs(a - b) <= 1e-13 * max(1, abs(b))
ok = doc["systems"] == 41 and doc["events"] == 48 and len(doc["steps"]) == len(want)
for s, w in zip(doc["steps"], want):
    ok &= s["age"] == float(w["age"]) and s["at_risk"] == int(w["at_risk"]) and close(s["mcf"], float(w["mcf"]))
    ok &= close(s["lower"], float(w["robust_lower"])) and close(s["upper"], float(w["robust_upper"]))
sys.exit(0 if ok else 1)
' "$mcf_reference/mcf.tsv" && pass || fail "mcf: the valve seats against R"
out=$("$tool" mcf "$mcf_reference/windows.csv" --start start --cost cost --variance naive --plot "$work/mcf.svg")
case $out in
*"naive (Poisson) variance"*"cost MCF"*"MCF plot written to"*) pass ;;
*) fail "mcf: windows with costs: $out" ;;
esac
grep -q "Events of each system" "$work/mcf.svg" && grep -q "naive variance, log scale" "$work/mcf.svg" &&
    pass || fail "mcf: the plot"
printf 'system,age,end\na,3,10\na,12,10\nb,,8\n' >"$work/mcf_after.csv"
expect_error "mcf: an event after its end" 1 'system "a" has an event at age 12, after its observation (0, 10]' \
    mcf "$work/mcf_after.csv" --plot "$work/mcf_never.svg"
[ ! -e "$work/mcf_never.svg" ] && pass || fail "mcf: a refused plot was written"
printf 'system,age,end\na,-3,10\n' >"$work/mcf_negative.csv"
expect_error "mcf: a negative age" 1 "line 2: the age -3 is not a finite age of at least 0" mcf "$work/mcf_negative.csv"
# growth --system names the row by its line in the file as mcf does (it said "row 1").
expect_error "growth --system: a negative age" 1 "line 2: the age -3 is not a finite age of at least 0" \
    growth "$work/mcf_negative.csv" --system system
printf 'system,age,end\na,3,10\nb,4,\n' >"$work/mcf_noend.csv"
expect_error "mcf: a system without an end" 1 'system "b" has no end of observation' mcf "$work/mcf_noend.csv"
printf 'system,age,end\na,,10\nb,,8\n' >"$work/mcf_none.csv"
expect_error "mcf: no events" 1 "needs at least one event" mcf "$work/mcf_none.csv"
expect_error "mcf: a level of 1" 2 "--ci" mcf "$mcf_reference/valveseat.csv" --ci 1
printf 'system,days\na,3\n' >"$work/mcf_noendcol.csv"
expect_error "mcf: no end column" 1 "give the column of each system's end of observation with --end" \
    mcf "$work/mcf_noendcol.csv" --age days
printf 'system,age,end\nA,nan,50\nB,20,40\n' >"$work/mcf_nan.csv"
expect_error "mcf: a NaN age is no row without an event" 1 "line 2: 'nan' in column 'age' is not a number" \
    mcf "$work/mcf_nan.csv"
printf 'system,age,end,cost\nA,10,50,3\nB,20,NaN,4\n' >"$work/mcf_nanend.csv"
expect_error "mcf: a NaN end" 1 "line 3: 'NaN' in column 'end' is not a number" mcf "$work/mcf_nanend.csv" --cost cost
printf 'system,age,end,cost\nA,10,50,\nB,20,40,4\n' >"$work/mcf_nocost.csv"
expect_error "mcf: an event without a cost" 1 "line 2 has an event whose cost is not a number" \
    mcf "$work/mcf_nocost.csv" --cost cost
printf 'system,age,end,cost\nA,10,50,2e154\nB,20,40,3e154\n' >"$work/mcf_hugecost.csv"
expect_error "mcf: costs whose variance overflows" 1 "the costs are too large" mcf "$work/mcf_hugecost.csv" --cost cost \
    --plot "$work/mcf_hugecost.svg"
[ ! -e "$work/mcf_hugecost.svg" ] && pass || fail "mcf: a plot of overflowing costs was written"
expect_error "mcf: a level in percent" 2 "--ci: the confidence level must lie strictly between 0 and 1, e.g. 0.9" \
    mcf "$mcf_reference/valveseat.csv" --ci 90
printf 'system,age,end\nA,10,50\nA,30,50\n' >"$work/mcf_one.csv"
"$tool" mcf "$work/mcf_one.csv" | grep -q "Note: the robust variance needs several systems" &&
    "$tool" mcf "$work/mcf_one.csv" --json | grep -q '"note":"the robust variance needs several systems' &&
    ! "$tool" mcf "$work/mcf_one.csv" --variance naive | grep -q "Note:" &&
    pass || fail "mcf: one system's note on the robust variance"
# Above 60 systems the event plot is summarised (a row per system would be a
# solid block): the systems at risk against age and a rug of the event ages.
fleet() { printf 'system,age,end\n'; for i in $(seq 1 "$1"); do printf 'u%d,%d,%d\n' "$i" "$i" $((i + 50)); done; }
fleet 60 >"$work/mcf_60.csv"
fleet 61 >"$work/mcf_61.csv"
"$tool" mcf "$work/mcf_60.csv" --plot "$work/mcf_60.svg" >/dev/null &&
    grep -q ">Events of each system<" "$work/mcf_60.svg" && grep -q ">u60<" "$work/mcf_60.svg" &&
    ! grep -q "Systems at risk" "$work/mcf_60.svg" && pass || fail "mcf: the event plot of 60 systems"
"$tool" mcf "$work/mcf_61.csv" --plot "$work/mcf_61.svg" >/dev/null &&
    grep -q ">Systems at risk and the ages with events<" "$work/mcf_61.svg" &&
    grep -q "in place of a row per system above 60 systems" "$work/mcf_61.svg" &&
    grep -q "an age with events (61 distinct ages)" "$work/mcf_61.svg" &&
    ! grep -q ">u61<" "$work/mcf_61.svg" && ! grep -q ">Events of each system<" "$work/mcf_61.svg" &&
    pass || fail "mcf: the summary of 61 systems"
# A shape that varies with stress (--shape varying) against the direct
# maximisation in R (tests/reference/alt/varying_shape.tsv), and its refusals.
for case in imotor:temperature:arrhenius:weibull:130 ifluid:voltage:power:lognormal:20; do
    IFS=: read -r set columns model dist use <<<"$case"
    "$tool" alt "$alt_reference/$set.csv" --stress "$columns" --model "$model" --dist "$dist" --use "$use" --b 10 \
        --shape varying --json |
        python3 -c '
import json, sys
want = {}
for line in open(sys.argv[1]).read().splitlines()[1:]:
    d, m, dist, q, v = line.split("\t")
    if (d, m, dist) == tuple(sys.argv[2:5]):
        want[q] = float(v)
fit = json.load(sys.stdin)["fits"][0]
close = lambda a, b, tol: abs(a - b) <= tol * abs(b)
ok = fit["shape"] == "varying" and close(fit["loglik"], want["loglik"], 1e-8)
ok &= close(fit["common_spread_loglik"], want["common.loglik"], 1e-8)
ok &= fit["shape_test"]["df"] == 1 and close(fit["shape_test"]["statistic"], want["shape_test.statistic"], 1e-6)
for p in fit["parameters"]:
    ok &= close(p["value"], want[p["name"]], 1e-8)
    ok &= close(p["lower"], want[p["name"] + ".lower"], 1e-6) and close(p["upper"], want[p["name"] + ".upper"], 1e-6)
for name, e in [("life", fit["use"]["life"]), ("B10", fit["use"]["b_lives"][0])]:
    ok &= close(e["value"], want["use." + name], 1e-8)
    ok &= close(e["lower"], want["use." + name + ".lower"], 1e-6) and close(e["upper"], want["use." + name + ".upper"], 1e-6)
sys.exit(0 if ok else 1)
' "$alt_reference/varying_shape.tsv" "$set" "$model" "$dist" && pass || fail "alt: the $case varying shape against R"
done
"$tool" alt "$alt_reference/imotor.csv" --stress temperature --use 130 --shape varying |
    grep -q "shape varying with stress (against a common one, loglik -146.254):  LR 0.0364151 on 1 df, p = 0.8487" &&
    pass || fail "alt: the varying shape's test in the table"
expect_error "alt: a varying exponential shape" 2 "the exponential has none" \
    alt "$alt_reference/imotor.csv" --stress temperature --dist exponential --shape varying
"$tool" alt "$alt_reference/imotor.csv" --stress temperature --dist all --shape varying |
    grep -q "Arrhenius, exponential .*no fit: the exponential distribution has no shape to vary" &&
    pass || fail "alt: a varying shape in a ranking with the exponential"
expect_error "alt: lr bounds of a varying shape" 2 "its Fisher bounds are" \
    alt "$alt_reference/imotor.csv" --stress temperature --shape varying --bounds lr
expect_error "alt: an unknown shape" 2 "--shape: vary not in {common,varying}" \
    alt "$alt_reference/imotor.csv" --stress temperature --shape vary

printf 'temp,time,state\n100,10,F\n100,20,F\n100,30,F\n100,40,S\n80,100,S\n80,100,S\n120,200,S\n' >"$work/alt_one_failing.csv"
expect_error "alt: failures at one level only" 1 \
    "the failures all lie at temp = 100 °C; the units at the other levels are all suspended" \
    alt "$work/alt_one_failing.csv" --stress temp
# --- plan: demonstration tests, each solved for the option left out --------
expect_output "plan: the success run of R 0.9 at C 0.9" "$golden/plan_zero_failure.txt" \
    plan zero-failure --reliability 0.9 --confidence 0.9
expect_output "plan: a Weibayes test of 1.5 required lives" "$golden/plan_weibayes.txt" \
    plan weibayes --reliability 0.9 --confidence 0.9 --time 1500 --required-time 1000 --shape 2
# Probabilities near 1 keep the digits that tell them from 1 (six digits
# showed 0.999999999 as 1), and a solved reliability that underflows says so.
out=$("$tool" plan zero-failure --reliability 0.999999999999 --confidence 0.999999999)
case $out in
*"reliability       0.999999999999"*"confidence        0.999999999"*"achieves confidence 0.999999999)"*) pass ;;
*) fail "plan: probabilities near 1: $out" ;;
esac
out=$("$tool" plan weibayes --confidence 0.9 --units 4 --time 10 --required-time 1000 --shape 50)
case $out in
*"reliability       0   <- solved for (below what a double holds apart from 0)"*) pass ;;
*) fail "plan: an underflowing reliability: $out" ;;
esac
"$tool" plan binomial --reliability 0.9 --confidence 0.9 --failures 1 --json | python3 -c '
import json, sys
d = json.load(sys.stdin)
sys.exit(0 if d["solved"] == "units" and d["units"] == 38 and abs(d["achieved_confidence"] - 0.904704869924907) < 1e-12 else 1)
' && pass || fail "plan: binomial JSON"
"$tool" plan exponential --mtbf 500 --confidence 0.9 --failures 2 --json | python3 -c '
import json, sys
d = json.load(sys.stdin)
sys.exit(0 if d["solved"] == "time" and abs(d["time"] / 2661.1601689171052 - 1) < 1e-12 and d["failure_truncated"] is False else 1)
' && pass || fail "plan: exponential JSON"
"$tool" plan weibayes --times 1500,1500,1500,1500,1500,1500,1500,1500,1500,1500 --shape 2 --confidence 0.9 \
    --required-time 1000 | grep -q "lower bound of the characteristic life eta: 3125.96" && pass ||
    fail "plan: the Weibayes bound of a finished test"
expect_error "plan: a reliability of 1" 2 "a reliability of 1 cannot be shown by a finite test" \
    plan zero-failure --reliability 1 --confidence 0.9
expect_error "plan: a confidence outside (0, 1)" 2 "the confidence must lie strictly between 0 and 1 (got 1.5)" \
    plan binomial --reliability 0.9 --confidence 1.5 --failures 0
expect_error "plan: negative failures" 2 "the failures must be a whole number of at least 0 (got -1)" \
    plan binomial --reliability 0.9 --confidence 0.9 --failures -1
expect_error "plan: zero units" 2 "the units must be a whole number of at least 1 (got 0)" \
    plan zero-failure --reliability 0.9 --units 0
expect_error "plan: two left out" 2 "leave out exactly one of --reliability, --confidence or --units" \
    plan zero-failure --reliability 0.9
expect_error "plan: the shape left out" 2 "cannot solve for --shape" \
    plan weibayes --reliability 0.9 --confidence 0.9 --units 5 --time 10 --required-time 5
expect_error "plan: a negative time on test" 2 "time on test 2 is -5" \
    plan weibayes --times 10,-5 --shape 2 --confidence 0.9

# --- replace: optimal replacement and overhaul intervals ---------------------
expect_output "replace: the Weibull age replacement" "$golden/replace_weibull.txt" \
    replace --dist weibull --params 1000,2.5 --cost-ratio 10
expect_output "replace: the overhaul interval" "$golden/replace_overhaul.txt" \
    replace --overhaul --shape 2 --scale 1e-6 --cost-overhaul 5000 --cost-repair 400
"$tool" replace --dist lognormal --params 7,0.5 --cost-planned 100 --cost-unplanned 2000 --json | python3 -c '
import json, sys
d = json.load(sys.stdin)
# T* from the first-order condition in R (tests/reference/replacement).
sys.exit(0 if d["model"] == "lognormal" and abs(d["interval"] / 357.12343063082011 - 1) < 1e-9
         and d["parameters"] == {"mu": 7.0, "sigma": 0.5} else 1)
' && pass || fail "replace: log-normal JSON"
out=$("$tool" replace --dist gamma --params 3,200 --cost-ratio 10 --plot "$work/cost.svg")
case $out in *"Cost-curve plot written to"*) pass ;; *) fail "replace: the plot said written: $out" ;; esac
grep -q 'class="optimum"' "$work/cost.svg" && grep -q 'class="run-to-failure"' "$work/cost.svg" &&
    grep -q "T\* = 196.636" "$work/cost.svg" && pass || fail "replace: the cost-curve plot"
expect_error "replace: a Weibull shape below 1" 1 "no finite age is best within the life's range" \
    replace --dist weibull --params 1000,0.8 --cost-ratio 10 --plot "$work/never.svg"
[ ! -e "$work/never.svg" ] && pass || fail "replace: a plot of no optimum was written"
expect_error "replace: an overhaul of shape 1" 1 "overhauling never pays" \
    replace --overhaul --shape 1 --scale 0.1 --cost-overhaul 10 --cost-repair 1
expect_error "replace: the wrong number of parameters" 2 "takes 2 parameters (scale, shape), not 1" \
    replace --dist weibull --params 1000 --cost-ratio 10
expect_error "replace: a parameter not a number" 2 "'x' is not a number" \
    replace --dist weibull --params 1000,x --cost-ratio 10
expect_error "replace: a negative cost" 2 "the planned cost must be a finite number above 0 (got -1)" \
    replace --dist weibull --params 1000,2 --cost-planned -1 --cost-unplanned 5
expect_error "replace: both forms of the costs" 2 "either --cost-ratio or --cost-planned" \
    replace --dist weibull --params 1000,2 --cost-ratio 3 --cost-planned 1 --cost-unplanned 5
expect_error "replace: no costs" 2 "replace needs the costs" replace --dist weibull --params 1000,2
expect_error "replace: overhaul options in age replacement" 2 "belong to replace --overhaul" \
    replace --dist weibull --params 1000,2 --cost-ratio 3 --shape 2

# Recurrence models of a fleet: growth --system and mcf --model, against the
# values of tests/reference/nhpp (direct maximisation in R).
nhpp_reference="$mcf_reference/../nhpp"
out=$("$tool" growth "$mcf_reference/valveseat.csv" --system system --json 2>&1)
printf '%s' "$out" | python3 -c '
import json, sys
d = json.load(sys.stdin)
p = {q["name"]: q["estimate"] for q in d["parameters"]}
t = {q["name"]: q for q in d["trend_tests"]}
ok = abs(p["beta"] / 1.3995792669525906 - 1) < 1e-10 and abs(p["lambda"] / 0.00014475461065888154 - 1) < 1e-10
ok = ok and abs(t["laplace"]["statistic"] / 2.3786927752070945 - 1) < 1e-13 and t["mil-hdbk-189"]["distribution"] == "chi-square(96)"
sys.exit(0 if ok else 1)' && pass || fail "growth --system: valve seats against R: $out"
out=$("$tool" growth "$nhpp_reference/fleet.csv" --system system --model loglinear 2>&1)
printf '%s' "$out" | grep -q "log-linear NHPP" && printf '%s' "$out" | grep -q "lewis-robinson: statistic 3.06567" &&
    pass || fail "growth --system --model loglinear: $out"
printf 'system,age,end\na,3,10\na,7,10\nb,4,9\n' >"$work/fleet_ft.csv"
expect_error "growth --system: failure-truncated end not the last event" 1 'is failure-truncated but its end (10) is not its last event (7)' \
    growth "$work/fleet_ft.csv" --system system --failure-truncated
expect_error "growth --system: one system's options" 2 "are for the failures of one system" \
    growth "$work/fleet_ft.csv" --system system --method duane
expect_error "growth --system: no events" 1 "none of the 2 systems has an event" growth "$work/mcf_none.csv" --system system
expect_error "growth: --end not a time" 2 "--end: a time must be positive and finite, not end" growth "$work/growth_short.csv" --end end
"$tool" mcf "$mcf_reference/valveseat.csv" --model powerlaw --plot "$work/mcf_model.svg" >/dev/null 2>&1 &&
    grep -q "fitted power-law MCF (lambda 0.000144755, beta 1.39958)" "$work/mcf_model.svg" &&
    pass || fail "mcf --model: the fitted MCF in the plot"

# Each system's own truncation (--truncation COL): a mixed fleet against
# tests/reference/nhpp/mixed.tsv (direct maximisation in R).
out=$("$tool" growth "$nhpp_reference/mixed.csv" --system system --truncation truncation --json 2>&1)
printf '%s' "$out" | python3 -c '
import csv, json, sys
want = {r["model"] + " " + r["quantity"]: float(r["value"]) for r in csv.DictReader(open(sys.argv[1]), delimiter="\t")}
d = json.load(sys.stdin)
p = {q["name"]: q["estimate"] for q in d["parameters"]}
t = {q["name"]: q for q in d["trend_tests"]}
close = lambda a, b, tol: abs(a / b - 1) < tol
ok = d["terminations"] == ["time", "time", "failure", "time", "time", "failure", "time", "failure"]
ok = ok and close(p["lambda"], want["powerlaw lambda"], 1e-10) and close(p["beta"], want["powerlaw beta"], 1e-10)
ok = ok and close(t["mil-hdbk-189"]["statistic"], want["trend mil_statistic"], 1e-13)
ok = ok and t["mil-hdbk-189"]["distribution"] == "chi-square(210)"
ok = ok and close(t["laplace"]["statistic"], want["trend laplace_statistic"], 1e-13)
ok = ok and close(t["lewis-robinson"]["p_value"], want["trend lewis_robinson_p"], 1e-12)
sys.exit(0 if ok else 1)' "$nhpp_reference/mixed.tsv" && pass || fail "growth --truncation: the mixed fleet against R: $out"
# The words in any case; a row may leave it to the system's other rows.
printf 'system,age,end,how\nA,20,100,time\nA,50,100,TIME\nB,15,58,Failure\nB,58,58,\nC,30,90,\nC,88,90,tImE\n' >"$work/trunc.csv"
out=$("$tool" growth "$work/trunc.csv" --system system --truncation how 2>&1)
printf '%s' "$out" | grep -q "2 time-truncated at their ends, 1 failure-truncated at their last events" &&
    printf '%s' "$out" | grep -q "chi-square(10)" && pass || fail "growth --truncation: words in any case: $out"
"$tool" mcf "$work/trunc.csv" --model loglinear --truncation 4 >/dev/null 2>&1 && pass ||
    fail "mcf --model --truncation: a column by its number"
printf 'system,age,end,how\nA,20,100,time\nA,50,100,failure\nB,15,58,failure\nB,58,58,failure\n' >"$work/trunc_differ.csv"
expect_error "growth --truncation: a system's rows differ" 1 \
    'line 3 gives system "A" the truncation failure, an earlier row time' \
    growth "$work/trunc_differ.csv" --system system --truncation how
expect_error "mcf --truncation: a system's rows differ" 1 'line 3 gives system "A" the truncation failure' \
    mcf "$work/trunc_differ.csv" --model powerlaw --truncation how
printf 'system,age,end,how\nA,20,100,time\nA,50,100,sometimes\n' >"$work/trunc_word.csv"
expect_error "growth --truncation: not a word it knows" 1 "line 3: 'sometimes' in column 'how' is not a truncation" \
    growth "$work/trunc_word.csv" --system system --truncation how
printf 'system,age,end,how\nA,20,100,time\nA,50,100,time\nB,15,60,failure\nB,58,60,failure\n' >"$work/trunc_end.csv"
expect_error "growth --truncation: failure-truncated, its end not its last event" 1 \
    'system "B" is failure-truncated but its end (60) is not its last event (58)' \
    growth "$work/trunc_end.csv" --system system --truncation how
printf 'system,age,end,how\nA,20,100,time\nA,50,100,time\nB,15,58,\nB,58,58,\n' >"$work/trunc_none.csv"
expect_error "growth --truncation: a system with none" 1 'system "B" has no truncation on any of its rows' \
    growth "$work/trunc_none.csv" --system system --truncation how
expect_error "mcf --truncation without --model" 2 "give --model powerlaw or loglinear with it" \
    mcf "$work/trunc.csv" --truncation how
expect_error "growth --truncation and --failure-truncated" 2 "--failure-truncated and --truncation: give one" \
    growth "$work/trunc.csv" --system system --truncation how --failure-truncated
expect_error "growth --truncation: no such column" 1 "--truncation 'nosuch' is neither a column's name" \
    growth "$work/trunc.csv" --system system --truncation nosuch
# --at with --system: the fitted MCF at an age; far beyond the data, where
# the log-linear exp(b t) and the power law's t^beta pass the largest double,
# refused (it would have been inf).
out=$("$tool" growth "$nhpp_reference/fleet.csv" --system system --at 1000 --json 2>&1)
printf '%s' "$out" | python3 -c '
import json, math, sys
a = json.load(sys.stdin)["at"]
sys.exit(0 if a["age"] == 1000 and all(math.isfinite(a[k]) and a[k] > 0 for k in ("mcf", "lower", "upper", "intensity")) and a["lower"] < a["mcf"] < a["upper"] else 1)' &&
    pass || fail "growth --system --at: the fitted MCF at an age: $out"
"$tool" growth "$nhpp_reference/fleet.csv" --system system --at 1000 | grep -q "fitted MCF at 1000 (beyond the data): " &&
    pass || fail "growth --system --at: the table says the age is beyond the data"
expect_error "growth --system --at far beyond the data, log-linear" 1 \
    "--at 1e+06: the fitted intensity at age 1e+06 passes the largest double" \
    growth "$nhpp_reference/fleet.csv" --system system --model loglinear --at 1e6
expect_error "growth --system --at far beyond the data, power law" 1 \
    "--at 1e+300: the fitted MCF at age 1e+300 passes the largest double" \
    growth "$nhpp_reference/fleet.csv" --system system --at 1e300 --json

# mcf --plot-cost: the cost MCF with its bounds over each system's events.
fleet_doc="$here/../../docs/fleet.csv"
"$tool" mcf "$fleet_doc" --cost cost --plot "$work/count.svg" --plot-cost "$work/cost.svg" >"$work/cost.out" 2>&1 &&
    grep -q "Cost MCF plot written to" "$work/cost.out" && grep -q "Mean cumulative cost per system" "$work/cost.svg" &&
    grep -q "Nelson&apos;s cost MCF of 5 systems, 11 events costing 1185 in all" "$work/cost.svg" &&
    grep -q "Events of each system" "$work/cost.svg" && grep -q ">400</text>" "$work/cost.svg" &&
    ! grep -q "Mean cumulative cost" "$work/count.svg" && pass || fail "mcf --plot-cost: the cost MCF's plot: $(cat "$work/cost.out")"
# The cost MCF's steps: its last level is the cost MCF at the last event age.
python3 - "$work/cost.svg" "$tool" "$fleet_doc" <<'PY' && pass || fail "mcf --plot-cost: the step path ends at the table's cost MCF"
import json, re, subprocess, sys
svg = open(sys.argv[1]).read()
doc = json.loads(subprocess.run([sys.argv[2], "mcf", sys.argv[3], "--cost", "cost", "--json"], capture_output=True, text=True, check=True).stdout)
last = doc["steps"][-1]["cost_mcf"]
# The y axis: labels at 0 and 100; the solid path's last point at the last level.
ys = {float(m.group(2)): float(m.group(1)) for m in re.finditer(r'<text x="[\d.]+" y="([\d.]+)" font-size="11" text-anchor="end">([\d.]+)</text>', svg)}
y0, y100 = ys[0.0] - 4, ys[100.0] - 4
path = re.findall(r'<path d="([^"]+)" fill="none" stroke="[^"]+" stroke-width="2"/>', svg)[0]
y_end = float(path.split()[-1].split(",")[1])
sys.exit(0 if abs((y0 - y_end) / (y0 - y100) * 100 - last) < 0.05 else 1)
PY
# Costs in the millions keep their axis steps (two labels were left, 0 and 5000000).
awk -F, 'BEGIN{OFS=","} NR==1{print;next}{ if($5!="") $5=$5*12345.678; print}' "$fleet_doc" >"$work/bigcost.csv"
"$tool" mcf "$work/bigcost.csv" --cost cost --plot-cost "$work/bigcost.svg" >/dev/null 2>&1 &&
    [ "$(grep -cE '>[1-4]000000</text>' "$work/bigcost.svg")" -eq 4 ] && pass ||
    fail "mcf --plot-cost: costs in the millions, a label at each million"
if "$tool" mcf "$fleet_doc" --cost cost --plot-cost "$work/cost.png" >/dev/null 2>&1; then
    [ "$(head -c 8 "$work/cost.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] && pass || fail "mcf --plot-cost: PNG"
fi
expect_error "mcf --plot-cost without --cost" 2 "--plot-cost draws the cost MCF: give the column of each event's cost with --cost" \
    mcf "$fleet_doc" --plot-cost "$work/x.svg"
expect_error "mcf --plot-cost and --plot on one file" 2 "name the same file" \
    mcf "$fleet_doc" --cost cost --plot "$work/x.svg" --plot-cost "$work/x.svg"
printf 'system,age,end,cost\na,3,10,0\na,5,10,0\nb,4,9,0\n' >"$work/zerocost.csv"
rm -f "$work/zc_count.svg"
expect_error "mcf --plot-cost: every cost 0" 1 "every event's cost is 0" \
    mcf "$work/zerocost.csv" --cost cost --plot "$work/zc_count.svg" --plot-cost "$work/zc_cost.svg"
[ ! -e "$work/zc_count.svg" ] && [ ! -e "$work/zc_cost.svg" ] && pass || fail "mcf --plot-cost: a refused plot leaves no file"
# --- growth reads a large column in parts as one reading does ------------------
# Rows of one width, so that the parts (halves, quarters or eighths of the
# rows after the header) start at known lines: a time smaller than the one
# before is reported at its line whether it ends a part, starts one or lies
# inside one, with the message of one reading (pinned to one processor).
growth_rows() { # ROWS [LINE VALUE]: a header, then ROWS ascending times
    python3 -c '
import sys
rows, bad = int(sys.argv[1]), dict(zip(map(int, sys.argv[2::2]), sys.argv[3::2]))
out = ["time"] + [bad.get(j + 2, "%014.6f" % (1000 + 0.5 * j)) for j in range(rows)]
sys.stdout.write("\n".join(out) + "\n")' "$@"
}
growth_rows 400000 >"$work/growth_parts.csv"
a=$("$tool" growth --json "$work/growth_parts.csv" 2>&1); status_a=$?
b=$(taskset -c 0 "$tool" growth --json "$work/growth_parts.csv" 2>&1); status_b=$?
[ $status_a -eq 0 ] && [ $status_b -eq 0 ] && [ "$a" = "$b" ] && grep -q '"failures": *400000' <<<"$a" && pass \
    || fail "growth: the reading in parts differs from one reading: $status_a ${a:0:300} against $status_b ${b:0:300}"
for line in 50002 50003 100002 100003 200003 399000; do
    growth_rows 400000 "$line" "0000999.000000" >"$work/growth_parts_bad.csv"
    a=$("$tool" growth "$work/growth_parts_bad.csv" 2>&1); status_a=$?
    b=$(taskset -c 0 "$tool" growth "$work/growth_parts_bad.csv" 2>&1); status_b=$?
    [ $status_a -eq 1 ] && [ "$a" = "$b" ] && grep -q "line $line, column 1: cumulative failure times must be in ascending order" <<<"$a" \
        && pass || fail "growth: a time out of order at line $line, read in parts: $status_a '$a' against $status_b '$b'"
done
growth_rows 400000 300001 "-2" >"$work/growth_parts_bad.csv"
a=$("$tool" growth "$work/growth_parts_bad.csv" 2>&1); status_a=$?
[ $status_a -eq 1 ] && grep -q "line 300001, column 1: a cumulative failure time must be positive" <<<"$a" \
    && pass || fail "growth: a negative time deep in a part: $status_a '$a'"
# Suspension rows of a state column are left out and counted, part by part.
python3 -c '
import sys
out = ["time,state"] + ["%.6f,%s" % (1000 + 0.5 * j, "S" if j % 7 == 3 else "F") for j in range(400000)]
sys.stdout.write("\n".join(out) + "\n")' >"$work/growth_parts_state.csv"
a=$("$tool" growth --json "$work/growth_parts_state.csv" 2>&1); status_a=$?
b=$(taskset -c 0 "$tool" growth --json "$work/growth_parts_state.csv" 2>&1); status_b=$?
[ $status_a -eq 0 ] && [ "$a" = "$b" ] && grep -q '"suspensions_left_out": *57143' <<<"$a" && pass \
    || fail "growth: suspensions read in parts: $status_a ${a:0:300} against $status_b ${b:0:300}"

# --- fit --dist all: the same JSON on one processor and on all ----------------
# Over 4 MB, so read in parts and merged, the data set and the fits' sample
# made in parts: times of few distinct values (runs of equal keys across
# the parts' ends), suspensions at 0 and between, every model's fit.
python3 -c '
import random, sys
r = random.Random(28)
out = ["time,state"]
for j in range(700000):
    u = r.random()
    out.append("0,S" if u < 0.01 else "%.1f,%s" % (r.weibullvariate(300, 1.7) // 5 * 5 + 5, "S" if u < 0.3 else "F"))
sys.stdout.write("\n".join(out) + "\n")' >"$work/fit_parts.csv"
"$tool" fit --dist all --json "$work/fit_parts.csv" >"$work/fit_parts_all.json" 2>&1; status_a=$?
taskset -c 0 "$tool" fit --dist all --json "$work/fit_parts.csv" >"$work/fit_parts_one.json" 2>&1; status_b=$?
[ $status_a -eq 0 ] && [ $status_b -eq 0 ] && cmp -s "$work/fit_parts_all.json" "$work/fit_parts_one.json" &&
    grep -q '"suspensions": *2[0-9][0-9][0-9][0-9][0-9]' "$work/fit_parts_all.json" && pass ||
    fail "fit --dist all: the JSON on all processors differs from one processor's ($status_a, $status_b): $(head -c 300 "$work/fit_parts_all.json")"
# Two levels of the file apart in degrees Celsius but one temperature in
# kelvin (0 and 1e-17 are both 273.15 K): refused by the relationships that
# take kelvin, naming the levels as the file gives them; a relationship that
# takes the stress as given fits them as two levels.
printf 'temp,time,state\n0,10,F\n0,20,F\n1e-17,30,F\n1e-17,35,F\n100,5,F\n100,8,F\n120,2,F\n120,3,F\n' >"$work/alt_one_kelvin.csv"
expect_error "alt: levels one in kelvin" 1 "no Arrhenius Weibull fit: the stress levels 0 and 1e-17 are one level to the Arrhenius relationship, which takes temperatures in kelvin (both 273.15): give their units as one level" \
    alt "$work/alt_one_kelvin.csv" --stress temp
out=$("$tool" alt "$work/alt_one_kelvin.csv" --stress temp --model all 2>&1)
grep -q "exponential, Weibull  *-22.174" <<<"$out" && grep -q "Arrhenius, Weibull  *no fit: the stress levels 0 and 1e-17 are one level" <<<"$out" \
    && pass || fail "alt: levels one in kelvin, beside a relationship that takes them as given: $out"

# The life-stress plot's legend says where censored failures are drawn, for
# the kinds the data hold: interval and left-censored, or none of them.
"$tool" alt "$work/alt_intervals.csv" --stress temperature --plot "$work/alt_ls_censored.svg" >/dev/null &&
    grep -qF '(an interval at its geometric midpoint, a left-censored unit at half its upper end)' "$work/alt_ls_censored.svg" \
    && pass || fail "alt --plot: the legend of interval and left-censored units"
"$tool" alt "$alt_reference/imotor.csv" --stress temperature --plot "$work/alt_ls_exact.svg" >/dev/null &&
    grep -qF '>failures at each stress level<' "$work/alt_ls_exact.svg" && ! grep -q 'midpoint\|left-censored' "$work/alt_ls_exact.svg" \
    && pass || fail "alt --plot: a legend of censored places for data without them"

printf '%d passed, %d failed\n' "$passed" "$failed"
[ $failed -eq 0 ]
