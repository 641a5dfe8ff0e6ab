#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace interop {

// What one run of Tor left behind.
struct TorRun {
    int exitStatus = -1; // 128 + signal number when Tor was killed
    std::string output;
    std::string errors;

    // Tor's own verdict on the file, printed only by --verify-config.
    bool saysValid() const;
    // The [warn] and [err] messages, without their time stamps, so that two
    // runs can be compared.
    std::vector<std::string> complaints() const;
    // Everything printed, for failure messages.
    std::string transcript() const;
};

// Tor's binary as the test command installs it, or nothing when Tor is
// missing: the suite then fails rather than skips.
std::optional<std::filesystem::path> findTor();

// Lets Tor read one torrc the way it would at start-up and report, and
// never more: only --verify-config and --dump-config, both of which parse,
// validate and exit without opening a connection or a listener.
class TorReader {
public:
    // `scratch` is an empty folder that outlives the reader. Tor runs in
    // `workingFolder` when one is given, as Tor Browser runs it in its own.
    TorReader(std::filesystem::path tor, const std::filesystem::path& scratch,
        std::optional<std::filesystem::path> workingFolder = std::nullopt);

    TorRun verify(const std::filesystem::path& torrc) const;
    TorRun dumpShort(const std::filesystem::path& torrc) const;

private:
    TorRun run(const std::filesystem::path& torrc, const std::vector<std::string>& mode) const;

    std::filesystem::path m_tor;
    std::filesystem::path m_scratch;
    std::vector<std::string> m_overrides;
    std::optional<std::filesystem::path> m_workingFolder;
};

// The option lines of a --dump-config listing, split by name: those named
// `option` joined by newlines, and all others in order.
struct DumpParts {
    std::string option;
    std::vector<std::string> others;
};
DumpParts splitDump(const std::string& dump, const std::string& option);

} // namespace interop
