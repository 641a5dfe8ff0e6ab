// Runs as an unprivileged user (see UnprivilegedMain.cpp), so permission bits
// really stop reads and writes here.
#include "platform/Platform.h"
#include "start/StartCommand.h"

#include "support/Bytes.h"
#include "support/RecordingShell.h"
#include "support/TempDir.h"
#include "support/TorLock.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

TEST(Permissions, TheseTestsRunUnprivileged)
{
    EXPECT_NE(::geteuid(), 0u);
}

TEST(Permissions, StartReportsPermissionFailuresAndKeepsTheFile)
{
    struct Case {
        const char* name;
        fs::perms filePerms;
        fs::perms folderPerms;
        std::string message;
    };
    const Case cases[] = {
        {"unreadable torrc", fs::perms::none, fs::perms::owner_all, "Failed to read torrc: "},
        {"read-only torrc", fs::perms::owner_read, fs::perms::owner_all, "Failed to write torrc: "},
        // A writable torrc in a folder that cannot be written is rewritten in
        // place (tests/fault); one in a folder that cannot be entered is not
        // even read.
        {"folder that cannot be entered", fs::perms::owner_read | fs::perms::owner_write,
            fs::perms::owner_read | fs::perms::owner_write, "Failed to read torrc: "},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto folder = dir / "Tor";
        fs::create_directory(folder);
        const auto torrc = folder / "torrc";
        writeBytes(torrc, "ExitNodes {US}\n");
        fs::permissions(torrc, c.filePerms);
        fs::permissions(folder, c.folderPerms);

        testing_support::RecordingShell shell;
        const auto outcome = start::runStart({"/bin/true", torrc.string(), {"DE = Germany"}}, shell);

        EXPECT_EQ(outcome.message.rfind(c.message, 0), 0u) << c.name << ": " << outcome.message;
        EXPECT_NE(outcome.message.find("Permission denied"), std::string::npos) << c.name << ": " << outcome.message;
        EXPECT_EQ(outcome.focus, start::StartOutcome::Focus::Configuration) << c.name;
        EXPECT_TRUE(outcome.selectAll) << c.name;
        EXPECT_TRUE(shell.opened.empty()) << c.name;
        fs::permissions(folder, fs::perms::owner_all);
        fs::permissions(torrc, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(readBytes(torrc), "ExitNodes {US}\n") << c.name;
        EXPECT_EQ(dir.listing(), "Tor") << c.name;
        EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "torrc") << c.name;
    }
}

// A Tor of another user may hold a lock we cannot open: not knowing is no
// reason to refuse, so Start goes on as it would without a lock.
TEST(Permissions, ALockThatCannotBeProbedDoesNotStopStart)
{
    TempDir dir;
    writeBytes(dir / "torrc", "ExitNodes {US}\n");
    const testing_support::TorLock tor(dir / "lock");
    ASSERT_EQ(platform::probeLock(dir / "lock"), platform::LockState::Held);
    fs::permissions(dir / "lock", fs::perms::none);
    ASSERT_EQ(platform::probeLock(dir / "lock"), platform::LockState::Unknown);

    testing_support::RecordingShell shell;
    const auto outcome = start::runStart({"/bin/true", (dir / "torrc").string(), {"DE = Germany"}}, shell);

    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.logLine, "Nodes: {DE}");
    EXPECT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(readBytes(dir / "torrc"), "ExitNodes {DE}\r\n");
    EXPECT_EQ(dir.listing(), "lock torrc");
}

TEST(Permissions, ProgramThatMayNotBeRunIsALaunchFailure)
{
    TempDir dir;
    writeBytes(dir / "firefox", "#!/bin/sh\n");
    fs::permissions(dir / "firefox", fs::perms::owner_read | fs::perms::owner_write);
    const auto failure = platform::openWithShell(dir / "firefox");
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->text.find("Permission denied"), std::string::npos) << failure->text;
}

} // namespace
