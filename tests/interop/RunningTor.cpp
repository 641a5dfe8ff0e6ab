/*
 * Starts Tor with its network off and follows it through two files in the scratch folder, its
 * notice log and its captured output. The process starts in the constructor, the wait polls the
 * log for one known line, and the failure report joins the wait's verdict to both files.
 */
#include "RunningTor.h"

#include "support/Bytes.h"
#include "support/Wait.h"

#include <chrono>
#include <string>

namespace interop {

namespace fs = std::filesystem;

namespace {

// The last line Tor logs as it starts with its network disabled: by then it
// holds the lock and has started all it starts.
constexpr std::string_view kStarted = "Delaying directory fetches: DisableNetwork is set.";

// A missing file reads as empty, since polling may begin before Tor has created its log.
std::string read(const fs::path& file)
{
    return fs::exists(file) ? testing_support::readBytes(file) : std::string();
}

} // namespace

// The arguments use `m_logFile`, so the header must keep declaring it before `m_process`.
RunningTor::RunningTor(const fs::path& tor, const fs::path& torrc, const fs::path& dataFolder, const fs::path& scratch)
    : m_logFile(scratch / "tor.log")
    , m_outputFile(scratch / "tor.output")
    , m_process(tor,
          {"--defaults-torrc", "/dev/null", "-f", torrc.string(), "--DataDirectory", dataFolder.string(),
              "--DisableNetwork", "1", "--SocksPort", "0", "--Log", "notice file " + m_logFile.string()},
          m_outputFile)
{
}

bool RunningTor::waitUntilStarted()
{
    const auto started = [this] { return read(m_logFile).find(kStarted) != std::string::npos; };
    // Polling also stops when the process ends, so an early failure does not cost the full minute.
    testing_support::waitUntil([&] { return !m_process.running() || started(); }, std::chrono::seconds(60));
    if (!m_process.running())
        m_waited = "Tor ended, exit status " + std::to_string(m_process.wait()) + ", before it said it had started\n";
    else if (!started())
        m_waited = "Tor did not say it had started within 60 s\n";
    // The text of a failed wait is not cleared, so a later call returns false as well.
    return m_waited.empty();
}

int RunningTor::stop()
{
    m_process.terminate();
    return m_process.wait();
}

std::string RunningTor::log() const
{
    return m_waited + "--- Tor's log\n" + read(m_logFile) + "--- printed\n" + read(m_outputFile);
}

} // namespace interop
