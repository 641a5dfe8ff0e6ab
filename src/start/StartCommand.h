#pragma once

#include "platform/Failure.h"
#include "platform/Platform.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace start {

// What starts the browser; the window passes the system's, tests their own.
class Shell {
public:
    virtual ~Shell() = default;
    // Why `file` cannot be started, where that is known before torrc is
    // touched; a shell that cannot tell answers nothing.
    virtual std::optional<platform::Failure> check(const std::filesystem::path&) { return std::nullopt; }
    virtual std::optional<platform::Failure> open(const std::filesystem::path& file) = 0;
};

// The system's shell. `owner` names the window that asks, when it asks:
// the window may not have a system handle before it is shown.
class SystemShell final : public Shell {
public:
    explicit SystemShell(std::function<platform::NativeWindow()> owner = {});
    std::optional<platform::Failure> check(const std::filesystem::path& file) override;
    std::optional<platform::Failure> open(const std::filesystem::path& file) override;

private:
    std::function<platform::NativeWindow()> m_owner;
};

// What the window must do after Start. An empty message shows no box; an
// empty log line writes none. The check line, then the exclusion line follow
// the log line; the warning is shown once they are logged.
struct StartOutcome {
    enum class Focus { None, Executable, Configuration };

    std::string message;
    Focus focus = Focus::None;
    bool selectAll = false;
    std::string logLine;
    std::string exclusionLine;
    std::string checkLine;
    std::string warning;
};

struct StartInput {
    std::string executablePath;
    std::string configurationPath;
    std::vector<std::string> chosenEntries;
};

// Checks both paths, refuses to touch torrc while a Tor runs from its folder
// or when a file it includes sets ExitNodes, asks Tor Browser's own Tor (when
// it is beside torrc) how it reads the edit, rewrites the exit-node line of
// torrc only when Tor reads it as meant, opens the browser and returns the log line, and the exclusion line
// when torrc excludes a chosen country. Stops at the first failure; what was done before it stays done.
// Whatever goes wrong, running out of memory included, comes back as the
// failure of the step it stopped.
StartOutcome runStart(const StartInput& input, Shell& shell);

} // namespace start
