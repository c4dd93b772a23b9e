#!/usr/bin/env bash
# Creates the Wine prefix the Windows tests run in: usage wine-prefix.sh <prefix> <wine> <stamp>.
# No installer prompts (Mono and Gecko are skipped), and neither a crash dialog nor a debugger:
# a test that crashes ends at once with a failure instead of waiting for someone.
set -euo pipefail
prefix=$1
wine=$2
stamp=$3
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
# The 32-bit half of Wine is not installed; wineboot's complaint about syswow64 is harmless.
"$wine" wineboot -i > /dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null
aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
"$wine" reg add "$aedebug" /v Auto /t REG_SZ /d 0 /f > /dev/null
"$wine" reg delete "$aedebug" /v Debugger /f > /dev/null 2>&1 || true
# The registry reaches the prefix's files only when the server ends.
"$(dirname "$wine")/wineserver64" -w 2>/dev/null || wineserver -w
touch "$stamp"
