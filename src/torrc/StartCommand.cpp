#include "torrc/StartCommand.h"

#include "platform/Platform.h"
#include "torrc/ExitNodes.h"
#include "torrc/TorrcText.h"

namespace torrc {

namespace {

StartOutcome missing(const std::string& what, StartOutcome::Focus focus)
{
    return {"Missing path to: " + what, focus, false, {}};
}

StartOutcome failed(const std::string& prefix, const platform::Failure& failure, StartOutcome::Focus focus)
{
    return {prefix + failure.text, focus, true, {}};
}

} // namespace

SystemShell::SystemShell(std::function<platform::NativeWindow()> owner) : m_owner(std::move(owner)) {}

std::optional<platform::Failure> SystemShell::open(const std::filesystem::path& file)
{
    return platform::openWithShell(file, m_owner ? m_owner() : 0);
}

StartOutcome runStart(const StartInput& input, Shell& shell)
{
    using Focus = StartOutcome::Focus;
    if (input.executablePath.empty())
        return missing("firefox.exe", Focus::Executable);
    if (input.configurationPath.empty())
        return missing("torrc", Focus::Configuration);

    const auto torrcPath = platform::pathFromUtf8(input.configurationPath);
    auto text = readTorrc(torrcPath);
    if (!text)
        return failed("Failed to read torrc: ", text.failure(), Focus::Configuration);

    const std::string value = editExitNodes(text.value(), input.chosenEntries);
    if (auto failure = writeTorrc(torrcPath, text.value()))
        return failed("Failed to write torrc: ", *failure, Focus::Configuration);

    if (auto failure = shell.open(platform::pathFromUtf8(input.executablePath)))
        return failed("Failed to execute firefox.exe: ", *failure, Focus::Executable);

    return {{}, Focus::None, false, "Nodes: " + (value.empty() ? std::string("0") : value)};
}

} // namespace torrc
