// Quellmark asks Tor Browser's own tor.exe: the process, its pipes and its
// lack of a console, through a stand-in that prints a given dump.
#include "start/StartCommand.h"

#include "platform/Platform.h"
#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::writeBytes;

class NoShell final : public start::Shell {
public:
    std::optional<platform::Failure> open(const fs::path&) override { return std::nullopt; }
};

TEST(StandInTor, ItsDumpDecidesAndItRunsWithoutConsoleOrEnvironment)
{
    struct Case {
        const char* dump;
        std::string message;
    };
    const Case cases[] = {
        // Printed in text mode, as Tor for Windows prints: each LF gains a CR.
        {"DataDirectory x\nExitNodes {DE}\n", ""},
        {"DataDirectory x\nExitNodes {DE},{US}\n",
            "Failed to write torrc: Tor would use exits in {DE},{US}, not only those chosen; another setting in torrc "
            "or "
            "a file it includes adds them"},
    };
    for (const auto& c : cases) {
        const testing_support::TempDir dir;
        const fs::path browser = dir / "tor browser" / "Browser";
        const fs::path torFolder = browser / "TorBrowser" / "Tor";
        const fs::path data = browser / "TorBrowser" / "Data" / "Tor";
        fs::create_directories(torFolder);
        fs::create_directories(data);
        fs::copy_file(QUELLMARK_STAND_IN_TOR, torFolder / "tor.exe");
        writeBytes(torFolder / "tor.dump", c.dump);
        const std::string torrc = "ExitNodes {US}\r\nSocksPort 9150\r\n";
        writeBytes(data / "torrc", torrc);

        NoShell shell;
        const auto outcome
            = start::runStart({"C:\\firefox.exe", platform::utf8FromPath(data / "torrc"), {"DE = Germany"}}, shell);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.checkLine, "");
        EXPECT_EQ(readBytes(data / "torrc") == torrc, !c.message.empty());

        int reports = 0;
        for (const auto& entry : fs::directory_iterator(torFolder)) {
            if (!entry.path().filename().string().starts_with("report-"))
                continue;
            ++reports;
            const std::string report = readBytes(entry.path());
            EXPECT_NE(report.find("console 0\n"), std::string::npos) << report;
            EXPECT_NE(report.find("input device\n"), std::string::npos) << report;
            // Only what Windows needs: none of ours, no search path.
            EXPECT_NE(report.find(";SYSTEMROOT;"), std::string::npos) << report;
            EXPECT_EQ(report.find(";PATH;"), std::string::npos) << report;
            EXPECT_NE(report.find("[DisableNetwork][1]"), std::string::npos) << report;
            EXPECT_NE(report.find("[--defaults-torrc]"), std::string::npos) << report;
        }
        EXPECT_EQ(reports, 3);
    }
}

} // namespace
