#!/usr/bin/env bash
# Copies the program into a folder that also holds a qt.conf pointing Qt
# elsewhere and a folder of platform plugins, as anyone who may write the
# program's folder could leave them, and passes when the program starts all
# the same and never looks into its own folder for plugins.
#
# Usage: qt-own-folder.sh PROGRAM
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/trace-lib.sh"

[[ $# -eq 1 ]] || fail "usage: qt-own-folder.sh PROGRAM"
work=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-qt-folder.XXXXXX")
program_pid=
# The program saves its settings when it is ended: wait for that first.
trap '[[ -z $program_pid ]] || { kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null || true; }; rm -rf -- "$work"' EXIT
cp -- "$1" "$work/quellmark"
printf '[Paths]\nPrefix=%s/planted\nPlugins=%s/planted\n' "$work" "$work" >"$work/qt.conf"
mkdir -p "$work/platforms" "$work/platformthemes" "$work/styles"

QT_QPA_PLATFORM=offscreen QT_DEBUG_PLUGINS=1 "$work/quellmark" 2>"$work/plugins.log" &
program_pid=$!
# The window is made once the platform plugin is in: wait for it, or for
# the program to end, which a planted qt.conf would make it do.
for _ in $(seq 300); do
    grep -q 'offscreen[^ ]* loaded library' "$work/plugins.log" 2>/dev/null && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null ||
    fail "the program ended at start: $(grep -v '^qt.core' "$work/plugins.log" | head -3)"
grep -q 'offscreen[^ ]* loaded library' "$work/plugins.log" ||
    fail "the platform plugin was not loaded within 30 s"
if grep -F "checking directory path \"$work" "$work/plugins.log"; then
    fail "Qt looked for plugins in the program's own folder"
fi
grep -F "$work/planted" "$work/plugins.log" && fail "Qt followed the qt.conf beside the program"
echo "PASS: Qt took neither qt.conf nor plugins from the program's folder"
