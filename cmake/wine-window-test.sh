#!/bin/sh
# CTest's emulator for the native window's tests: runs one program under Wine
# in a prefix of its own, set up once for windows without any display.
#
# Usage: wine-window-test.sh PREFIX DPI PROGRAM [ARGUMENTS...]
#
# The prefix uses Wine's null graphics driver, so windows, message boxes and
# the open dialog work with no X server; `Managed`=N spares every closed
# top-level window a wait for a window manager, should the X11 driver ever be
# used. DPI becomes the prefix's LogPixels, the DPI every window starts at.
prefix=$1
dpi=$2
shift 2
export WINEPREFIX="$prefix"
here=$(dirname "$0")
if [ ! -f "$prefix/.quellmark-window-prefix" ]; then
    mkdir -p "$prefix"
    # What each step printed is kept, so that a failed one can say what it saw.
    log=$prefix/setup.log
    : >"$log"
    step() {
        echo "--- $*" >>"$log"
        "$@" </dev/null >>"$log" 2>&1 && return 0
        status=$?
        echo "wine-window-test.sh: setting up the Wine prefix $prefix: '$*' failed (status $status):" >&2
        tail -n 20 "$log" >&2
        exit 1
    }
    wineserver -p5 </dev/null >/dev/null 2>&1
    step wine wineboot
    step wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
    step wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
    step wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
    # Settings take effect for programs started after the server read them.
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    touch "$prefix/.quellmark-window-prefix"
fi
exec sh "$here/wine-test.sh" "$@"
