#include "platform/Launch.h"

#include "platform/Platform.h"
#include "support/Bytes.h"
#include "support/SystemText.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
namespace system_text = testing_support::system_text;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

// `path` followed by a NUL and more: a name the system would cut at the NUL.
fs::path withNul(const fs::path& path, const std::string& tail)
{
    return platform::pathFromUtf8(platform::utf8FromPath(path) + std::string(1, '\0') + tail);
}

constexpr std::string_view kNulInPath = "the path holds a NUL character, which no file name can hold";

// The failure names the file, then gives the system's reason as it is.
testing::AssertionResult mentions(const std::optional<platform::Failure>& failure, const std::string& reason)
{
    if (!failure)
        return testing::AssertionFailure() << "no failure, expected \"" << reason << '"';
    if (!failure->text.ends_with(": " + reason))
        return testing::AssertionFailure() << '"' << failure->text << "\" does not end with \"" << reason << '"';
    return testing::AssertionSuccess();
}

#ifndef _WIN32
// POSIX only: the program is a shell script; the Windows test below starts
// a program built for it.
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

#else
// Windows only: the program is a copy of one built for the test; it writes
// its own folder beside itself when it runs. Each name starts exactly the
// file it names: no part of it is a command or an argument. (No "%": the
// shell itself expands variables in the name.)
TEST(OpenWithShell, StartsExactlyTheNamedFile)
{
    TempDir dir;
    for (const std::string name : {"Tor Browser", "a;b&c", "^caret", "-n", "it's", "Zoë", "日本"}) {
        const auto folder = dir.path() / platform::pathFromUtf8("dir " + name);
        fs::create_directories(folder);
        const auto program = folder / platform::pathFromUtf8(name + ".exe");
        fs::copy_file(QUELLMARK_START_MARKER, program);

        ASSERT_FALSE(platform::openWithShell(program)) << name;
        ASSERT_TRUE(testing_support::waitForFile(folder / "started")) << name;
        // The mark is put in place whole: once there, it is complete.
        EXPECT_EQ(readBytes(folder / "started"), platform::utf8FromPath(folder)) << name;
        // Windows deletes no running program: this shows it has ended.
        EXPECT_TRUE(testing_support::waitUntil([&] {
            std::error_code inUse;
            return fs::remove(program, inUse);
        })) << name;
    }
    EXPECT_FALSE(fs::exists(fs::current_path() / "started"));
}
#endif

TEST(OpenWithShell, FailuresNameTheReason)
{
    TempDir dir;
    struct Case {
        std::string name;
        std::optional<std::string> content; // nullopt: no such file
        std::string reason;
        std::string afterNul; // the path goes on after a NUL
    };
    const Case cases[] = {
        {"missing", std::nullopt, system_text::fileNotFound(), ""},
        // The part before the NUL would start: nothing may.
#ifdef _WIN32
        {"program.bat", "@echo off\r\necho started> \"%~dp0started\"\r\n", std::string(kNulInPath), "\\real\\firefox.exe"},
#else
        {"program", "#!/bin/sh\ntouch \"$0-started\"\n", std::string(kNulInPath), "/real/firefox"},
#endif
#ifdef _WIN32
        // Windows only: a document of a type no program opens.
        {"document.quellmark-unknown", "plain text\n", system_text::noAssociation(), ""},
#else
        // POSIX only: the file itself is started; Windows would open a
        // document with its program instead.
        {"not-a-program", "plain text\n", "Exec format error", ""},
#endif
    };
    for (const auto& c : cases) {
        if (c.content) {
            writeBytes(dir / c.name, *c.content);
            fs::permissions(dir / c.name, fs::perms::owner_all);
        }
        const auto path = c.afterNul.empty() ? dir / c.name : withNul(dir / c.name, c.afterNul);
        const auto failure = platform::openWithShell(path);
        if (c.afterNul.empty())
            EXPECT_TRUE(mentions(failure, c.reason)) << c.name;
        else
            EXPECT_EQ(failure ? failure->text : "", c.reason) << c.name;
    }
}

} // namespace
