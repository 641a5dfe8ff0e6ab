#include "platform/LinkOwner.h"
#include "platform/Platform.h"
#include "platform/SwapRule.h"
#include "platform/WindowsPath.h"

#include "FailureText.h"
#include "support/Bytes.h"
#include "support/SystemText.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// windows.h would rename the test suite of that name.
#undef ReplaceFile
#else
#include "support/FileSizeLimit.h"

#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
namespace system_text = testing_support::system_text;
using testing_support::kNulInPath;
using testing_support::mentions;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

// `path` followed by a NUL and more: a name the system would cut at the NUL.
fs::path withNul(const fs::path& path, const std::string& tail)
{
    return platform::pathFromUtf8(platform::utf8FromPath(path) + std::string(1, '\0') + tail);
}

#ifndef _WIN32
// POSIX only: Wine makes no Windows symbolic links, and there are no
// permission bits or umask on Windows.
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
#else
// Windows only: attributes are what a user sets on a file there.
TEST(ReplaceFile, KeepsAttributes)
{
    TempDir dir;
    const auto path = dir / "torrc";
    for (const DWORD attributes : {DWORD(FILE_ATTRIBUTE_HIDDEN), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)}) {
        writeBytes(path, "old");
        ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes));
        ASSERT_FALSE(platform::replaceFile(path, "new"));
        EXPECT_EQ(::GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), attributes);
        EXPECT_EQ(readBytes(path), "new");
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_EQ(dir.listing(), "torrc");
}
#endif

// UTF-8 text names the file the standard's UTF-8 path names, and back:
// no code page stands between them.
// Windows: whose junctions and symbolic links are followed.
TEST(LinkOwner, FollowsOnlyLinksOfTheUserOrTheSystem)
{
    constexpr std::string_view kUser = "S-1-5-21-1-2-3-1001";
    const struct {
        std::string_view owner;
        bool followed;
    } cases[] = {
        {kUser, true}, {"S-1-5-32-544", true}, {"S-1-5-18", true},
        {"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", true},
        {"S-1-5-21-1-2-3-1002", false}, // another user
        {"S-1-5-32-545", false}, // every user
        {"S-1-1-0", false}, // everyone
        {"S-1-5-21-1-2-3-100", false}, // the user's SID cut short
        {"", false}, // not read
    };
    for (const auto& [owner, followed] : cases)
        EXPECT_EQ(platform::files::followsLinkOf(owner, kUser), followed) << owner;
    EXPECT_FALSE(platform::files::followsLinkOf("", ""));
}

#ifdef _WIN32
// Wine makes no junctions and keeps no owner but the running user's, so the
// owner is read from a folder the test made: the path to the system's
// answer, which the table above then judges.
TEST(LinkOwner, ReadsTheOwnerOfTheLinkItself)
{
    TempDir dir;
    fs::create_directory(dir / "link");
    EXPECT_TRUE(platform::files::followsLinkAt(dir / "link"));
    EXPECT_FALSE(platform::files::followsLinkAt(dir / "missing"));
}
#endif

TEST(PathText, ConvertsUtf8BothWaysWithoutLoss)
{
    for (const std::string text : {"torrc", "C:\\Users\\Zoë\\torrc", "/home/zoë/Tor Browser/torrc", "日本語\\torrc",
             "\xF0\x9F\x98\x80 outside the basic plane", "Ω≈ç√∫"}) {
        const fs::path expected(std::u8string(text.begin(), text.end()));
        EXPECT_EQ(platform::pathFromUtf8(text), expected) << text;
        EXPECT_EQ(platform::utf8FromPath(expected), text) << text;
    }
}

