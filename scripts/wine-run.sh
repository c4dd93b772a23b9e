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
# so that whoever reads them (ctest) would wait for the server to end. Programs started at the
# same moment wait here until that first program is done, or one of them would be first (the
# lock's descriptor is kept from the server, which would hold the lock as long as it lives).
exec 9> "$WINEPREFIX/.wine-run.lock"
flock 9
if "$(dirname "$wine")/wineserver64" -p10 < /dev/null > /dev/null 2>&1 9>&-; then
    "$wine" cmd.exe /c exit < /dev/null > /dev/null 2>&1 9>&- || true
fi
exec 9>&-
# Wine can end a process with status 0 where Windows would report a crash (a stack overflow it
# cannot dispatch, for one). A test program creates the file GoogleTest is given here when its
# run starts and removes it when the run is over: left behind, the run did not finish.
unfinished=$(mktemp -d)
trap 'rm -rf "$unfinished"' EXIT
export TEST_PREMATURE_EXIT_FILE="Z:${unfinished//\//\\}\\running"
status=0
"$wine" "$@" || status=$?
if [ -e "$unfinished/running" ]; then
    echo "wine-run.sh: $1 ended before its tests were done (exit status $status)" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
