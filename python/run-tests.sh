#!/usr/bin/env bash
# Installs the package offline into a venv of Debian's Python and runs its suite against the
# simulated VorkalLib of a native build:  python/run-tests.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rm -rf "$build/py"
/usr/bin/python3 -m venv --system-site-packages "$build/py"
"$build/py/bin/pip" install --quiet --no-build-isolation --no-index ./python
export PYTHONDONTWRITEBYTECODE=1
export VORKAL_C_LIBRARY="$PWD/$build/capi/libVorkalC.so" VORKAL_SIM_PATH="$PWD/$build/sim/libVorkalLib.so"
export VORKAL_SOURCE_DIR="$PWD" VORKALCTL="$PWD/$build/tools/vorkalctl"
# From the suite's folder, so that the installed package is the one imported.
cd python/tests
"../../$build/py/bin/python" -m pytest -q -p no:cacheprovider .
