"""scripts/check-layers.py on a tree of four layers: each case adds one include to one file of an
otherwise clean tree and checks the script's verdict and message.

Usage: CheckLayersTest.py <check-layers.py>
"""

import os
import subprocess
import sys
import tempfile

DESIGN = """# Design
<!-- layers -->
| layer | folders | may include |
|---|---|---|
| base | `base/` | — |
| low | `low/` | base |
| side | `side/` | base, `low/Public.h` |
| helpers | `tests/helpers/` (included as `helpers/`) | low, base |
| high | `high/` | low, helpers, base |
<!-- /layers -->
"""

FILES = {
    "base/Base.h": "#pragma once\n",
    "low/Public.h": '#pragma once\n#include "base/Base.h"\n',
    "low/Internal.h": "#pragma once\n",
    "low/Low.cpp": '#include "low/Internal.h"\n#include "Public.h"\n',
    "side/Side.cpp": '#include "base/Base.h"\n',
    "tests/helpers/Helper.h": '#pragma once\n#include "low/Public.h"\n',
    "high/High.h": '#pragma once\n#include "helpers/Helper.h"\n',
    "high/High.cpp": '#include "high/High.h"\n',
}

# (file, include added to it, expected output: None for a clean pass)
CASES = [
    ("side/Side.cpp", "low/Public.h", None),  # a header the row names one by one
    ("high/High.cpp", "low/Internal.h", None),  # any header of a layer below
    ("low/Low.cpp", "high/High.h", "low/Low.cpp:3: low may not include high/High.h (high)"),  # upward
    ("side/Side.cpp", "low/Internal.h", "side/Side.cpp:2: side may not include low/Internal.h (low)"),  # beside
    ("low/Low.cpp", "helpers/Helper.h", "low/Low.cpp:3: low may not include tests/helpers/Helper.h (helpers)"),
    ("high/High.cpp", "low/Missing.h", "high/High.cpp:2: low/Missing.h is no file of the tree"),
]


def run(script, root):
    done = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
    return done.returncode, done.stdout.strip()


def make_tree(root):
    for path, text in [("docs/Design.md", DESIGN)] + list(FILES.items()):
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as file:
            file.write(text)


def main():
    script = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        make_tree(root)
        if run(script, root) != (0, ""):
            failures.append(f"the clean tree: {run(script, root)}")
        for path, include, expected in CASES:
            make_tree(root)
            with open(os.path.join(root, path), "a", encoding="utf-8") as file:
                file.write(f'#include "{include}"\n')
            got = run(script, root)
            want = (0, "") if expected is None else (1, expected)
            if got != want:
                failures.append(f'{path} + "{include}": got {got}, want {want}')
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
