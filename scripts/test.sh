#!/usr/bin/env bash
# Builds Quellmark with its tests and runs them, exactly as CI does. Needs no
# display and no input: the window tests draw off screen.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Runs one named step. Each header carries the time since the start, so a CI
# log shows where the time went; nothing is printed after the last step so
# that the test runner's summary closes the log.
step() {
    local name=$1
    shift
    printf '==> [%02d:%02d] %s\n' $((SECONDS / 60)) $((SECONDS % 60)) "$name"
    if ! "$@"; then
        echo "==> $name FAILED" >&2
        exit 1
    fi
}

step "Install dependencies" bash scripts/install-deps.sh test
step "Configure"            cmake --preset ci
step "Build"                cmake --build --preset ci
step "Run tests"            ctest --preset ci
# Benchmarks are run by scripts/bench.sh; here they only have to build.
step "Configure benchmarks" cmake --preset bench
step "Build benchmarks"     cmake --build --preset bench
# The core and its tests again, built for Windows with the native window
# (Quellmark.exe) and run under Wine one at a time; the window's tests have
# prefixes of their own. Wine's servers linger a few seconds after the last one.
wait_for_wine() {
    local prefix
    for prefix in build/windows/wine build/windows/wine-window build/windows/wine-window-144; do
        [[ ! -d $prefix ]] || WINEPREFIX="$PWD/$prefix" wineserver -w
    done
}
step "Configure for Windows"         cmake --preset windows
step "Build for Windows"             cmake --build --preset windows
step "Run Windows tests under Wine"  ctest --preset windows
step "Wait for Wine to finish"       wait_for_wine
# The downloads: built twice from the commit, in two folders minutes apart,
# compared byte for byte and checked entry by entry; Quellmark.exe from the
# zip is started under Wine.
step "Build the packages twice and compare" bash tests/release/check-release.sh
# Each fuzz target for a bounded time, then the native tests again, built
# with AddressSanitizer and UBSan and stopping at the first report.
step "Fuzz (25 s per target)" bash scripts/fuzz.sh 25
step "Configure with sanitizers" cmake --preset asan
step "Build with sanitizers"     cmake --build --preset asan
step "Run tests with sanitizers" ctest --preset asan
