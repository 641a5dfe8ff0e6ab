#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it. With no
# display to show it on, it is photographed on a virtual display instead.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh run
cmake --preset release
cmake --build --preset release

program=$root/build/release/src/app/quellmark
[[ -x $program ]] || { echo "run.sh: the build did not produce $program" >&2; exit 1; }

# A Wayland session only helps if Qt has its Wayland plugin; otherwise Qt
# would fall back to X, which is checked first anyway.
wayland_usable() {
    [[ -n ${WAYLAND_DISPLAY:-} ]] || return 1
    local socket=$WAYLAND_DISPLAY
    [[ $socket == /* ]] || socket=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket
    [[ -S $socket ]] || return 1
    compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-*.so' >/dev/null
}

if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
    exec "$program"
fi
if wayland_usable; then
    exec env QT_QPA_PLATFORM=wayland "$program"
fi

echo "No display is available, so Quellmark is shown on a virtual display and photographed instead."
shot=$(bash scripts/screenshot.sh --from-folder "$(dirname "$program")")
echo "Screenshot: $shot"