// The text rules behind the Windows names, tested on every system.
TEST(PathText, LongFullPathsTakeTheFormThatLiftsTheLimit)
{
    using platform::windows_path::longForm;
    const std::wstring deep = L"\\" + std::wstring(300, L'd');
    struct Case {
        std::wstring full;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"C:\\Tor Browser\\torrc", L"C:\\Tor Browser\\torrc"}, // short: as it is
        {std::wstring(259, L'x'), std::wstring(259, L'x')},
        {L"C:" + deep, L"\\\\?\\C:" + deep},
        {L"d:" + deep, L"\\\\?\\d:" + deep},
        {L"C:/Users" + deep + L"/torrc", L"\\\\?\\C:\\Users" + deep + L"\\torrc"}, // the long form takes backslashes only
        {L"\\\\server\\share" + deep, L"\\\\?\\UNC\\server\\share" + deep},
        {L"\\\\?\\C:" + deep, L"\\\\?\\C:" + deep}, // already long
        {L"\\\\?\\UNC\\server" + deep, L"\\\\?\\UNC\\server" + deep},
        {L"\\\\.\\pipe" + deep, L"\\\\.\\pipe" + deep}, // a device stays one
        {L"relative" + deep, L"relative" + deep},
        {L"C:relative" + deep, L"C:relative" + deep}, // relative to a drive's folder: not full
    };
    for (const Case& c : cases)
        EXPECT_TRUE(longForm(c.full) == c.expected) << std::string(c.full.begin(), c.full.begin() + 16);
}

