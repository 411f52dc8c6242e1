#!/usr/bin/env bash
# Tests of the dravik3 command-line tool as a user runs it: golden outputs,
# every accepted input form, input errors with their messages and exit
# status, the SVG plots and a parameter-recovery check.
# Usage: run_tool_tests.sh DRAVIK3 [--no-timing]
set -u
tool=$1
timing=1
[ "${2:-}" = "--no-timing" ] && timing=0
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
expect_output "built-in fit, JSON" "$golden/bearings.json" fit --json
expect_output "built-in growth, table" "$golden/growth.txt" growth
expect_output "built-in growth, JSON" "$golden/growth.json" growth --json
STDIN=$data/signed.csv expect_output "censored sample from standard input" "$golden/censored.json" fit --json -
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
expect_error "unknown distribution" 2 "--dist: gamma not in" fit --dist gamma
expect_error "unknown regression" 2 "--rr: z not in" fit --rr z
expect_error "unknown option" 2 "--bogus" fit --bogus
expect_error "no subcommand" 2 "A subcommand is required" 
expect_error "unknown subcommand" 2 "subcommand" frobnicate
expect_error "dist: wrong count" 2 "dist normal cdf takes X MU SIGMA (3 numbers), not 2" dist normal cdf 1 0
expect_error "dist: bad sigma" 1 "sigma must be positive" dist normal pdf 0 0 -1
expect_error "dist: bad probability" 1 "strictly between 0 and 1" dist lognormal inv 1 0 1
expect_error "dist: mean of another" 2 "Weibull distribution only" dist normal mean 1 2
expect_error "dist: unknown name" 2 "NAME: gamma not in" dist gamma pdf 1 2
expect_error "growth: one failure" 1 "at least two failures" growth "$data/../data/one_growth.csv"
printf '10\n5\n' >"$work/descending.csv"
expect_error "growth: descending" 1 "line 2, column 1: cumulative failure times must be positive and ascending" growth "$work/descending.csv"
printf '10\n0\n' >"$work/zero_interval.csv"
expect_error "growth: zero interval" 1 "line 2, column 1: a time between failures must be positive" growth --intervals "$work/zero_interval.csv"

# No plot file is left behind when the analysis fails.
"$tool" fit --plot "$work/failed.svg" "$work/one_failure.csv" 2>/dev/null
[ ! -e "$work/failed.svg" ] && [ ! -e "$work/failed.svg.partial" ] && pass || fail "a failed fit wrote a plot file"
expect_error "unwritable plot" 1 "cannot write" fit --plot "$work/no/such/dir/plot.svg"

# --- help, version, dist values ------------------------------------------------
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
[ "$(svg_count "$work/all.svg" "//*[local-name()='circle'][@class='point']")" = 69 ] && pass || fail "23 points per panel"
[ "$(svg_count "$work/all.svg" "//*[local-name()='path'][@class='fit-line']")" = 3 ] && pass || fail "a fitted line per panel"
[ "$(svg_count "$work/weibull.svg" "//*[local-name()='circle'][@class='point']")" = 9 ] && pass || fail "9 failures plotted"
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

# --- a million rows in about a second ---------------------------------------------
if [ $timing -eq 1 ]; then
    awk 'BEGIN { srand(7); for (i = 0; i < 1000000; i++) { u = rand(); if (u <= 0) u = 1e-12;
          t = 500 * (-log(u)) ^ (1 / 2.2); printf "%.6f,%s\n", t, (i % 10 == 0 ? "S" : "F") } }' >"$work/million.csv"
    start=$(date +%s%N)
    "$tool" fit "$work/million.csv" >/dev/null || fail "million rows"
    elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
    echo "a million rows: ${elapsed} ms"
    [ $elapsed -lt 3000 ] && pass || fail "a million rows took ${elapsed} ms"
fi

printf '%d passed, %d failed\n' "$passed" "$failed"
[ $failed -eq 0 ]
