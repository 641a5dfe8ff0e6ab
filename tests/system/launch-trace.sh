#!/usr/bin/env bash
# Opens programs whose paths hold what a shell would act on, through the code
# that starts the browser, under strace. Passes when each program ran exactly
# once, as exactly the path given with no other argument, and nothing else
# was run at all: no shell, no helper, not a second program.
#
# Usage: launch-trace.sh LAUNCH_PROBE LAUNCH_MARKER
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/trace-lib.sh"

[[ $# -eq 2 ]] || fail "usage: launch-trace.sh LAUNCH_PROBE LAUNCH_MARKER"
probe=$1
marker=$2
require_tools strace

work=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-launch.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
mkdir "$work/run" "$work/trace"
cd "$work/run"

# The last two hold names that start with "-", which a program that takes
# options would misread.
paths=(
    "$work/run/Tor Browser/start tor browser"
    "$work/run/it's \"quoted\"/firefox"
    "$work/run/a;b/c;touch pwned"
    "$work/run/\$(touch pwned)/\`touch pwned\`"
    "$work/run/a > out & b | c */* ?"
    "$work/run/Zoë/日本語 firefox"
    "$work/run/-n"
    "$work/run/--help/-rf x"
)
for path in "${paths[@]}"; do
    mkdir -p -- "$(dirname -- "$path")"
    cp -- "$marker" "$path"
done

traced "$work/trace/log" execve,execveat "$probe" "${paths[@]}" || fail "the probe could not open every path"

# The programs run on their own; each leaves "started" beside itself.
for path in "${paths[@]}"; do
    folder=$(cd -- "$(dirname -- "$path")" && pwd)
    for _ in $(seq 200); do
        [[ ! -s $folder/started ]] || break
        sleep 0.1
    done
    [[ -s $folder/started ]] || fail "'$path' did not run"
    [[ $(cat -- "$folder/started") == "$folder" ]] || fail "the program in '$folder' did not run from there"
done

mapfile -t execs < <(successful_execs "$work/trace/log")
# The probe itself, with the paths as its arguments, then each path alone.
probe_run=$probe$'\x1f'$probe
expected=()
for path in "${paths[@]}"; do
    probe_run+=$'\x1f'$path
    expected+=("$path"$'\x1f'"$path")
done
expected+=("$probe_run")
sorted() { printf '%s\n' "$@" | LC_ALL=C sort; }
if [[ $(sorted "${execs[@]}") != $(sorted "${expected[@]}") ]]; then
    echo "Programs run (path, then each argument, separated by |):" >&2
    printf '  %s\n' "${execs[@]//$'\x1f'/|}" >&2
    fail "something other than exactly the named files was run"
fi
for left in pwned out; do
    [[ -z $(find "$work/run" -name "$left") ]] || fail "a shell acted on a path: '$left' was created"
done
echo "${#paths[@]} programs started, each exactly once as exactly its path, with no shell and nothing else run."
