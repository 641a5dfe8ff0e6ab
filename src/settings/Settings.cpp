#include "settings/Settings.h"

#include "platform/Platform.h"
#include "settings/ExitValue.h"
#include "settings/IniDocument.h"

#include <system_error>

namespace settings {

namespace {

constexpr std::string_view kFileName = "Quellmark.ini";
constexpr std::string_view kSection = "Quellmark";
constexpr std::string_view kExitKey = "Exit";
constexpr std::string_view kExecutableKey = "Exec";
constexpr std::string_view kConfigurationKey = "Conf";

// What the user is told: "Failed to <action> Quellmark.ini: <reason>".
constexpr std::string_view kRead = "read";
constexpr std::string_view kCreate = "create";
constexpr std::string_view kWrite = "write";

std::string message(std::string_view action, const platform::Failure& failure)
{
    return "Failed to " + std::string(action) + ' ' + std::string(kFileName) + ": " + failure.text;
}

// A file we cannot even look at counts as present: reading it then reports
// why, instead of the failure passing silently as "no settings yet".
bool mayExist(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error) || error;
}

} // namespace

LoadOutcome load(const std::filesystem::path& folder, const std::string& currentExecutable,
    const std::string& currentConfiguration)
{
    LoadOutcome outcome;
    outcome.executable = currentExecutable;
    outcome.configuration = currentConfiguration;
    const auto path = folder / kFileName;
    if (!mayExist(path))
        return outcome;
    outcome.fileFound = true;

    const auto bytes = platform::readFile(path);
    if (!bytes) {
        outcome.message = message(kRead, bytes.failure());
        return outcome;
    }
    const auto document = IniDocument::parse(bytes.value());
    const auto exit = document.value(kSection, kExitKey, {});
    if (!exit.empty()) {
        outcome.setNodeCount = true;
        outcome.chosenEntries = chosenEntriesFromExit(exit);
    }
    outcome.executable = document.value(kSection, kExecutableKey, currentExecutable);
    outcome.configuration = document.value(kSection, kConfigurationKey, currentConfiguration);
    return outcome;
}

std::optional<std::string> save(const std::filesystem::path& folder,
    const std::vector<std::string>& chosenEntries, const std::string& executable,
    const std::string& configuration)
{
    const auto path = folder / kFileName;
    IniDocument document;
    if (mayExist(path)) {
        // What we could not read we must not overwrite: it would be lost.
        const auto bytes = platform::readFile(path);
        if (!bytes)
            return message(kCreate, bytes.failure());
        document = IniDocument::parse(bytes.value());
    }
    document.setValue(kSection, kExitKey, exitValue(chosenEntries));
    document.setValue(kSection, kExecutableKey, executable);
    document.setValue(kSection, kConfigurationKey, configuration);
    if (const auto failure = platform::replaceFile(path, document.serialize()))
        return message(kWrite, *failure);
    return std::nullopt;
}

} // namespace settings
