#include "platform/Platform.h"

#include "support/Bytes.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

bool mentions(const std::optional<platform::Failure>& failure, const std::string& reason)
{
    return failure && failure->text.find(reason) != std::string::npos;
}

TEST(ReplaceFile, FollowsSymbolicLinksAndKeepsTheLink)
{
    TempDir dir;
    fs::create_directory(dir / "data");
    writeBytes(dir / "data" / "torrc", "old");
    fs::create_symlink("data/torrc", dir / "link");
    fs::create_symlink("link", dir / "link-to-link");

    ASSERT_FALSE(platform::replaceFile(dir / "link-to-link", "new"));

    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_TRUE(fs::is_symlink(dir / "link-to-link"));
    EXPECT_EQ(readBytes(dir / "data" / "torrc"), "new");
    EXPECT_EQ(dir.listing(), "data link link-to-link");
}

TEST(ReplaceFile, KeepsPermissionBits)
{
    TempDir dir;
    for (const auto mode : {0600, 0640, 0755}) {
        const auto path = dir / "torrc";
        writeBytes(path, "old");
        ::chmod(path.c_str(), static_cast<mode_t>(mode));
        ASSERT_FALSE(platform::replaceFile(path, "new"));
        struct stat info {};
        ::stat(path.c_str(), &info);
        EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(mode));
    }
}

TEST(ReplaceFile, CreatesAMissingFileWithTheUsualBits)
{
    TempDir dir;
    const mode_t mask = ::umask(022);
    const auto failure = platform::replaceFile(dir / "Quellmark.ini", "new");
    ::umask(mask);
    ASSERT_FALSE(failure);
    struct stat info {};
    ::stat((dir / "Quellmark.ini").c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(readBytes(dir / "Quellmark.ini"), "new");
}

TEST(ReplaceFile, FailuresNameTheReasonAndLeaveEverythingAsItWas)
{
    TempDir dir;
    fs::create_directory(dir / "folder");
    writeBytes(dir / "torrc", "old bytes");

    EXPECT_TRUE(mentions(platform::replaceFile(dir / "folder", "new"), "Is a directory"));
    EXPECT_TRUE(mentions(platform::replaceFile(dir / "missing" / "torrc", "new"), "No such file or directory"));
    {
        const testing_support::FileSizeLimit limit(4);
        EXPECT_TRUE(mentions(platform::replaceFile(dir / "torrc", "new and longer"), "File too large"));
    }
    EXPECT_EQ(readBytes(dir / "torrc"), "old bytes");
    EXPECT_EQ(dir.listing(), "folder torrc");
}

TEST(ReadFile, FailuresNameTheReason)
{
    TempDir dir;
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path path;
        std::string reason;
    };
    for (const Case& c : {Case{dir / "missing", "No such file or directory"}, Case{dir / "folder", "Is a directory"}}) {
        const auto bytes = platform::readFile(c.path);
        ASSERT_FALSE(bytes.ok());
        EXPECT_NE(bytes.failure().text.find(c.reason), std::string::npos) << bytes.failure().text;
    }
}

// The path is the program, never a command line: each of these names starts
// exactly the file it names.
TEST(OpenWithShell, StartsExactlyTheNamedFile)
{
    TempDir dir;
    for (const std::string name : {"Tor Browser", "it's \"quoted\"", "a;b", "$(touch pwned)", "`touch pwned`",
             "-n", "Zoë"}) {
        const auto folder = dir / ("dir " + name);
        fs::create_directories(folder);
        const auto program = folder / name;
        const auto marker = dir / "started";
        writeBytes(program, "#!/bin/sh\necho \"$0\" > '" + marker.string() + "'\n");
        fs::permissions(program, fs::perms::owner_all);

        ASSERT_FALSE(platform::openWithShell(program)) << name;
        ASSERT_TRUE(testing_support::waitForFile(marker)) << name;
        // The script writes its $0 at once; give the write a moment to finish.
        std::string started;
        for (int i = 0; i < 200 && started.empty(); ++i) {
            started = readBytes(marker);
            if (started.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(started, program.string() + "\n");
        fs::remove(marker);
        EXPECT_FALSE(fs::exists(dir / "pwned"));
        EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    }
}

TEST(OpenWithShell, FailuresNameTheReason)
{
    TempDir dir;
    writeBytes(dir / "not-a-program", "plain text\n");
    fs::permissions(dir / "not-a-program", fs::perms::owner_all);
    struct Case {
        std::string name;
        std::string reason;
    };
    const Case cases[] = {
        {"missing", "No such file or directory"},
        {"not-a-program", "Exec format error"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(mentions(platform::openWithShell(dir / c.name), c.reason)) << c.name;
}

} // namespace