TEST(PathText, OnePairOfQuotesAroundTheWholePathIsNotPartOfIt)
{
    using platform::windows_path::withoutQuotes;
    struct Case {
        std::string_view text;
        std::string_view path;
    };
    const Case cases[] = {
        {R"("C:\Tor Browser\torrc")", R"(C:\Tor Browser\torrc)"},
        {R"(C:\Tor Browser\torrc)", R"(C:\Tor Browser\torrc)"},
        {R"(""C:\torrc"")", R"("C:\torrc")"}, // one pair only
        {R"("C:\torrc)", R"("C:\torrc)"},
        {R"(C:\torrc")", R"(C:\torrc")"},
        {R"(")", R"(")"},
        {R"("")", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withoutQuotes(c.text), c.path) << c.text;
#ifdef _WIN32
    EXPECT_EQ(platform::pathFromUtf8(R"("C:\Tor Browser\torrc")"), fs::path(L"C:\\Tor Browser\\torrc"));
#else
    // Elsewhere a quote is a character of the name like any other.
    EXPECT_EQ(platform::pathFromUtf8(R"("/opt/torrc")"), fs::path(R"("/opt/torrc")"));
#endif
}

TEST(ReplaceFile, WritesNonAsciiNames)
{
    TempDir dir;
    const auto folder = dir.path() / platform::pathFromUtf8("Zoë");
    fs::create_directory(folder);
    const auto path = folder / platform::pathFromUtf8("törrc 日本");
    writeBytes(path, "old");
    ASSERT_FALSE(platform::replaceFile(path, "new"));
    EXPECT_EQ(readBytes(dir.path() / fs::path(u8"Zoë") / fs::path(u8"törrc 日本")), "new");
    EXPECT_EQ(TempDir::listingOf(folder), "törrc 日本");
}

// A rename would give the new content to this name alone; written in place,
// the file keeps every name it has.
TEST(ReplaceFile, KeepsEveryNameOfAHardLinkedFile)
{
    TempDir dir;
    writeBytes(dir / "torrc", "old");
    fs::create_hard_link(dir / "torrc", dir / "other name");

    ASSERT_FALSE(platform::replaceFile(dir / "torrc", "new, and longer than the old"));

    EXPECT_EQ(readBytes(dir / "torrc"), "new, and longer than the old");
    EXPECT_EQ(readBytes(dir / "other name"), "new, and longer than the old");
    ASSERT_FALSE(platform::replaceFile(dir / "other name", "short"));
    EXPECT_EQ(readBytes(dir / "torrc"), "short");
    EXPECT_EQ(dir.listing(), "other name torrc");
}

// What a crash left beside the file, named as ours for it, goes at the next
// write; nothing else does.
TEST(ReplaceFile, RemovesOnlyItsOwnStaleTemporaries)
{
    TempDir dir;
    writeBytes(dir / "torrc", "old");
    writeBytes(dir / "torrc.quellmark-Stale9.tmp", "half");
    for (const auto* name : {"other.quellmark-Abc123.tmp", "torrc.a1B2c3", "torrc.quellmark-Ab-1_2.tmp",
             "torrc.quellmark-Ab1.tmp", "torrc.quellmark-Stale9.tmp.bak"})
        writeBytes(dir / name, "someone else's");

    ASSERT_FALSE(platform::replaceFile(dir / "torrc", "new"));

    EXPECT_EQ(readBytes(dir / "torrc"), "new");
    EXPECT_EQ(dir.listing(), "other.quellmark-Abc123.tmp torrc torrc.a1B2c3 torrc.quellmark-Ab-1_2.tmp "
                             "torrc.quellmark-Ab1.tmp torrc.quellmark-Stale9.tmp.bak");
}

TEST(ReplaceFile, FailuresNameTheReasonAndLeaveEverythingAsItWas)
{
    TempDir dir;
    fs::create_directory(dir / "folder");
    writeBytes(dir / "torrc", "old bytes");

    EXPECT_TRUE(mentions(platform::replaceFile(dir / "folder", "new"), system_text::isAFolder()));
    EXPECT_TRUE(mentions(platform::replaceFile(dir / "missing" / "torrc", "new"), system_text::pathNotFound()));
    const auto nul = platform::replaceFile(withNul(dir / "torrc", "evil"), "new");
    EXPECT_EQ(nul ? nul->text : "", kNulInPath);
#ifdef _WIN32
    // Windows only: the read-only attribute stops even an administrator.
    fs::permissions(dir / "torrc", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_TRUE(mentions(platform::replaceFile(dir / "torrc", "new"), system_text::accessDenied()));
    fs::permissions(dir / "torrc", fs::perms::owner_write, fs::perm_options::add);
#else
    // POSIX only: a write fault that even root meets (Windows has no such limit).
    // It strikes the temporary file, yet names the user's: the other is gone.
    {
        const testing_support::FileSizeLimit limit(4);
        const auto failure = platform::replaceFile(dir / "torrc", "new and longer");
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->text, platform::isolated((dir / "torrc").string()) + ": File too large");
    }
#endif
    EXPECT_EQ(readBytes(dir / "torrc"), "old bytes");
    EXPECT_EQ(dir.listing(), "folder torrc");
}

#ifdef _WIN32
// Windows only: a scanner or viewer holds torrc open, sharing reading (and
// perhaps writing) but not deletion, which stops the rename over it.
TEST(ReplaceFile, WritesAFileAnotherProgramHoldsOrSaysItIsInUse)
{
    struct Case {
        const char* name;
        DWORD sharing;
        bool heldThroughout; // else released after a moment
        bool written;
    };
    constexpr DWORD kReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const Case cases[] = {
        {"held a moment, writers allowed", kReadWrite, false, true},
        {"held a moment, readers only", FILE_SHARE_READ, false, true},
        // The rename never goes through: the file itself takes the new content.
        {"held on, writers allowed", kReadWrite, true, true},
        {"held on, readers only", FILE_SHARE_READ, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "torrc";
        writeBytes(path, "old bytes");
        HANDLE holder = ::CreateFileW(path.c_str(), GENERIC_READ, c.sharing, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        std::thread release;
        if (!c.heldThroughout)
            release = std::thread([holder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                ::CloseHandle(holder);
            });

        const auto failure = platform::replaceFile(path, "new, and longer than the old");

        if (release.joinable())
            release.join();
        else
            ::CloseHandle(holder);
        if (c.written) {
            EXPECT_FALSE(failure) << failure->text;
            EXPECT_EQ(readBytes(path), "new, and longer than the old");
        } else {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->text, platform::isolated(platform::utf8FromPath(path))
                    + ": the file is in use by another program; close it, then press Start again.");
            EXPECT_EQ(readBytes(path), "old bytes");
        }
        EXPECT_EQ(dir.listing(), "torrc");
    }
}

// Windows only: a torrc deep in a user's folders, past 260 characters.
TEST(ReplaceFile, ReadsAndWritesPastTheClassicPathLimit)
{
    TempDir dir;
    fs::path folder = dir.path();
    while (folder.native().size() < 300)
        folder /= std::wstring(40, L'd');
    // Wine does not enforce the limit, so the folders can be made as they are.
    fs::create_directories(folder);
    const auto path = folder / L"torrc";
    ASSERT_GT(path.native().size(), 300u);
    ASSERT_FALSE(platform::replaceFile(path, "ExitNodes {DE}\r\n"));
    const auto bytes = platform::readFile(path);
    ASSERT_TRUE(bytes.ok()) << bytes.failure().text;
    EXPECT_EQ(bytes.value(), "ExitNodes {DE}\r\n");
    ASSERT_FALSE(platform::replaceFile(path, "ExitNodes {NL}\r\n"));
    EXPECT_EQ(platform::readFile(path).value(), "ExitNodes {NL}\r\n");
}
#endif

#ifndef _WIN32
// A file with two names is written in place; when that write fails half-way
// (here at a file-size limit), the old bytes go back, under both names.
TEST(ReplaceFile, FailedRewriteInPlacePutsTheOldBytesBack)
{
    TempDir dir;
    writeBytes(dir / "torrc", "old");
    fs::create_hard_link(dir / "torrc", dir / "other name");
    std::optional<platform::Failure> failure;
    {
        const testing_support::FileSizeLimit limit(8);
        failure = platform::replaceFile(dir / "torrc", "new, and longer than the limit");
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text, platform::isolated((dir / "torrc").string()) + ": File too large");
    EXPECT_EQ(readBytes(dir / "torrc"), "old");
    EXPECT_EQ(readBytes(dir / "other name"), "old");
    EXPECT_EQ(fs::hard_link_count(dir / "torrc"), 2u);
    EXPECT_EQ(dir.listing(), "other name torrc");
}
#endif

// The folder is renamed and another put in its place between the read and
// the write: the file read is the one written, and the other is left as it
// is. Windows refuses the rename while the folder is held for the write.
TEST(ReplaceFile, WritesTheFileItReadWhenItsFolderIsSwapped)
{
    const TempDir dir;
    const auto folder = dir / "Tor";
    fs::create_directory(folder);
    writeBytes(folder / "torrc", "ExitNodes {US}\n");
    const auto read = platform::readToReplace(folder / "torrc", platform::IfMissing::Fail);
    ASSERT_TRUE(read.ok()) << read.failure().text;
    EXPECT_EQ(read.value().bytes, "ExitNodes {US}\n");

    std::error_code error;
    fs::rename(folder, dir / "moved", error);
    const bool renamed = !error;
    if (renamed) {
        fs::create_directory(folder);
        writeBytes(folder / "torrc", "another file\n");
    }
    EXPECT_EQ(platform::replaceFile(read.value(),
                  [](platform::ContentWriter& writer) { writer.write("ExitNodes {DE}\n"); }),
        std::nullopt);

    EXPECT_EQ(readBytes((renamed ? dir / "moved" : folder) / "torrc"), "ExitNodes {DE}\n");
#ifdef _WIN32
    EXPECT_FALSE(renamed) << "the folder was renamed while it was held";
#else
    EXPECT_EQ(readBytes(folder / "torrc"), "another file\n");
#endif
}

TEST(ReadFile, FailuresNameTheReason)
{
    TempDir dir;
#ifdef _WIN32
    // A pipe with a server that never writes: reading it would wait for ever.
    const auto pipe = L"\\\\.\\pipe\\quellmark-test-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
#endif
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path path;
        std::string reason;
    };
    writeBytes(dir / "torrc", "ExitNodes {DE}\r\n");
    for (const Case& c : {Case{dir / "missing", system_text::fileNotFound()}, Case{dir / "folder", system_text::isAFolder()},
             Case{withNul(dir / "torrc", "elsewhere"), std::string(kNulInPath)},
             // A device reads forever, or blocks: only regular files are read.
#ifdef _WIN32
             Case{L"\\\\.\\NUL", "not a regular file (a character device)"},
             Case{pipe, "not a regular file (a named pipe)"}}) {
#else
             Case{"/dev/null", "not a regular file (a character device)"}}) {
#endif
        const auto bytes = platform::readFile(c.path);
        ASSERT_FALSE(bytes.ok());
        EXPECT_NE(bytes.failure().text.find(c.reason), std::string::npos) << bytes.failure().text;
    }
#ifdef _WIN32
    ::CloseHandle(server);
#endif
}

