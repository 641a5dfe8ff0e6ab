#!/usr/bin/env bash
# Runs the Qt window under Orca, a real screen reader, on a virtual display
# and drives it by keyboard alone. Each step passes only when Orca says (or
# brailles) what a user who cannot see the window needs to hear, within the
# time given; Orca's own debug log is the record of what it said.
#
# Orca speaks through speech-dispatcher, whose generic module here appends
# each text to a file instead of sounding it: no sound device is needed.
#
# Usage: orca-hears.sh QUELLMARK
# With ORCA_LOG=FILE set, Orca's debug log is kept there. The whole run ends
# by itself within QUELLMARK_ORCA_BUDGET seconds (840), before CTest's limit,
# so that running out of time still says where it stood.
set -eEuo pipefail

# Where the run stands, for every way it can end.
stage="setting up"
# Every way out but success comes here: it names the stage and prints what
# Orca said and brailled, and the end of each program's own log.
fail() {
    trap - ERR
    echo "orca-hears.sh: at $stage: $*" >&2
    if [[ -n ${debug_file-} && -s $debug_file ]]; then
        echo "--- what Orca said and brailled, oldest first:" >&2
        grep -E 'SPEECH OUTPUT:|BRAILLE LINE:' "$debug_file" | sed 's/^/  /' | tail -n 60 >&2
    fi
    local name log
    for name in orca program speech bus xvfb; do
        log=${work-}/$name.log
        [[ -n ${work-} && -s $log ]] || continue
        echo "--- the end of $name.log:" >&2
        tail -n 15 "$log" | sed 's/^/  /' >&2
    done
    exit 1
}
# A command that fails outside a check (set -e) and a signal (CTest's time
# limit, a user's Ctrl+C) end through fail() too.
trap 'fail "\"$BASH_COMMAND\" failed with status $? (line $LINENO)"' ERR
trap 'fail "stopped by SIGTERM"' TERM
trap 'fail "stopped by SIGINT"' INT

[[ $# -eq 1 ]] || fail "usage: orca-hears.sh QUELLMARK"
for tool in orca speech-dispatcher dbus-run-session Xvfb xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh test installs it)"
done
bus_launcher=/usr/libexec/at-spi-bus-launcher
[[ -x $bus_launcher ]] || fail "$bus_launcher is missing (package at-spi2-core)"

# Everything below talks over a session bus of its own, which ends with it.
if [[ -z ${QUELLMARK_ORCA_BUS-} ]]; then
    QUELLMARK_ORCA_BUS=1 exec dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@"
fi

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/virtual-display.sh"
program=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-orca.XXXXXX")
pids=()
stop() {
    local pid=$1
    kill "$pid" 2>/dev/null || return 0
    # Orca may not end on a plain request while it is busy.
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    { wait "$pid"; } 2>/dev/null || true
}
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        stop "$pid"
    done
    [[ -z ${ORCA_LOG-} || ! -e ${debug_file-} ]] || cp -- "$debug_file" "$ORCA_LOG"
    rm -rf -- "$work"
}
trap cleanup EXIT

# Orca, speech-dispatcher and the accessibility bus keep their settings,
# sockets and caches under the test's own folder, never the user's.
mkdir -p "$work"/{app,Tor,browser,home,config/speech-dispatcher/modules,runtime,orca}
chmod 700 "$work/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
export XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache
debug_file=$work/orca.debug

# libao only warns when there is no sound device; the default output stops
# the module from starting at all.
cat >"$work/config/speech-dispatcher/speechd.conf" <<CONF
AddModule "record" "sd_generic" "record.conf"
DefaultModule record
AudioOutputMethod "libao"
CONF
cat >"$work/config/speech-dispatcher/modules/record.conf" <<CONF
GenericExecuteSynth "echo '\$DATA' >> $work/spoken"
AddVoice "en" "MALE1" "record"
CONF

cp -- "$program" "$work/app/quellmark"
browser=$work/browser/start-browser
# The browser records that it ran, and with what, then ends.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/started"\n' "$work/browser" >"$browser"
chmod +x "$browser"
torrc=$work/Tor/torrc
printf 'ExitNodes {US}\n' >"$torrc"
printf '[Quellmark]\r\nExec=%s\r\nConf=%s\r\n' "$browser" "$torrc" >"$work/app/Quellmark.ini"

