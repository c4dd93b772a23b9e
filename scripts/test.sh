#!/usr/bin/env bash
# Builds everything and runs every test, stage by stage, as CI does (.ci/run):
#
#   scripts/test.sh              every stage, in the order of the list
#   scripts/test.sh STAGE...     those stages alone (in the order of the list)
#   scripts/test.sh --list       the stages, their budgets and what each runs
#
# The stages: native (the layer check, the Debug build and its tests), example-host (the
# example host against the installed tree and built from the sources), benchmark-smoke,
# bindings (the C test, Python and C#), memcheck, sanitizers (clang++ under ASan and UBSan, the
# soak suite among them), lint (formatting, and clang-tidy on the sanitizer build),
# tsan, fuzz (a short run of each fuzz target), windows (cross-built, tests under Wine) and
# windows-example-host. Each configures through a preset of CMakePresets.json.
#
# VORKAL_JOBS sets the parallel jobs (all cores by default); warnings are errors unless
# VORKAL_WARNINGS_AS_ERRORS=OFF. A stage's output goes to build-logs/STAGE.log; a stage that
# fails prints the last lines of its log and the command that runs it again. A stage run alone
# whose tests need another stage's build (example-host, benchmark-smoke and bindings need the
# native one, lint the sanitizers', windows-example-host the Windows one) brings that build up
# to date first, outside its budget.
#
# Each stage has a time budget in seconds, sized for a machine of 2 cores with room to spare;
# together they stay inside the CI's 55 minutes. A stage that fails or overruns its budget ends
# the run at once; the end of the run lists every stage's duration beside its budget.
set -euo pipefail
cd "$(dirname "$0")/.."

# NAME BUDGET FUNCTION NEEDS DESCRIPTION: the one list of the stages. NEEDS names the stage whose
# build this stage's tests run on without building it (- for none), and after a colon that
# build's preset where its name is not the stage's.
#
# Budgets, against a from-scratch run on 2 cores (taskset -c 0,1, the other 13 cores of the
# machine busy with other builds, load 30 to 45) once the sanitizer build became the clang++
# build the lint reads: native 239 s, example host 61, benchmark smoke 1, bindings 11, memcheck
# 182, sanitizers 280, lint 130, ThreadSanitizer 34 (69 once alone from scratch under a load of
# about 50), fuzz 84, Windows 399 (a case failed there and ended the run), Windows example host
# 17 (the run before); 1,438 s in all, 1,859 s in the same conditions before. Each budget is 1.4
# to 1.5 times its figure, but for the ThreadSanitizer's (1.3 times its slowest) and the short
# stages' (kept at 10 and 30 s); together 2,120 s, inside the CI's 55 minutes.
stage_table=(
    "native               340 native               -       the layer check, the Debug build and its tests"
    "example-host          90 example_host         native  the example host against the installed tree, and built from the sources"
    "benchmark-smoke       10 benchmark_smoke      native  every benchmark once, with a tiny iteration count"
    "bindings              30 bindings             native  the C test, the Python suite and the C# example"
    "memcheck             260 memcheck             -       the library's own suites under valgrind memcheck"
    "sanitizers           400 sanitizers           -       clang++: every suite and the Python suite under ASan and UBSan"
    "lint                 190 lint                 sanitizers:sanitize formatting, and clang-tidy on the sanitizer build's compile database"
    "tsan                  90 tsan                 -       the concurrency suite and the threaded C host under ThreadSanitizer"
    "fuzz                 120 fuzz                 -       each fuzz target for 18 seconds"
    "windows              560 windows              -       the mingw-w64 cross build and its tests under Wine"
    "windows-example-host  30 windows_example_host windows the example host under Wine"
)
stage_names=()
for row in "${stage_table[@]}"; do
    read -r name _ <<< "$row"
    stage_names+=("$name")
done

usage() {
    echo "usage: scripts/test.sh [--list] [STAGE...]   (every stage when none is named)"
}
list=false
wanted=()
for argument in "$@"; do
    case $argument in
        --list) list=true ;;
        -h | --help) usage; exit 0 ;;
        -*) echo "test.sh: unknown option '$argument'" >&2; usage >&2; exit 2 ;;
        *)
            known=false
            for name in "${stage_names[@]}"; do [ "$name" != "$argument" ] || known=true; done
            $known || { echo "test.sh: '$argument' is not a stage (scripts/test.sh --list names them)" >&2; exit 2; }
            wanted+=("$argument")
            ;;
    esac
done
if $list; then
    for row in "${stage_table[@]}"; do
        read -r name budget _ _ description <<< "$row"
        printf '%-21s %4s s  %s\n' "$name" "$budget" "$description"
    done
    exit 0
