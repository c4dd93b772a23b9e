#!/usr/bin/env bash
# Builds the benchmarks optimised (build-bench/) and runs them: each operation of ours beside
# its floor, against the simulated VorkalLib in its fast mode. Prints Google Benchmark's lines,
# then the table of ratios (ours / floor, the median of the repetitions) and the allocations per
# call of every benchmark (docs/Performance.md); the tables are also written to
# build-bench/bench-table.md and build-bench/allocations-table.md. Extra arguments go to the benchmark
# binary (e.g. --benchmark_filter=GetDisplaysInfo).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake --preset bench > /dev/null
cmake --build build-bench -j "${VORKAL_JOBS:-$(nproc)}" --target vorkal_bench
./build-bench/bench/vorkal_bench --benchmark_color=false --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --pairs_table=build-bench/bench-table.md \
    --allocations_table=build-bench/allocations-table.md "$@"
