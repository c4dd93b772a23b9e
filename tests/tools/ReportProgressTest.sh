#!/usr/bin/env bash
# The report's progress line on standard error: shown, rewritten in place and erased at the end
# when standard error is a terminal (a pseudo-terminal of util-linux's script), never when it
# is a file. VORKALCTL_PROGRESS_AFTER_MS=0 shows it from the start, so that the run need not
# last a second.
#   ReportProgressTest.sh <vorkalctl> <scenario with two displays on adapter 0>
set -euo pipefail
tool=$1
scenario=$2
# shellcheck source=tests/tools/ShellTest.sh
source "$(dirname "$0")/ShellTest.sh"

# On a terminal: standard output to a file, standard error the terminal that script records.
VORKALCTL_PROGRESS_AFTER_MS=0 script -q -e -c "'$tool' --sim '$scenario' -q report > '$folder/out'" "$folder/typescript" \
    > "$folder/terminal" || fail "report on a terminal failed"
terminal=$(cat "$folder/terminal")
for expected in $'\rvorkalctl: report: display 1 of 2\e[K' $'\rvorkalctl: report: display 2 of 2\e[K\r\e[K'; do
    [[ $terminal == *"$expected"* ]] || fail "the terminal did not get $(printf %q "$expected"): $(printf %q "$terminal")"
done
grep -q '^Features' "$folder/out" || fail "the report's document is not on standard output"
grep -q 'report: display' "$folder/out" && fail "the progress line reached standard output"

# Not a terminal: nothing of it.
VORKALCTL_PROGRESS_AFTER_MS=0 "$tool" --sim "$scenario" -q report > "$folder/out" 2> "$folder/err" ||
    fail "report failed"
grep -q 'report: display' "$folder/err" && fail "the progress line reached a file: $(cat "$folder/err")"

[ "$failures" -eq 0 ] && echo "report progress: passed"
exit "$((failures > 0))"
