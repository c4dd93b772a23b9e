#!/usr/bin/env bash
# Builds everything and runs every test: natively (then the example host against the installed
# tree), then under AddressSanitizer and UndefinedBehaviorSanitizer (the soak suite among
# them), then a minute of fuzzing, then cross-built for Windows and run under Wine. Ends
# non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

run_suite build -DCMAKE_BUILD_TYPE=Debug
bash scripts/example-host.sh build
# The benchmarks, once through with a tiny iteration count: they keep building and running, and
# a floor whose vendor calls part from ours fails here. No time is judged.
./build/bench/vorkal_bench --benchmark_min_time=0.001 > /dev/null
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVORKAL_SANITIZE=ON

# Fuzzing: a configuration of its own with clang and libFuzzer (fuzz/), one minute from the
# seed corpus in fuzz/corpus (new inputs go to build-fuzz/corpus). A sanitizer report or a
# broken rule ends the stage, the input saved as build-fuzz/crash-*.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_CXX_COMPILER=clang++-14 -DVORKAL_FUZZ=ON -DVORKAL_BUILD_TESTS=OFF
cmake --build build-fuzz -j "$jobs" --target session_fuzzer
mkdir -p build-fuzz/corpus
build-fuzz/fuzz/session_fuzzer -max_total_time=60 -close_fd_mask=1 -rss_limit_mb=4096 \
    -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus

# Windows: cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake) and run under Wine, in a
# prefix of the build's own that the build makes.
cmake --preset windows
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
bash scripts/example-host.sh --windows build-windows
# The prefix's server outlives the last test by a few seconds; let it end before we do.
WINEPREFIX="$PWD/build-windows/wine-prefix" /usr/lib/wine/wineserver64 -w
