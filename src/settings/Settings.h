#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The program's remembered choices, kept in Quellmark.ini in a given folder.
// Nothing here touches the window: it applies what load() returns.
namespace settings {

// What Save needs to know of how Load went: the window keeps it from one
// to the other.
struct Snapshot {
    // A file was there but could not be read. Save then writes only the
    // values the user changed since, so the file's own survive.
    bool unread = false;
    // The values as the window held them once Load was done.
    std::string exit;
    std::string executable;
    std::string configuration;
};

struct LoadOutcome {
    // False when there is no settings file yet; the outcome then holds the
    // current texts unchanged.
    bool fileFound = false;
    // For the user when the file could not be read; nothing else is loaded then.
    std::optional<std::string> message;
    // True when the file names exit countries (a non-empty Exit), even if
    // none of them is known: only then does the window show the node count.
    bool setNodeCount = false;
    std::vector<std::string_view> chosenEntries; // catalogue entries
    std::string executable;
    std::string configuration;
    Snapshot snapshot;
};

LoadOutcome load(const std::filesystem::path& folder, const std::string& currentExecutable,
    const std::string& currentConfiguration);

// Writes the choices, keeping whatever else the file holds. Returns the
// message for the user, or nullopt when saved. A failure leaves the
// previous file as it was. A value holding a line break or a NUL is a write
// failure: the file could not give it back.
std::optional<std::string> save(const std::filesystem::path& folder, const Snapshot& atLoad,
    const std::vector<std::string>& chosenEntries, const std::string& executable,
    const std::string& configuration);

// As after a Load that read the file or found none: all three are written.
std::optional<std::string> save(const std::filesystem::path& folder,
    const std::vector<std::string>& chosenEntries, const std::string& executable,
    const std::string& configuration);

} // namespace settings
