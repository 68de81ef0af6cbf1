#!/bin/sh
# wine_server.sh start|stop WINE: starts the Wine server of the prefix named
# by WINEPREFIX and keeps it running, so that each program run under Wine
# does not pay for a server of its own; or stops it again. "start" also makes
# or updates the prefix, which takes the most time on its first run.
set -eu
wine=$2
case $1 in
start)
    # What stays running must not hold the test's output open, or the test
    # would not end.
    mkdir -p "$WINEPREFIX"
    if ! wineserver -p </dev/null >/dev/null 2>&1; then
        # A server of this prefix is running already (one left by an earlier
        # run, or the short-lived one of a program started by hand).
        wineserver -k || true
        wineserver -w
        wineserver -p </dev/null >/dev/null 2>&1
    fi
    "$wine" wineboot --init </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k || true
    wineserver -w
    ;;
*)
    echo "usage: $0 start|stop WINE" >&2
    exit 2
    ;;
esac
