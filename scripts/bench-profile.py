#!/usr/bin/env python3
"""The instructions each side of every benchmark pair executes per call, under callgrind.

Run by scripts/bench-profile.sh once build-bench/ is built: python3 scripts/bench-profile.py
[REGEX], from the top of the tree. REGEX narrows the pairs (default: every pair). Prints the
table and writes it to build-bench/profile-table.md, and beside the times of the last
scripts/bench.sh run to build-bench/combined-table.md.
"""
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

def vendor_calls(path):
    """The vendor calls per operation of the one pair in the table the run wrote."""
    with open(path) as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) > 2 and cells[0] not in ("operation", "") and not cells[0].startswith("---"):
                return int(cells[-1]) if cells[-1].isdigit() else 0
    return 0

def profile(index_name):
    index, name = index_name
    path = os.path.join(out_dir, "cg.%d" % index)
    table = os.path.join(out_dir, "pairs.%d.md" % index)
    env = dict(os.environ, LD_BIND_NOW="1")
    subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no", "--toggle-collect=*Side*Turn*",
                    "--compress-strings=no", "--compress-pos=no", "--callgrind-out-file=" + path, bench,
                    "--benchmark_filter=^" + special.sub(r"\\\1", name) + "$", "--benchmark_min_time=0.001",
                    "--pairs_table=" + table],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return name, side_costs(path), vendor_calls(table)

# The forwarder's pairs (bench/Pairs.h): the first floor less the reference's is what the name
# look-up costs one vendor call; the own-cost column takes it out of both sides of every pair.
forwarder, look_up_case, once_case = ("Forwarding entry point", "vklGetPowerOptimizationCaps",
                                      "vklGetPowerOptimizationCaps, against an entry looked up once")
measured = []
with concurrent.futures.ThreadPoolExecutor(max_workers=int(os.environ.get("VORKAL_JOBS", os.cpu_count()))) as pool:
    for name, costs, calls in pool.map(profile, enumerate(names)):
        operation, _, label = name.split("/")[:3]
        per_call = {side: costs[side][0] / costs[side][1] for side in ("ours", "floor") if side in costs}
        measured.append((operation, label, per_call, calls))
floors = {(operation, label): per_call.get("floor") for operation, label, per_call, _ in measured}
look_up = (floors[(forwarder, look_up_case)] - floors[(forwarder, once_case)]
           if floors.get((forwarder, look_up_case)) and floors.get((forwarder, once_case)) else 0)
rows = ["| operation | case | ours (instructions per call) | floor | ours / floor | ours / floor, look-up out | "
        "ours - floor |",
        "|---|---|---:|---:|---:|---:|---:|"]
for operation, label, per_call, calls in measured:
    if "ours" not in per_call or "floor" not in per_call:
        rows.append("| %s | %s | not measured | | | | |" % (operation, label))
        continue
    ours, floor = per_call["ours"], per_call["floor"]
    taken = look_up * calls
    own = ("%.3f" % ((ours - taken) / (floor - taken))
           if look_up > 0 and calls > 0 and (operation, label) != (forwarder, once_case) else "")
    rows.append("| %s | %s | %.0f | %.0f | %.3f | %s | %.0f |" % (operation, label, ours, floor, ours / floor, own,
                                                                 ours - floor))
if look_up > 0:
    rows.append("")
    rows.append("The name look-up of one vendor call: %.0f instructions." % look_up)
table = "\n".join(rows) + "\n"
sys.stdout.write(table)
with open("build-bench/profile-table.md", "w") as f:
    f.write(table)

# Beside the times of the last scripts/bench.sh run, when there is one: the README's table.
try:
    with open("build-bench/bench-table.md") as f:
        times = [line.rstrip("\n") for line in f if line.startswith("|")]
except FileNotFoundError:
    sys.exit(0)
counted = {}
for row in rows[2:]:
    if row.startswith("| "):
        cells = [c.strip() for c in row.strip("|").split("|")]
        counted[(cells[0], cells[1])] = cells[2:]
combined = []
for line in times:
    cells = [c.strip() for c in line.strip("|").split("|")]
    if cells[0] == "operation":
        cells += ["instructions ours", "instructions floor", "instructions ours / floor",
                  "instructions ours / floor, look-up out"]
    elif cells[0].startswith("---"):
        cells += ["---:", "---:", "---:", "---:"]
    else:
        cells += counted.get((cells[0], cells[1]), ["", "", "", ""])[:4]
    combined.append("| " + " | ".join(cells) + " |")
with open("build-bench/combined-table.md", "w") as f:
    f.write("\n".join(combined) + "\n")
print("times and instructions: build-bench/combined-table.md")