// A name holding a right-to-left override would make the system's reason
// after it read backwards: the override is shown as text, the name is
// isolated, exactly once, and the reason follows it as it is.
TEST(ReadFile, NameInAFailureCannotReorderTheReason)
{
    TempDir dir;
    const std::string folder = platform::utf8FromPath(dir.path());
    const std::string name = folder + "/\u202Etorrc";
    const auto read = platform::readFile(platform::pathFromUtf8(name));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.failure().text, "\u2068" + folder + "/\\u202Etorrc\u2069: " + system_text::fileNotFound());
    const auto written = platform::replaceFile(platform::pathFromUtf8(name + "/torrc"), "new");
    ASSERT_TRUE(written);
    EXPECT_TRUE(
        written->text.ends_with(" \u2068" + folder + "/\\u202Etorrc/torrc\u2069: " + system_text::pathNotFound()))
        << written->text;
}

// A name can neither close its isolation early, nor reorder or hide what
// follows, nor add lines to a message box: line breaks, other controls and
// every bidirectional control are shown as escapes.
TEST(Isolated, ShowsControlsInANameAsEscapes)
{
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"C:\\Tor Browser\\torrc", "C:\\Tor Browser\\torrc"},
        {"Zoë/日本/עברית", "Zoë/日本/עברית"},
        {"a\u2069\u202Eb.conf", "a\\u2069\\u202Eb.conf"},
        {"x\nNodes: {US}\r\nEverything is fine; Tor Browser is starting.",
            "x\\nNodes: {US}\\r\\nEverything is fine; Tor Browser is starting."},
        {"tab\tbell\aesc\033del\177", "tab\\tbell\\u0007esc\\u001Bdel\\u007F"},
        {"c1\u0085\u009B", "c1\\u0085\\u009B"},
        {"\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u061C",
            "\\u200E\\u200F\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u061C"},
        {"line\u2028para\u2029", "line\\u2028para\\u2029"},
        // Neighbours of the escaped ranges stay as they are.
        {"\u2010\u2030\u2065\u206A\u00A0", "\u2010\u2030\u2065\u206A\u00A0"},
        {std::string("bad\xE2\x80", 5), std::string("bad\xE2\x80", 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isolated(c.name), "\u2068" + c.shown + "\u2069") << c.shown;
}

