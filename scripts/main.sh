#!/usr/bin/env bash
# Builds the tool, the library and the simulated VorkalLib (the native preset's build/, nothing
# else of it: no suites, benchmarks or fuzz targets) and lists the adapters and displays of the
# example machine (a laptop panel and an external monitor on one adapter, and a second adapter)
# with the command-line host on the simulated VorkalLib. VORKAL_JOBS sets the parallel jobs (all
# cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset native > /dev/null
cmake --build --preset native -j "${VORKAL_JOBS:-$(nproc)}" --target vorkalctl VorkalLib
scenario=examples/scenarios/laptop-and-monitor.json
./build/tools/vorkalctl --sim "$scenario" adapters
echo
./build/tools/vorkalctl --sim "$scenario" displays
