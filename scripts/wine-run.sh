#!/usr/bin/env bash
# Runs a Windows program under Wine, for the win32 build's tests:
#
#   scripts/wine-run.sh [--prefix DIR] PROGRAM.exe [ARGS...]
#   scripts/wine-run.sh [--prefix DIR] --init      (only create the prefix)
#
# DIR is the Wine prefix (default: $WINEPREFIX, else build/win32/wineprefix).
# It is created on first use, once even when several tests start together.
# Wine runs without a display and without debug output. The program's exit
# code is returned, and its output once it has ended. When listing GoogleTest
# tests, the Windows line endings are turned into plain ones so that CMake's
# test discovery can read them.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
prefix="${WINEPREFIX:-$here/../build/win32/wineprefix}"
init_only=0
while [ $# -gt 0 ]; do
    case "$1" in
        --prefix)
            prefix="$2"
            shift 2
            ;;
        --init)
            init_only=1
            shift
            ;;
        *) break ;;
    esac
done

mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"
export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installers, and no desktop integration.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/system.reg" ]; then
    (
        flock 9
        if [ ! -f "$prefix/system.reg" ]; then
            echo "wine-run: creating the Wine prefix $prefix" >&2
            wineboot -i >/dev/null 2>&1 </dev/null
            # Wait until the prefix is written out completely.
            wineserver -w
        fi
    ) 9>"$prefix.lock"
fi

if [ "$init_only" -eq 1 ]; then
    exit 0
fi
if [ $# -eq 0 ]; then
    echo "usage: $0 [--prefix DIR] PROGRAM.exe [ARGS...]" >&2
    exit 2
fi

# The program's output goes to files, not straight to our stdout: the first
# Wine program of a session also starts Wine's background processes
# (services.exe, winedevice.exe, ...), which inherit its output handles and
# outlive it by a few seconds. Writing to a pipe of ctest directly would keep
# that pipe open, and ctest would wait for them on every such test.
tmp="$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
status=0
wine "$@" </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
# Status 139 is Wine itself dying of SIGSEGV (seen now and then at process
# exit on a busy machine, after the program has finished); a fault inside the
# Windows program ends with its exception code instead. Run it once more.
if [ "$status" -eq 139 ]; then
    echo "wine-run: wine died of SIGSEGV, running $1 once more" >&2
    status=0
    wine "$@" </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
fi

list_tests=0
for arg in "$@"; do
    if [ "$arg" = "--gtest_list_tests" ]; then
        list_tests=1
    fi
done
if [ "$list_tests" -eq 1 ]; then
    # Windows line endings would end up in the test names.
    tr -d '\r' <"$tmp/out"
else
    cat "$tmp/out"
fi
cat "$tmp/err" >&2
exit "$status"
