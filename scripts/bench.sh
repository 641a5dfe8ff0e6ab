#!/usr/bin/env bash
# Builds the release benchmarks, runs them all and prints one table: each of
# our costs beside its floor, measured in the same run because machines are
# noisy. Usage: scripts/bench.sh [RESULTS_FOLDER]
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
results=${1:-$(mktemp -d /tmp/quellmark-bench-XXXXXX)}
mkdir -p "$results"

bash scripts/install-deps.sh build libbenchmark-dev hyperfine time python3 >&2
cmake --preset bench >&2
cmake --build --preset bench >&2
bin=build/bench/bench

export QT_QPA_PLATFORM=offscreen
repeat=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json)
"$bin/bench_files" "${repeat[@]}" >"$results/files.json"
"$bin/bench_window" "${repeat[@]}" >"$results/window.json"

# Start-up: the real window with all 248 countries in its settings file,
# against a window of the same size showing one line of text. Each runs from a folder of its own, as installed.
startup=$(mktemp -d /tmp/quellmark-startup-XXXXXX)
trap 'rm -rf "$startup"' EXIT
cp "$bin/startup_window" "$bin/startup_floor" "$startup/"
# Every code of the catalogue, as the program itself lists them.
eval "$(build/bench/src/window/quellmark_facts)"
printf '\xef\xbb\xbf[Quellmark]\r\nExit=%s\r\nExec=/opt/tor-browser/start-tor-browser\r\nConf=/opt/tor-browser/torrc\r\n\r\n' \
    "$codes" >"$startup/Quellmark.ini"
# Short alternating rounds rather than one long run of each: a machine whose
# load drifts then meets both programs alike.
for round in 1 2 3 4 5 6 7 8; do
    hyperfine -N --warmup 2 --runs 6 --export-json "$results/startup-$round.json" \
        "$startup/startup_window" "$startup/startup_floor" >&2
done

# Peak resident memory, the median of several runs of each.
for program in startup_window startup_floor; do
    for _ in 1 2 3 4 5 6 7; do
        /usr/bin/time -f '%M' -o /dev/stdout "$startup/$program" 2>/dev/null
    done >"$results/$program.rss"
done

python3 scripts/bench_table.py "$results"
# The native window's start-up under Wine, against its own floor.
bash bench/wine-startup.sh "$results"
echo "Raw results: $results" >&2
