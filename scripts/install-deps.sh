#!/usr/bin/env bash
# Installs the Debian packages Quellmark needs, but only those not installed
# yet, so a second run is quick and needs no network.
#
# Usage: scripts/install-deps.sh [GROUP|PACKAGE]...
#   build  compiler, CMake, Ninja and Qt 6 development files
#   run    build + a virtual display and the tools that drive and photograph it
#   test   run + GoogleTest, GoogleMock, Tor, clang for the fuzzers, strace
#          and a screen reader
#   windows  the MinGW-w64 cross-compiler and Wine, for the Windows tests
#   all    everything above (the default)
# Any other word is taken as the name of one more Debian package.
set -euo pipefail

build_packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev libxkbcommon-dev)
# Without a display the window is shown on Xvfb: xdpyinfo tells whether a
# display opens, xdotool finds and drives the window, import photographs it.
display_packages=(xvfb x11-utils xdotool imagemagick fonts-dejavu-core)
# Tor reads the rewritten torrc in the interop tests; they only let it check
# the file, never run as a network daemon.
# Qt's private platform headers switch its accessibility on off screen, so
# the window's tests can read what a screen reader would be told.
# desktop-file-validate checks the menu entry the package's script writes;
# git clang-format the layout of the lines a change touched.
test_packages=(googletest libgtest-dev libgmock-dev libbenchmark-dev tor tor-geoipdb qt6-base-private-dev
    desktop-file-utils clang-format)
# The fuzz targets need clang and its libFuzzer; the no-network test watches
# the program with strace and closes its window through Xlib. With dbus-x11
# installed, D-Bus would start a session bus for the program where none runs:
# the test shows that the program leaves no such bus behind.
check_packages=(clang libclang-rt-14-dev strace libx11-dev dbus-x11)
# The filter's tests also run in a Turkish locale, whose casing of I differs
# from every other's; Debian's locales package generates it.
locale_packages=(locales)
# A real screen reader listens to the Qt window: Orca over the accessibility
# bus, its speech written to a file by speech-dispatcher instead of spoken.
screenreader_packages=(orca speech-dispatcher at-spi2-core dbus-x11)
# The core and its tests are built for Windows and run under Wine (64-bit
# only: wine64 without the 32-bit half).
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64)

usage() {
    sed -n '5,12s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

wanted=()
[[ $# -gt 0 ]] || set -- all
for word in "$@"; do
    case $word in
        build) wanted+=("${build_packages[@]}") ;;
        run) wanted+=("${build_packages[@]}" "${display_packages[@]}") ;;
        test | all) wanted+=("${build_packages[@]}" "${display_packages[@]}" "${test_packages[@]}" "${check_packages[@]}" "${locale_packages[@]}" "${screenreader_packages[@]}" "${windows_packages[@]}") ;;
        windows) wanted+=("${windows_packages[@]}") ;;
        -h | --help) usage; exit 0 ;;
        -*) echo "install-deps.sh: unknown option '$word'" >&2; usage >&2; exit 2 ;;
        *) wanted+=("$word") ;;
    esac
done

is_installed() {
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

# tr_TR.UTF-8, once its package is there.
generate_test_locale() {
    if [[ " ${wanted[*]} " != *" locales "* ]] || locale -a 2>/dev/null | grep -qix 'tr_TR\.utf8'; then
        return 0
    fi
    if [[ $(id -u) -ne 0 ]]; then
        sudo localedef -i tr_TR -f UTF-8 tr_TR.UTF-8
    else
        localedef -i tr_TR -f UTF-8 tr_TR.UTF-8
    fi
}

missing=()
for package in "${wanted[@]}"; do
    if ! is_installed "$package" && [[ " ${missing[*]-} " != *" $package "* ]]; then
        missing+=("$package")
    fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
    echo "All needed packages are installed."
    generate_test_locale
    exit 0
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
        echo "install-deps.sh: these packages are missing and installing them needs root (or sudo): ${missing[*]}" >&2
        exit 1
    fi
    as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)
# A failed update (say, offline with usable lists) need not stop the install;
# if the lists really are unusable, the install says so itself.
"${apt[@]}" update || echo "install-deps.sh: apt-get update failed; trying the install with the package lists at hand" >&2
"${apt[@]}" -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold install "${missing[@]}"

# Installing tor starts Debian's tor service where systemd runs. We only want
# its configuration checker, never a daemon on the network.
if [[ " ${missing[*]} " == *" tor "* ]] && [[ -d /run/systemd/system ]]; then
    "${as_root[@]}" systemctl disable --now tor.service tor@default.service >/dev/null 2>&1 || true
fi

generate_test_locale
