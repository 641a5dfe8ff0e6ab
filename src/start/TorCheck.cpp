#include "start/TorCheck.h"

#include "platform/Platform.h"
#include "platform/RunProgram.h"

#include <algorithm>
#include <future>

namespace start {

namespace fs = std::filesystem;

namespace {

bool holds(const std::vector<fs::path>& files, const fs::path& file)
{
    return std::find(files.begin(), files.end(), file) != files.end();
}

// Tor started as Tor Browser starts it, as far as its reading of torrc goes,
// and kept off the network all the same.
platform::ProgramRun torRun(const torrc::TorBrowserLayout& layout, std::vector<std::string> arguments,
    const fs::path& file)
{
    const auto data = platform::regularFilesIn(layout.dataFolder);
    // Start takes only a full torrc path, so every path here is full too.
    const auto argument = [](const fs::path& path) { return platform::utf8FromPath(path); };
    arguments.insert(arguments.end(),
        {"--defaults-torrc", argument(layout.defaults), "-f", argument(file), "DataDirectory",
            argument(layout.dataFolder)});
    for (const auto& [option, name] : {std::pair{"GeoIPFile", "geoip"}, std::pair{"GeoIPv6File", "geoip6"}}) {
        if (holds(data, layout.dataFolder / name))
            arguments.insert(arguments.end(), {option, argument(layout.dataFolder / name)});
    }
    arguments.insert(arguments.end(), {"DisableNetwork", "1"});
    platform::ProgramRun run;
    run.program = layout.torProgram;
    run.arguments = std::move(arguments);
    run.workingFolder = layout.browserFolder;
    run.libraryFolder = layout.torLibraries;
    return run;
}

std::future<platform::Expected<platform::ProgramOutput>> startRun(platform::ProgramRun run)
{
    return std::async(std::launch::async, [run = std::move(run)] { return platform::runProgram(run); });
}

platform::Failure refused(const platform::ProgramOutput& output)
{
    const std::string reason = refusalOf(output.output + output.errors);
    if (!reason.empty())
        return {reason};
    return {"Tor refuses the edited file (exit status " + std::to_string(output.exitCode) + ")"};
}

} // namespace

std::optional<torrc::TorBrowserLayout> torBeside(const fs::path& torrc)
{
    auto layout = torrc::torBrowserLayoutOf(torrc);
    if (!layout || !holds(platform::regularFilesIn(layout->torLibraries), layout->torProgram))
        return std::nullopt;
    return layout;
}

platform::Expected<std::vector<TorOption>> checkWithTor(const torrc::TorBrowserLayout& layout, const fs::path& torrc,
    const fs::path& edited, std::string_view chosenValue)
{
    const std::vector<std::string> dump = {"--dump-config", "short"};
    // Each run takes Tor some 50 ms, mostly its start: side by side, the
    // check costs little more than one.
    auto before = startRun(torRun(layout, dump, torrc));
    // A dump is printed without the log; the verdict is in the log, which
    // torrc may send elsewhere.
    auto verified = startRun(torRun(layout, {"--verify-config", "Log", "warn stdout"}, edited));
    auto after = startRun(torRun(layout, dump, edited));
    const auto oldReading = before.get();
    const auto verdict = verified.get();
    const auto newReading = after.get();

    for (const auto* run : {&oldReading, &verdict, &newReading}) {
        if (!*run)
            return run->failure();
    }
    if (verdict.value().exitCode != 0)
        return refused(verdict.value());
    if (newReading.value().exitCode != 0)
        return refused(newReading.value());
    // A file Tor refuses now leaves nothing to keep; the edit is judged by
    // what Tor makes of the new one alone.
    std::optional<std::vector<TorOption>> old;
    if (oldReading.value().exitCode == 0)
        old = parseDump(oldReading.value().output);
    auto options = parseDump(newReading.value().output);
    if (auto message = judgeEdit(old, options, chosenValue); !message.empty())
        return platform::Failure{message};
    return options;
}

} // namespace start
