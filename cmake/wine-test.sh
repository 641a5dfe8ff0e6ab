#!/bin/sh
# CTest's emulator for the Windows tests: runs one program under Wine.
#
# A new Wine server, and the system processes a new session starts, keep the
# output pipes of the program that started them, so CTest would wait for them
# after every test until the server quits. They are started here instead, with
# no pipes of ours (what wineboot prints goes to a file in the prefix), and
# the server stays five seconds after its last program, ready for the next
# test. `wineserver -w` waits for it to go.
# The server needs the prefix folder; a new one is filled by wineboot.
prefix=${WINEPREFIX:-$HOME/.wine}
mkdir -p "$prefix"
if wineserver -p5 </dev/null >/dev/null 2>&1; then
    wine wineboot </dev/null >"$prefix/wineboot.log" 2>&1 || {
        status=$?
        echo "wine-test.sh: starting Wine in $prefix: wineboot failed (status $status):" >&2
        tail -n 20 "$prefix/wineboot.log" >&2
        exit 1
    }
fi
exec wine "$@"
