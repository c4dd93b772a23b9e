"""Writes the code examples of documents and headers into one C++ source, so that the build
compiles them as a host would write them: every ```cpp block of a Markdown file, and the first
worked example of a header's opening comment (its lines indented "//   ").

A Markdown block is the body of a function of its own that returns int (an example may `return
1;`). What it takes from the text around it, it is given as the function's parameters, named in
an HTML comment on the line before the block:

    <!-- example takes: VorkalApi::Wrapper& wrapper, const VorkalApi::Profile& saved -->

A header's example stands at file scope, after the header itself. An #include line of an example
goes to the top of the source. Each example keeps its own file and line numbers (#line), so a
compiler names the document's line.

    extract_examples.py --out FILE [--include HEADER]... [--header PATH]... [MARKDOWN]...
"""
import argparse
import pathlib
import re
import sys

TAKES = re.compile(r"^\s*<!-- example takes: (.*) -->\s*$")
FENCE = re.compile(r"^(\s*)```(\S*)\s*$")


def markdown_blocks(path, text):
    """[(first line number, parameters, lines)] of the ```cpp blocks of a Markdown text."""
    blocks = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            i += 1
            continue
        indent, language = fence.group(1), fence.group(2)
        end = next((j for j in range(i + 1, len(lines)) if lines[j].strip() == "```"), None)
        if end is None:
            sys.exit("%s:%d: a code block that is never closed" % (path, i + 1))
        if language == "cpp":
            takes = TAKES.match(lines[i - 1]) if i > 0 else None
            body = [line[len(indent):] if line.startswith(indent) else line for line in lines[i + 1:end]]
            blocks.append((i + 2, takes.group(1) if takes else "", body))
        i = end + 1
    return blocks


def header_example(path, text):
    """(first line number, lines) of the first run of "//   " lines of a header."""
    lines = text.split("\n")
    start = next((i for i, line in enumerate(lines) if line.startswith("//   ")), None)
    if start is None:
        sys.exit("%s: no example (lines indented \"//   \") in its comment" % path)
    end = start
    while end < len(lines) and (lines[end].startswith("//   ") or lines[end] == "//"):
        end += 1
    while lines[end - 1] == "//":
        end -= 1
    return start + 1, [line[5:] for line in lines[start:end]]


def split_includes(lines):
    includes = [line.strip() for line in lines if line.strip().startswith("#include")]
    return includes, [("" if line.strip().startswith("#include") else line) for line in lines]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--root", required=True, help="the source tree, which the names are relative to")
    parser.add_argument("--include", action="append", default=[], help="a header every example sees")
    parser.add_argument("--header", action="append", default=[], help="a header whose example to take")
    parser.add_argument("markdown", nargs="*")
    options = parser.parse_args()
    root = pathlib.Path(options.root)

    includes = ["#include %s" % name for name in options.include]
    pieces = []
    count = 0
    for name in options.markdown:
        for line, takes, body in markdown_blocks(name, (root / name).read_text()):
            count += 1
            own, body = split_includes(body)
            includes += own
            parameters = ", ".join("[[maybe_unused]] " + p.strip() for p in takes.split(",") if p.strip())
            pieces.append("int Example%d(%s) {\n#line %d \"%s\"\n%s\n    return 0;\n}\n"
                          % (count, parameters, line, name, "\n".join(body)))
    for name in options.header:
        line, body = header_example(name, (root / name).read_text())
        own, body = split_includes(body)
        includes += ["#include \"%s\"" % name] + own
        pieces.append("#line %d \"%s\"\n%s\n" % (line, name, "\n".join(body)))

    seen = []
    for include in includes:
        if include not in seen:
            seen.append(include)
    source = ("// Written by tests/docs/extract_examples.py: the code examples of %s.\n"
              % ", ".join(options.markdown + options.header))
    source += "\n".join(seen) + "\n\n"
    if options.markdown:
        # Of external linkage, so that the program links only when every function they call
        # exists, though none of them runs.
        source += "namespace DocumentExamples {\n\n" + "\n".join(pieces) + "\n} // namespace DocumentExamples\n\n"
        source += "int main() {\n    return 0;\n}\n"
    else:
        source += "\n".join(pieces)
    out = pathlib.Path(options.out)
    if not out.exists() or out.read_text() != source:
        out.write_text(source)


if __name__ == "__main__":
    main()