TEST(ReadFile, ReadsWhileAnotherProgramReads)
{
    TempDir dir;
    writeBytes(dir / "torrc", "ExitNodes {DE}\r\n");
    std::ifstream reader(dir / "torrc");
    ASSERT_TRUE(reader.is_open());
    const auto bytes = platform::readFile(dir / "torrc");
    ASSERT_TRUE(bytes.ok()) << bytes.failure().text;
    EXPECT_EQ(bytes.value(), "ExitNodes {DE}\r\n");
}

#ifdef _WIN32
// Windows only: POSIX has no sharing modes, so a writer there stops no one.
TEST(ReadFile, RefusesAFileAnotherProgramHoldsOpenForWriting)
{
    TempDir dir;
    writeBytes(dir / "torrc", "ExitNodes {DE}\r\n");
    std::ofstream writer(dir / "torrc", std::ios::app);
    ASSERT_TRUE(writer.is_open());
    const auto bytes = platform::readFile(dir / "torrc");
    ASSERT_FALSE(bytes.ok());
    EXPECT_TRUE(mentions(bytes.failure(), system_text::sharingViolation()));
}
#endif

// Who could swap an entry on the way to a file, judged from the permissions
// the system reports (the walk itself is tested as two users in fault.Swappable).
TEST(SwapRule, RefusesFoldersAndEntriesOthersCouldSwap)
{
    using platform::files::Error;
    using platform::files::Kind;
    using platform::files::Permissions;
    namespace files = platform::files;
    const files::Owner user = files::runningUser();
    const files::Owner system{0, "S-1-5-18"};
    const files::Owner other{user.id + 1, "S-1-5-21-1-2-3-1002"};
    const auto folder = [](files::Owner owner, bool byAll, bool byGroup, bool groupAlone, bool sticky) {
        return Permissions{owner, Kind::Folder, 2, byAll, byGroup, groupAlone, sticky};
    };
    const auto entry = [](files::Owner owner, Kind kind, std::uint32_t links) {
        return Permissions{owner, kind, links, false, false, false, false};
    };
    const Permissions mine = folder(user, false, false, false, false);
    const Permissions shared = folder(system, true, false, false, true); // as /tmp is
    const Permissions file = entry(user, Kind::Regular, 1);
    const Permissions linked = entry(user, Kind::Regular, 2);
    const Permissions othersFile = entry(other, Kind::Regular, 1);
    const Permissions othersFolder = entry(other, Kind::Folder, 2);
    const struct {
        const char* what;
        Permissions folder;
        const Permissions* entry;
        bool last;
        Error error;
        bool aboutEntry;
    } cases[] = {
        {"a folder of the user's", mine, &file, true, {}, false},
        {"a folder of the system's", folder(system, false, false, false, false), &file, true, {}, false},
        {"a folder of another user's", folder(other, false, false, false, false), &file, true,
            files::kFolderOfAnotherUser, false},
        {"a folder everyone may write", folder(user, true, false, false, false), &file, true,
            files::kFolderOthersMayWrite, false},
        {"a folder a shared group may write", folder(user, false, true, false, false), &file, true,
            files::kFolderOthersMayWrite, false},
        {"a folder only the owner's own group may write", folder(user, false, true, true, false), &file, true, {},
            false},
        {"a sticky folder, the user's file", shared, &file, true, {}, false},
        {"a sticky folder, a file not there yet", shared, nullptr, true, {}, false},
        {"a sticky folder, another user's file", shared, &othersFile, true, files::kFileOfAnotherUser, true},
        {"a sticky folder, another user's folder", shared, &othersFolder, false, {}, false},
        {"a sticky folder, a file with two names", shared, &linked, true, files::kNamesInSharedFolder, true},
        {"a folder of the user's, a file with two names", mine, &linked, true, {}, false},
        {"a sticky folder a shared group may write", folder(system, false, true, false, true), &othersFile, true,
            files::kFileOfAnotherUser, true},
    };
    for (const auto& c : cases) {
        const files::Refusal refusal = files::swapRule(c.folder, c.entry, c.last);
        EXPECT_EQ(refusal.error, c.error) << c.what;
        if (c.error) {
            EXPECT_EQ(refusal.aboutEntry, c.aboutEntry) << c.what;
        }
    }
}

// The files an install is looked for among: regular files only, and on
// POSIX a link counts as the file it leads to.
TEST(RegularFiles, ListsOnlyTheRegularFilesOfAFolder)
{
    TempDir dir;
    writeBytes(dir / "torrc", "");
    fs::create_directory(dir / "Tor");
    writeBytes(dir / "Tor" / "inner", "");
    std::vector<fs::path> expected = {dir / "torrc"};
#ifndef _WIN32
    fs::create_symlink("torrc", dir / "link");
    fs::create_directory_symlink("Tor", dir / "folder-link");
    fs::create_symlink("missing", dir / "dangling");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    expected.push_back(dir / "link");
#endif
    auto files = platform::regularFilesIn(dir.path());
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    EXPECT_TRUE(platform::regularFilesIn(dir / "missing").empty());
    EXPECT_TRUE(platform::regularFilesIn(dir / "torrc").empty());
}

} // namespace
