#!/usr/bin/env python3
"""Prints the benchmark table from the results folder of scripts/bench.sh."""
import json
import pathlib
import statistics
import sys

FRAME_MS = 1000 / 60


def medians(path):
    """Median real time in ms of each benchmark of a Google Benchmark file."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    found = {}
    for run in json.loads(path.read_text())["benchmarks"]:
        if run.get("aggregate_name") == "median":
            found[run["run_name"].removesuffix("/real_time")] = run["real_time"] * scale[run["time_unit"]]
    return found


def main():
    results = pathlib.Path(sys.argv[1])
    files = medians(results / "files.json")
    window = medians(results / "window.json")
    runs = {}
    for round_file in sorted(results.glob("startup-*.json")):
        for r in json.loads(round_file.read_text())["results"]:
            runs.setdefault(r["command"].rsplit("/", 1)[-1], []).extend(r["times"])
    startup = {name: statistics.median(times) * 1e3 for name, times in runs.items()}
    rss = {name: statistics.median(int(v) for v in (results / f"{name}.rss").read_text().split())
           for name in ("startup_window", "startup_floor")}

    rows = [("Start-up to idle window", startup["startup_window"], startup["startup_floor"], "ms", 1.2),
            ("Peak resident memory", rss["startup_window"] / 1024, rss["startup_floor"] / 1024, "MiB", 1.1)]
    for size, label in ((2048, "2 KB"), (1 << 20, "1 MB"), (10 << 20, "10 MB"), (100 << 20, "100 MB")):
        rows.append((f"Start file work, {label}", files[f"StartFileWork/{size}"],
                     files[f"StartFileWorkFloor/{size}"], "ms", 1.2 if size == 2048 else 1.5))
    rows.append(("Start with Tor's check", files["StartWithTorCheck"], files["StartWithTorCheckFloor"], "ms", 1.5))
    rows.append(("Settings Load, 248 codes", files["SettingsLoad"], files["SettingsLoadFloor"], "ms", 1.2))
    rows.append(("Settings Save, 248 codes", files["SettingsSave"], files["SettingsSaveFloor"], "ms", 1.2))
    for name, label in (("AddAllChecked", '">" with 248 checked'), ("RemoveAllChecked", '"<" with 248 checked'),
                        ("ClearChoice", '"-"'), ("FilterKeystrokeNoMatch", "Filter keystroke, no match")):
        rows.append((label, window[name], FRAME_MS, "ms", 0.25))

    print(f"| {'Measure':<28} | {'Ours':>12} | {'Floor':>12} | {'Ratio':>6} | {'Target':>6} | Met |")
    print(f"|{'-' * 30}|{'-' * 14}|{'-' * 14}|{'-' * 8}|{'-' * 8}|-----|")
    for label, ours, floor, unit, target in rows:
        ratio = ours / floor
        floor_text = "1 frame" if label.startswith(('"', "Filter")) else f"{floor:.3f} {unit}"
        print(f"| {label:<28} | {ours:>8.3f} {unit:<3} | {floor_text:>12} | {ratio:>6.2f} | {target:>6.2f} | "
              f"{'yes' if ratio <= target else 'no':<3} |")
    print("\nAgainst a floor that also reads the file first and flushes the folder after the rename, as"
          "\nStart and Save must:")
    for size, label in ((2048, "2 KB"), (1 << 20, "1 MB"), (10 << 20, "10 MB"), (100 << 20, "100 MB")):
        ours, full = files[f"StartFileWork/{size}"], files[f"StartFileWorkFullFloor/{size}"]
        print(f"  {label:>6}: {ours:9.3f} ms against {full:9.3f} ms, {ours / full:.2f} times")
    ours, full = files["SettingsSave"], files["SettingsSaveFullFloor"]
    print(f"  Settings Save: {ours:9.3f} ms against {full:9.3f} ms, {ours / full:.2f} times")
    ours = files["StartWithTorCheck"]
    print(f"\nStart with Tor's check: {ours:.1f} ms; target under 300 ms, {'met' if ours < 300 else 'not met'}")
    ours, floor = files["ExitCounts"], files["ExitCountsFloor"]
    print(f"\nExit relays per country (3 MB consensus, 400,000 geoip ranges): {ours:.3f} ms against "
          f"{floor:.3f} ms for reading the same bytes; target 50 ms, {'met' if ours <= 50 else 'not met'}")
    per_mb = [files[f"StartFileWork/{size}"] / (size / (1 << 20)) for size in (1 << 20, 10 << 20, 100 << 20)]
    print("\nStart file work per MB at 1, 10 and 100 MB: " + ", ".join(f"{v:.2f} ms" for v in per_mb))


main()
