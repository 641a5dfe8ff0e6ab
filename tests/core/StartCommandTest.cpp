#include "start/StartCommand.h"

#include "LockHeldElsewhere.h"
#include "platform/Platform.h"
#include "platform/TypedPath.h"
#include "support/Bytes.h"
#include "support/MarkingProgram.h"
#include "support/RecordingShell.h"
#include "support/SystemText.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <cstdlib>

#ifndef _WIN32
#include "support/FileSizeLimit.h"
#endif

namespace {

namespace fs = std::filesystem;
using Focus = start::StartOutcome::Focus;
using testing_support::readBytes;
using testing_support::RecordingShell;
using testing_support::TempDir;
using testing_support::writeBytes;

constexpr std::string_view kTorrc = "# generated\nExitNodes {US}\n";

// A failed launch names the program that is there; Windows names firefox.exe.
#ifdef _WIN32
const std::string kExecute = "Failed to execute firefox.exe: ";
#else
const std::string kExecute = "Failed to execute firefox: ";
#endif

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
        // The system would read "torrc" and the user see something else.
        {"torrc path holding a NUL", "/opt/firefox", std::string("torrc\0.evil", 11), {"DE = Germany"}, false,
            "Failed to read torrc: the path holds a NUL character, which no file name can hold", Focus::Configuration,
            true, std::string(kTorrc), false, ""},
        {"blanks pass the emptiness test", "  ", "torrc", {"DE = Germany", "NL = Netherlands"}, true,
#ifdef _WIN32
            kExecute, Focus::Executable, true, rewritten, true, ""},
#else
            "Failed to execute   : ", Focus::Executable, true, rewritten, true, ""},
#endif
        {"chosen list", "/opt/firefox", "torrc", {"DE = Germany", "NL = Netherlands"}, false, "", Focus::None,
            false, rewritten, true, "Nodes: {DE},{NL}"},
        {"empty chosen list", "/opt/firefox", "torrc", {}, false, "", Focus::None, false,
            "# generated\r\n\r\n", true, "Nodes: 0"},
        {"launch fails after the rewrite", "/opt/firefox", "torrc", {"DE = Germany", "NL = Netherlands"}, true,
            kExecute, Focus::Executable, true, rewritten, true, ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeBytes(dir / "torrc", kTorrc);
        fs::create_directory(dir / "folder");
        RecordingShell shell;
        if (c.shellFails)
            shell.failure = platform::Failure{"No such file or directory"};
        const std::string torrcPath = c.torrcName.empty() ? "" : (dir / c.torrcName).string();

        const auto outcome = start::runStart({c.executable, torrcPath, c.chosen}, shell);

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
    start::StartOutcome outcome;
    {
#ifdef _WIN32
        // Windows: a read-only torrc, which even an administrator may not write.
        fs::permissions(dir / "torrc", fs::perms::owner_write, fs::perm_options::remove);
        const std::string reason = testing_support::system_text::accessDenied();
#else
        // POSIX: root writes read-only files, but no file past this size.
        const testing_support::FileSizeLimit limit(8);
        const std::string reason = "File too large";
#endif
        outcome = start::runStart({"/opt/firefox", (dir / "torrc").string(), {"DE = Germany"}}, shell);
        EXPECT_TRUE(outcome.message.ends_with(": " + reason)) << outcome.message;
    }
    EXPECT_EQ(outcome.message.rfind("Failed to write torrc: ", 0), 0u) << outcome.message;
    EXPECT_EQ(outcome.focus, Focus::Configuration);
    EXPECT_TRUE(outcome.selectAll);
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(readBytes(dir / "torrc"), kTorrc);
    EXPECT_EQ(dir.listing(), "torrc");
}

