#include "start/StartCommand.h"

#include "platform/Launch.h"
#include "platform/Platform.h"
#include "platform/TemporaryName.h"
#include "start/TorCheck.h"
#include "platform/TypedPath.h"
#include "torrc/Exclusions.h"
#include "torrc/ExitNodes.h"
#include "torrc/IncludedFiles.h"
#include "torrc/TorrcText.h"

#include <algorithm>

namespace start {

using namespace torrc;

namespace {

StartOutcome missing(const std::string& what, StartOutcome::Focus focus)
{
    return {"Missing path to: " + what, focus, false, {}, {}, {}, {}};
}

StartOutcome failed(const std::string& prefix, const platform::Failure& failure, StartOutcome::Focus focus)
{
    return {prefix + failure.text, focus, true, {}, {}, {}, {}};
}

// A running Tor holds the lock of its data folder, which for Tor Browser is
// the folder of its torrc. Such a Tor ignores the file until it restarts, and
// may write its own options over it, so Start must not touch it then. A link
// to torrc is followed: the folder that matters is the one the file is in.
bool torHoldsTheDataFolder(const std::filesystem::path& torrc)
{
    if (platform::probeLock(torrc.parent_path() / "lock") == platform::LockState::Held)
        return true;
    const auto target = platform::linkTarget(torrc);
    return target != torrc && platform::probeLock(target.parent_path() / "lock") == platform::LockState::Held;
}

// Tor reads the edit from a file of its own beside torrc, named as the
// replace names its temporaries, so that one a crash leaves is removed by
// the next write.
platform::Expected<std::vector<start::TorOption>> askTor(const TorBrowserLayout& layout,
    const std::filesystem::path& torrcPath, const TorrcText& edited, const std::string& value)
{
    const auto target = platform::linkTarget(torrcPath);
    const auto temporary = target.parent_path() / platform::temporaryNameFor(target.filename());
    if (auto failure = platform::replaceFile(temporary, serializeTorrc(edited)))
        return *failure;
    auto reading = checkWithTor(layout, torrcPath, temporary, value);
    platform::removeFile(temporary);
    return reading;
}

Exclusions exclusionsIn(const std::vector<start::TorOption>& reading)
{
    Exclusions exclusions;
    for (const auto& option : reading)
        exclusions.read(option.name, option.value);
    return exclusions;
}

// Tor honours an exclusion over ExitNodes: with every chosen country
// excluded, Tor Browser has no exit at all.
std::string noSiteWarning(const Exclusions& exclusions, const std::vector<std::string>& chosen)
{
    if (!exclusions.excludesAll(chosen))
        return {};
    return std::string(chosen.size() == 1 ? "The chosen country is excluded by torrc"
                                          : "All chosen countries are excluded by torrc")
        + ": Tor Browser will reach no site with this choice.";
}

} // namespace

SystemShell::SystemShell(std::function<platform::NativeWindow()> owner) : m_owner(std::move(owner)) {}

std::optional<platform::Failure> SystemShell::check(const std::filesystem::path& file)
{
    return platform::unfitBrowser(file);
}

std::optional<platform::Failure> SystemShell::open(const std::filesystem::path& file)
{
    return platform::openWithShell(file, m_owner ? m_owner() : 0);
}

namespace {

// A step that can fail: what the user is told and which edit gets focus.
struct Step {
    std::string prefix;
    StartOutcome::Focus focus;
};

const Step kRead = {"Failed to read torrc: ", StartOutcome::Focus::Configuration};
const Step kWrite = {"Failed to write torrc: ", StartOutcome::Focus::Configuration};

StartOutcome failedAt(const Step& step, const platform::Failure& failure)
{
    return failed(step.prefix, failure, step.focus);
}

// `step` follows the steps, so that an exception is told as a failure of
// the one it stopped.
StartOutcome runSteps(const StartInput& input, Shell& shell, Step& step)
{
    using Focus = StartOutcome::Focus;
    if (input.executablePath.empty())
        return missing("firefox.exe", Focus::Executable);
    if (input.configurationPath.empty())
        return missing("torrc", Focus::Configuration);

    // Both paths are judged before torrc is touched.
    const auto browser = platform::typedPath(input.executablePath);
    const auto torrcPath = platform::typedPath(input.configurationPath);
    const Step launch = {platform::launchFailurePrefix(browser), Focus::Executable};
    if (auto failure = platform::unusableTypedPath(torrcPath, "torrc"))
        return failedAt(kRead, *failure);
    if (auto failure = shell.check(browser))
        return failedAt(launch, *failure);

    // Nothing failed, so no "Failed to" prefix and no edit to correct.
    if (torHoldsTheDataFolder(torrcPath))
        return {"Tor Browser is running: close it, then press Start again.", Focus::None, false, {}, {}, {}, {}};

    auto torrc = readTorrcToEdit(torrcPath);
    if (!torrc)
        return failedAt(kRead, torrc.failure());
    TorrcText& text = torrc.value().text;
    const auto exclusions = readAroundExitNodes(torrcPath, text);
    if (!exclusions)
        return failedAt(kRead, exclusions.failure());

    const std::string value = editExitNodes(text, input.chosenEntries);
    step = kWrite;
    const auto tor = torBeside(torrcPath);
    Exclusions excluded = exclusions.value();
    if (tor) {
        auto reading = askTor(*tor, torrcPath, text, value);
        if (!reading)
            return failedAt(kWrite, reading.failure());
        excluded = exclusionsIn(reading.value());
    }
    if (auto failure = writeTorrc(torrc.value()))
        return failedAt(kWrite, *failure);

    step = launch;
    if (auto failure = shell.open(browser))
        return failedAt(launch, *failure);

    return {{}, Focus::None, false, "Nodes: " + (value.empty() ? std::string("0") : value),
        excluded.logLine(input.chosenEntries), tor ? std::string() : "Not checked by Tor: no Tor program beside torrc",
        noSiteWarning(excluded, input.chosenEntries)};
}

} // namespace

StartOutcome runStart(const StartInput& input, Shell& shell)
{
    Step step = kRead;
    try {
        return runSteps(input, shell, step);
    } catch (const std::exception& exception) {
        return failedAt(step, platform::failureFrom(exception));
    }
}

} // namespace start
