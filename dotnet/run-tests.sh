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

# A profile that names some fields, through each language's setting records (what a setting
# names crosses as `named`): every copy is the same document, naming what the first named.
cat > "$trip/partial.json" <<'PROFILE'
{"Version": 2,
 "Machine": {"Adapters": [{"VendorId": 32343, "DeviceId": 18086, "RevisionId": 12,
                           "Name": "Simulated Integrated Graphics", "Ordinal": 0}]},
 "Adapters": [{"Adapter": 0,
               "Settings": {"video/standard-color-correction": {"Brightness": 5.0},
                            "video/sharpness": {"Enable": false}},
               "Displays": [{"TargetId": 4352, "Settings": {"output-format": {"OutputEncoding": "color-model1"},
                                                            "scaling": {"ScalingType": "custom"}}}]}]}
PROFILE
"$build/capi/tests/c_interface_test" profile-records "$trip/partial.json" "$trip/2-c-partial.json"
PYTHONPATH="$PWD/python" VORKAL_C_LIBRARY="$PWD/$build/capi/libVorkalC.so" /usr/bin/python3 -c \
    'import sys, vorkal; vorkal.Profile(vorkal.Profile.load(sys.argv[1]).settings()).save(sys.argv[2])' \
    "$trip/2-c-partial.json" "$trip/3-python-partial.json"
mono "$out/VorkalExample.exe" profile-records "$trip/3-python-partial.json" "$trip/4-csharp-partial.json"
for written in 3-python-partial 4-csharp-partial; do
    cmp "$trip/2-c-partial.json" "$trip/$written.json"
done
/usr/bin/python3 - "$trip/partial.json" "$trip/4-csharp-partial.json" <<'CHECK'
import json, sys
first, last = (json.load(open(path)) for path in sys.argv[1:])
assert [a["Settings"] for a in first["Adapters"]] == [a["Settings"] for a in last["Adapters"]], last
assert [d["Settings"] for d in first["Adapters"][0]["Displays"]] == \
    [d["Settings"] for d in last["Adapters"][0]["Displays"]], last
CHECK
echo "a partial profile through C, Python and C# records: the same fields named"
