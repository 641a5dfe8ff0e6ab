#include "torrc/StartCommand.h"

#include "support/Bytes.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Focus = torrc::StartOutcome::Focus;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

class RecordingShell : public torrc::Shell {
public:
    std::optional<platform::Failure> open(const fs::path& file) override
    {
        opened.push_back(file);
        return failure;
    }
    std::vector<fs::path> opened;
    std::optional<platform::Failure> failure;
};

constexpr std::string_view kTorrc = "# generated\nExitNodes {US}\n";

TEST(StartCommand, ChecksPathsThenRewritesThenOpensThenLogs)
{
    struct Case {
        const char* name;
        std::string executable;
        std::string torrcName; // inside the test folder; "" = empty path
        std::vector<std::string> chosen;
        bool shellFails;
        std::string message; // expected prefix; "" = none
        Focus focus;
        bool selectAll;
        std::string torrcAfter;
        bool opened;
        std::string logLine;
    };
    const std::string rewritten = "# generated\r\nExitNodes {DE},{NL}\r\n";
    const Case cases[] = {
        {"both paths empty", "", "", {"DE = Germany"}, false, "Missing path to: firefox.exe", Focus::Executable,
            false, std::string(kTorrc), false, ""},
        {"torrc path empty", "/opt/firefox", "", {}, false, "Missing path to: torrc", Focus::Configuration, false,
            std::string(kTorrc), false, ""},
        {"torrc missing", "/opt/firefox", "missing", {}, false, "Failed to read torrc: ", Focus::Configuration, true,
            std::string(kTorrc), false, ""},
        {"torrc is a folder", "/opt/firefox", "folder", {}, false, "Failed to read torrc: ", Focus::Configuration,
            true, std::string(kTorrc), false, ""},
        {"blanks pass the emptiness test", "  ", "torrc", {"DE = Germany", "NL = Netherlands"}, true,
            "Failed to execute firefox.exe: ", Focus::Executable, true, rewritten, true, ""},
        {"chosen list", "/opt/firefox", "torrc", {"DE = Germany", "NL = Netherlands"}, false, "", Focus::None,
            false, rewritten, true, "Nodes: {DE},{NL}"},
        {"empty chosen list", "/opt/firefox", "torrc", {}, false, "", Focus::None, false,
            "# generated\r\n\r\n", true, "Nodes: 0"},
        {"launch fails after the rewrite", "/opt/firefox", "torrc", {"DE = Germany", "NL = Netherlands"}, true,
            "Failed to execute firefox.exe: ", Focus::Executable, true, rewritten, true, ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeBytes(dir / "torrc", kTorrc);
        fs::create_directory(dir / "folder");
        RecordingShell shell;
        if (c.shellFails)
            shell.failure = platform::Failure{"No such file or directory"};
        const std::string torrcPath = c.torrcName.empty() ? "" : (dir / c.torrcName).string();

        const auto outcome = torrc::runStart({c.executable, torrcPath, c.chosen}, shell);

        EXPECT_EQ(outcome.message.rfind(c.message, 0), 0u) << c.name << ": " << outcome.message;
        if (c.message.ends_with(": ")) {
            EXPECT_GT(outcome.message.size(), c.message.size()) << c.name << ": the reason is missing";
        } else {
            EXPECT_EQ(outcome.message, c.message) << c.name;
        }
        EXPECT_EQ(outcome.focus, c.focus) << c.name;
        EXPECT_EQ(outcome.selectAll, c.selectAll) << c.name;
        EXPECT_EQ(outcome.logLine, c.logLine) << c.name;
        EXPECT_EQ(readBytes(dir / "torrc"), c.torrcAfter) << c.name;
        EXPECT_EQ(shell.opened.size(), c.opened ? 1u : 0u) << c.name;
        if (c.opened && !shell.opened.empty()) {
            EXPECT_EQ(shell.opened.front(), fs::path(c.executable)) << c.name;
        }
    }
}

TEST(StartCommand, WriteFailureStopsBeforeTheBrowserAndKeepsTheFile)
{
    TempDir dir;
    writeBytes(dir / "torrc", kTorrc);
    RecordingShell shell;
    torrc::StartOutcome outcome;
    {
        const testing_support::FileSizeLimit limit(8);
        outcome = torrc::runStart({"/opt/firefox", (dir / "torrc").string(), {"DE = Germany"}}, shell);
    }
    EXPECT_EQ(outcome.message.rfind("Failed to write torrc: ", 0), 0u) << outcome.message;
    EXPECT_NE(outcome.message.find("File too large"), std::string::npos) << outcome.message;
    EXPECT_EQ(outcome.focus, Focus::Configuration);
    EXPECT_TRUE(outcome.selectAll);
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(readBytes(dir / "torrc"), kTorrc);
    EXPECT_EQ(dir.listing(), "torrc");
}

TEST(StartCommand, NulInTorrcIsAReadFailureAndTheFileIsUntouched)
{
    TempDir dir;
    const std::string binary("ExitNodes {US}\n\0\x01\x02", 18);
    writeBytes(dir / "torrc", binary);
    RecordingShell shell;
    const auto outcome = torrc::runStart({"/opt/firefox", (dir / "torrc").string(), {"DE = Germany"}}, shell);
    EXPECT_EQ(outcome.message.rfind("Failed to read torrc: ", 0), 0u) << outcome.message;
    EXPECT_NE(outcome.message.find("NUL character at byte 15"), std::string::npos) << outcome.message;
    EXPECT_EQ(readBytes(dir / "torrc"), binary);
    EXPECT_TRUE(shell.opened.empty());
}

} // namespace