// Paths arrive as UTF-8 text from the window and reach the system unchanged.
TEST(StartCommand, TakesNonAsciiPaths)
{
    TempDir dir;
    const std::string folder = platform::utf8FromPath(dir.path()) + "/Zoë/Tor Browser 日本";
    fs::create_directories(platform::pathFromUtf8(folder));
    const std::string torrcPath = folder + "/torrc";
    const std::string executable = folder + "/firefox.exe";
    writeBytes(platform::pathFromUtf8(torrcPath), kTorrc);
    RecordingShell shell;

    const auto outcome = start::runStart({executable, torrcPath, {"DE = Germany"}}, shell);

    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.logLine, "Nodes: {DE}");
    EXPECT_EQ(readBytes(platform::pathFromUtf8(torrcPath)), "# generated\r\nExitNodes {DE}\r\n");
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(platform::utf8FromPath(shell.opened.front()), executable);
    EXPECT_EQ(TempDir::listingOf(platform::pathFromUtf8(folder)), "torrc");
    EXPECT_TRUE(fs::is_regular_file(dir.path() / fs::path(u8"Zoë") / fs::path(u8"Tor Browser 日本") / "torrc"));
}

// A program in `folder` that leaves "started" beside itself when it runs.
fs::path markingProgram(const fs::path& folder)
{
#ifdef _WIN32
    return testing_support::makeMarkingProgram(folder / "program.exe");
#else
    return testing_support::makeMarkingProgram(folder / "program");
#endif
}

// The program's path is checked before torrc is touched, as every other
// path that names no program.
TEST(StartCommand, ExecutablePathHoldingANulStartsNothing)
{
    TempDir dir;
    writeBytes(dir / "torrc", kTorrc);
    const auto program = markingProgram(dir / "with-nul");
    start::SystemShell shell;

    const auto outcome = start::runStart({platform::utf8FromPath(program) + std::string(1, '\0') + "/real/firefox",
                                             platform::utf8FromPath(dir / "torrc"), {"DE = Germany"}},
        shell);

#ifdef _WIN32
    EXPECT_EQ(outcome.message, "Failed to execute firefox.exe: the path holds a NUL character, which no file name can hold");
#else
    EXPECT_EQ(outcome.message, "Failed to execute program: the path holds a NUL character, which no file name can hold");
#endif
    EXPECT_EQ(outcome.focus, Focus::Executable);
    EXPECT_TRUE(outcome.selectAll);
    EXPECT_EQ(outcome.logLine, "");
    EXPECT_EQ(readBytes(dir / "torrc"), kTorrc);

    // A launch started later, of the same kind of program, has run to its
    // mark: one the NUL path had started would have left its mark by then.
    const auto control = markingProgram(dir / "control");
    ASSERT_EQ(start::runStart({platform::utf8FromPath(control), platform::utf8FromPath(dir / "torrc"), {}}, shell)
                  .message,
        "");
    ASSERT_TRUE(testing_support::waitForFile(dir / "control" / "started"));
    EXPECT_FALSE(fs::exists(dir / "with-nul" / "started"));
#ifdef _WIN32
    // Windows deletes no running program: the folder is cleaned once it ends.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        std::error_code inUse;
        return fs::remove(control, inUse);
    }));
#endif
}

// Running out of memory anywhere in Start is told as the failure of the step
// it stopped, never thrown at the window.
TEST(StartCommand, AnExceptionIsTheFailureOfTheStepItStopped)
{
    TempDir dir;
    writeBytes(dir / "torrc", kTorrc);
    RecordingShell shell;
    shell.onOpen = [] { throw std::bad_alloc(); };

    const auto outcome = start::runStart({"/opt/firefox", platform::utf8FromPath(dir / "torrc"), {}}, shell);

    EXPECT_EQ(outcome.message, kExecute + "there is not enough memory for it");
    EXPECT_EQ(outcome.focus, Focus::Executable);
    EXPECT_TRUE(outcome.selectAll);
    EXPECT_EQ(outcome.logLine, "");
}

TEST(StartCommand, NulInTorrcIsAReadFailureAndTheFileIsUntouched)
{
    TempDir dir;
    const std::string binary("ExitNodes {US}\n\0\x01\x02", 18);
    writeBytes(dir / "torrc", binary);
    RecordingShell shell;
    const auto outcome = start::runStart({"/opt/firefox", (dir / "torrc").string(), {"DE = Germany"}}, shell);
    EXPECT_EQ(outcome.message.rfind("Failed to read torrc: ", 0), 0u) << outcome.message;
    EXPECT_NE(outcome.message.find("NUL character at byte 15"), std::string::npos) << outcome.message;
    EXPECT_EQ(readBytes(dir / "torrc"), binary);
    EXPECT_TRUE(shell.opened.empty());
}

