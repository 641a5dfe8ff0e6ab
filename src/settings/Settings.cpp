#include "settings/Settings.h"

#include "platform/Platform.h"
#include "settings/ExitValue.h"
#include "settings/IniDocument.h"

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

// Converted as every other text: a narrow path would bring in the C++
// library's locale conversions, which the Windows program need not carry.
std::filesystem::path settingsFile(const std::filesystem::path& folder)
{
    return folder / platform::pathFromUtf8(std::string(kFileName));
}

} // namespace

LoadOutcome load(const std::filesystem::path& folder, const std::string& currentExecutable,
    const std::string& currentConfiguration)
{
    LoadOutcome outcome;
    outcome.executable = currentExecutable;
    outcome.configuration = currentConfiguration;
    // Only a file that is not there means "no settings yet": one we cannot
    // even look at is reported, instead of passing silently as a first run.
    const auto bytes = platform::readFile(settingsFile(folder));
    if (!bytes && bytes.failure().notFound)
        return outcome;
    outcome.fileFound = true;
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
    const auto path = settingsFile(folder);
    IniDocument document;
    // What we could not read we must not overwrite: it would be lost.
    const auto bytes = platform::readFile(path);
    if (bytes)
        document = IniDocument::parse(bytes.value());
    else if (!bytes.failure().notFound)
        return message(kCreate, bytes.failure());
    document.setValue(kSection, kExitKey, exitValue(chosenEntries));
    document.setValue(kSection, kExecutableKey, executable);
    document.setValue(kSection, kConfigurationKey, configuration);
    if (const auto failure = platform::replaceFile(path, document.serialize()))
        return message(kWrite, *failure);
    return std::nullopt;
}

} // namespace settings
