#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The program's remembered choices, kept in Quellmark.ini in a given folder.
// Nothing here touches the window: it applies what load() returns.
namespace settings {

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
};

LoadOutcome load(const std::filesystem::path& folder, const std::string& currentExecutable,
    const std::string& currentConfiguration);

// Writes the choices, keeping whatever else the file holds. Returns the
// message for the user, or nullopt when saved. A failure leaves the
// previous file as it was. A value holding a line break or a NUL is a write
// failure: the file could not give it back.
std::optional<std::string> save(const std::filesystem::path& folder,
    const std::vector<std::string>& chosenEntries, const std::string& executable,
    const std::string& configuration);

} // namespace settings
