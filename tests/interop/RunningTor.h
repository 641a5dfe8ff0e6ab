#pragma once

#include "support/ChildProcess.h"

#include <filesystem>
#include <string>

namespace interop {

// Tor running from a data folder, as Tor Browser runs it, but with its
// network disabled and no port open: it only starts, takes the folder's lock
// and waits. It is stopped by its process id.
class RunningTor {
public:
    // `torrc` lies in `dataFolder`, as Tor Browser keeps it; Tor's log goes
    // to `logFile`, outside that folder.
    RunningTor(const std::filesystem::path& tor, const std::filesystem::path& torrc,
        const std::filesystem::path& dataFolder, std::filesystem::path logFile);

    // Waits until Tor reports that it has started, which it does only after
    // taking the lock. False when it ended or did not get that far in time.
    bool waitUntilStarted();
    // SIGTERM, then waits for it to end; returns its exit status.
    int stop();
    std::string log() const;

private:
    std::filesystem::path m_logFile;
    testing_support::ChildProcess m_process;
};

} // namespace interop
