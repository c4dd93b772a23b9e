"""docs/C.md names every function capi/vorkal.h declares, so a function the operations table
adds (or one written by hand) is in the document's lists too."""
import pathlib
import re
import sys

SOURCE = pathlib.Path(__file__).resolve().parents[2]


def main():
    header = (SOURCE / "capi" / "vorkal.h").read_text(encoding="utf-8")
    document = (SOURCE / "docs" / "C.md").read_text(encoding="utf-8")
    functions = sorted(set(re.findall(r"\bVORKAL_C_API\b[^;(]*?\b(vorkal_\w+)\s*\(", header)))
    named = set(re.findall(r"`(vorkal_\w+)`", document))
    missing = [name for name in functions if name not in named]
    for name in missing:
        print("docs/C.md does not name %s of capi/vorkal.h" % name)
    print("%d functions, %d not named" % (len(functions), len(missing)))
    return 1 if missing or len(functions) < 50 else 0


if __name__ == "__main__":
    sys.exit(main())
