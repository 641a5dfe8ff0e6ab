#include "settings/Settings.h"

#include "platform/Platform.h"
#include "settings/ExitValue.h"
#include "settings/IniDocument.h"

#include <algorithm>
#include <exception>
#include <tuple>
#include <utility>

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

// A few hundred bytes in use: a larger file is no settings file of ours, and
// reading it whole would hold up the window.
constexpr std::uint64_t kMaxFileSize = std::uint64_t(1) << 20;

// A NUL means another encoding (UTF-16, as Notepad's "Unicode" writes it) or
// no text at all: read as UTF-8 it would give nothing, and a save would
// then overwrite what the user has.
std::optional<platform::Failure> notText(const std::string& bytes)
{
    if (const auto nul = bytes.find('\0'); nul != std::string::npos)
        return platform::nulInText(nul);
    return std::nullopt;
}

platform::Expected<std::string> readSettings(const std::filesystem::path& path)
{
    auto bytes = platform::readFile(path, kMaxFileSize);
    if (!bytes)
        return bytes;
    if (auto failure = notText(bytes.value()))
        return *failure;
    return bytes;
}

// A line break or NUL would end the value's line: what follows would be read
// back as other keys and sections.
std::optional<platform::Failure> unwritable(std::string_view key, std::string_view value)
{
    const auto at = value.find_first_of(std::string_view("\r\n\0", 3));
    if (at == std::string_view::npos)
        return std::nullopt;
    const char* what = value[at] == '\0' ? "a NUL character" : "a line break";
    return platform::Failure{"the value of " + std::string(key) + " holds " + what + ", which the file cannot keep"};
}

LoadOutcome loadFile(const std::filesystem::path& folder, LoadOutcome outcome)
{
    // Only a file that is not there means "no settings yet": one we cannot
    // even look at is reported, instead of passing silently as a first run.
    const auto bytes = readSettings(settingsFile(folder));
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
    outcome.executable = document.value(kSection, kExecutableKey, outcome.executable);
    outcome.configuration = document.value(kSection, kConfigurationKey, outcome.configuration);
    return outcome;
}

// The window lists the entries sorted, and so writes their codes in order.
Snapshot snapshotOf(const LoadOutcome& outcome)
{
    std::vector<std::string> shown(outcome.chosenEntries.begin(), outcome.chosenEntries.end());
    std::sort(shown.begin(), shown.end());
    return {outcome.message.has_value(), exitValue(shown), outcome.executable, outcome.configuration};
}

// What we could not read we must not overwrite: it would be lost. The file
// read is the one written; with no folder yet, the write says so.
struct ReadForSave {
    IniDocument document;
    std::optional<platform::FileToReplace> file;
};

platform::Expected<ReadForSave> readForSave(const std::filesystem::path& path)
{
    auto file = platform::readToReplace(path, platform::IfMissing::Create, kMaxFileSize);
    if (!file) {
        if (!file.failure().notFound)
            return file.failure();
        return ReadForSave{};
    }
    if (auto failure = notText(file.value().bytes))
        return *failure;
    auto document = IniDocument::parse(file.value().bytes);
    return ReadForSave{std::move(document), std::move(file.value())};
}

using Setting = std::pair<std::string_view, std::string_view>; // key, value

// After a Load that could not read the file the window showed none of its
// values: only what the user set since may replace what the file holds.
std::vector<Setting> settingsToWrite(const Snapshot& atLoad, std::string_view exit, std::string_view executable,
    std::string_view configuration)
{
    const std::tuple<std::string_view, std::string_view, std::string_view> all[] = {
        {kExitKey, exit, atLoad.exit},
        {kExecutableKey, executable, atLoad.executable},
        {kConfigurationKey, configuration, atLoad.configuration},
    };
    std::vector<Setting> settings;
    for (const auto& [key, value, loaded] : all) {
        if (!atLoad.unread || value != loaded)
            settings.emplace_back(key, value);
    }
    return settings;
}

std::optional<platform::Failure> writeDocument(const std::filesystem::path& path, ReadForSave& read,
    const std::vector<Setting>& settings)
{
    for (const auto& [key, value] : settings) {
        if (auto failure = unwritable(key, value))
            return failure;
        read.document.setValue(kSection, key, value);
    }
    const std::string bytes = read.document.serialize();
    if (!read.file)
        return platform::replaceFile(path, bytes);
    return platform::replaceFile(*read.file, [&bytes](platform::ContentWriter& writer) { writer.write(bytes); });
}

} // namespace

LoadOutcome load(const std::filesystem::path& folder, const std::string& currentExecutable,
    const std::string& currentConfiguration)
{
    LoadOutcome outcome;
    outcome.executable = currentExecutable;
    outcome.configuration = currentConfiguration;
    try {
        outcome = loadFile(folder, outcome);
    } catch (const std::exception& exception) {
        outcome.fileFound = true;
        outcome.message = message(kRead, platform::failureFrom(exception));
    }
    outcome.snapshot = snapshotOf(outcome);
    return outcome;
}

std::optional<std::string> save(const std::filesystem::path& folder, const Snapshot& atLoad,
    const std::vector<std::string>& chosenEntries, const std::string& executable,
    const std::string& configuration)
{
    const auto path = settingsFile(folder);
    std::string_view action = kCreate;
    try {
        const std::string exit = exitValue(chosenEntries);
        const auto settings = settingsToWrite(atLoad, exit, executable, configuration);
        auto read = readForSave(path);
        if (!read)
            return message(kCreate, read.failure());
        if (settings.empty())
            return std::nullopt;
        action = kWrite;
        if (const auto failure = writeDocument(path, read.value(), settings))
            return message(kWrite, *failure);
        return std::nullopt;
    } catch (const std::exception& exception) {
        return message(action, platform::failureFrom(exception));
    }
}

std::optional<std::string> save(const std::filesystem::path& folder,
    const std::vector<std::string>& chosenEntries, const std::string& executable,
    const std::string& configuration)
{
    return save(folder, Snapshot{}, chosenEntries, executable, configuration);
}

} // namespace settings
