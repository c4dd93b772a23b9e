#!/usr/bin/env bash
# Runs the program that ends mid-test through the given runner (wine-run.sh and its arguments)
# and passes when the runner failed it, naming the reason, after the test had started.
#   EndsMidTest.sh <runner...> <program>
set -u
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
[ "$status" -ne 0 ] || { echo "the runner passed a program that ended mid-test" >&2; exit 1; }
grep -q '^\[ RUN      \] EndsMidTest.EndsTheProcessWithStatusZero' <<< "$output" || exit 1
grep -q 'ended before its tests were done (exit status 0)' <<< "$output" || exit 1
