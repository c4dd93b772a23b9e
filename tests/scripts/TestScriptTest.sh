#!/usr/bin/env bash
# scripts/test.sh as a newcomer drives it: --list names each stage with its budget, exactly as
# docs/Testing.md's table of stages does, and a name that is no stage is refused before anything
# runs.
#   TestScriptTest.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
script=$source_dir/scripts/test.sh
fail() { echo "TestScriptTest: $*" >&2; exit 1; }

listed=$(bash "$script" --list | awk '{ print $1, $2 }')
[ -n "$listed" ] || fail "--list printed nothing"
documented=$(sed -n 's/^| `\([a-z-]*\)` | \([0-9]*\) s | .*/\1 \2/p' "$source_dir/docs/Testing.md")
diff -u <(echo "$documented") <(echo "$listed") \
    || fail "the stages of --list (+) and of docs/Testing.md's table (-) differ"

# Refused with a usage error, before setup or any stage: nothing printed but the refusal.
for arguments in "no-such-stage" "native no-such-stage" "--no-such-option"; do
    status=0
    # shellcheck disable=SC2086 # the words are the arguments
    output=$(cd /tmp && bash "$script" $arguments 2>&1) || status=$?
    [ "$status" -eq 2 ] || fail "test.sh $arguments: exit status $status, not 2"
    grep -q "no-such-" <<< "$output" || fail "test.sh $arguments: the refusal does not name it: $output"
    ! grep -q '^==>' <<< "$output" || fail "test.sh $arguments ran a stage: $output"
done
echo "TestScriptTest: --list names the $(wc -l <<< "$listed") stages of docs/Testing.md; unknown stages are refused"
