#include "RunningTor.h"

#include "support/Bytes.h"
#include "support/Wait.h"

#include <chrono>

namespace interop {

namespace fs = std::filesystem;

RunningTor::RunningTor(const fs::path& tor, const fs::path& torrc, const fs::path& dataFolder, fs::path logFile)
    : m_logFile(std::move(logFile))
    , m_process(tor,
          {"--defaults-torrc", "/dev/null", "-f", torrc.string(), "--DataDirectory", dataFolder.string(),
              "--DisableNetwork", "1", "--SocksPort", "0", "--Log", "notice file " + m_logFile.string(), "--quiet"})
{
}

bool RunningTor::waitUntilStarted()
{
    testing_support::waitUntil([this] { return !m_process.running() || log().find("Bootstrapped 0%") != std::string::npos; },
        std::chrono::seconds(60));
    return m_process.running() && log().find("Bootstrapped 0%") != std::string::npos;
}

int RunningTor::stop()
{
    m_process.terminate();
    return m_process.wait();
}

std::string RunningTor::log() const
{
    return fs::exists(m_logFile) ? testing_support::readBytes(m_logFile) : std::string();
}

} // namespace interop
