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
export VORKAL_RECORD_LAYOUT="$PWD/$build/capi/tests/c_record_layout"
export VORKAL_OPERATION_CALLS="$PWD/$build/capi/tests/c_operation_calls"
mono "$out/VorkalTests.exe" "$PWD/$build/sim/libVorkalLib.so"
mono "$out/VorkalExample.exe" "$PWD/$build/sim/libVorkalLib.so"

# One profile through the four languages: vorkalctl (C++) saves it, the C test reads it and writes
# it, then Python, then C#, and vorkalctl reads the last one. Each writes through the profile
# library, so every file is the first one's bytes, and so each reads what any other wrote.
trip="$out/round-trip"
rm -rf "$trip" && mkdir -p "$trip"
"$build/tools/vorkalctl" --sim "$VORKAL_SIM_SCENARIO" save -o "$trip/1-vorkalctl.json" > /dev/null
"$build/capi/tests/c_interface_test" profile-copy "$trip/1-vorkalctl.json" "$trip/2-c.json"
PYTHONPATH="$PWD/python" VORKAL_C_LIBRARY="$PWD/$build/capi/libVorkalC.so" /usr/bin/python3 -c \
    'import sys, vorkal; vorkal.Profile.load(sys.argv[1]).save(sys.argv[2])' "$trip/2-c.json" "$trip/3-python.json"
mono "$out/VorkalExample.exe" profile-copy "$trip/3-python.json" "$trip/4-csharp.json"
for written in 2-c 3-python 4-csharp; do
    cmp "$trip/1-vorkalctl.json" "$trip/$written.json"
done
"$build/tools/vorkalctl" --json --sim "$VORKAL_SIM_SCENARIO" diff "$trip/4-csharp.json" |
    /usr/bin/python3 -c 'import json, sys; sys.exit(json.load(sys.stdin)["Differences"] != [])'
echo "one profile through vorkalctl, C, Python and C#: the same bytes, no difference"
