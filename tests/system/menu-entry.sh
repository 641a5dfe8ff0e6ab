#!/usr/bin/env bash
# The package's add-to-menu writes a menu entry that starts the program of
# its own folder, whatever that folder is called: each entry is valid, and
# started as a desktop starts it, runs exactly that program.
#
# Usage: menu-entry.sh RESOURCES_FOLDER
set -euo pipefail

resources=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
entry=$XDG_DATA_HOME/applications/quellmark.desktop

failures=0
fail() {
    echo "menu-entry: $*" >&2
    failures=$((failures + 1))
}

# In a folder "my", a program a menu would run if the entry split the path.
mkdir -p "$work/my"
printf '#!/bin/sh\ntouch "%s/wrong-program"\n' "$work" >"$work/my/apps"
chmod +x "$work/my/apps"

# Each name, then the Exec line the entry must hold for it ("@" is the
# test's folder). GLib does not undo the doubled % when it looks for the
# program, so gio cannot start that one; its line is checked byte for byte.
names=('my apps' '50% & more' 'say "hi"' 'cost $5 `x` back\slash' 'Zoë 日本')
exec_lines=(
    'Exec="@/my apps/quellmark"'
    'Exec="@/50%% & more/quellmark"'
    'Exec="@/say \\"hi\\"/quellmark"'
    'Exec="@/cost \\$5 \\`x\\` back\\\\slash/quellmark"'
    'Exec="@/Zoë 日本/quellmark"'
)
for i in "${!names[@]}"; do
    folder=$work/${names[$i]}
    mkdir -p "$folder"
    cp "$resources/package/add-to-menu" "$resources/quellmark.desktop" "$resources/quellmark.png" "$folder/"
    printf '#!/bin/sh\ntouch "$(dirname "$0")/started"\n' >"$folder/quellmark"
    chmod +x "$folder/quellmark"
    "$folder/add-to-menu" >/dev/null || { fail "add-to-menu failed in ${names[$i]}"; continue; }
    expected=${exec_lines[$i]//@/$work}
    actual=$(grep '^Exec=' "$entry")
    [[ $actual == "$expected" ]] || fail "${names[$i]}: $actual instead of $expected"
    desktop-file-validate --no-hints "$entry" || fail "${names[$i]}: the entry is not valid"
    [[ ${names[$i]} == *%* ]] && continue
    gio launch "$entry" || fail "${names[$i]}: gio could not start the entry"
    for _ in $(seq 100); do
        [[ -e $folder/started ]] && break
        sleep 0.1
    done
    [[ -e $folder/started ]] || fail "${names[$i]}: the program in the folder did not start"
done
[[ ! -e $work/wrong-program ]] || fail "an entry started another program"

# A folder whose name holds a line break is refused, and no entry is left.
rm -f "$entry"
folder=$work/$'two\nlines'
mkdir -p "$folder"
cp "$resources/package/add-to-menu" "$resources/quellmark.desktop" "$folder/"
if "$folder/add-to-menu" 2>/dev/null; then
    fail "a folder with a line break in its name was written into an entry"
fi
[[ ! -e $entry ]] || fail "an entry was left for a folder with a line break in its name"

if [[ $failures -ne 0 ]]; then
    echo "menu-entry: $failures check(s) failed" >&2
    exit 1
fi
echo "menu-entry: every entry is valid and starts the program of its folder"
