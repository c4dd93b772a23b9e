#!/usr/bin/env bash
# Builds the library and lists the adapters and displays of the example machine (a laptop panel
# and an external monitor on one adapter, and a second adapter) with the command-line host on
# the simulated VorkalLib.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug > /dev/null
cmake --build build -j "$(nproc)"
scenario=examples/scenarios/laptop-and-monitor.json
./build/tools/vorkalctl --sim "$scenario" adapters
echo
./build/tools/vorkalctl --sim "$scenario" displays
