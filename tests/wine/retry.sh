#!/bin/sh
# Runs one cross-built test binary under wine ("$@": wine and the binary). Now and then wine's
# cmd.exe fails to start a program that is there and says "Can't recognize '...' as an internal
# or external command, or batch script." (status 9009); no test expects that line, so a run
# that failed with it failed in wine, and it runs again, twice at most, saying so. Every other
# failure stands as it is.
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
tries=0
while :; do
    "$@" >"$out" 2>&1
    status=$?
    cat "$out"
    [ "$status" -eq 0 ] && exit 0
    grep -q "as an internal or external command, or batch script" "$out" || exit "$status"
    tries=$((tries + 1))
    [ "$tries" -ge 3 ] && exit "$status"
    echo "wine's cmd.exe could not start a program that is there: the tests run again ($tries of 2)"
done
