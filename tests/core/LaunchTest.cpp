#include "platform/Launch.h"

#include "platform/Platform.h"
#include "FailureText.h"
#include "support/Bytes.h"
#include "support/SystemText.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

namespace fs = std::filesystem;
namespace system_text = testing_support::system_text;
using testing_support::kNulInPath;
using testing_support::mentions;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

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
        // What the browser is given: its own path, its own folder as the
        // working folder and nothing to read on its standard input.
        writeBytes(program,
            "#!/bin/sh\n{ echo \"$0\"; pwd; readlink /proc/self/fd/0; } > '" + marker.string() + ".new'\nmv '"
                + marker.string() + ".new' '" + marker.string() + "'\n");
        fs::permissions(program, fs::perms::owner_all);

        ASSERT_FALSE(platform::openWithShell(program)) << name;
        ASSERT_TRUE(testing_support::waitForFile(marker)) << name;
        // The mark is renamed into place whole: once there, it is complete.
        EXPECT_EQ(readBytes(marker), program.string() + "\n" + folder.string() + "\n/dev/null\n") << name;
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
        // The mark is put in place whole: once there, it is complete. The
        // program runs in its own folder, not in Quellmark's.
        EXPECT_EQ(readBytes(folder / "started"), platform::utf8FromPath(folder)) << name;
        EXPECT_EQ(readBytes(folder / "working-folder"), platform::utf8FromPath(folder)) << name;
        // Windows deletes no running program: this shows it has ended.
        EXPECT_TRUE(testing_support::waitUntil([&] {
            std::error_code inUse;
            return fs::remove(program, inUse);
        })) << name;
    }
    EXPECT_FALSE(fs::exists(fs::current_path() / "started"));
}
#endif

// Sets the current folder, and puts a folder first on PATH, for one scope.
class SearchedFolders {
public:
    explicit SearchedFolders(const fs::path& folder) : m_folder(fs::current_path())
    {
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
        fs::current_path(folder);
        setPath(platform::utf8FromPath(folder) + kListSeparator + m_path);
    }
    ~SearchedFolders()
    {
        fs::current_path(m_folder);
        setPath(m_path);
    }
    SearchedFolders(const SearchedFolders&) = delete;
    SearchedFolders& operator=(const SearchedFolders&) = delete;

private:
#ifdef _WIN32
    static constexpr const char* kListSeparator = ";";
    static void setPath(const std::string& value) { ::_putenv_s("PATH", value.c_str()); }
#else
    static constexpr const char* kListSeparator = ":";
    static void setPath(const std::string& value) { ::setenv("PATH", value.c_str(), 1); }
#endif
    fs::path m_folder;
    std::string m_path;
};

// What the user is told to pick in place of a name the system would search for.
#ifdef _WIN32
constexpr std::string_view kLauncher = "firefox.exe";
#else
constexpr std::string_view kLauncher = "start-tor-browser";
#endif

std::string notAFullPath(const std::string& given)
{
    return platform::isolated(given) + ": not a full path; choose Tor Browser's " + std::string(kLauncher)
        + " with the \"...\" button";
}

