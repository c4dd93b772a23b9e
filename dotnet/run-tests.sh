#!/usr/bin/env bash
# Builds the C# binding, its tests and its example with Mono's C# compiler (C# 7) and runs the
# tests and the example on the simulated VorkalLib of a native build:
#   dotnet/run-tests.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out="$build/dotnet"
mkdir -p "$out"
mcs -langversion:7 -warnaserror -target:library -out:"$out/Vorkal.dll" dotnet/Vorkal/*.cs
mcs -langversion:7 -warnaserror -r:"$out/Vorkal.dll" -out:"$out/VorkalExample.exe" dotnet/Example/Program.cs
mcs -langversion:7 -warnaserror -r:"$out/Vorkal.dll" -out:"$out/VorkalTests.exe" dotnet/Tests/Tests.cs
# Mono finds libVorkalC.so for [DllImport("VorkalC")] through the library path.
export LD_LIBRARY_PATH="$PWD/$build/capi${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export VORKAL_SIM_SCENARIO="$PWD/examples/scenarios/every-feature.json"
mono "$out/VorkalTests.exe" "$PWD/$build/sim/libVorkalLib.so"
mono "$out/VorkalExample.exe" "$PWD/$build/sim/libVorkalLib.so"