// Tor Browser keeps torrc in its data folder, where its Tor holds `lock`
// while it runs. Such a Tor ignores a rewrite and may write over it, so Start
// touches nothing then; any other state of the lock lets Start go on.
TEST(StartCommand, RefusesWhileTorHoldsTheLockOfTorrcsFolder)
{
    enum class Lock { None, Free, Folder, HeldElsewhere, HeldBeyondALink };
    struct Case {
        const char* name;
        Lock lock;
        bool refused;
    };
    const Case cases[] = {
        {"no lock file", Lock::None, false},
        {"a lock file nobody holds", Lock::Free, false},
        {"a lock that cannot be probed", Lock::Folder, false},
        {"a lock another process holds", Lock::HeldElsewhere, true},
#ifndef _WIN32
        {"torrc named through a link from another folder", Lock::HeldBeyondALink, true},
#endif
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto folder = dir / "Tor";
        fs::create_directory(folder);
        writeBytes(folder / "torrc", kTorrc);
        fs::path named = folder / "torrc";
        std::optional<LockHeldElsewhere> holder;
        switch (c.lock) {
        case Lock::None:
            break;
        case Lock::Free:
            writeBytes(folder / "lock", "left by an earlier run\n");
            break;
        case Lock::Folder:
            fs::create_directory(folder / "lock");
            break;
        case Lock::HeldBeyondALink:
            fs::create_directory(dir / "elsewhere");
            named = dir / "elsewhere" / "torrc";
            fs::create_symlink(folder / "torrc", named);
            [[fallthrough]];
        case Lock::HeldElsewhere:
            holder.emplace(folder / "lock");
            ASSERT_TRUE(holder->held) << c.name;
            break;
        }
        const std::string listing = TempDir::listingOf(folder);
        const std::string lockBytes = fs::is_regular_file(folder / "lock") ? readBytes(folder / "lock") : "";
        RecordingShell shell;

        const auto outcome = start::runStart({"/opt/firefox", named.string(), {"DE = Germany"}}, shell);

        if (c.refused) {
            EXPECT_EQ(outcome.message, "Tor Browser is running: close it, then press Start again.") << c.name;
            EXPECT_EQ(outcome.logLine, "") << c.name;
            EXPECT_EQ(readBytes(folder / "torrc"), kTorrc) << c.name;
            EXPECT_TRUE(shell.opened.empty()) << c.name;
        } else {
            EXPECT_EQ(outcome.message, "") << c.name;
            EXPECT_EQ(outcome.logLine, "Nodes: {DE}") << c.name;
            EXPECT_EQ(readBytes(folder / "torrc"), "# generated\r\nExitNodes {DE}\r\n") << c.name;
            EXPECT_EQ(shell.opened.size(), 1u) << c.name;
        }
        EXPECT_EQ(outcome.focus, Focus::None) << c.name;
        EXPECT_FALSE(outcome.selectAll) << c.name;
        EXPECT_EQ(TempDir::listingOf(folder), listing) << c.name;
        if (fs::is_regular_file(folder / "lock")) {
            EXPECT_EQ(readBytes(folder / "lock"), lockBytes) << c.name;
        }
        if (c.lock == Lock::HeldBeyondALink) {
            EXPECT_TRUE(fs::is_symlink(named)) << c.name;
        }
    }
}

// Tor leaves its lock file behind when it ends: only the lock goes, and with
// it the reason to refuse.
TEST(StartCommand, GoesOnOnceTorHasEndedAndLeftItsLockFile)
{
    TempDir dir;
    writeBytes(dir / "torrc", kTorrc);
    LockHeldElsewhere tor(dir / "lock");
    ASSERT_TRUE(tor.held);
    RecordingShell shell;
    const start::StartInput input{"/opt/firefox", (dir / "torrc").string(), {"DE = Germany", "NL = Netherlands"}};

    const auto refused = start::runStart(input, shell);
    EXPECT_EQ(refused.message, "Tor Browser is running: close it, then press Start again.");
    EXPECT_EQ(readBytes(dir / "torrc"), kTorrc);
    EXPECT_TRUE(shell.opened.empty());

    tor.release();
    ASSERT_TRUE(fs::exists(dir / "lock"));
    const auto started = start::runStart(input, shell);
    EXPECT_EQ(started.message, "");
    EXPECT_EQ(started.logLine, "Nodes: {DE},{NL}");
    EXPECT_EQ(readBytes(dir / "torrc"), "# generated\r\nExitNodes {DE},{NL}\r\n");
    EXPECT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(dir.listing(), "lock torrc");
}

