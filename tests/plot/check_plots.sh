#!/usr/bin/env bash
# Writes the table of test plots and checks each SVG with an XML parser
# (xmllint) and a renderer (rsvg-convert). Usage: check_plots.sh DEMO FOLDER
set -uo pipefail
demo=$1 out=$2
rm -rf "$out" && mkdir -p "$out" || exit 1
"$demo" "$out" >"$out/list" || { echo "FAIL: the demo program failed"; exit 1; }
failed=0
for tool in xmllint rsvg-convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
while read -r svg; do
    xmllint --noout "$svg" 2>"$out/err" || { echo "FAIL: $svg is not well-formed: $(head -3 "$out/err")"; failed=1; }
    rsvg-convert -o "${svg%.svg}.rsvg.png" "$svg" 2>"$out/err" && [ -s "${svg%.svg}.rsvg.png" ] \
        || { echo "FAIL: rsvg-convert $svg: $(head -3 "$out/err")"; failed=1; }
done <"$out/list"
[ "$(wc -l <"$out/list")" -ge 10 ] || { echo "FAIL: too few plots written"; failed=1; }
[ $failed = 0 ] && echo "$(wc -l <"$out/list") plots well-formed and rendered"
exit $failed
