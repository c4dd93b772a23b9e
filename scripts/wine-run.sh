#!/usr/bin/env bash
# Runs a Windows program under Wine, in the build's own prefix (made by wine-prefix.sh):
#   wine-run.sh <wine> <prefix> <folder of VorkalWrapper.dll> <program> [arguments...]
# The tests start one process after another; keeping the prefix's server up for a few
# seconds between them saves starting it again for each.
set -eu
wine=$1
export WINEPREFIX=$2 WINEPATH=$3 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
shift 3
# Starting the server fails at once, harmlessly, while one runs for the prefix. When it
# starts, a first program brings up Wine's background processes: they live as long as the
# server and would otherwise inherit, and hold open, the standard streams of the first test,
# so that whoever reads them (ctest) would wait for the server to end.
if "$(dirname "$wine")/wineserver64" -p10 < /dev/null > /dev/null 2>&1; then
    "$wine" cmd.exe /c exit < /dev/null > /dev/null 2>&1 || true
fi
exec "$wine" "$@"