now() { local time=${EPOCHREALTIME//[!0-9]/}; printf '%s' "$((10#$time))"; }
microseconds() { awk -v s="$1" 'BEGIN { printf "%d", s * 1000000 }'; }
seconds_since() { awk -v t="$(($(now) - $1))" 'BEGIN { printf "%.1f", t / 1000000 }'; }
budget_end=$(($(now) + $(microseconds "${QUELLMARK_ORCA_BUDGET:-840}")))

# The programs that must stay up while a step waits on them, by name: one
# that ends (killed, crashed, or Orca ending itself) fails the step at once.
declare -A watched=()
check_alive() {
    local name status
    for name in "${!watched[@]}"; do
        kill -0 "${watched[$name]}" 2>/dev/null && continue
        status=0
        wait "${watched[$name]}" 2>/dev/null || status=$?
        unset "watched[$name]"
        ((status <= 128)) || status+=" (SIG$(kill -l $((status - 128))))"
        fail "$name ended, exit status $status"
    done
    (($(now) < budget_end)) || fail "the run went over its ${QUELLMARK_ORCA_BUDGET:-840} s"
}

# Waits until the command after it succeeds, or until the time $1 (from now).
wait_until_time() {
    local deadline=$1
    shift
    until "$@"; do
        check_alive
        (($(now) < deadline)) || return 1
        sleep 0.05
    done
}
wait_until() {
    local seconds=$1
    shift
    wait_until_time "$(($(now) + $(microseconds "$seconds")))" "$@"
}

# What Orca said (or brailled) after line $2 of its log, one text a line.
said_after() {
    tail -n +"$(($2 + 1))" "$debug_file" | sed -n "s/^[0-9:.]* - $1: *'\(.*\)'\( *{.*}\)\{0,1\} *\$/\1/p"
}
log_length() { wc -l <"$debug_file"; }
speaks() { said_after 'SPEECH OUTPUT' "$1" | grep -Eq -- "$2"; }
# Seconds, by Orca's clock, from the first thing it said after line $1 to
# the first spoken text matching $2.
speech_delay() {
    tail -n +"$(($1 + 1))" "$debug_file" | awk -v pattern="$2" '
        function seconds(stamp, parts) { split(stamp, parts, ":"); return parts[1] * 3600 + parts[2] * 60 + parts[3] }
        / - SPEECH OUTPUT: / {
            text = $0
            sub(/^[0-9:.]* - SPEECH OUTPUT: *\047/, "", text)
            sub(/\047( *\{.*\})? *$/, "", text)
            if (first == "") first = seconds($1)
            if (text ~ pattern) { printf "%.2f", seconds($1) - first; exit }
        }'
}
brailles() { said_after 'BRAILLE LINE' "$1" | grep -Eq -- "$2"; }

stage="starting the display, the accessibility bus and speech-dispatcher"
start_virtual_display "$work"
pids+=("$xvfb_pid")
watched[Xvfb]=$xvfb_pid
"$bus_launcher" --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)
speech-dispatcher --run-single --timeout 0 --config-dir "$work/config/speech-dispatcher" >"$work/speech.log" 2>&1 &
pids+=($!)
watched[speech-dispatcher]=$!
wait_until 120 test -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" || fail "speech-dispatcher did not start"
# Orca writes its log through a buffer, which would hold back the last thing
# it said until it had more to say: the log is opened line-buffered instead,
# by Orca's own interpreter. And Orca ends itself when a step of its start
# takes over 10 s, as on a busy machine: it is given two minutes.
orca_program=$(command -v orca)
orca_interpreter=$(sed -n '1s/^#! *//p' "$orca_program")
$orca_interpreter -c '
import builtins, runpy, sys
log, program = sys.argv[1], sys.argv[2]
plain_open = builtins.open
def line_buffered(file, mode="r", *args, **kwargs):
    if file == log:
        return plain_open(file, mode, 1)
    return plain_open(file, mode, *args, **kwargs)
builtins.open = line_buffered
import orca.settings
orca.settings.timeoutTime = 120
sys.argv = sys.argv[2:]
runpy.run_path(program, run_name="__main__")
' "$debug_file" "$orca_program" --user-prefs "$work/orca" --debug-file "$debug_file" >"$work/orca.log" 2>&1 &
pids+=($!)
watched[Orca]=$!
: >>"$debug_file"
# On a busy machine Orca takes its time to start, and how long it took is
# the measure of the machine that the waits below are scaled by.
stage="starting Orca"
started=$(now)
wait_until 240 speaks 0 '^Screen reader on' || fail "Orca did not start"
orca_start=$(seconds_since "$started")
# How much slower than a quiet one the machine is: 1 where Orca starts
# within 5 s. A step may take 30 s times that, and each time limit is
# stretched by it.
slowness=$(awk -v s="$orca_start" 'BEGIN { printf "%.2f", (s > 5 ? s / 5 : 1) }')
step_seconds=$(awk -v f="$slowness" 'BEGIN { printf "%d", 30 * f }')
echo "Orca started in $orca_start s: limits are stretched $slowness times, each step may take up to $step_seconds s."

stage="starting Quellmark"
(cd "$work/app" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb exec ./quellmark) >"$work/program.log" 2>&1 &
program_pid=$!
pids=("$program_pid" "${pids[@]}")
watched[Quellmark]=$program_pid
window_shown() { window=$(xdotool search --onlyvisible --name '^Quellmark$' 2>/dev/null | head -n 1) && [[ -n $window ]]; }
wait_until "$step_seconds" window_shown || fail "no window named Quellmark appeared"
stage="focusing the window"
mark=$(log_length)
xdotool windowfocus "$window"
wait_until "$step_seconds" speaks "$mark" '^Quellmark frame' || fail "Orca did not notice the window"

trim() { local text=$1; text=${text#"${text%%[![:space:]]*}"}; printf '%s' "${text%"${text##*[![:space:]]}"}"; }
literal() { printf '%s' "$1" | sed 's/[][\.*^$+?(){}|/]/\\&/g'; }

# Escape ends the alert. The toolkit may hand the focus back to the window
# by itself; with no window manager it may as well leave it nowhere, and
# Orca then hears keys in no window. Only in that case is the window focused
# again: focusing a window that has the focus already tells Orca nothing,
# and keys sent before Orca has heard where the focus is reach it out of turn.
alert_closed() { (($(xdotool search --onlyvisible --name '^Quellmark$' 2>/dev/null | wc -l) <= 1)); }
close_alert() {
    xdotool key Escape
    wait_until "$step_seconds" alert_closed || { failed "the alert did not close"; return 0; }
    wait_until "$(awk -v f="$slowness" 'BEGIN { print 3 * f }')" speaks "$mark" 'Path to torrc' ||
        xdotool windowfocus --sync "$window"
}

# Where the window puts the focus first is the toolkit's choice: the steps
# begin from Start, the last control, whichever it was.
# Steps: keys | what must follow them. Keys are xdotool key names, or
# "type:TEXT"; "shell:COMMAND" runs a command instead. What must follow, one
# or more separated by ";", each within the step's time of the keys (a busy
# machine slows Orca down):
#   within S     what the checks after it wait for must come within S seconds
#                (stretched as the machine is slow) of Orca's echo of the
#                key, by Orca's own clock, so that Orca's own start of the
#                step is not counted
#   say RE       Orca speaks a text matching the extended regular expression RE
#   braille RE   Orca brailles a line matching RE
#   once TEXT    TEXT is spoken whole, and by the end of the next step
#                exactly once (a reading cut short counts as one too)
#   quiet RE     from the keys to the end of the next step, Orca speaks
#                nothing matching RE
#   focus RE     Orca's focus stays on an object matching RE ("role | name")
#   started      the browser has run, with torrc holding the chosen countries
steps=(
    "shift+Tab          | say ^Start"
    "Tab                | say ^Countries; say ^AD = Andorra.*not checked"
    "Down               | say ^AE = United Arab Emirates.*not checked"
    "space              | say Emirates checked"
    "space              | say Emirates not checked"
    "Up                 | say ^AD = Andorra"
    "space              | say Andorra checked"
    "Tab                | say ^Filter"
    "type:zw            | say ZW = Zimbabwe; focus (entry|text) \\| Filter"
    "shift+Tab          | say ^Countries; say ^ZW = Zimbabwe"
    "space              | say Zimbabwe checked"
    "Tab Tab            | say ^Move right; quiet Text unselected"
    "space              | within 3; say Nodes: 2\\.?$; braille ^Nodes: 2$"
    "Tab Tab Tab        | say ^Exit countries; say ^AD = Andorra"
    "Tab Tab Tab        | once $browser"
    "Tab Tab            | once $torrc; quiet Text unselected"
    "Tab Tab            | say ^Start; quiet Text unselected"
    # No Tor program sits beside this torrc, and the log says so too.
    "Return             | say Nodes: \\{AD\\},\\{ZW\\}\\. Not checked by Tor: no Tor program beside torrc\\.?$; braille ^Nodes: \\{AD\\},\\{ZW\\}\\. Not checked by Tor: no Tor program beside torrc$; started"
    "shell:rm -- $torrc | "
    "space              | say Failed to read torrc"
    "shell:close_alert  | say ^Path to torrc"
    "Tab Tab Tab        | say ^Countries; quiet Text unselected"
    "Home               | say ^AD = Andorra"
    "space              | say Andorra checked"
    "End                | say ^ZW = Zimbabwe"
    "space              | say Zimbabwe checked"
    "Tab Tab Tab Tab    | say ^Clear nodes"
    "Return             | within 3; say Nodes: 0\\.?$"
)


focus_stays() {
    ! tail -n +"$(($1 + 1))" "$debug_file" | grep -E 'ORCA: Changing locusOfFocus' | grep -vEq -- "to \[$2\]"
}
# A second reading of a path, even one cut short, is what a user hears twice.
times_said() { said_after 'SPEECH OUTPUT' "$1" | grep -cF -- "${2%?}" || true; }
browser_started() {
    [[ -e $work/browser/started ]] && grep -q '^ExitNodes {AD},{ZW}' "$torrc"
}

failures=()
# A failed check goes on to the next step, so that one run tells all that is
# wrong; each says what Orca said and brailled since its keys.
failed() {
    failures+=("step $number ($keys): $*")
    echo "FAILED step $number ($keys): $*" >&2
    echo "  Orca said since the keys:" >&2
    said_after 'SPEECH OUTPUT' "$mark" | sed 's/^/    /' | tail -n 20 >&2
    echo "  and brailled:" >&2
    said_after 'BRAILLE LINE' "$mark" | sed 's/^/    /' | tail -n 20 >&2
}
number=0
once_mark= once_text= quiet_mark= quiet_pattern=
for step in "${steps[@]}"; do
    number=$((number + 1))
    keys=$(trim "${step%%|*}")
    IFS=';' read -r -a checks <<<"${step#*|}"
    stage="step $number ($keys)"
    mark=$(log_length)
    pressed=$(now)
    case $keys in
        shell:*) eval "${keys#shell:}" ;;
        type:*) xdotool type --delay 100 -- "${keys#type:}" ;;
        *) for key in $keys; do xdotool key -- "$key"; done ;;
    esac
    deadline=$((pressed + $(microseconds "$step_seconds")))
    limit=
    pending_once= pending_quiet=
    for check in "${checks[@]}"; do
        check=$(trim "$check")
        [[ -n $check ]] || continue
        kind=${check%% *}
        argument=${check#* }
        case $kind in
            within) limit=$argument ;;
            say)
                if ! wait_until_time "$deadline" speaks "$mark" "$argument"; then
                    failed "Orca did not say /$argument/ in time"
                elif [[ -n $limit ]]; then
                    delay=$(speech_delay "$mark" "$argument")
                    echo "step $number ($keys): /$argument/ said $delay s after the key"
                    awk -v d="$delay" -v l="$limit" -v f="$slowness" 'BEGIN { exit !(d <= l * f) }' ||
                        failed "Orca said /$argument/ $delay s after the key, not within $limit s × $slowness"
                fi ;;
            braille) wait_until_time "$deadline" brailles "$mark" "$argument" || failed "Orca did not braille /$argument/ in time" ;;
            once)
                wait_until_time "$deadline" speaks "$mark" "$(literal "$argument")" || failed "Orca did not say '$argument' whole in time"
                pending_once=$argument ;;
            quiet) pending_quiet=$argument ;;
            focus) focus_stays "$mark" "$argument" || failed "Orca's focus left /$argument/" ;;
            started) wait_until_time "$deadline" browser_started || failed "the browser was not started with torrc rewritten" ;;
            *) fail "step $number: unknown check '$kind'" ;;
        esac
    done
    if [[ -n $once_text ]]; then
        count=$(times_said "$once_mark" "$once_text")
        [[ $count -eq 1 ]] || failed "Orca said '$once_text' (or a part of it) $count times, not once"
    fi
    if [[ -n $quiet_pattern ]] && speaks "$quiet_mark" "$quiet_pattern"; then
        failed "Orca said /$quiet_pattern/ after step $((number - 1))"
    fi
    once_mark=$mark once_text=$pending_once
    quiet_mark=$mark quiet_pattern=$pending_quiet
done

stage="the end"
[[ ${#failures[@]} -eq 0 ]] || fail "$(printf '%s\n' "${#failures[@]} checks failed:" "${failures[@]}")"
echo "Orca heard all ${#steps[@]} steps as expected."
