#!/usr/bin/env bash
# Runs test cases of a native build without sanitizers under valgrind's memcheck, each case in a
# process of its own as ctest runs them, and fails when any of them reports an error or a leak.
#
#   bash scripts/memcheck.sh [--build DIR] [--jobs N] [SUITE...]
#
# DIR defaults to build (configured and built here when missing); SUITE names test binaries
# without their _tests suffix (wrapper, power, ...), every suite when none is given. The reports
# of failing cases are printed; all of them stay in DIR/memcheck/.
#
# Left out, by gtest name pattern (see left_out below): the cases memcheck cannot judge, each
# with its reason. Everything else runs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
jobs=${VORKAL_JOBS:-$(nproc)}
suites=()
while [ $# -gt 0 ]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        *) suites+=("$1"); shift ;;
    esac
done
left_out=(
    # Planted invalid memory accesses, which memcheck reports by design: the faults the
    # simulator plants inside vklInit and vklClose (such cases carry "Fault" in their names)
    # and the fault guard's own cases.
    '*Fault*'
    'RunGuarded*'
    # Cases that make an allocation fail: by a replaced operator new, which valgrind's own
    # allocator displaces, or by a count near 2^32-1 (the soak's draws), where valgrind aborts
    # rather than throw.
    'LaceAllocation.*'
    'AllocationFailure.*'
    'Loader.PathBufferAllocationFailureIsReported'
    'Seeds/SoakChunk.*'
    # A fork while other threads run: valgrind follows the children, which end with _exit and
    # hold copies of memory only the parent's other threads can reach, reported as lost.
    'LoggerThreads.AChildForkedWhileOthersLogCanLog'
)

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset native -B "$build" -DVORKAL_WARNINGS_AS_ERRORS="${VORKAL_WARNINGS_AS_ERRORS:-ON}"
fi
if grep -q '^VORKAL_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
    echo "memcheck: $build is a sanitizer build; memcheck needs one without" >&2
    exit 2
fi
cmake --build "$build" -j "$jobs"
build=$(cd "$build" && pwd)

if [ ${#suites[@]} -eq 0 ]; then
    for binary in "$build"/tests/*_tests; do
        name=$(basename "$binary")
        suites+=("${name%_tests}")
    done
fi

reports="$build/memcheck"
rm -rf "$reports"
mkdir -p "$reports"

# One line per case: "<binary> <Suite.Case>", from the binaries' own lists (parameterised
# cases included; the "# GetParam() = ..." notes dropped).
cases="$reports/cases.txt"
for suite in "${suites[@]}"; do
    binary="$build/tests/${suite}_tests"
    [ -x "$binary" ] || { echo "memcheck: no test binary $binary" >&2; exit 2; }
    "$binary" --gtest_list_tests --gtest_filter="-$(IFS=:; echo "${left_out[*]}")" | awk -v binary="$binary" '
        /^[^ ]/ { suite = $1; next }
        /^  /   { print binary, suite $1 }'
done > "$cases"

echo "memcheck: $(wc -l < "$cases") cases of ${#suites[@]} suites, $jobs at a time"
# Each case runs where ctest runs it (the tests folder); its report is kept only if it fails.
run_case() {
    local binary=$1 name=$2 log
    log="$REPORTS/${name//\//_}.log"
    if (cd "$(dirname "$binary")" && valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
            --errors-for-leak-kinds=definite,possible --suppressions="$SUPPRESSIONS" --quiet \
            "$binary" --gtest_filter="$name" > "$log" 2>&1); then
        rm -f "$log"
    else
        echo "memcheck: FAILED $name"
        return 1
    fi
}
export -f run_case
export REPORTS="$reports" SUPPRESSIONS="$PWD/scripts/memcheck.supp"

status=0
xargs -P "$jobs" -L 1 bash -c 'run_case "$@"' memcheck < "$cases" || status=$?
for log in "$reports"/*.log; do
    [ -e "$log" ] || continue
    echo "---- $(basename "$log" .log)"
    cat "$log"
done
if [ $status -ne 0 ]; then
    echo "memcheck: errors found (reports in $reports/)" >&2
    exit 1
fi
echo "memcheck: no error"