fi
is_wanted() {
    [ ${#wanted[@]} -ne 0 ] || return 0
    local name
    for name in "${wanted[@]}"; do [ "$name" != "$1" ] || return 0; done
    return 1
}

bash scripts/setup.sh

VORKAL_JOBS=${VORKAL_JOBS:-$(nproc)}
VORKAL_WARNINGS_AS_ERRORS=${VORKAL_WARNINGS_AS_ERRORS:-ON}
export VORKAL_JOBS VORKAL_WARNINGS_AS_ERRORS
# configure PRESET [ARG...]: every build of a stage is a preset's, warnings as the run says.
configure() {
    local preset=$1; shift
    cmake --preset "$preset" -DVORKAL_WARNINGS_AS_ERRORS="$VORKAL_WARNINGS_AS_ERRORS" "$@"
}
build_preset() {
    configure "$1"
    cmake --build --preset "$1" -j "$VORKAL_JOBS"
}
run_suite() {
    build_preset "$1"
    ctest --preset "$1" -j "$VORKAL_JOBS"
}

native() {
    python3 scripts/check-layers.py # an include against the layer table of docs/Design.md
    run_suite native
}
example_host() {
    bash scripts/example-host.sh build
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
# clang++ under ASan and UBSan: the whole tree but the benchmarks and every suite, so that one
# build is both the second compiler's and the sanitizers'. The Python suite runs here again,
# against VorkalC as this build makes it: a misuse the package let through to the C library
# would be a sanitizer report here.
sanitizers() {
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1
    run_suite sanitize
    bash python/run-tests.sh build-sanitize
}
# Formatting of the tree, and clang-tidy on the library and the tools through the compile
# database of the sanitizer build (clang's, so its tools take every option of it).
lint() {
    bash scripts/lint.sh build-sanitize
}
# ThreadSanitizer (clang 14): the concurrency suite, several Wrappers in several threads with
# the log moving under them, and a C host of several threads on VorkalC (capi.c_threads), in a
# build of its own; any report fails the stage. The runtime aborts under some kernels' address
# layouts, so it runs with randomisation off where the system allows that.
tsan() {
    configure tsan
    cmake --build --preset tsan -j "$VORKAL_JOBS" --target concurrency_tests VorkalLib c_threads_host
    local fixed=()
    if setarch "$(uname -m)" -R true 2> /dev/null; then
        fixed=(setarch "$(uname -m)" -R)
    fi
    TSAN_OPTIONS=halt_on_error=1:exitcode=66 "${fixed[@]}" \
        ctest --preset tsan -j "$VORKAL_JOBS" -R '^(Concurrency\.|capi\.c_threads$)' --no-tests=error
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
    build_preset windows
    # Under a heavy parallel load Wine now and then fails to start a test process at all (no
    # output, no test run); one more try absorbs that, while a real failure fails twice.
    ctest --preset windows -j "$VORKAL_JOBS" --repeat until-pass:2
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
    ctest --preset native -R '^capi\.'
    bash python/run-tests.sh build
    bash dotnet/run-tests.sh build
}
export -f configure build_preset run_suite native example_host benchmark_smoke memcheck sanitizers lint \
    tsan fuzz windows windows_example_host bindings

# stage NAME BUDGET FUNCTION NEEDS: runs FUNCTION, an exported function of this script, in a
# shell of its own under `timeout`, which ends the stage's whole process group when the budget
# runs out. That group is not the terminal's, so an interrupt of this script is handed on to it.
logs=build-logs
mkdir -p "$logs"
stage_times=()
stage_pid=
ran=()
trap '[ -z "$stage_pid" ] || kill -TERM "$stage_pid" 2>/dev/null; exit 130' INT TERM
stage() {
    local name=$1 budget=$2 function=$3 needs=$4 status=0 log=$logs/$1.log
    : > "$log"
    # A build this stage's tests run on but that no stage of this run has made yet.
    local needed=${needs%%:*} preset=${needs#*:}
    if [ "$needs" != - ] && ! printf '%s\n' "${ran[@]}" | grep -qx "$needed"; then
        echo "==> $name: bringing the $preset build up to date first (log $log)"
        bash -c 'set -euo pipefail; build_preset "$1"' "$name" "$preset" >> "$log" 2>&1 \
            || { tail -n 40 "$log" >&2; echo "==> $name: the $preset build failed" >&2; exit 1; }
        ran+=("$needed")
    fi
    echo "==> $name: budget $budget s, log $log"
    local start=$SECONDS
    timeout --kill-after=30 "$budget" bash -c 'set -euo pipefail; "$@"' "$name" "$function" >> "$log" 2>&1 &
    stage_pid=$!
    wait "$stage_pid" || status=$?
    stage_pid=
    local took=$((SECONDS - start))
    stage_times+=("$(printf '%-20s %5d s of %5d s' "$name" "$took" "$budget")")
    if [ "$status" -ne 0 ]; then
        # CI keeps only what is printed, so there the whole log is.
        if [ -n "${CI:-}" ]; then cat "$log" >&2; else tail -n 40 "$log" >&2; fi
        if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
            echo "==> $name: over its budget of $budget s" >&2
        else
            echo "==> $name: failed (exit status $status) after $took s" >&2
        fi
        echo "==> the whole log: $log; run the stage again with: bash scripts/test.sh $name" >&2
        exit 1
    fi
    # The closing lines of its test runners (ctest, pytest).
    grep -E 'tests passed, [0-9]+ tests? failed out of|^[0-9]+ passed' "$log" | sed 's/^/    /' || true
    echo "==> $name: passed in $took s"
    ran+=("$name")
}
report() {
    echo "==> stages, $SECONDS s in all:"
    [ ${#stage_times[@]} -eq 0 ] || printf '    %s\n' "${stage_times[@]}"
}
trap report EXIT

for row in "${stage_table[@]}"; do
    read -r name budget function needs _ <<< "$row"
    if is_wanted "$name"; then
        stage "$name" "$budget" "$function" "$needs"
    fi
done
