#!/bin/sh
# One wineserver for the whole cross suite, a prefix made ready, and cmd.exe proven to start
# with its output on a pipe before the first test relies on it.
mkdir -p "$WINEPREFIX" || exit 1
wineserver -k 2>/dev/null
wineserver -p >/dev/null 2>&1 </dev/null
wineboot -i >/dev/null 2>&1 </dev/null
tries=0
until wine cmd.exe /c echo ready </dev/null 2>/dev/null | grep -q ready; do
    tries=$((tries + 1))
    if [ "$tries" -ge 20 ]; then
        echo "wine's cmd.exe does not start in $WINEPREFIX" >&2
        exit 1
    fi
    sleep 0.5
done
