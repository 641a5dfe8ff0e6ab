#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, ASan + UBSan) and
# runs each for a while. Prints one summary line per target.
#
# Usage: scripts/fuzz.sh [SECONDS]   time per target, 25 by default
#   scripts/fuzz.sh 3600              a long run: an hour per target
# Inputs that grow coverage are kept in build/fuzz/corpus/<target>, so a
# later run goes on from there. A crash or broken check stops the run; the
# input that caused it is saved as build/fuzz/artifacts/<target>/crash-*.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${1:-25}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: SECONDS must be a positive whole number, not '$seconds'" >&2; exit 2; }

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# The targets write a temporary file per input; on tmpfs flushing it to disk
# costs nothing, so more inputs are tried in the same time.
scratch=$(mktemp -d "$([[ -d /dev/shm && -w /dev/shm ]] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/quellmark-fuzz.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT

run() {
    local target=$1
    shift
    local corpus=build/fuzz/corpus/$target artifacts=build/fuzz/artifacts/$target log=build/fuzz/$target.log
    mkdir -p "$corpus" "$artifacts"
    echo "fuzz.sh: $target for ${seconds} s" >&2
    # One job, so the run takes one of the machine's cores and no more.
    if ! TMPDIR=$scratch "build/fuzz/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$@" >"$log" 2>&1; then
        tail -n 60 "$log" >&2
        echo "fuzz.sh: $target FAILED; the input is in $artifacts/ and the whole log in $log" >&2
        return 1
    fi
    local runs coverage
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    echo "$target: ${runs} inputs in ${seconds} s, no crash, no sanitizer report, no broken check (coverage ${coverage} edges, corpus $(find "$corpus" -type f | wc -l) files)"
}

run torrc_fuzzer tests/fuzz/corpus/torrc tests/data/torrc/encodings tests/data/torrc/lossless
run settings_fuzzer tests/fuzz/corpus/settings tests/data/settings
run consensus_fuzzer tests/fuzz/corpus/consensus tests/data/relays
run geoip_fuzzer tests/fuzz/corpus/geoip tests/data/relays
