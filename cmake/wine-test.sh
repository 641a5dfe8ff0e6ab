#!/bin/sh
# CTest's emulator for the Windows tests: runs one program under Wine.
#
# A new Wine server, and the system processes a new session starts, keep the
# output pipes of the program that started them, so CTest would wait for them
# after every test until the server quits. They are started here instead, with
# no pipes of ours, and the server stays five seconds after its last program,
# ready for the next test. `wineserver -w` waits for it to go.
# The server needs the prefix folder; a new one is filled by wineboot.
mkdir -p "${WINEPREFIX:-$HOME/.wine}"
if wineserver -p5 </dev/null >/dev/null 2>&1; then
    wine wineboot </dev/null >/dev/null 2>&1
fi
exec wine "$@"
