#!/usr/bin/env bash
# Counts the instructions each side of every pair executes per call (valgrind's callgrind, only
# inside the timed turns, bindings resolved at start), which no machine load can blur: the
# deterministic companion of scripts/bench.sh's times. Prints a table of instructions per call,
# ours / floor, the same with the forwarder's name look-up taken out of both sides, and what
# ours adds; it is also written to build-bench/profile-table.md. An
# argument narrows the pairs (a regular expression over the benchmark names).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake --preset bench > /dev/null
cmake --build build-bench -j "${VORKAL_JOBS:-$(nproc)}" --target vorkal_bench
exec python3 scripts/bench-profile.py "${1:-.}"
