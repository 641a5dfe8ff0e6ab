// The file work of Start (read, edit, durable write) against the floor of
// writing the same bytes durably.
#include "BenchFiles.h"

#include "torrc/ExitNodes.h"
#include "torrc/TorrcText.h"

#include <benchmark/benchmark.h>

namespace {

const std::vector<std::string> kChosen = {"DE = Germany", "NL = Netherlands", "SE = Sweden"};

void StartFileWork(benchmark::State& state)
{
    const auto path = bench::scratchFolder() / "torrc";
    bench::writeFile(path, bench::torrcOfSize(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto text = torrc::readTorrc(path);
        torrc::editExitNodes(text.value(), kChosen);
        if (torrc::writeTorrc(path, text.value()))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void StartFileWorkFloor(benchmark::State& state)
{
    const auto path = bench::scratchFolder() / "torrc-floor";
    // The bytes Start would write, so both sides move the same amount.
    auto text = torrc::parseTorrc(bench::torrcOfSize(static_cast<std::size_t>(state.range(0))));
    torrc::editExitNodes(text.value(), kChosen);
    const std::string bytes = torrc::serializeTorrc(text.value());
    for (auto _ : state)
        bench::durableWriteFloor(path, bytes);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The same floor, plus what Start must do beyond it: read the file first,
// and flush the folder after the rename so that the rename survives a power
// cut. Shows how much of Start's cost is left once those are counted.
void StartFileWorkFullFloor(benchmark::State& state)
{
    const auto path = bench::scratchFolder() / "torrc-full-floor";
    bench::writeFile(path, bench::torrcOfSize(static_cast<std::size_t>(state.range(0))));
    auto text = torrc::parseTorrc(bench::torrcOfSize(static_cast<std::size_t>(state.range(0))));
    torrc::editExitNodes(text.value(), kChosen);
    const std::string bytes = torrc::serializeTorrc(text.value());
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::readFloor(path));
        bench::durableWriteFloor(path, bytes);
        bench::flushFolderFloor(path.parent_path());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr std::int64_t kSizes[] = {2 << 10, 1 << 20, 10 << 20, 100 << 20};

void sizes(benchmark::internal::Benchmark* bench)
{
    for (const auto size : kSizes)
        bench->Arg(size);
    bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(StartFileWork)->Apply(sizes);
BENCHMARK(StartFileWorkFloor)->Apply(sizes);
BENCHMARK(StartFileWorkFullFloor)->Apply(sizes);
