#!/usr/bin/env bash
# Installs the package offline into a venv of Debian's Python and runs its suite against the
# simulated VorkalLib of a native build:  python/run-tests.sh [BUILD_DIR]   (default: build)
# A build with VORKAL_SANITIZE=ON (build-sanitize) runs it under AddressSanitizer: Python itself
# is not built with it, so its runtime is preloaded, with the C++ runtime whose exceptions it
# intercepts (found at its start, or never), and leaks are not judged (the interpreter keeps
# much of what it allocated until it exits).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rm -rf "$build/py"
/usr/bin/python3 -m venv --system-site-packages "$build/py"
"$build/py/bin/pip" install --quiet --no-build-isolation --no-index ./python
export PYTHONDONTWRITEBYTECODE=1
export VORKAL_C_LIBRARY="$PWD/$build/capi/libVorkalC.so" VORKAL_SIM_PATH="$PWD/$build/sim/libVorkalLib.so"
export VORKAL_SOURCE_DIR="$PWD" VORKALCTL="$PWD/$build/tools/vorkalctl"
export VORKAL_RECORD_LAYOUT="$PWD/$build/capi/tests/c_record_layout"
export VORKAL_OPERATION_CALLS="$PWD/$build/capi/tests/c_operation_calls"
if grep -q '^VORKAL_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt" 2> /dev/null; then
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
    libstdcxx=$("$compiler" -print-file-name=libstdc++.so.6)
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1
    case $(basename "$compiler") in
        clang*)
            # clang links its runtime into every program it builds (vorkalctl, the C programs the
            # suite starts), which a second one preloaded would break: the interpreter alone gets
            # it, through a venv python that preloads it and leaves it out of what it starts.
            python=$build/py/bin/python
            interpreter=$(readlink -f "$python")
            rm "$python"
            printf '#!/bin/bash\nLD_PRELOAD="%s %s${LD_PRELOAD:+ $LD_PRELOAD}" exec -a "$0" %s "$@"\n' \
                "$("$compiler" -print-runtime-dir)/libclang_rt.asan-x86_64.so" "$libstdcxx" "$interpreter" > "$python"
            chmod +x "$python"
            echo 'import os; os.environ.pop("LD_PRELOAD", None)' \
                > "$("$python" -c 'import site; print(site.getsitepackages()[0])')/vorkal-sanitizer-preload.pth"
            ;;
        *) export LD_PRELOAD="$("$compiler" -print-file-name=libasan.so) $libstdcxx${LD_PRELOAD:+ $LD_PRELOAD}" ;;
    esac
fi
# From the suite's folder, so that the installed package is the one imported.
cd python/tests
"../../$build/py/bin/python" -m pytest -q -p no:cacheprovider .