// Start never edits a file torrc includes, so when one sets ExitNodes no
// value Start could write would be the one Tor uses: it stops before writing.
TEST(StartCommand, AnIncludedFileThatSetsExitNodesStopsStartBeforeAnyWrite)
{
    struct Case {
        const char* name;
        std::string include;  // the %include line, "$" standing for the test folder
        std::string setting;  // the line in the included file, "" = none
        std::string named;    // the file the message names, below the test folder
        std::string line;
    };
    const Case cases[] = {
        {"a file by its full path", "%include $/extra/exits.conf", "ExitNodes {RU}", "extra/exits.conf", "2"},
        {"a prefixed include", "  +%include $/extra/exits.conf", "exitnodes {ru}", "extra/exits.conf", "2"},
        {"a folder", "%include $/extra", "/ExitNodes", "extra/exits.conf", "2"},
        {"a pattern", "%include $/e*/*.conf", "+ExitNo {RU}", "extra/exits.conf", "2"},
        {"an include inside an include", "%include $/extra/outer", "ExitNodes {RU}", "extra/exits.conf", "2"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string folder = platform::utf8FromPath(dir.path());
        fs::create_directories(dir / "extra");
        writeBytes(dir / "extra" / "exits.conf", "# note\n" + c.setting + "\n");
        writeBytes(dir / "extra" / ".hidden", "ExitNodes {CA}\n");
        std::string include = c.include;
        if (const auto at = include.find('$'); at != std::string::npos)
            include.replace(at, 1, folder);
        if (std::string(c.name) == "an include inside an include") {
            writeBytes(dir / "outer", "%include " + folder + "/extra/exits.conf\n");
            include = "%include " + folder + "/outer";
        }
        const std::string before = "ExitNodes {US}\n" + include + "\n";
        writeBytes(dir / "torrc", before);
        RecordingShell shell;

        const auto outcome
            = start::runStart({"/opt/firefox", platform::utf8FromPath(dir / "torrc"), {"DE = Germany"}}, shell);

        // The path as Start reached it, which on Windows may mix separators.
        const std::string head = "Failed to read torrc: ExitNodes is set on line " + c.line + " of \u2068";
        const std::string tail
            = "\u2069, which torrc includes. Start changes torrc only: remove that line, then press Start again.";
        ASSERT_TRUE(outcome.message.starts_with(head) && outcome.message.ends_with(tail)) << c.name << ": " << outcome.message;
        const std::string named = outcome.message.substr(head.size(), outcome.message.size() - head.size() - tail.size());
        EXPECT_TRUE(fs::equivalent(platform::pathFromUtf8(named), dir.path() / platform::pathFromUtf8(c.named)))
            << c.name << ": " << named;
        EXPECT_EQ(outcome.focus, Focus::Configuration) << c.name;
        EXPECT_TRUE(outcome.selectAll) << c.name;
        EXPECT_EQ(outcome.logLine, "") << c.name;
        EXPECT_EQ(readBytes(dir / "torrc"), before) << c.name;
        EXPECT_TRUE(shell.opened.empty()) << c.name;
    }
}

TEST(StartCommand, IncludedFilesWithoutExitNodesAreReadButNotWritten)
{
    TempDir dir;
    writeBytes(dir / "extra.conf", "ExcludeExitNodes {de}\n# ExitNodes {RU}\n");
    const std::string include = "%include " + platform::utf8FromPath(dir / "extra.conf");
    writeBytes(dir / "torrc", include + "\nExitNodes {US}\n");
    RecordingShell shell;

    const auto outcome
        = start::runStart({"/opt/firefox", platform::utf8FromPath(dir / "torrc"), {"DE = Germany"}}, shell);

    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.logLine, "Nodes: {DE}");
    EXPECT_EQ(outcome.exclusionLine, "Excluded by torrc: DE (ExcludeExitNodes)");
    EXPECT_EQ(readBytes(dir / "torrc"), include + "\r\nExitNodes {DE}\r\n");
    EXPECT_EQ(readBytes(dir / "extra.conf"), "ExcludeExitNodes {de}\n# ExitNodes {RU}\n");
}

