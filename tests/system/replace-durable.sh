#!/usr/bin/env bash
# Replaces a file under strace and passes when the rename that puts the new
# content in place is followed by a flush of the folder: without it, a power
# cut can bring back the old file (or none) though the save said it was done.
#
# Usage: replace-durable.sh REPLACE_PROBE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/trace-lib.sh"

[[ $# -eq 1 ]] || fail "usage: replace-durable.sh REPLACE_PROBE"
probe=$1
require_tools strace

work=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-durable.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
mkdir "$work/folder"
folder=$(cd "$work/folder" && pwd -P)
printf 'ExitNodes {US}\n' >"$folder/torrc"

# -y names the file behind each descriptor, so the folder's flush reads back.
log=$work/trace
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    strace -f -qq -y -e trace=renameat,renameat2,rename,fsync,fdatasync -e signal=none -o "$log" \
    "$probe" "$folder/torrc" $'ExitNodes {DE}\n' || fail "the probe could not replace the file"
[[ $(cat "$folder/torrc") == 'ExitNodes {DE}' ]] || fail "the file was not replaced"

calls=$(grep -E '(rename|fsync|fdatasync).* = 0$' "$log" | sed 's/^[0-9]* *//')
renamed=$(grep -nE "^rename.*\"torrc\"" <<<"$calls" | tail -n 1 | cut -d: -f1)
[[ -n $renamed ]] || { echo "$calls" >&2; fail "no rename put the new file in place"; }
tail -n +"$((renamed + 1))" <<<"$calls" | grep -qE "^f(data)?sync\([0-9]+<$folder>\)" || {
    echo "Calls traced:" >&2
    sed 's/^/  /' <<<"$calls" >&2
    fail "the folder '$folder' was not flushed after the rename"
}
echo "The rename that replaced the file was followed by a flush of its folder."
