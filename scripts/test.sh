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

# The layout of the lines this work changed (.clang-format), compared with
# where it left main: the merge base on a branch, the first parent on main
# itself (for a merge, all it brought in). Lines nobody touched keep the
# layout they were written in.
format_base() {
    local main head base
    head=$(git rev-parse HEAD) || return 1
    for main in origin/main main; do
        if base=$(git merge-base HEAD "$main" 2>/dev/null) && [[ $base != "$head" ]]; then
            echo "$base"
            return
        fi
    done
    git rev-parse --verify --quiet 'HEAD^1'
}
check_format() {
    local base out
    if ! git rev-parse --git-dir >/dev/null 2>&1; then
        echo "Not a git checkout: no changed lines to check."
        return 0
    fi
    if ! base=$(format_base); then
        echo "No earlier commit to compare with (a shallow clone?): the format is not checked."
        return 0
    fi
    echo "Lines changed since $(git log -1 --format='%h %s' "$base")"
    # git clang-format 14 exits 0 whether or not it would change a line.
    out=$(git clang-format --diff --extensions cpp,h "$base") || return 1
    if grep -q '^diff ' <<<"$out"; then
        printf '%s\n' "$out"
        echo "Changed lines differ from .clang-format: run git clang-format ${base:0:12}" >&2
        return 1
    fi
}
step "Check the format of changed lines" check_format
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
