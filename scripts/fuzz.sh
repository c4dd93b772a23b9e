#!/usr/bin/env bash
# Fuzzing campaign: scripts/fuzz.sh [MINUTES] [JOBS]
#
# Builds the fuzz targets (fuzz/: session, scenario, replay) in build-fuzz/ with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer at -O2 -g, and runs each target for MINUTES
# minutes (default 1; a fraction is taken, 0.5 is thirty seconds) with JOBS workers (default 1),
# as many targets at once as VORKAL_JOBS (all cores by default) has room for; VORKAL_JOBS also
# builds with that many jobs; VORKAL_FUZZ_TARGETS="scenario replay" runs only those. Each target
# keeps its corpus in build-fuzz/corpus/<target>, seeded with the shipped scenarios and
# recordings of them (and, for the session target, fuzz/corpus), and
# minimised after its run. Findings are saved as build-fuzz/findings/<target>-crash-* (or
# -timeout-, -oom-, -leak-). The end prints per target the inputs run, the time, the inputs a
# second, the coverage (edges and features) and the findings; the exit status is nonzero when
# there is a finding.
#
# With one worker a finding ends that target's run at once and libFuzzer closes with "Done N
# runs in S second(s)"; with more (libFuzzer's fork mode) the workers go on past a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-1}
workers=${2:-1}
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60 + 0.5); print (s < 1 ? 1 : s) }')
build=${VORKAL_FUZZ_BUILD:-build-fuzz} # another folder keeps a long campaign apart
read -r -a targets <<< "${VORKAL_FUZZ_TARGETS:-session scenario replay}" # or a few of them

cmake --preset fuzz -B "$build" -DVORKAL_WARNINGS_AS_ERRORS="${VORKAL_WARNINGS_AS_ERRORS:-ON}" > /dev/null
cmake --build "$build" -j "${VORKAL_JOBS:-$(nproc)}" --target fuzzers # the targets and what they load, nothing else

# Seeds: the shipped scenarios, and what the recording VorkalLib writes of a host session on each.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$build/findings"
for scenario in examples/scenarios/*.json; do
    cp "$scenario" "$seeds/"
    "$build/fuzz/record_seed" "$scenario" "$seeds/recorded-$(basename "$scenario")" > /dev/null
done

# fuzz_target TARGET: one target's run, then its corpus minimised; its figure line goes to
# build-fuzz/figure-TARGET.
fuzz_target() {
    local target=$1 fuzzer corpus log extra options status runs took coverage last found before after rate
    fuzzer=$build/fuzz/${target}_fuzzer
    corpus=$build/corpus/$target
    log=$build/fuzz-$target.log
    mkdir -p "$corpus"
    extra=("$seeds")
    [ "$target" != session ] || extra+=(fuzz/corpus)
    # An input's energy is scaled by its run time: the few that make the library log thousands of
    # lines (a table of thousands of null adapters) are mutated less, and the rest far more.
    options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -close_fd_mask=1
        -entropic_scale_per_exec_time=1 -artifact_prefix="$build/findings/$target-")
    echo "==> $target: $seconds s, $workers worker(s)"
    status=0
    if [ "$workers" -eq 1 ]; then
        "$fuzzer" "${options[@]}" "$corpus" "${extra[@]}" > "$log" 2>&1 || status=$?
        runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
        took=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\2/p' "$log" | tail -1)
        grep '^Done ' "$log" || true
        coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
    else
        "$fuzzer" "${options[@]}" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
            "$corpus" "${extra[@]}" > "$log" 2>&1 || status=$?
        last=$(grep -E '^#[0-9]+: cov: ' "$log" | tail -1)
        echo "$last"
        runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<< "$last")
        took=$(sed -E 's/.* time: ([0-9]+)s.*/\1/' <<< "$last")
        coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' <<< "$last")
    fi
    found=$(find "$build/findings" -name "$target-*" -type f | wc -l)
    if [ "$status" -ne 0 ] && [ "$found" -eq 0 ]; then
        tail -20 "$log" >&2
        echo "==> $target: the fuzzer failed (exit status $status) without a finding" >&2
        return "$status"
    fi
    before=$(find "$corpus" -type f | wc -l)
    rm -rf "$corpus.min" && mkdir "$corpus.min"
    "$fuzzer" -merge=1 -timeout=30 -rss_limit_mb=4096 -close_fd_mask=1 "$corpus.min" "$corpus" \
        > "$build/merge-$target.log" 2>&1
    rm -rf "$corpus" && mv "$corpus.min" "$corpus"
    after=$(find "$corpus" -type f | wc -l)
    rate=$(awk -v r="${runs:-0}" -v s="${took:-0}" 'BEGIN { printf "%d", (s > 0 ? r / s : 0) }')
    printf '%-9s %11s inputs in %5s s (%6s a second), %s, corpus %s -> %s, findings %s\n' \
        "$target" "${runs:-?}" "${took:-?}" "$rate" "${coverage:-cov: ?}" "$before" "$after" "$found" \
        > "$build/figure-$target"
}

# The targets run side by side, as many at once as the jobs allow for their workers each.
at_once=$(( ${VORKAL_JOBS:-$(nproc)} / workers ))
[ "$at_once" -ge 1 ] || at_once=1
pids=()
failed=0
for target in "${targets[@]}"; do
    rm -f "$build/figure-$target"
    fuzz_target "$target" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$at_once" ]; then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
[ "$failed" -eq 0 ] || exit 1
figures=()
for target in "${targets[@]}"; do
    figures+=("$(cat "$build/figure-$target")")
done
findings=0
for target in "${targets[@]}"; do
    findings=$((findings + $(find "$build/findings" -name "$target-*" -type f | wc -l)))
done

echo "==> fuzzing, $workers worker(s), $seconds s a target:"
printf '    %s\n' "${figures[@]}"
if [ "$findings" -ne 0 ]; then
    echo "==> findings in $build/findings:" >&2
    ls "$build/findings" >&2
    exit 1
fi
