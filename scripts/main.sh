#!/usr/bin/env bash
# Builds the library and runs the command-line host against the simulated VorkalLib.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug > /dev/null
cmake --build build -j "$(nproc)"
./build/tools/vorkalctl --vendor-lib "$PWD/build/sim/libVorkalLib.so" probe
