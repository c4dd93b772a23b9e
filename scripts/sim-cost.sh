#!/usr/bin/env bash
# What the simulated VorkalLib's reading of a scenario costs vorkalctl: the instructions
# (valgrind's callgrind, the whole process) of `vorkalctl --version` beside `vorkalctl --sim
# FILE adapters` on one adapter of 1 and 16 displays, and the best wall time of five runs of
# `vorkalctl --sim FILE displays` on 1,024 displays. The scenarios are laptop-and-monitor.json's
# first adapter with N copies of its first display (target ids 4352, 4353, ...), written as the
# example files are (two spaces an indent) into build-bench/scenarios/. Release build in
# build-bench/, as scripts/bench.sh; a first argument names another vorkalctl to measure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake --preset bench > /dev/null
cmake --build build-bench -j "${VORKAL_JOBS:-$(nproc)}" --target vorkalctl VorkalLib > /dev/null
exec python3 - "${1:-build-bench/tools/vorkalctl}" <<'PY'
import copy, json, os, re, subprocess, sys, time

tool = sys.argv[1]
folder = "build-bench/scenarios"
os.makedirs(folder, exist_ok=True)
with open("examples/scenarios/laptop-and-monitor.json") as f:
    example = json.load(f)

def scenario(displays):
    adapter = copy.deepcopy(example["adapters"][0])
    first = adapter["displays"][0]
    adapter["displays"] = []
    for i in range(displays):
        display = copy.deepcopy(first)
        display["properties"]["DisplayTargetId"] = 4352 + i
        adapter["displays"].append(display)
    path = os.path.join(folder, "%d-displays.json" % displays)
    with open(path, "w") as f:
        json.dump(dict(example, adapters=[adapter]), f, indent=2)
    return path

def instructions(*arguments):
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", tool, *arguments],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"Collected : (\d+)", run.stderr).group(1))

version = instructions("--version")
print("| command | scenario | instructions | / --version |")
print("|---|---|---:|---:|")
print("| `--version` | | %d | 1.00 |" % version)
for displays in (1, 16):
    path = scenario(displays)
    count = instructions("--sim", path, "adapters")
    print("| `--sim FILE adapters` | %d display%s, %d bytes | %d | %.2f |"
          % (displays, "" if displays == 1 else "s", os.path.getsize(path), count, count / version))
path = scenario(1024)
times = []
for _ in range(5):
    start = time.perf_counter()
    subprocess.run([tool, "--sim", path, "displays"], stdout=subprocess.DEVNULL, check=True)
    times.append(time.perf_counter() - start)
print("\n`--sim FILE displays` on 1,024 displays (%d bytes): %d instructions, best of five %.1f ms (worst %.1f ms)"
      % (os.path.getsize(path), instructions("--sim", path, "displays"), 1000 * min(times), 1000 * max(times)))
PY
