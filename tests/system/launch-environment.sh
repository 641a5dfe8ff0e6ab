#!/usr/bin/env bash
# Starts a recording browser the way Start does, from a probe that changes its
# own state as the program does, and passes when the browser got what the
# program was started with: its environment (no session bus setting the
# program made for itself), only the three standard descriptors, standard
# input from /dev/null (never the program's own: a terminal or pipe a user
# started it from) and its own folder as working folder.
#
# Usage: launch-environment.sh LAUNCH_PROBE RECORDING_BROWSER
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/trace-lib.sh"

[[ $# -eq 2 ]] || fail "usage: launch-environment.sh LAUNCH_PROBE RECORDING_BROWSER"
probe=$1
recorder=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-environment.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
mkdir -p "$work/run" "$work/no-bus" "$work/Tor Browser/Browser"
printf 'what the user typed to the program\n' >"$work/run/typed"
browser="$work/Tor Browser/Browser/start-tor-browser"
cp -- "$recorder" "$browser"

# No session bus runs: the probe sets DBUS_SESSION_BUS_ADDRESS for itself.
(cd "$work/run" && env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/no-bus" \
    QUELLMARK_STARTED_WITH="a value of the user's" "$probe" "$browser" <"$work/run/typed") ||
    fail "the probe could not start the browser"
record="$work/Tor Browser/Browser/record"
for _ in $(seq 200); do
    [[ ! -e $record ]] || break
    sleep 0.1
done
[[ -e $record ]] || fail "the browser did not run within 20 s"

section() { sed -n "/^\[$1\]\$/,/^\[/p" "$record" | sed '1d;/^\[/d'; }
[[ $(section folder) == "$work/Tor Browser/Browser" ]] ||
    fail "the browser ran in '$(section folder)', not in its own folder"
[[ $(section descriptors | tr '\n' ' ') == "0 1 2 " ]] ||
    fail "the browser inherited descriptors $(section descriptors | tr '\n' ' ')beyond 0 1 2"
[[ $(section stdin) == /dev/null ]] || fail "the browser's standard input was '$(section stdin)', not /dev/null"
section environment | grep -qx "QUELLMARK_STARTED_WITH=a value of the user's" ||
    fail "the browser did not get the environment the program was started with"
if section environment | grep -q '^DBUS_SESSION_BUS_ADDRESS='; then
    fail "the browser got the program's own $(section environment | grep '^DBUS_SESSION_BUS_ADDRESS=')"
fi
echo "The browser ran in its own folder with descriptors 0 1 2, input from /dev/null and the environment the program started with."
