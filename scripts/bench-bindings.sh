#!/usr/bin/env bash
# What a call through the Python and the C# binding costs beside the same calls from C, side by
# side in one run (python/bench/call_cost.py), on an optimised build (build-bench/, as
# scripts/bench.sh) against the simulated VorkalLib in its fast mode. Prints the table
# docs/Performance.md shows. An argument sets the seconds of measuring (default 6); the C#
# column needs Mono's mcs and mono.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake --preset bench > /dev/null
cmake --build build-bench -j "${VORKAL_JOBS:-$(nproc)}" --target VorkalC VorkalLib c_call_cost > /dev/null
csharp=()
if command -v mcs > /dev/null && command -v mono > /dev/null; then
    mkdir -p build-bench/dotnet
    mcs -langversion:7 -warnaserror -optimize -target:library -out:build-bench/dotnet/Vorkal.dll dotnet/Vorkal/*.cs
    mcs -langversion:7 -warnaserror -optimize -r:build-bench/dotnet/Vorkal.dll -out:build-bench/dotnet/VorkalCallCost.exe \
        dotnet/Bench/CallCost.cs
    csharp=(--csharp "mono build-bench/dotnet/VorkalCallCost.exe")
fi
# Debian's Python, as the bindings stage runs the package, on the package's sources; Mono finds
# libVorkalC.so through the library path.
PYTHONPATH="$PWD/python" VORKAL_C_LIBRARY="$PWD/build-bench/capi/libVorkalC.so" \
    LD_LIBRARY_PATH="$PWD/build-bench/capi${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    VORKAL_SIM_SCENARIO="$PWD/examples/scenarios/every-feature.json" \
    /usr/bin/python3 python/bench/call_cost.py --seconds "${1:-6}" "${csharp[@]}" build-bench/capi/tests/c_call_cost \
    "$PWD/build-bench/sim/libVorkalLib.so" | grep '^|'
