#!/usr/bin/env bash
# Fails on a formatting difference (clang-format 14, .clang-format) in any C or C++ file of the
# tree, or on a clang-tidy 14 finding (.clang-tidy) in the library and the tools.
#   lint.sh [<build dir>]    a clang build's folder, for its compile database (default:
#                            build-clang, which `cmake --preset clang` configures)
# Formatting a file: clang-format-14 -i <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-clang}
jobs=${VORKAL_JOBS:-$(nproc)}

git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror \
    || { echo "lint: formatting differs (clang-format-14 -i <file> formats one)" >&2; exit 1; }

[ -f "$build/compile_commands.json" ] \
    || { echo "lint: no $build/compile_commands.json; cmake --preset clang writes one" >&2; exit 1; }
# The sources are read with the precompiled third-party headers they are compiled with (built
# here if the build has not made them yet).
grep -o -- '-include-pch -Xclang [^ "]*' "$build/compile_commands.json" | sort -u | while read -r _ _ pch; do
    [ -f "$pch" ] || cmake --build "$build" -j "$jobs" --target "$(realpath --relative-to="$build" "$pch")"
done
# The library's layers and vorkalctl; their own headers come along through
# HeaderFilterRegex.
run-clang-tidy-14 -p "$build" -j "$jobs" -quiet \
    "$PWD/(platform|vendor|shared|wrapper|power|display|video|tools)/[^/]*\.cpp$" > "$build/clang-tidy.log" 2>&1 \
    || { grep -E -A3 'warning:|error:' "$build/clang-tidy.log" >&2; echo "lint: clang-tidy findings (all: $build/clang-tidy.log)" >&2; exit 1; }
echo "lint: formatting and clang-tidy clean"
