# Sourced, not run: starts a virtual X display for a window to be shown on.
# start_virtual_display FOLDER starts Xvfb on a free display, logging to
# FOLDER/xvfb.log, sets xvfb_pid and exports DISPLAY. The caller defines
# fail() and stops Xvfb (kill "$xvfb_pid") when it is done.

start_virtual_display() {
    local folder=$1
    # Xvfb picks a free display itself and writes its number once it accepts clients.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ ! -s $folder/display ]] || break
        kill -0 "$xvfb_pid" 2>/dev/null || { cat "$folder/xvfb.log" >&2; fail "the virtual display did not start"; }
        sleep 0.1
    done
    [[ -s $folder/display ]] || fail "the virtual display did not start within 10 s"
    DISPLAY=:$(tr -d '[:space:]' <"$folder/display")
    export DISPLAY
    unset WAYLAND_DISPLAY
}
