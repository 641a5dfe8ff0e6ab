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

# Every test program prints before its first test, so a run that failed
# without a word never reached the program: Wine itself did not start it,
# and with WINEDEBUG=-all it says nothing of why. That run is not the test's
# verdict; the program is started once more, with Wine's errors shown.
seen=$(mktemp) || exit 1
trap 'rm -f "$seen" "$seen.status"' EXIT
{
    wine "$@"
    echo $? >"$seen.status"
} 2>&1 | tee "$seen"
status=$(cat "$seen.status" 2>/dev/null || echo 1)
if [ "$status" -ne 0 ] && [ ! -s "$seen" ]; then
    echo "wine-test.sh: Wine ended with status $status before the program printed anything;" \
        "starting it again, with Wine's errors shown" >&2
    rm -f "$seen" "$seen.status"
    trap - EXIT
    WINEDEBUG=${WINEDEBUG:+$WINEDEBUG,}err+all exec wine "$@"
fi
exit "$status"
