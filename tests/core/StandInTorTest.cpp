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
    // DE is the chosen country in both cases. The first dump names {DE} alone, so Start succeeds;
    // the second adds {US}, which was not chosen, so Start must refuse.
    const Case cases[] = {
        // Printed in text mode, as Tor for Windows prints: each LF gains a CR.
        {"DataDirectory x\nExitNodes {DE}\n", ""},
        {"DataDirectory x\nExitNodes {DE},{US}\n",
            "Failed to write torrc: Tor would use exits in {DE},{US}, not only those chosen; another setting in torrc "
            "or "
            "a file it includes adds them"},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case keeps the reports of one out of the count of the next.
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
        // Holds both ways: a refusal must leave torrc byte for byte as it was, and a success must
        // have changed it.
        EXPECT_EQ(readBytes(data / "torrc") == torrc, !c.message.empty());

        int reports = 0;
        for (const auto& entry : fs::directory_iterator(torFolder)) {
            // tor.exe and tor.dump lie in the same folder and are no reports.
            if (!entry.path().filename().string().starts_with("report-"))
                continue;
            ++reports;
            const std::string report = readBytes(entry.path());
            EXPECT_NE(report.find("console 0\n"), std::string::npos) << report;
            EXPECT_NE(report.find("input device\n"), std::string::npos) << report;
            // Only what Windows needs: none of ours, no search path.
            EXPECT_NE(report.find(";SYSTEMROOT;"), std::string::npos) << report;
            // The semicolons bound a whole name, so PATHEXT would not count as PATH.
            EXPECT_EQ(report.find(";PATH;"), std::string::npos) << report;
            EXPECT_NE(report.find("[DisableNetwork][1]"), std::string::npos) << report;
            EXPECT_NE(report.find("[--defaults-torrc]"), std::string::npos) << report;
        }
        // An exact count, for the accepted and the refused dump alike; with no report at all the
        // checks in the loop would pass unseen.
        EXPECT_EQ(reports, 3);
    }
}

// While Start holds torrc and Tor reads the edit, another program renames
// torrc's folder, or the one above, and puts one with another torrc in its
// place: torrc's own folder cannot be renamed, and what is written is the
// file read or nothing.
TEST(StandInTor, AnotherProgramCannotSwapTheFolderOfTheTorrcStartWrites)
{
    const std::string torrc = "ExitNodes {US}\r\nSocksPort 9150\r\n";
    for (const bool above : {false, true}) {
        SCOPED_TRACE(above ? "the folder above" : "torrc's folder");
        const testing_support::TempDir dir;
        const fs::path browser = dir / "Browser";
        const fs::path torFolder = browser / "TorBrowser" / "Tor";
        const fs::path data = browser / "TorBrowser" / "Data" / "Tor";
        fs::create_directories(torFolder);
        fs::create_directories(data);
        fs::copy_file(QUELLMARK_STAND_IN_TOR, torFolder / "tor.exe");
        writeBytes(torFolder / "tor.dump", "DataDirectory x\nExitNodes {DE}\n");
        writeBytes(data / "torrc", torrc);
        // Either Data\Tor, which holds torrc, or Data above it.
        const fs::path swapped = above ? data.parent_path() : data;
        writeBytes(torFolder / "swap.folder", platform::utf8FromPath(swapped));
        writeBytes(torFolder / "swap.torrc", platform::utf8FromPath(data / "torrc"));

        NoShell shell;
        const auto outcome
            = start::runStart({"C:\\firefox.exe", platform::utf8FromPath(data / "torrc"), {"DE = Germany"}}, shell);

        const std::string swap = readBytes(torFolder / "swap.done");
        // Only torrc's own folder must resist the rename; for the one above, both results are
        // allowed and checked below.
        if (!above) {
            EXPECT_TRUE(swap.starts_with("refused")) << swap;
        }
        // With the rename refused, Start must finish as if nobody had interfered.
        if (swap.starts_with("refused")) {
            EXPECT_EQ(outcome.message, "");
            EXPECT_TRUE(readBytes(data / "torrc").starts_with("ExitNodes {DE}\r\n"));
            continue;
        }
        ASSERT_EQ(swap, "moved");
        const fs::path moved = swapped.native() + L".moved";
        // The file Start read went along with its folder: to Data.moved\Tor\torrc or
        // Tor.moved\torrc.
        const fs::path read = above ? moved / "Tor" / "torrc" : moved / "torrc";
        // Whatever Start reports, the file put in torrc's place must keep its own bytes.
        EXPECT_EQ(readBytes(data / "torrc"), "another file\n") << outcome.message;
        if (outcome.message.empty()) {
            EXPECT_TRUE(readBytes(read).starts_with("ExitNodes {DE}\r\n"));
        } else {
            EXPECT_EQ(outcome.message,
                "Failed to write torrc: " + platform::isolated(platform::utf8FromPath(data / "torrc"))
                    + ": another file took its place while it was read; nothing was written");
            EXPECT_EQ(readBytes(read), torrc);
        }
    }
}

} // namespace
