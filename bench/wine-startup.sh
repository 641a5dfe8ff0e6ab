#!/usr/bin/env bash
# The native window's start-up under Wine: the shipped Quellmark.exe, with all
# 248 countries in its settings file, against a floor that pays the same
# system costs (bench/StartupFloorNative.cpp), from process start to the
# shown window and to its first wait for input; and the same floor importing
# the shell and the common dialogs as Quellmark.exe does, which weighs their
# loading. On Xvfb, with Wine's X11 driver, in a prefix of its own with
# Managed=N and a persistent wineserver. Prints a small table and leaves the
# raw times in RESULTS_FOLDER.
#
# Usage: bench/wine-startup.sh RESULTS_FOLDER [ROUNDS] [RUNS_PER_ROUND]
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
results=$1
rounds=${2:-8}
runs=${3:-6}
mkdir -p "$results"

fail() {
    echo "wine-startup.sh: $*" >&2
    exit 1
}

bash scripts/install-deps.sh build windows xvfb python3 >&2
cmake --preset bench-windows >&2
cmake --build --preset bench-windows >&2
cmake --preset bench >&2
cmake --build --preset bench --target quellmark_facts >&2
bin=build/bench-windows

work=$(mktemp -d /tmp/quellmark-wine-startup-XXXXXX)
xvfb_pid=
cleanup() {
    [[ ! -d ${WINEPREFIX:-} ]] || wineserver -k >/dev/null 2>&1 || true
    [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Each program in a folder of its own, as installed.
mkdir -p "$work/quellmark" "$work/floor" "$work/imports"
cp "$bin/src/app/Quellmark.exe" "$work/quellmark/"
cp "$bin/bench/startup_floor_native.exe" "$work/floor/Floor.exe"
cp "$bin/bench/startup_floor_imports.exe" "$work/imports/Floor.exe"
# Every code of the catalogue, as the program itself lists them.
eval "$(build/bench/src/window/quellmark_facts)"
printf '\xef\xbb\xbf[Quellmark]\r\nExit=%s\r\nExec=C:\\Tor Browser\\Browser\\firefox.exe\r\nConf=C:\\Tor Browser\\Browser\\TorBrowser\\Data\\Tor\\torrc\r\n\r\n' \
    "$codes" >"$work/quellmark/Quellmark.ini"

source scripts/virtual-display.sh
start_virtual_display "$work"

export WINEPREFIX=$PWD/$bin/wine-startup WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
if [[ ! -f $WINEPREFIX/.quellmark-startup-prefix ]]; then
    mkdir -p "$WINEPREFIX"
    wine wineboot </dev/null >/dev/null 2>&1
    # No window manager runs: Wine manages its windows itself.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 ||
        fail "cannot set up the Wine prefix $WINEPREFIX"
    wineserver -w
    touch "$WINEPREFIX/.quellmark-startup-prefix"
fi
# One server for every run, so that no run pays for starting it.
wineserver -p
wine wineboot </dev/null >/dev/null 2>&1

windows_path() {
    printf 'Z:%s' "${1//\//\\}"
}
probe() {
    wine "$bin/tests/support/shown_and_closed.exe" "$(windows_path "$1")" "$2"
}
# Warm: the first start after boot reads the libraries from disk.
programs=(quellmark/Quellmark.exe floor/Floor.exe imports/Floor.exe)
for program in "${programs[@]}"; do
    probe "$work/$program" 2 >/dev/null
    : >"$results/wine-${program%%/*}.txt"
done
# Short alternating rounds: a load that drifts meets every program alike.
for ((round = 1; round <= rounds; ++round)); do
    for program in "${programs[@]}"; do
        probe "$work/$program" "$runs" >>"$results/wine-${program%%/*}.txt"
    done
done
# The settings the program wrote back on each close are the ones it read.
grep -q "Exit=$codes" "$work/quellmark/Quellmark.ini" || fail "Quellmark.exe lost its settings"

python3 - "$results" <<'EOF'
import re
import statistics
import sys

folder = sys.argv[1]


def times(name):
    shown, idle = [], []
    for line in open(f"{folder}/wine-{name}.txt"):
        found = re.match(r"shown after ([0-9.]+) ms, idle after ([0-9.]+) ms", line)
        if found:
            shown.append(float(found[1]))
            idle.append(float(found[2]))
    return statistics.median(shown), statistics.median(idle), len(shown)


ours, floor, imports = times("quellmark"), times("floor"), times("imports")
print(f"Native start-up under Wine, {ours[2]} runs each (medians), target 1.2 times the floor:")
for label, index in (("to shown window", 0), ("to idle window", 1)):
    ratio = ours[index] / floor[index]
    print(f"  {label:16} {ours[index]:9.1f} ms against {floor[index]:9.1f} ms, {ratio:.2f} times"
          f" ({'met' if ratio <= 1.2 else 'not met'});"
          f" the floor importing shell32 and comdlg32: {imports[index]:.1f} ms")
EOF
