#!/usr/bin/env bash
# Counts the instructions each side of every pair executes per call (valgrind's callgrind, only
# inside the timed turns, bindings resolved at start), which no machine load can blur: the
# deterministic companion of scripts/bench.sh's times. Prints a table of instructions per call,
# ours / floor, and what ours adds; it is also written to build-bench/profile-table.md. An
# argument narrows the pairs (a regular expression over the benchmark names).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build-bench -j "$(nproc)" --target vorkal_bench
exec python3 - "${1:-.}" <<'PY'
import concurrent.futures, os, re, subprocess, sys, tempfile

bench = "build-bench/bench/vorkal_bench"
names = [n for n in subprocess.run([bench, "--benchmark_list_tests=true"], capture_output=True, text=True,
                                   check=True).stdout.split("\n")
         if "/pair/" in n and re.search(sys.argv[1], n)]
out_dir = tempfile.mkdtemp(prefix="vorkal-profile-")
special = re.compile(r"([.^$*+?()\[\]{}|\\])")  # the benchmark's filter is a std::regex: blanks stay as they are

def side_costs(path):
    """Instructions and calls of the step each side's turns called: {'ours': (ir, calls), ...}."""
    costs, side, pending = {}, None, None
    with open(path) as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        if line.startswith("fn="):
            side = "ours" if ", true>::Turn()" in line else "floor" if ", false>::Turn()" in line else None
        elif side and line.startswith("cfn=") and "_M_invoke" in line:
            pending = line
        elif side and pending and line.startswith("calls="):
            calls = int(line.split("=")[1].split()[0])
            ir = int(lines[i + 1].split()[1])
            total = costs.get(side, (0, 0))
            costs[side] = (total[0] + ir, total[1] + calls)
            pending = None
    return costs

def profile(index_name):
    index, name = index_name
    path = os.path.join(out_dir, "cg.%d" % index)
    env = dict(os.environ, LD_BIND_NOW="1")
    subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no", "--toggle-collect=*Side*Turn*",
                    "--compress-strings=no", "--compress-pos=no", "--callgrind-out-file=" + path, bench,
                    "--benchmark_filter=^" + special.sub(r"\\\1", name) + "$", "--benchmark_min_time=0.001"],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return name, side_costs(path)

rows = ["| operation | case | ours (instructions per call) | floor | ours / floor | ours - floor |",
        "|---|---|---:|---:|---:|---:|"]
with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
    for name, costs in pool.map(profile, enumerate(names)):
        operation, _, label = name.split("/")[:3]
        if "ours" not in costs or "floor" not in costs:
            rows.append("| %s | %s | not measured | | | |" % (operation, label))
            continue
        ours = costs["ours"][0] / costs["ours"][1]
        floor = costs["floor"][0] / costs["floor"][1]
        rows.append("| %s | %s | %.0f | %.0f | %.3f | %.0f |" % (operation, label, ours, floor, ours / floor, ours - floor))
table = "\n".join(rows) + "\n"
sys.stdout.write(table)
with open("build-bench/profile-table.md", "w") as f:
    f.write(table)

# Beside the times of the last scripts/bench.sh run, when there is one: the README's table.
try:
    with open("build-bench/bench-table.md") as f:
        times = [line.rstrip("\n") for line in f if line.startswith("| ")]
except FileNotFoundError:
    sys.exit(0)
counted = {}
for row in rows[2:]:
    cells = [c.strip() for c in row.strip("|").split("|")]
    counted[(cells[0], cells[1])] = cells[2:]
combined = []
for line in times:
    cells = [c.strip() for c in line.strip("|").split("|")]
    if cells[0] == "operation":
        cells[-1:-1] = ["instructions ours", "instructions floor", "instructions ours / floor"]
    elif cells[0].startswith("---"):
        cells[-1:-1] = ["---:", "---:", "---:"]
    else:
        extra = counted.get((cells[0], cells[1]), ["", "", ""])
        cells[-1:-1] = extra[:3]
    combined.append("| " + " | ".join(cells) + " |")
with open("build-bench/combined-table.md", "w") as f:
    f.write("\n".join(combined) + "\n")
print("times and instructions: build-bench/combined-table.md")
PY
