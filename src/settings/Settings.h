#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's remembered choices, kept in Quellmark.ini in a given folder.
// Nothing here touches the window: it applies what load() returns.
namespace settings {

// What Save needs to know of how Load went: the window keeps it from one
// to the other.
// Save writes only the values that changed since: another window's choices,
// and values the window could not read or show, stay as the file has them.
struct Snapshot {
    // A file was there but could not be read.
    bool unread = false;
    // The values as the window held them once Load (or the last Save) was done.
    std::string exit;
    std::string executable;
    std::string configuration;
    // A file was there at Load. Without one, a file Save makes holds all three.
    bool fileFound = false;
};

struct LoadOutcome {
    // False when there is no settings file yet; the outcome then holds the
    // current texts unchanged.
    bool fileFound = false;
    // For the user when the file could not be read; nothing else is loaded then.
    std::optional<std::string> message;
    // True when the file's Exit is not empty, even if it names no entry
    // known.
    bool exitGiven = false;
    std::vector<std::string_view> chosenEntries; // catalogue entries
    // For the log when Exit holds items that name no entry: which, and where.
    std::optional<std::string> unreadExit;
    std::string executable;
    std::string configuration;
    Snapshot snapshot;
};

// A path as Exec and Conf hold it: in double quotes when it starts or ends
// with a blank (which reading would trim) or is itself quoted.
std::string valueOfPath(std::string_view path);
std::string pathFromValue(std::string_view value);

// What Save compares with next, once it has written these choices.
Snapshot savedSnapshot(const std::vector<std::string>& chosenEntries, const std::string& executable,
    const std::string& configuration);

LoadOutcome load(const std::filesystem::path& folder, const std::string& currentExecutable,
    const std::string& currentConfiguration);

// Writes the choices that differ from `atLoad`, keeping whatever else the file
// holds; when none does, the file is not touched. Returns the message for the
// user, or nullopt when saved. A failure leaves the previous file as it was.
// A value holding a line break or a NUL is a write failure: the file could
// not give it back.
std::optional<std::string> save(const std::filesystem::path& folder, const Snapshot& atLoad,
    const std::vector<std::string>& chosenEntries, const std::string& executable,
    const std::string& configuration);

// All three are written, whatever the file holds.
std::optional<std::string> save(const std::filesystem::path& folder,
    const std::vector<std::string>& chosenEntries, const std::string& executable,
    const std::string& configuration);

} // namespace settings
