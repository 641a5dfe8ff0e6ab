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
    // `torrc` lies in `dataFolder`, as Tor Browser keeps it; Tor's log and
    // what it prints go to `scratch`, outside that folder.
    RunningTor(const std::filesystem::path& tor, const std::filesystem::path& torrc,
        const std::filesystem::path& dataFolder, const std::filesystem::path& scratch);

    // Waits until Tor reports that it has started, which it does only after
    // taking the lock. False when it ended or did not get that far in time.
    bool waitUntilStarted();
    // SIGTERM, then waits for it to end; returns its exit status.
    int stop();
    // Why the wait failed, its log, then what it printed, for failure messages.
    std::string log() const;

private:
    std::string m_waited;
    std::filesystem::path m_logFile;
    std::filesystem::path m_outputFile;
    testing_support::ChildProcess m_process;
};

} // namespace interop
