#!/usr/bin/env python3
"""Fails on an include that crosses a layer the wrong way.

Reads the layer table of docs/Design.md (the rows between the markers
<!-- layers --> and <!-- /layers -->: | layer | folders | may include |), then reads every
C and C++ file of the folders the table names and checks each `#include "folder/File.h"`
against the including file's row. A layer may include its own folders, the layers its row
names, and single headers its row names in backticks; "every layer" allows all. A folder
or header belongs to the row that names the longest part of its path, so one header
(`shared/Export.h`) can be a layer of its own inside another layer's folder.

Usage: check-layers.py [ROOT]   (ROOT: the tree, by default this script's parent folder)
Prints one line per wrong include, "file:line: <layer> may not include <path> (<layer>)",
and exits 1 when there is one.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cpp", ".h", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CODE = re.compile(r"`([^`]+)`")


class Layer:
    def __init__(self, name, folders, aliases, allowed, every):
        self.name = name
        self.folders = folders  # tree paths, folders ending in "/"
        self.aliases = aliases  # include prefix -> tree path ("support/" -> "tests/support/")
        self.allowed = allowed  # layer names and tree paths
        self.every = every


def read_table(design):
    rows = []
    inside = False
    with open(design, encoding="utf-8") as text:
        for line in text:
            if "<!-- layers -->" in line:
                inside = True
            elif "<!-- /layers -->" in line:
                inside = False
            elif inside and line.startswith("|") and not re.match(r"^\|\s*-", line):
                cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
                if len(cells) != 3:
                    sys.exit(f"{design}: a layer row needs three cells: {line.strip()}")
                rows.append(cells)
    if len(rows) < 2:
        sys.exit(f"{design}: no layer table between <!-- layers --> and <!-- /layers -->")
    layers = []
    for name, folders_cell, allowed_cell in rows[1:]:  # the first row is the heading
        folders, aliases = [], {}
        # "`tests/support/` (included as `support/`)"
        for match in re.finditer(r"`([^`]+)`(?:\s*\(included as `([^`]+)`\))?", folders_cell):
            folders.append(match.group(1))
            if match.group(2):
                aliases[match.group(2)] = match.group(1)
        allowed, every = [], False
        for item in allowed_cell.split(","):
            item = item.strip()
            if item == "every layer":
                every = True
            elif CODE.fullmatch(item):
                allowed.append(CODE.fullmatch(item).group(1))
            elif item and item != "—":
                allowed.append(item)
        layers.append(Layer(name, folders, aliases, allowed, every))
    names = {layer.name for layer in layers}
    for layer in layers:
        for item in layer.allowed:
            if "/" not in item and item not in names:
                sys.exit(f"{design}: layer {layer.name} names an unknown layer {item!r}")
    return layers


def owner(layers, path):
    """The layer of a tree path, by the longest folder or header of the table that holds it."""
    best, length = None, -1
    for layer in layers:
        for entry in layer.folders:
            holds = path.startswith(entry) if entry.endswith("/") else path == entry
            if holds and len(entry) > length:
                best, length = layer, len(entry)
    return best


def resolve(root, layers, including, name, layer):
    """The tree path an include names: beside the including file, from the root of the tree,
    from one of the including layer's folders, or through a folder's other name ("included
    as"); None when it names no file there."""
    candidates = [os.path.normpath(os.path.join(os.path.dirname(including), name)), name]
    candidates += [folder + name for folder in layer.folders if folder.endswith("/")]
    for other in layers:
        for alias, target in other.aliases.items():
            if name.startswith(alias):
                candidates.append(target + name[len(alias):])
    for candidate in candidates:
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def allows(layer, target_layer, path):
    if layer.every or target_layer is layer or target_layer.name in layer.allowed:
        return True
    return any(path == item or (item.endswith("/") and path.startswith(item)) for item in layer.allowed)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    layers = read_table(os.path.join(root, "docs", "Design.md"))
    folders = sorted({entry for layer in layers for entry in layer.folders if entry.endswith("/")})
    files, wrong = [], []
    for folder in folders:
        for directory, subfolders, names in os.walk(os.path.join(root, folder)):
            subfolders.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    files.append(os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/"))
    for path in sorted(set(files)):
        layer = owner(layers, path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match or "/" not in match.group(1):
                    continue  # a header beside the file, in its own folder
                included = resolve(root, layers, path, match.group(1), layer)
                if included is None:
                    wrong.append(f"{path}:{number}: {match.group(1)} is no file of the tree")
                    continue
                target = owner(layers, included)
                if target is None:
                    wrong.append(f"{path}:{number}: {included} is in no layer of docs/Design.md")
                elif not allows(layer, target, included):
                    wrong.append(f"{path}:{number}: {layer.name} may not include {included} ({target.name})")
    for line in wrong:
        print(line)
    if wrong:
        print(f"{len(wrong)} include(s) against the layer table of docs/Design.md", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