// Tor honours an exclusion over ExitNodes: the log must not let the choice
// look as if it were in force for an excluded country.
TEST(StartCommand, NamesChosenCountriesThatTorrcExcludes)
{
    struct Case {
        std::string torrc;
        std::vector<std::string> chosen;
        std::string line;
    };
    const std::vector<std::string> germanyNetherlands = {"DE = Germany", "NL = Netherlands"};
    const Case cases[] = {
        {"ExcludeExitNodes {DE}\n", {"DE = Germany"}, "Excluded by torrc: DE (ExcludeExitNodes)"},
        {"excludenodes {de},{fr}\n", germanyNetherlands, "Excluded by torrc: DE (ExcludeNodes)"},
        {"ExcludeNodes {NL}\nExcludeExitNode {DE}\n", germanyNetherlands,
            "Excluded by torrc: DE (ExcludeExitNodes), NL (ExcludeNodes)"},
        {"ExcludeExitNodes {NL}, {DE}\nExcludeNodes {DE}\n", germanyNetherlands,
            "Excluded by torrc: DE (ExcludeNodes, ExcludeExitNodes), NL (ExcludeExitNodes)"},
        {"ExcludeExitNodes {NL},\\\n  {DE}\n", germanyNetherlands, "Excluded by torrc: DE, NL (ExcludeExitNodes)"},
        {"ExcludeExitNodes \"{DE}\"\n", {"DE = Germany"}, "Excluded by torrc: DE (ExcludeExitNodes)"},
        // Cleared, commented, in another option or not a country: no exclusion.
        {"ExcludeExitNodes {DE}\n/ExcludeExitNodes\nExcludeExitNodes {FR}\n", germanyNetherlands, ""},
        {"# ExcludeExitNodes {DE}\nExcludeExitNodes {FR} # {DE}\n", germanyNetherlands, ""},
        {"ExitNodes {DE}\nEntryNodes {DE}\nExcludeExitNodes DE,{DEU},de\n", germanyNetherlands, ""},
        {"# old \rExcludeExitNodes {DE}\n", {"DE = Germany"}, ""},
        {"ExcludeExitNodes {DE}\n", {}, ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeBytes(dir / "torrc", c.torrc);
        RecordingShell shell;
        const auto outcome = start::runStart({"/opt/firefox", platform::utf8FromPath(dir / "torrc"), c.chosen}, shell);
        EXPECT_EQ(outcome.message, "") << c.torrc;
        EXPECT_EQ(outcome.exclusionLine, c.line) << c.torrc;
    }
}

// Both paths are judged before torrc is touched: a browser the system cannot
// start as a program, or a torrc that is no full path of a file, leaves
// torrc as it was and starts nothing. "{dir}" stands for the test's folder.
TEST(StartCommand, PathsThatCannotWorkAreRefusedBeforeTorrcIsTouched)
{
    TempDir dir;
    const std::string folder = platform::utf8FromPath(dir.path());
    const auto marker = [&](const std::string& name) { return dir / (name + "-started"); };
    fs::create_directory(dir / "folder");
    struct Case {
        std::string browser; // "" = a program that runs
        std::string torrc;   // "" = the test's torrc
        std::string message;
        Focus focus;
    };
#ifdef _WIN32
    const auto program = platform::utf8FromPath(markingProgram(dir / "program"));
    const std::string notAProgram = "not a program; choose Tor Browser's firefox.exe with the \"...\" button";
    // Each would start something if opened: the system's browser outside
    // Tor, cmd.exe, a shortcut's target.
    writeBytes(dir / "start.url", "[InternetShortcut]\r\nURL=file:///" + program + "\r\n");
    writeBytes(dir / "start.cmd", "@echo started> \"%~dp0start.cmd-started\"\r\n");
    writeBytes(dir / "start.html", "<meta http-equiv=refresh content=\"0;url=http://127.0.0.1:9/\">\n");
    writeBytes(dir / "start.lnk", std::string("L\0\0\0", 4));
    const std::string prefix = "Failed to execute firefox.exe: ";
    const Case cases[] = {
        {"{dir}\\start.url", "", prefix + "\u2068{dir}\\start.url\u2069: " + notAProgram, Focus::Executable},
        {"{dir}\\start.cmd", "", prefix + "\u2068{dir}\\start.cmd\u2069: " + notAProgram, Focus::Executable},
        {"{dir}\\start.html", "", prefix + "\u2068{dir}\\start.html\u2069: " + notAProgram, Focus::Executable},
        {"{dir}\\start.lnk", "", prefix + "\u2068{dir}\\start.lnk\u2069: " + notAProgram, Focus::Executable},
        {"\\\\.\\pipe\\firefox.exe", "", prefix + "\u2068\\\\.\\pipe\\firefox.exe\u2069: " + notAProgram,
            Focus::Executable},
        {"{dir}\\COM1.exe", "", prefix + "\u2068{dir}\\COM1.exe\u2069: " + notAProgram, Focus::Executable},
        {"{dir}\\missing.exe", "", prefix + "\u2068{dir}\\missing.exe\u2069: " + testing_support::system_text::fileNotFound(),
            Focus::Executable},
        {"firefox.exe", "",
            prefix + "\u2068firefox.exe\u2069: not a full path; choose Tor Browser's firefox.exe with the \"...\" button",
            Focus::Executable},
        {"", "torrc",
            "Failed to read torrc: \u2068torrc\u2069: not a full path; choose Tor Browser's torrc with the \"...\" button",
            Focus::Configuration},
        {"", "{dir}\\NUL.conf",
            "Failed to read torrc: \u2068{dir}\\NUL.conf\u2069: names a device, not a file; choose Tor Browser's torrc "
            "with the \"...\" button",
            Focus::Configuration},
        {"", "\\\\.\\pipe\\torrc",
            "Failed to read torrc: \u2068\\\\.\\pipe\\torrc\u2069: names a device, not a file; choose Tor Browser's torrc "
            "with the \"...\" button",
            Focus::Configuration},
    };
#else
    const auto program = platform::utf8FromPath(markingProgram(dir / "program"));
    const std::string choose = "; choose Tor Browser's start-tor-browser with the \"...\" button";
    const std::string script = "#!/bin/sh\ntouch \"$0-started\"\n";
    // Tor Browser's own .desktop file is executable; a copy that lost the
    // bit, or any other, is not.
    writeBytes(dir / "start.desktop", "[Desktop Entry]\nExec=sh -c 'touch \"$0-started\"'\n");
    writeBytes(dir / "exec.desktop", "[Desktop Entry]\nExec=sh -c 'touch \"$0-started\"'\n");
    fs::permissions(dir / "exec.desktop", fs::perms::owner_all);
    // Shown as "firefoxlru.exe" were the override not made visible.
    writeBytes(dir / "firefox\u202Eexe.url", script);
    fs::permissions(dir / "firefox\u202Eexe.url", fs::perms::owner_all);
    const Case cases[] = {
        {"start-tor-browser", "", "Failed to execute start-tor-browser: \u2068start-tor-browser\u2069: not a full path" + choose,
            Focus::Executable},
        {"~", "", "Failed to execute ~: \u2068~\u2069: not a full path" + choose, Focus::Executable},
        {"{dir}/missing", "", "Failed to execute missing: \u2068{dir}/missing\u2069: No such file or directory",
            Focus::Executable},
        {"{dir}/folder/", "", "Failed to execute folder: \u2068{dir}/folder/\u2069: is a folder, not a program",
            Focus::Executable},
        {"{dir}/start.desktop", "", "Failed to execute start.desktop: \u2068{dir}/start.desktop\u2069: Permission denied",
            Focus::Executable},
        {"{dir}/exec.desktop", "", "Failed to execute exec.desktop: \u2068{dir}/exec.desktop\u2069: Exec format error",
            Focus::Executable},
        {"/dev/null", "", "Failed to execute null: \u2068/dev/null\u2069: not a program" + choose, Focus::Executable},
        {"{dir}/firefox\u202Eexe.url", "",
            "Failed to execute \u2068firefox\\u202Eexe.url\u2069: \u2068{dir}/firefox\\u202Eexe.url\u2069: the name holds "
            "control characters" + choose,
            Focus::Executable},
        {"", "torrc",
            "Failed to read torrc: \u2068torrc\u2069: not a full path; choose Tor Browser's torrc with the \"...\" button",
            Focus::Configuration},
    };
#endif
    const auto expand = [&](std::string text) {
        if (const auto at = text.find("{dir}"); at != std::string::npos)
            text.replace(at, 5, folder);
        return text;
    };
    writeBytes(dir / "torrc", kTorrc);
    start::SystemShell shell;
    for (const auto& c : cases) {
        const std::string browser = c.browser.empty() ? program : expand(c.browser);
        const std::string torrcPath = c.torrc.empty() ? folder + "/torrc" : expand(c.torrc);
        const auto outcome = start::runStart({browser, torrcPath, {"DE = Germany"}}, shell);
        EXPECT_EQ(outcome.message, expand(c.message)) << browser;
        EXPECT_EQ(outcome.focus, c.focus) << browser;
        EXPECT_TRUE(outcome.selectAll) << browser;
        EXPECT_EQ(readBytes(dir / "torrc"), kTorrc) << browser;
    }
    // A program started after the refusals has run: one refused would have too.
    ASSERT_EQ(start::runStart({program, folder + "/torrc", {}}, shell).message, "");
    ASSERT_TRUE(testing_support::waitForFile(dir / "program" / "started"));
    for (const char* name : {"start.desktop", "exec.desktop", "start.cmd", "start.url", "firefox\u202Eexe.url"})
        EXPECT_FALSE(fs::exists(marker(name))) << name;
#ifdef _WIN32
    EXPECT_TRUE(testing_support::waitUntil([&] {
        std::error_code inUse;
        return fs::remove(platform::pathFromUtf8(program), inUse);
    }));
#endif
}

#ifndef _WIN32
// "~/" is the home folder in both boxes, as the README writes the paths.
TEST(StartCommand, ATildeLeadsToTheHomeFolder)
{
    TempDir dir;
    writeBytes(dir / "torrc", kTorrc);
    markingProgram(dir / "Browser");
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", (dir.path().string() + "/").c_str(), 1);
    start::SystemShell shell;
    const auto outcome = start::runStart({"~/Browser/program", "~/torrc", {"DE = Germany"}}, shell);
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.logLine, "Nodes: {DE}");
    EXPECT_EQ(readBytes(dir / "torrc"), "# generated\r\nExitNodes {DE}\r\n");
    EXPECT_TRUE(testing_support::waitForFile(dir / "Browser" / "started"));
}
#endif

