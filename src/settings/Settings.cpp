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

std::filesystem::path settingsFile(const std::filesystem::path& folder)
{
    return folder / platform::builtInName(kFileName);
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

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

bool quoted(std::string_view value)
{
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

std::string unreadExitNote(const IniDocument& document, std::string_view exit)
{
    const auto unread = unreadExitItems(exit);
    if (unread.empty())
        return {};
    std::string note = std::string(kFileName) + " line "
        + std::to_string(document.lineNumber(kSection, kExitKey).value_or(0)) + ": not read from Exit: ";
    for (std::size_t i = 0; i < unread.size(); ++i)
        note += (i > 0 ? ", " : "") + unread[i];
    return note;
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
        outcome.exitGiven = true;
        outcome.chosenEntries = chosenEntriesFromExit(exit);
        if (auto note = unreadExitNote(document, exit); !note.empty())
            outcome.unreadExit = std::move(note);
    }
    if (const auto executable = document.value(kSection, kExecutableKey))
        outcome.executable = pathFromValue(*executable);
    if (const auto configuration = document.value(kSection, kConfigurationKey))
        outcome.configuration = pathFromValue(*configuration);
    return outcome;
}

// The window lists the entries sorted, and so writes their codes in order.
Snapshot snapshotOf(const LoadOutcome& outcome)
{
    std::vector<std::string> shown(outcome.chosenEntries.begin(), outcome.chosenEntries.end());
    std::sort(shown.begin(), shown.end());
    return {outcome.message.has_value(), exitValue(shown), outcome.executable, outcome.configuration,
        outcome.fileFound};
}

// What we could not read we must not overwrite: it would be lost. The file
// read is the one written; with none yet, the write creates it.
struct ReadForSave {
    IniDocument document;
    std::optional<platform::FileToReplace> file;
    bool found = false;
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
    const bool found = file.value().found;
    return ReadForSave{std::move(document), std::move(file.value()), found};
}

using Setting = std::pair<std::string_view, std::string>; // key, value as written

// Only what the window changed since it loaded may replace what the file
// holds: another window may have saved since, and what the window could not
// show it must not erase. A file written from scratch holds all three.
std::vector<Setting> settingsToWrite(const Snapshot& atLoad, bool all, std::string_view exit,
    std::string_view executable, std::string_view configuration)
{
    const std::tuple<std::string_view, std::string_view, std::string_view, bool> keys[] = {
        {kExitKey, exit, atLoad.exit, false},
        {kExecutableKey, executable, atLoad.executable, true},
        {kConfigurationKey, configuration, atLoad.configuration, true},
    };
    std::vector<Setting> settings;
    for (const auto& [key, value, loaded, isPath] : keys) {
        if (all || value != loaded)
            settings.emplace_back(key, isPath ? valueOfPath(value) : std::string(value));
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

std::optional<std::string> saveSettings(const std::filesystem::path& folder, const Snapshot& atLoad, bool all,
    const std::vector<std::string>& chosenEntries, const std::string& executable, const std::string& configuration);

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

namespace {

std::optional<std::string> saveSettings(const std::filesystem::path& folder, const Snapshot& atLoad, bool all,
    const std::vector<std::string>& chosenEntries, const std::string& executable, const std::string& configuration)
{
    const auto path = settingsFile(folder);
    std::string_view action = kCreate;
    try {
        const std::string exit = exitValue(chosenEntries);
        auto read = readForSave(path);
        if (!read)
            return message(kCreate, read.failure());
        const bool fromScratch = !atLoad.fileFound && !read.value().found;
        const auto settings = settingsToWrite(atLoad, all || fromScratch, exit, executable, configuration);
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

} // namespace

std::string pathFromValue(std::string_view value)
{
    if (quoted(value))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::string valueOfPath(std::string_view path)
{
    if (!path.empty() && (isBlank(path.front()) || isBlank(path.back()) || quoted(path)))
        return '"' + std::string(path) + '"';
    return std::string(path);
}

Snapshot savedSnapshot(const std::vector<std::string>& chosenEntries, const std::string& executable,
    const std::string& configuration)
{
    return {false, exitValue(chosenEntries), executable, configuration, true};
}

std::optional<std::string> save(const std::filesystem::path& folder, const Snapshot& atLoad,
    const std::vector<std::string>& chosenEntries, const std::string& executable, const std::string& configuration)
{
    return saveSettings(folder, atLoad, false, chosenEntries, executable, configuration);
}

std::optional<std::string> save(const std::filesystem::path& folder,
    const std::vector<std::string>& chosenEntries, const std::string& executable,
    const std::string& configuration)
{
    return saveSettings(folder, Snapshot{}, true, chosenEntries, executable, configuration);
}

} // namespace settings
