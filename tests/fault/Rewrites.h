#pragma once

#include "settings/Settings.h"
#include "start/StartCommand.h"

#include "support/Bytes.h"
#include "support/RecordingShell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fault_testing {

// The two files the program rewrites, each through the command that does it
// in the program: Start for torrc, Save for Quellmark.ini.
struct Rewrite {
    const char* name;
    std::string fileName;
    std::string before;     // a real-shaped file
    std::string after;      // what the command makes of it
    std::string failPrefix; // what a failed write is shown after
    const char* keptLine;   // a line the command keeps as it is, to make a file larger
    // Rewrites `file`, which must be named fileName; returns the message shown.
    std::optional<std::string> (*run)(const std::filesystem::path& file);
    std::string readFailPrefix; // what the command shows when it cannot read the file first
    // Reads the file as the program does when it starts, where it does;
    // returns the message shown then.
    std::optional<std::string> (*load)(const std::filesystem::path& file);
    std::string tooLarge; // why a file far too large is refused
};

// Names the case in test names and failure messages.
inline void PrintTo(const Rewrite& rewrite, std::ostream* out)
{
    *out << rewrite.name;
}

inline std::optional<std::string> startWith(const std::filesystem::path& torrc)
{
    // Start does not get as far as the browser when the write fails, and
    // these tests never want it started: the shell only records.
    testing_support::RecordingShell shell;
    const auto outcome
        = start::runStart({"/opt/tor-browser/start", torrc.string(), {"DE = Germany", "NL = Netherlands"}}, shell);
    EXPECT_EQ(shell.opened.size(), outcome.message.empty() ? 1u : 0u) << "the browser starts only after the rewrite";
    if (outcome.message.empty())
        return std::nullopt;
    return outcome.message;
}

inline std::optional<std::string> saveInto(const std::filesystem::path& ini)
{
    return settings::save(ini.parent_path(), {"DE = Germany", "NL = Netherlands"}, "/x/firefox", "/x/torrc");
}

inline std::optional<std::string> loadFrom(const std::filesystem::path& ini)
{
    return settings::load(ini.parent_path(), "", "").message;
}

inline const std::vector<Rewrite>& rewrites()
{
    using testing_support::fixture;
    static const std::vector<Rewrite> all = {
        {"torrc", "torrc", fixture("torrc/encodings/utf8-lf-final.torrc"),
            fixture("torrc/encodings/utf8-lf-final-DE-NL.expected"),
            "Failed to write torrc: ", "# a comment the user wrote, kept as it is\n", &startWith,
            "Failed to read torrc: ", nullptr, "the file is too large (more than 1 GiB)"},
        {"QuellmarkIni", "Quellmark.ini", fixture("settings/rewrite-before.ini"), fixture("settings/rewrite-after.ini"),
            "Failed to write Quellmark.ini: ", "Note=a key of another program, kept as it is\n", &saveInto,
            "Failed to create Quellmark.ini: ", &loadFrom, "the file is too large (more than 1 MiB)"},
    };
    return all;
}

// `file` grown with kept lines to at least `bytes` bytes.
inline std::string grownTo(const Rewrite& rewrite, std::size_t bytes)
{
    std::string grown = rewrite.before;
    while (grown.size() < bytes)
        grown += rewrite.keptLine;
    return grown;
}

} // namespace fault_testing
