"""What a call through the Python package (and the C# binding) costs beside the same calls from
C, in one run:

    python call_cost.py [--seconds S] [--csharp "mono VorkalCallCost.exe"] C_CALL_COST SIMULATOR

C_CALL_COST is the program of capi/tests/CallCost.c, --csharp the command of
dotnet/Bench/CallCost.cs, SIMULATOR the simulated VorkalLib, which runs in its fast mode on the
scenario VORKAL_SIM_SCENARIO names (every-feature.json). The programs and this one take turns,
three rounds, each measuring for S / 3 (default 6 seconds in all), so that a machine's changing
load falls on all; each figure is the median of the rounds, nanoseconds per call, beside its
ratio to C's. scripts/bench-bindings.sh builds what it needs and runs it. Nothing is judged
here: benchmarks measure, tests decide.

    get_current_scaling   adapter 0's display 4352
    get_adapters_info     the adapters with their names and driver versions (C: the count,
                          the list, and each text into a buffer large enough)
"""
import argparse
import ctypes
import shlex
import statistics
import subprocess
import sys
import time

import vorkal

ROUNDS = 3
RUNS = 5  # per round, of which the median counts, as in the C program


def cost(call, seconds):
    per_call = []
    for _ in range(RUNS):
        calls, start = 0, time.perf_counter()
        while True:
            for _ in range(100):
                call()
            calls += 100
            elapsed = time.perf_counter() - start
            if elapsed >= seconds / RUNS:
                break
        per_call.append(elapsed * 1e9 / calls)
    return statistics.median(per_call)


def figures(command, seconds, into):
    """Runs a program printing "name nanoseconds" lines; adds its figures to `into`."""
    run = subprocess.run(command + [str(seconds)], capture_output=True, text=True, check=True)
    for line in run.stdout.splitlines():
        name, _, figure = line.partition(" ")
        if name in into:
            into[name].append(float(figure))


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--csharp", type=shlex.split, help="the command of dotnet/Bench/CallCost.cs")
    parser.add_argument("c_call_cost")
    parser.add_argument("simulator")
    options = parser.parse_args(argv[1:])
    languages = ["C", "Python"] + (["C#"] if options.csharp else [])
    seconds = options.seconds / ROUNDS / len(languages)
    vorkal.set_runtime_path(options.simulator)
    wrapper = vorkal.Wrapper()
    wrapper.initialize_vorkal_library_handle()
    wrapper.get_adapters_info()
    wrapper.get_displays_info()
    ctypes.CDLL(options.simulator).vklsim_set_fast_mode(1)  # the module the loader loaded
    calls = {"get_current_scaling": lambda: wrapper.get_current_scaling(0, 4352),
             "get_adapters_info": wrapper.get_adapters_info}
    found = {language: {name: [] for name in calls} for language in languages}
    for _ in range(ROUNDS):
        figures([options.c_call_cost, options.simulator], seconds * len(calls), found["C"])
        if options.csharp:
            figures(options.csharp + [options.simulator], seconds * len(calls), found["C#"])
        wrapper.get_adapters_info()  # the scaling read needs the displays after the adapters
        wrapper.get_displays_info()
        for name, call in calls.items():
            found["Python"][name].append(cost(call, seconds))
    wrapper.close_vorkal_library_handle()
    print("| call | " + " | ".join("%s, ns" % language if language == "C" else "%s, ns | %s / C" % (language, language)
                                   for language in languages) + " |")
    print("|---|" + "---:|" * (2 * len(languages) - 1))
    for name in calls:
        c = statistics.median(found["C"][name])
        cells = ["%.0f" % c]
        for language in languages[1:]:
            figure = statistics.median(found[language][name])
            cells += ["%.0f" % figure, "%.2f" % (figure / c)]
        print("| `%s` | %s |" % (name, " | ".join(cells)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
