#!/usr/bin/env bash
# Fails on a formatting difference (clang-format 14, .clang-format) in any C or C++ file of the
# tree, or on a clang-tidy 14 finding (.clang-tidy) in the library and the tools.
#   lint.sh [<build dir>]    a clang build's folder, for its compile database (default:
#                            build-clang, which `cmake --preset clang` configures)
# Formatting a file: clang-format-14 -i <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-clang}
jobs=${jobs:-$(nproc)}

git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror \
    || { echo "lint: formatting differs (clang-format-14 -i <file> formats one)" >&2; exit 1; }

[ -f "$build/compile_commands.json" ] \
    || { echo "lint: no $build/compile_commands.json; cmake --preset clang writes one" >&2; exit 1; }
# The library's layers and vorkalctl; their own headers come along through
# HeaderFilterRegex.
run-clang-tidy-14 -p "$build" -j "$jobs" -quiet \
    "$PWD/(platform|vendor|shared|wrapper|power|display|video|tools)/[^/]*\.cpp$" > "$build/clang-tidy.log" 2>&1 \
    || { grep -E -A3 'warning:|error:' "$build/clang-tidy.log" >&2; echo "lint: clang-tidy findings (all: $build/clang-tidy.log)" >&2; exit 1; }
echo "lint: formatting and clang-tidy clean"