// What torrc's %include names is judged by its text, before it is joined to
// torrc's folder: Tor would read the share, so a check must not read a local
// file in its place, nor authenticate to the host.
TEST(StartCommand, NetworkAndDevicePathsThatAFileNamesAreNotOpened)
{
    const struct {
        std::string text;
        std::string reason; // "" = opened as any other file
    } cases[] = {
#ifdef _WIN32
        {"\\\\host\\share\\x", "Quellmark will not open a network path to check it"},
        {"//127.0.0.1/share/x", "Quellmark will not open a network path to check it"},
        {"\\\\?\\UNC\\host\\share\\x", "Quellmark will not open a network path to check it"},
        {"\\\\.\\pipe\\torrc", "names a device, not a file"},
        {"\\\\?\\GLOBALROOT\\Device\\Null", "names a device, not a file"},
        {"C:\\Tor\\torrc.d\\COM1.conf", "names a device, not a file"},
        {"torrc.d\\aux", "names a device, not a file"},
#else
        {"\\\\host\\share\\x", ""},
        {"/dev/null", ""},
#endif
        {"C:\\Tor\\torrc.d\\exits.conf", ""},
        {"torrc.d/*.conf", ""},
    };
    for (const auto& c : cases) {
        const auto failure = platform::unopenedNamedPath(c.text);
        EXPECT_EQ(failure ? failure->text : "", c.reason.empty() ? "" : platform::isolated(c.text) + ": " + c.reason)
            << c.text;
    }
}

} // namespace
