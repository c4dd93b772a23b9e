#!/usr/bin/env bash
# Builds everything and runs every test, stage by stage (VORKAL_JOBS sets the parallel jobs, all
# cores by default), warnings as errors (VORKAL_WARNINGS_AS_ERRORS=OFF lets them pass): natively
# (then the example host against the installed tree and built from the sources, a benchmark smoke
# run and the memcheck run), then with clang++ in RelWithDebInfo with the lint (formatting,
# clang-tidy), then under AddressSanitizer and UndefinedBehaviorSanitizer (the soak suite among
# them), then a short run of each fuzz target, then cross-built for Windows and run under Wine.
#
# Each stage has a time budget in seconds, sized for a machine of 2 cores with room to spare;
# together they stay inside the CI's 55 minutes. A stage that fails or overruns its budget ends
# the run at once; the end of the run lists every stage's duration beside its budget.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=${VORKAL_JOBS:-$(nproc)}
# Warnings are errors here unless VORKAL_WARNINGS_AS_ERRORS=OFF says otherwise.
warnings_as_errors=${VORKAL_WARNINGS_AS_ERRORS:-ON}
export jobs warnings_as_errors
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DVORKAL_WARNINGS_AS_ERRORS="$warnings_as_errors" "$@"
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

# stage NAME BUDGET COMMAND [ARG...]: runs COMMAND, a program or an exported function of this
# script, in a shell of its own under `timeout`, which ends the stage's whole process group
# when the budget runs out. That group is not the terminal's, so an interrupt of this script
# is handed on to it.
stage_times=()
stage_pid=
trap '[ -z "$stage_pid" ] || kill -TERM "$stage_pid" 2>/dev/null; exit 130' INT TERM
stage() {
    local name=$1 budget=$2 status=0 start=$SECONDS
    shift 2
    echo "==> $name: budget $budget s"
    timeout --kill-after=30 "$budget" bash -c 'set -euo pipefail; "$@"' "$name" "$@" &
    stage_pid=$!
    wait "$stage_pid" || status=$?
    stage_pid=
    local took=$((SECONDS - start))
    stage_times+=("$(printf '%-20s %5d s of %5d s' "$name" "$took" "$budget")")
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "==> $name: over its budget of $budget s" >&2
        exit 1
    elif [ "$status" -ne 0 ]; then
        echo "==> $name: failed (exit status $status) after $took s" >&2
        exit "$status"
    fi
    echo "==> $name: passed in $took s"
}
report() {
    echo "==> stages, $SECONDS s in all:"
    [ ${#stage_times[@]} -eq 0 ] || printf '    %s\n' "${stage_times[@]}"
}
trap report EXIT

native() {
    python3 scripts/check-layers.py # an include against the layer table of docs/Design.md
    run_suite build -DCMAKE_BUILD_TYPE=Debug
}
# The benchmarks, once through with a tiny iteration count: they keep building and running, and
# a floor whose vendor calls part from ours fails here. No time is judged.
benchmark_smoke() {
    ./build/bench/vorkal_bench --benchmark_min_time=0.001 > /dev/null
}
# The library's own suites under valgrind memcheck, each case but those it cannot judge (see
# scripts/memcheck.sh). Left to a full run on demand: the simulator's suite, and vorkalctl's,
# whose program runs as a child process that valgrind does not follow.
memcheck() {
    bash scripts/memcheck.sh --build build vendor platform shared wrapper power display video robustness
}
# clang++: the whole tree built in RelWithDebInfo and its tests, then the lint on its compile
# database (formatting of the tree, clang-tidy on the library and the tools).
clang_lint() {
    run_suite build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
    bash scripts/lint.sh build-clang
}
# The Python suite runs here again, against VorkalC as this build makes it: a misuse the package
# let through to the C library would be a sanitizer report here.
sanitizers() {
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1
    run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVORKAL_SANITIZE=ON
    bash python/run-tests.sh build-sanitize
}
# ThreadSanitizer (clang 14): the concurrency suite, several Wrappers in several threads with
# the log moving under them, and a C host of several threads on VorkalC (capi.c_threads), in a
# build of its own; any report fails the stage. The runtime
# aborts under some kernels' address layouts, so it runs with randomisation off where the
# system allows that.
tsan() {
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 \
        -DCMAKE_CXX_COMPILER=clang++-14 -DVORKAL_TSAN=ON -DVORKAL_BUILD_BENCHMARKS=OFF
    cmake --build build-tsan -j "$jobs" --target concurrency_tests VorkalLib c_threads_host
    local fixed=()
    if setarch "$(uname -m)" -R true 2> /dev/null; then
        fixed=(setarch "$(uname -m)" -R)
    fi
    TSAN_OPTIONS=halt_on_error=1:exitcode=66 "${fixed[@]}" \
        ctest --test-dir build-tsan -j "$jobs" -R '^(Concurrency\.|capi\.c_threads$)' --no-tests=error --output-on-failure
}
# Fuzzing: every target of fuzz/ for 18 seconds, one worker, in a clang configuration of its
# own (scripts/fuzz.sh, which builds it and keeps the corpora in build-fuzz/corpus). A sanitizer
# report or a broken rule ends the stage, the input saved in build-fuzz/findings.
fuzz() {
    bash scripts/fuzz.sh 0.3 1
}
# Windows: cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake) and run under Wine, in a
# prefix of the build's own that the build makes.
windows() {
    cmake --preset windows
    cmake --build --preset windows -j "$jobs"
    # Under a heavy parallel load Wine now and then fails to start a test process at all (no
    # output, no test run); one more try absorbs that, while a real failure fails twice.
    ctest --preset windows -j "$jobs" --repeat until-pass:2
}
windows_example_host() {
    bash scripts/example-host.sh --windows build-windows
    # The prefix's server outlives the last test by a few seconds; let it end before we do.
    WINEPREFIX="$PWD/build-windows/wine-prefix" /usr/lib/wine/wineserver64 -w
}
# The C interface and its bindings on the native build: the C test (gcc and clang) and the
# libc++ host again, the Python package installed offline into a venv and its suite, the C#
# binding built with Mono and its example run.
bindings() {
    ctest --test-dir build -R '^capi\.' --output-on-failure
    bash python/run-tests.sh build
    bash dotnet/run-tests.sh build
}
export -f run_suite native benchmark_smoke memcheck clang_lint sanitizers tsan fuzz windows windows_example_host bindings

# Budgets, against the longest a stage took in two from-scratch runs on 2 cores (taskset -c 0,1,
# on a machine busy elsewhere), the first before the tool and the suites precompiled their
# third-party headers: native 425 and 244 s, example host 92 and 66, benchmark smoke 3, bindings
# 9, memcheck 257 and 224, clang++ and lint 576 and 447, sanitizers 603 and 530,
# ThreadSanitizer 61 and 58 (69 once it built VorkalC and ran the C host too, alone from
# scratch under a load of about 50), fuzz 121 and 141, Windows 404 and 449, Windows example host
# 17; 2188 s in the second whole run. Each budget is at least 1.28 times the second run's figure
# and 1.19 times the first's, except native's and clang++ and lint's (1.13 and 1.15 times the
# first, whose builds the precompiled headers shortened most). The budgets add up to 3,230 s,
# inside the CI's 55 minutes.
stage native 480 native
stage example-host 120 bash scripts/example-host.sh build
stage benchmark-smoke 10 benchmark_smoke
stage bindings 30 bindings
stage memcheck 330 memcheck
stage clang-lint 660 clang_lint
stage sanitizers 720 sanitizers
stage tsan 90 tsan
stage fuzz 180 fuzz
stage windows 580 windows
stage windows-example-host 30 windows_example_host
