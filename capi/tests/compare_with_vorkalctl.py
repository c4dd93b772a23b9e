"""Runs the C test's report and, for each of its checks, the vorkalctl command it names, both on
the same scenario of the simulated VorkalLib, and compares the two answers.

    compare_with_vorkalctl.py --c-test PROGRAM --vorkalctl PROGRAM --simulator LIBRARY
                              --scenario FILE [--run-with WORD ...]

vorkalctl names its fields after the C++ records (AdapterIndex), the C test after the C records
(adapter_index); KEY_ALIASES holds the few names that differ otherwise. Every field vorkalctl
shows must be in the C answer with the same value; fields only the C answer has are allowed.
vorkalctl shows a bit set as {"Value": bits, "Names": [...]}: its Value is compared. A value of
an enumeration it shows by name (the name its command line takes), the C answer by number: such
a field is counted as named, not compared. A set's document also tells how the set was judged
(Set), which only vorkalctl does: it is left out.
"""
import argparse
import json
import math
import os
import subprocess
import sys

# vorkalctl's key (normalized) -> the C test's key (normalized), where the two differ.
KEY_ALIASES = {}


def normalize(key):
    key = key.replace("_", "").lower()
    return KEY_ALIASES.get(key, key)


def flatten(value, prefix=""):
    """{"a": {"b": 1}} -> {"a.b": 1}, lists by index, keys normalized; a bit set is its Value."""
    if isinstance(value, dict) and set(value) == {"Value", "Names"}:
        return {prefix.rstrip("."): value["Value"]}
    if isinstance(value, dict):
        out = {}
        for key, item in value.items():
            out.update(flatten(item, prefix + normalize(key) + "."))
        return out
    if isinstance(value, list):
        out = {prefix + "#": len(value)}
        for index, item in enumerate(value):
            out.update(flatten(item, prefix + str(index) + "."))
        return out
    return {prefix.rstrip("."): value}


def unwrap(document):
    """A document of one section holding an object or a list: that section's content."""
    if isinstance(document, dict) and len(document) == 1:
        content = next(iter(document.values()))
        if isinstance(content, (dict, list)):
            return content
    return document


def named(a, b):
    """vorkalctl's name of an enumeration's value against the C answer's number."""
    return isinstance(a, str) and isinstance(b, int) and not isinstance(b, bool)


def same(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return a is b
    if isinstance(a, float) or isinstance(b, float):
        return math.isclose(a, b, rel_tol=1e-6, abs_tol=1e-6)
    return a == b


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--c-test", required=True)
    parser.add_argument("--vorkalctl", required=True)
    parser.add_argument("--simulator", required=True)
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--run-with", nargs="*", default=[], help="a program that runs the two (an emulator)")
    options = parser.parse_args()

    environment = dict(os.environ, VORKAL_SIM_SCENARIO=options.scenario, VORKAL_SIM_LIBRARY=options.simulator)
    report = subprocess.run(options.run_with + [options.c_test, "report", options.simulator],
                            env=environment, capture_output=True, text=True)
    if report.returncode != 0:
        sys.exit("the C test failed (%d):\n%s%s" % (report.returncode, report.stdout, report.stderr))
    checks = json.loads(report.stdout[report.stdout.index("["):])
    problems = []
    names = 0
    for check in checks:
        command = check["command"]
        run = subprocess.run(options.run_with + [options.vorkalctl, "--sim", options.scenario, "--json"] + command,
                             env=environment, capture_output=True, text=True)
        if run.returncode != 0:
            problems.append("vorkalctl %s: exit status %d: %s" % (" ".join(command), run.returncode, run.stderr))
            continue
        document = json.loads(run.stdout)
        # How a set was judged (Set) is the tool's own account of its read-back: C has none.
        document.pop("Set", None)
        expected = flatten(unwrap(document))
        answered = flatten(unwrap(check["result"]))
        for key, value in expected.items():
            if key not in answered:
                problems.append("%s: %s missing from the C answer" % (" ".join(command), key))
            elif named(value, answered[key]):
                names += 1
            elif not same(value, answered[key]):
                problems.append("%s: %s is %r in vorkalctl, %r in C" % (" ".join(command), key, value, answered[key]))
        print("%-70s %d fields compared" % (" ".join(command), len(expected)))
    if len(checks) < 10:
        problems.append("only %d checks in the C test's report" % len(checks))
    if problems:
        sys.exit("\n".join(problems))
    print("%d checks agree (%d values by name not compared)" % (len(checks), names))


if __name__ == "__main__":
    main()
