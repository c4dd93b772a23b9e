#!/usr/bin/env bash
# apply --confirm through a pseudo-terminal (util-linux's script): "y" keeps the settings; "n",
# the timeout, Ctrl-C and the end of input take every change back, and the run exits 1. The
# journal of the simulated VorkalLib shows the sets, and the reverting ones after a refusal.
#   ConfirmTest.sh <vorkalctl> <the laptop-and-monitor scenario>
set -euo pipefail
tool=$1
scenario=$2
# shellcheck source=tests/tools/ShellTest.sh
source "$(dirname "$0")/ShellTest.sh"

# The profile wants LACE off, which the machine has on: one set, and one to revert it.
"$tool" -q --sim "$scenario" save -o "$folder/saved.json" > /dev/null
sed 's/"lace": true/"lace": false/' "$folder/saved.json" > "$folder/off.json"
grep -q '"lace": false' "$folder/off.json" || fail "the profile does not want LACE off"

# Types `keys` (printf's format) on the terminal once the question is on it (at most 10 s on),
# then keeps the input open for `hold` seconds.
answer() {
    local keys=$1 hold=$2
    for _ in $(seq 200); do
        grep -q 'Keep these settings' "$folder/typescript" 2> /dev/null && break
        sleep 0.05
    done
    # shellcheck disable=SC2059
    printf "$keys"
    sleep "$hold"
}

# Runs apply --confirm SECONDS on a terminal whose input is what `answer` types; the document
# to out.json, the journal to journal.jsonl, the terminal's bytes to terminal.
confirm() {
    local seconds=$1 keys=$2 hold=${3:-0}
    rm -f "$folder/out.json" "$folder/journal.jsonl" "$folder/typescript"
    local status=0
    answer "$keys" "$hold" | VORKAL_SIM_JOURNAL="$folder/journal.jsonl" script -q -e -f -c \
        "exec '$tool' -q --json --sim '$scenario' apply '$folder/off.json' --confirm $seconds > '$folder/out.json'" \
        "$folder/typescript" > "$folder/terminal" || status=$?
    echo "$status"
}
lace_sets() {
    grep -c '"function": *"vklSetLACEConfig"' "$folder/journal.jsonl" || true
}

status=$(confirm 10 'y\n')
[ "$status" = 0 ] || fail "y: exit status $status, not 0"
grep -q 'Keep these settings? \[y/N\] (reverting in 10 s)' "$folder/terminal" || fail "y: no question: $(cat "$folder/terminal")"
grep -q '"Reverted"' "$folder/out.json" && fail "y: the settings were reverted"
[ "$(lace_sets)" = 1 ] || fail "y: $(lace_sets) LACE sets, not 1"

for answer in "n" "timeout" "Ctrl-C" "end of input"; do
    case $answer in
        n) status=$(confirm 10 'n\n') ;;
        timeout) status=$(confirm 1 '' 1.5) ;;
        Ctrl-C) status=$(confirm 10 '\003' 0.5) ;;
        "end of input") status=$(confirm 10 '') ;;
    esac
    [ "$status" = 1 ] || fail "$answer: exit status $status, not 1"
    grep -q '"Reverted"' "$folder/out.json" || fail "$answer: nothing was reverted: $(cat "$folder/out.json")"
    grep -q '"Result": *"reverted"' "$folder/out.json" || fail "$answer: the revert did not take: $(cat "$folder/out.json")"
    [ "$(lace_sets)" = 2 ] || fail "$answer: $(lace_sets) LACE sets, not 2 (the set and its revert)"
done

# Standard input no terminal: refused before anything is set.
rm -f "$folder/journal.jsonl"
status=0
VORKAL_SIM_JOURNAL="$folder/journal.jsonl" "$tool" -q --sim "$scenario" apply "$folder/off.json" --confirm 5 \
    < /dev/null > /dev/null 2> "$folder/err" || status=$?
[ "$status" = 2 ] || fail "without a terminal: exit status $status, not 2"
[ "$(lace_sets)" = 0 ] || fail "without a terminal: $(lace_sets) LACE sets"

[ "$failures" = 0 ] && echo "ConfirmTest: every check passed"
exit "$failures"
