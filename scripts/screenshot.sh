#!/usr/bin/env bash
# Shows the Quellmark window on a fresh virtual display and saves a PNG of it.
#
# Usage: scripts/screenshot.sh [-o FILE] [--demo | --from-folder DIR] [--windows] [--program PATH]
#   -o FILE            where to save the PNG (default: a new file in /tmp)
#   --demo             seed demo settings, filter for "swe" and press Start first
#   --from-folder DIR  show the settings of DIR/Quellmark.ini
#   --windows          show the native Windows window under Wine
#                      (default program: build/windows/src/app/Quellmark.exe)
#   --program PATH     the program to show (default: build/release/src/app/quellmark)
# The path of the PNG is the only thing printed on standard output.
#
# The program runs as a copy in a temporary folder: it keeps its settings
# beside itself, so the real Quellmark.ini is never written from here.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$root/build/release/src/app/quellmark
output=
demo=false
from_folder=

windows=false
program_given=false

usage() {
    sed -n '4,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}
fail() {
    echo "screenshot.sh: $*" >&2
    exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/virtual-display.sh"

while [[ $# -gt 0 ]]; do
    case $1 in
        -o | --output) [[ $# -ge 2 ]] || fail "$1 needs a file name"; output=$2; shift 2 ;;
        --demo) demo=true; shift ;;
        --from-folder) [[ $# -ge 2 ]] || fail "$1 needs a folder"; from_folder=$2; shift 2 ;;
        --windows) windows=true; shift ;;
        --program) [[ $# -ge 2 ]] || fail "$1 needs a path"; program=$2; program_given=true; shift 2 ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; fail "unknown argument '$1'" ;;
    esac
done

$demo && [[ -n $from_folder ]] && fail "--demo and --from-folder cannot be used together"
[[ -z $from_folder || -d $from_folder ]] || fail "no folder '$from_folder'"
if $windows; then
    $program_given || program=$root/build/windows/src/app/Quellmark.exe
    [[ -f $program ]] ||
        fail "no program at $program; build it first: cmake --preset windows && cmake --build --preset windows"
    command -v wine >/dev/null || bash "$root/scripts/install-deps.sh" windows >&2
else
    [[ -f $program && -x $program ]] ||
        fail "no program at $program; build it first: cmake --preset release && cmake --build --preset release"
fi
# The window's size and where its controls sit, from the layout table itself.
facts=
for candidate in "$root/build/release/src/window/quellmark_facts" "$root/build/dev/src/window/quellmark_facts"; do
    [[ -x $candidate ]] && { facts=$candidate; break; }
done
[[ -n $facts ]] ||
    fail "no quellmark_facts; build it first: cmake --preset release && cmake --build --preset release --target quellmark_facts"
eval "$("$facts")"

if [[ -n $output ]]; then
    [[ ! -d $output ]] || fail "'$output' is a folder; -o needs a file name"
    mkdir -p -- "$(dirname -- "$output")"
fi

for tool in Xvfb xdotool import xdpyinfo; do
    if ! command -v "$tool" >/dev/null; then
        bash "$root/scripts/install-deps.sh" run >&2
        break
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quellmark.XXXXXX")
xvfb_pid=
program_pid=
pending_shot=
# Wine keeps a prefix of its own for pictures: it draws with the X display,
# unlike the tests' prefixes, and no window manager is waited for.
wine_prefix=$root/build/wine-screenshot
cleanup() {
    [[ -z $pending_shot ]] || rm -f -- "$pending_shot"
    [[ -z $program_pid ]] || { kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; }
    ! $windows || WINEPREFIX=$wine_prefix wineserver -k 2>/dev/null || true
    [[ -z $xvfb_pid ]] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
    rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if $windows; then
    cp -- "$program" "$work/Quellmark.exe"
else
    cp -- "$program" "$work/quellmark"
fi
if [[ -n $from_folder && -f $from_folder/Quellmark.ini ]]; then
    cp -- "$from_folder/Quellmark.ini" "$work/Quellmark.ini"
fi
if $demo; then
    if $windows; then
        # Wine sees the root folder as drive Z:. The browser is a program
        # that ends at once, made here with the cross compiler.
        browser='Z:'${work//\//\\}'\firefox.exe'
        torrc='Z:'${work//\//\\}'\torrc'
        printf 'int main(void) { return 0; }\n' >"$work/browser.c"
        x86_64-w64-mingw32-gcc-posix -o "$work/firefox.exe" "$work/browser.c" ||
            fail "could not build the demo browser with x86_64-w64-mingw32-gcc-posix"
    else
        browser=$work/start-tor-browser
        torrc=$work/torrc
        printf '#!/bin/sh\nexit 0\n' >"$work/start-tor-browser"
        chmod +x "$work/start-tor-browser"
    fi
    # Laid out the way the program writes its own: BOM, CR LF, closing empty line.
    printf '\xEF\xBB\xBF[Quellmark]\r\nExit=CH|DE|NL|SE\r\nExec=%s\r\nConf=%s\r\n\r\n' \
        "$browser" "$torrc" >"$work/Quellmark.ini"
    printf '# Tor settings for the demo\nExitNodes {US}\n' >"$work/torrc"
fi

start_virtual_display "$work"

if $windows; then
    export WINEPREFIX=$wine_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    if [[ ! -f $wine_prefix/.quellmark-screenshot-prefix ]]; then
        mkdir -p "$wine_prefix"
        wine wineboot >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; fail "Wine could not set up $wine_prefix"; }
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        wineserver -w
        touch "$wine_prefix/.quellmark-screenshot-prefix"
    fi
    (cd "$work" && exec wine ./Quellmark.exe) >"$work/program.log" 2>&1 &
else
    (cd "$work" && exec env QT_QPA_PLATFORM=xcb ./quellmark) >"$work/program.log" 2>&1 &
fi
program_pid=$!

# Polled rather than a blocking --sync search, so a program that dies early
# is reported at once instead of after the whole wait.
window=
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^Quellmark$' 2>/dev/null | head -n 1) || true
    [[ -z $window ]] || break
    if ! kill -0 "$program_pid" 2>/dev/null; then
        cat "$work/program.log" >&2
        fail "the program ended before its window appeared"
    fi
    sleep 0.2
done
if [[ -z $window ]]; then
    cat "$work/program.log" >&2
    fail "no visible window named Quellmark appeared within 30 s"
fi
sleep 1

# Wine draws the frame inside its X window; the client area starts after it.
left=0
top=0
if $windows; then
    eval "$(xdotool getwindowgeometry --shell "$window")"
    left=$(((WIDTH - client_width) / 2))
    top=$((HEIGHT - client_height - left))
fi

if $demo; then
    xdotool mousemove --window "$window" $((left + filter_x)) $((top + filter_y)) click 1
    xdotool windowfocus --sync "$window"
    xdotool type --delay 80 swe
    xdotool mousemove --window "$window" $((left + start_x)) $((top + start_y)) click 1
    sleep 1.5
    # The picture is only worth keeping if Start did its work.
    if ! grep -q '^ExitNodes {CH},{DE},{NL},{SE}' "$work/torrc"; then
        echo "screenshot.sh: warning: Start did not write the chosen countries into the demo torrc" >&2
    fi
fi

# Written beside the target first, so a failed run never leaves half a picture.
if [[ -n $output ]]; then
    shot=$(mktemp --suffix=.png "$(dirname -- "$output")/.quellmark-screenshot.XXXXXX")
else
    shot=$(mktemp --suffix=.png /tmp/quellmark-screenshot.XXXXXX)
fi
pending_shot=$shot
# Under Wine only the client area: with no window manager the frame is
# Wine's own drawing, not the system's, as the Linux picture has none either.
crop=()
! $windows || crop=(-crop "${client_width}x${client_height}+$left+$top" +repage)
import -window "$window" "${crop[@]}" "png:$shot" || fail "could not photograph the window"
chmod 644 -- "$shot"
if [[ -n $output ]]; then
    mv -f -- "$shot" "$output"
    shot=$output
fi
pending_shot=
echo "$shot"
