// Settings Load and Save with all 248 countries chosen, against the floors
// of reading, and of durably writing, the same bytes.
#include "BenchFiles.h"

#include "catalogue/Catalogue.h"
#include "settings/Settings.h"

#include <benchmark/benchmark.h>

namespace {

// Builds a string from each catalogue entry; the 248-entry array itself is left as it is.
std::vector<std::string> allEntries()
{
    const auto& entries = catalogue::entries();
    return {entries.begin(), entries.end()};
}

// Writes the settings once, before the timed loop of each caller, so that a load or a floor read
// finds a full file.
std::filesystem::path savedFolder()
{
    const auto folder = bench::scratchFolder() / "settings";
    // The benchmarks share this folder; making one that already exists is no error.
    std::filesystem::create_directories(folder);
    settings::save(folder, allEntries(), "/home/user/tor-browser/Browser/start-tor-browser",
        "/home/user/tor-browser/Browser/TorBrowser/Data/Tor/torrc");
    return folder;
}

void SettingsLoad(benchmark::State& state)
{
    const auto folder = savedFolder();
    // Keeps the compiler from dropping a load whose result nobody uses.
    for (auto _ : state)
        benchmark::DoNotOptimize(settings::load(folder, {}, {}));
}

void SettingsLoadFloor(benchmark::State& state)
{
    const auto path = savedFolder() / "Quellmark.ini";
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::readFloor(path));
}

void SettingsSave(benchmark::State& state)
{
    const auto folder = savedFolder();
    const auto entries = allEntries();
    for (auto _ : state) {
        // A result that tests true means the save failed, so the benchmark ends with an error
        // rather than a misleading time.
        if (settings::save(folder, entries, "/home/user/tor-browser/Browser/start-tor-browser",
                "/home/user/tor-browser/Browser/TorBrowser/Data/Tor/torrc"))
            state.SkipWithError("save failed");
    }
}

void SettingsSaveFloor(benchmark::State& state)
{
    const auto path = savedFolder() / "Quellmark.ini";
    // These are the bytes the save has just written, so the floor moves the same amount. They go
    // to a file of their own, leaving Quellmark.ini untouched.
    const std::string bytes = bench::readFloor(path);
    const auto floorPath = path.parent_path() / "floor.ini";
    for (auto _ : state)
        bench::durableWriteFloor(floorPath, bytes);
}

// The floor plus what Save must do beyond it: read the file first (to keep
// what others wrote in it) and flush the folder after the rename.
void SettingsSaveFullFloor(benchmark::State& state)
{
    const auto path = savedFolder() / "Quellmark.ini";
    const std::string bytes = bench::readFloor(path);
    const auto floorPath = path.parent_path() / "full-floor.ini";
    // The loop reads before it writes, so the file must be there for the first pass.
    bench::writeFile(floorPath, bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::readFloor(floorPath));
        bench::durableWriteFloor(floorPath, bytes);
        bench::flushFolderFloor(floorPath.parent_path());
    }
}

} // namespace

// Wall-clock time is reported because waiting for the disk uses no processor time.
BENCHMARK(SettingsLoad)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SettingsLoadFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SettingsSave)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SettingsSaveFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SettingsSaveFullFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