// Each refusal starts nothing, even where the current folder and PATH hold a
// program of the name given; "{dir}" stands for the test's folder.
TEST(OpenWithShell, FailuresNameTheReasonAndStartNothing)
{
    TempDir dir;
    const std::string folder = platform::utf8FromPath(dir.path());
    // Every program here leaves "started" in the test's folder when it runs.
#ifdef _WIN32
    fs::copy_file(QUELLMARK_START_MARKER, dir / "firefox.exe");
    writeBytes(dir / "program.bat", "@echo off\r\necho started> \"%~dp0started\"\r\n");
    writeBytes(dir / "document.quellmark-unknown", "plain text\n");
#else
    for (const char* name : {"start-tor-browser", "program"}) {
        writeBytes(dir / name, "#!/bin/sh\ntouch '" + folder + "/started'\n");
        fs::permissions(dir / name, fs::perms::owner_all);
    }
    writeBytes(dir / "not-a-program", "plain text\n");
    fs::permissions(dir / "not-a-program", fs::perms::owner_all);
#endif
    fs::create_directory(dir / "folder");

    struct Case {
        std::string given;
        std::string text; // the whole failure text, "{dir}" replaced
        bool wholeText = true; // else: the system's reason that ends it
    };
    const std::string folderText = "is a folder, not a program";
    const Case cases[] = {
        {"{dir}/missing", system_text::fileNotFound(), false},
        {"{dir}/folder", platform::isolated(folder + "/folder") + ": " + folderText},
#ifdef _WIN32
        // The part before the NUL would start: nothing may.
        {"{dir}\\program.bat" + std::string(1, '\0') + "\\real\\firefox.exe", std::string(kNulInPath)},
        // A document is never opened with the program the system associates with it.
        {"{dir}\\document.quellmark-unknown",
            platform::isolated(folder + "\\document.quellmark-unknown")
                + ": not a program; choose Tor Browser's firefox.exe with the \"...\" button"},
        {"{dir}\\folder\\", platform::isolated(folder + "\\folder\\") + ": " + folderText},
        {"firefox.exe", notAFullPath("firefox.exe")},
        {".\\firefox.exe", notAFullPath(".\\firefox.exe")},
        {"\\firefox.exe", notAFullPath("\\firefox.exe")},
        {"C:firefox.exe", notAFullPath("C:firefox.exe")},
        {"https://example.org/firefox.exe", notAFullPath("https://example.org/firefox.exe")},
#else
        {"{dir}/program" + std::string(1, '\0') + "/real/firefox", std::string(kNulInPath)},
        // The file itself is started; Windows would open a document with its
        // program instead.
        {"{dir}/not-a-program", "Exec format error", false},
        {"{dir}/folder/", platform::isolated(folder + "/folder/") + ": " + folderText},
        {"start-tor-browser", notAFullPath("start-tor-browser")},
        {"./start-tor-browser", notAFullPath("./start-tor-browser")},
        {"~/start-tor-browser", notAFullPath("~/start-tor-browser")},
        {"file://{dir}/start-tor-browser", notAFullPath("file://" + folder + "/start-tor-browser")},
#endif
    };
    const auto expand = [&](std::string text) {
        if (const auto at = text.find("{dir}"); at != std::string::npos)
            text.replace(at, 5, folder);
        return text;
    };
    {
        const SearchedFolders searched(dir.path());
        for (const auto& c : cases) {
            const auto failure = platform::openWithShell(platform::pathFromUtf8(expand(c.given)));
            const std::string shown = c.given.substr(0, c.given.find('\0'));
            if (c.wholeText)
                EXPECT_EQ(failure ? failure->text : "", c.text) << shown;
            else
                EXPECT_TRUE(mentions(failure, c.text)) << shown;
        }
    }

    // Programs started in turn start about as fast: once one started after
    // the refusals has run, one refused would have run too.
    fs::create_directory(dir / "after");
#ifdef _WIN32
    const auto after = dir / "after" / "firefox.exe";
    fs::copy_file(QUELLMARK_START_MARKER, after);
#else
    const auto after = dir / "after" / "start-tor-browser";
    writeBytes(after, "#!/bin/sh\ntouch '" + folder + "/after/started'\n");
    fs::permissions(after, fs::perms::owner_all);
#endif
    ASSERT_FALSE(platform::openWithShell(after));
    ASSERT_TRUE(testing_support::waitForFile(dir / "after" / "started"));
    EXPECT_FALSE(fs::exists(dir / "started"));
#ifdef _WIN32
    EXPECT_TRUE(testing_support::waitUntil([&] {
        std::error_code inUse;
        return fs::remove(after, inUse);
    }));
#endif
}

#ifdef _WIN32
// The installer of another browser registers "firefox.exe" under App Paths,
// where the shell looks up a bare name: here, a program that leaves a mark.
TEST(OpenWithShell, NeverStartsWhatAppPathsRegistersUnderTheName)
{
    TempDir dir;
    fs::create_directory(dir / "registered");
    const auto registered = dir / "registered" / "firefox.exe";
    fs::copy_file(QUELLMARK_START_MARKER, registered);
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\firefox.exe";
    HKEY entry = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &entry, nullptr),
        ERROR_SUCCESS);
    const std::wstring value = registered.wstring();
    ::RegSetValueExW(entry, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(entry);
    const auto ended = [&] {
        std::error_code inUse;
        return !fs::exists(registered) || fs::remove(registered, inUse);
    };

    // The entry works: the shell itself starts the marker by the bare name.
    ::ShellExecuteW(nullptr, L"open", L"firefox.exe", nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_TRUE(testing_support::waitForFile(dir / "registered" / "started"));
    EXPECT_TRUE(testing_support::waitUntil([&] {
        std::error_code inUse;
        return fs::remove(dir / "registered" / "started", inUse);
    }));

    for (const char* given : {"firefox.exe", "firefox"}) {
        const auto failure = platform::openWithShell(platform::pathFromUtf8(given));
        EXPECT_EQ(failure ? failure->text : "", notAFullPath(given)) << given;
    }
    fs::create_directory(dir / "after");
    const auto after = dir / "after" / "firefox.exe";
    fs::copy_file(QUELLMARK_START_MARKER, after);
    ASSERT_FALSE(platform::openWithShell(after));
    ASSERT_TRUE(testing_support::waitForFile(dir / "after" / "started"));
    EXPECT_FALSE(fs::exists(dir / "registered" / "started"));

    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    EXPECT_TRUE(testing_support::waitUntil([&] {
        std::error_code inUse;
        return fs::remove(after, inUse);
    }));
    EXPECT_TRUE(testing_support::waitUntil(ended));
}
#endif

} // namespace

#ifdef _WIN32
namespace {

// Windows matches names in any case: a program typed in capitals is still
// the program, and only the program's own ending makes one.
TEST(OpenWithShell, TakesTheProgramsEndingInAnyCase)
{
    TempDir dir;
    const std::pair<const char*, bool> cases[]
        = {{"FIREFOX.EXE", true}, {"browser.Exe", true}, {"firefox.exe.txt", false}, {"firefox.ex", false}};
    for (const auto& [name, program] : cases) {
        fs::copy_file(QUELLMARK_START_MARKER, dir / name);
        const auto failure = platform::unfitBrowser(dir / name);
        EXPECT_EQ(failure ? failure->text : "",
            program ? ""
                    : platform::isolated(platform::utf8FromPath(dir / name))
                    + ": not a program; choose Tor Browser's firefox.exe with the \"...\" button")
            << name;
    }
}

} // namespace
#endif
