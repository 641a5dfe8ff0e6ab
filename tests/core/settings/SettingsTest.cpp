/*
 * Runs settings::load and settings::save on real files in temporary folders. load returns the
 * choices, the paths and a snapshot of what it saw; save compares the window's values with that
 * snapshot and writes those that differ, into whatever the file holds by then. So a test loads
 * first, may change the file or the values, then saves with the loaded snapshot and compares bytes
 * and folder listing. The shorter save call passes no snapshot. Failures come back as a message,
 * and a refused save must leave the user's file as it was.
 */
#include "settings/Settings.h"

#include "FailureMessage.h"
#include "platform/Platform.h"
#include "support/Bytes.h"
#include "support/SystemText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using settings_testing::isFailureMessage;
using testing_support::fixture;
using testing_support::hex;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

// The paths a window already holds before it loads. They differ from the /x and /y paths used in
// the files, so a test can tell a kept path from one that was read.
const std::string kCurrentExecutable = "/current/browser";
const std::string kCurrentConfiguration = "/current/torrc";
const std::vector<std::string> kGermanyAndNetherlands = {"DE = Germany", "NL = Netherlands"};

settings::LoadOutcome loadFrom(const TempDir& folder)
{
    return settings::load(folder.path(), kCurrentExecutable, kCurrentConfiguration);
}

TEST(SettingsFirstRun, LoadWithoutAFileChangesNothing)
{
    const TempDir folder;
    const auto outcome = loadFrom(folder);
    // A missing file is a normal first run: fileFound is false, but there is no message, and the
    // current paths come back. load must not create the file either, as the empty listing shows.
    EXPECT_FALSE(outcome.fileFound);
    EXPECT_FALSE(outcome.message.has_value());
    EXPECT_FALSE(outcome.exitGiven);
    EXPECT_TRUE(outcome.chosenEntries.empty());
    EXPECT_EQ(outcome.executable, kCurrentExecutable);
    EXPECT_EQ(outcome.configuration, kCurrentConfiguration);
    EXPECT_EQ(folder.listing(), "");
}

TEST(SettingsFirstRun, SaveCreatesTheFile)
{
    const TempDir folder;
    const auto loaded = loadFrom(folder);
    // The snapshot of a load that found no file still lets save write a complete new one.
    EXPECT_EQ(settings::save(folder.path(), loaded.snapshot, kGermanyAndNetherlands, "/x/firefox", "/x/torrc"),
        std::nullopt);
    EXPECT_EQ(hex(readBytes(folder / "Quellmark.ini")), hex(fixture("settings/first-run.ini")));
    EXPECT_EQ(folder.listing(), "Quellmark.ini");
}

// What one fixture should load as; the same cases are also used for the test that saves the loaded
// values again.
struct FileCase {
    std::string_view name;
    std::string_view fixture;
    std::vector<std::string> entries;
    std::string executable;
};

class SettingsFile : public testing::TestWithParam<FileCase> {};

TEST_P(SettingsFile, LoadsChoicesAndPaths)
{
    const TempDir folder;
    const auto bytes = fixture(GetParam().fixture);
    writeBytes(folder / "Quellmark.ini", bytes);
    const auto outcome = loadFrom(folder);
    EXPECT_TRUE(outcome.fileFound);
    // gtest evaluates the streamed part when the check fails, so the message is dereferenced only
    // when there is one.
    EXPECT_FALSE(outcome.message.has_value()) << *outcome.message;
    EXPECT_TRUE(outcome.exitGiven);
    EXPECT_EQ(testing_support::strings(outcome.chosenEntries), GetParam().entries);
    EXPECT_EQ(outcome.executable, GetParam().executable);
    EXPECT_EQ(outcome.configuration, "/x/torrc");
    // Loading is read-only: blanks, comments and line ends that the parser skips must still be in
    // the file.
    EXPECT_EQ(hex(readBytes(folder / "Quellmark.ini")), hex(bytes));
}

// Whatever the user wrote by hand stays as written while its values stand.
TEST_P(SettingsFile, SavingWhatWasLoadedLeavesItAsItIs)
{
    const TempDir folder;
    const auto bytes = fixture(GetParam().fixture);
    writeBytes(folder / "Quellmark.ini", bytes);
    const auto loaded = loadFrom(folder);
    // Values go back exactly as loaded, with the snapshot of the same load, so nothing counts as
    // changed.
    EXPECT_EQ(settings::save(folder.path(), loaded.snapshot, testing_support::strings(loaded.chosenEntries),
                  loaded.executable, loaded.configuration),
        std::nullopt);
    EXPECT_EQ(hex(readBytes(folder / "Quellmark.ini")), hex(bytes));
    EXPECT_EQ(folder.listing(), "Quellmark.ini");
}

// The hand-edited files differ only in their line ends: no mark, other case,
// blanks, comments, text before the first section, a section named twice.
INSTANTIATE_TEST_SUITE_P(Fixtures, SettingsFile, testing::Values(
    FileCase{"AsWritten", "settings/first-run.ini", kGermanyAndNetherlands, "/x/firefox"},
    FileCase{"HandEditedLineFeeds", "settings/hand-edited-lf.ini", kGermanyAndNetherlands, "/x/fire fox"},
    FileCase{"HandEditedCarriageReturns", "settings/hand-edited-cr.ini", kGermanyAndNetherlands, "/x/fire fox"}),
    [](const auto& info) { return std::string(info.param.name); });

// exitGiven tells "no choice stored" from "a choice stored that names no known country". The first
// covers both a missing key and an empty value.
struct ExitCase {
    std::string_view name;
    std::optional<std::string_view> exit; // nullopt: no Exit key at all
    std::vector<std::string> entries;
    bool exitGiven;
};

class SettingsExit : public testing::TestWithParam<ExitCase> {};

TEST_P(SettingsExit, ChoosesKnownCodesAndAlwaysLoadsPaths)
{
    const auto& param = GetParam();
    const TempDir folder;
    // The Exit line is left out altogether for nullopt, while an empty text still writes "Exit=".
    std::string text = "[Quellmark]\r\n";
    if (param.exit)
        text += "Exit=" + std::string(*param.exit) + "\r\n";
    text += "Exec=/x/firefox\r\nConf=/x/torrc\r\n";
    writeBytes(folder / "Quellmark.ini", text);

    const auto outcome = loadFrom(folder);
    // Whatever Exit holds, the two paths after it must still load.
    EXPECT_EQ(outcome.exitGiven, param.exitGiven);
    EXPECT_EQ(testing_support::strings(outcome.chosenEntries), param.entries);
    EXPECT_EQ(outcome.executable, "/x/firefox");
    EXPECT_EQ(outcome.configuration, "/x/torrc");
}

// "D""E" in quotes reads as D"E, three characters, so it is skipped and NL alone remains. The
// value "||" holds nothing but empty items, yet it counts as given. Lower-case de is no code here,
// although key and section names ignore case.
INSTANTIATE_TEST_SUITE_P(Values, SettingsExit, testing::Values(
    ExitCase{"UnknownAndMisshapenSkipped", "DE|NL|XX|D|DEU", kGermanyAndNetherlands, true},
    ExitCase{"LowerCaseIsUnknown", "de", {}, true},
    ExitCase{"RepeatsKept", "DE|DE", {"DE = Germany", "DE = Germany"}, true},
    ExitCase{"Quoted", "\"DE\"|\"NL\"", kGermanyAndNetherlands, true},
    ExitCase{"DoubledQuoteMakesThreeCharacters", "\"D\"\"E\"|\"NL\"", {"NL = Netherlands"}, true},
    ExitCase{"BlankSeparated", "DE NL", kGermanyAndNetherlands, true},
    ExitCase{"TabSeparated", "DE\tNL", kGermanyAndNetherlands, true},
    ExitCase{"BlanksAroundBars", " DE | NL ", kGermanyAndNetherlands, true},
    ExitCase{"OnlyBars", "||", {}, true},
    ExitCase{"Empty", "", {}, false},
    ExitCase{"Absent", std::nullopt, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// before and after name fixtures, not file contents. When both name the same fixture, the save
// must change nothing.
struct RewriteCase {
    std::string_view name;
    std::string_view before;
    std::string_view after;
    // What the window holds at close; it started with empty paths.
    std::vector<std::string> entries;
    std::string executable;
    std::string configuration;
};

class SettingsRewrite : public testing::TestWithParam<RewriteCase> {};

TEST_P(SettingsRewrite, ChangesOnlyTheLinesOfItsKeys)
{
    const auto& param = GetParam();
    const TempDir folder;
    writeBytes(folder / "Quellmark.ini", fixture(param.before));
    // Empty current paths match a window that starts with nothing filled in. In the case without a
    // section the window still holds nothing at close, so save finds no difference and adds no
    // section.
    const auto loaded = settings::load(folder.path(), "", "");
    EXPECT_FALSE(loaded.message.has_value()) << *loaded.message;
    EXPECT_EQ(settings::save(folder.path(), loaded.snapshot, param.entries, param.executable, param.configuration),
        std::nullopt);
    EXPECT_EQ(hex(readBytes(folder / "Quellmark.ini")), hex(fixture(param.after)));
    EXPECT_EQ(folder.listing(), "Quellmark.ini");
}

// A file without the [Quellmark] line, as a user who types the README's
// example may leave it, reads as no settings; its lines are kept all the same.
INSTANTIATE_TEST_SUITE_P(Fixtures, SettingsRewrite,
    testing::Values(RewriteCase{"OtherSectionsAndLinesBeforeTheFirstKept", "settings/rewrite-before.ini",
                        "settings/rewrite-after.ini", kGermanyAndNetherlands, "/x/firefox", "/x/torrc"},
        RewriteCase{"CommentsAndBlankLinesKept", "settings/commented-before.ini", "settings/commented-after.ini",
            kGermanyAndNetherlands, "/x/firefox", "/x/torrc"},
        RewriteCase{"KeysWithoutTheirSectionKept", "settings/no-section-before.ini", "settings/no-section-before.ini",
            {}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The inode on POSIX: a file put in place of another has a new one.
std::uintmax_t fileIdentity(const std::filesystem::path& path)
{
#ifdef _WIN32
    (void)path;
    // There is no identity to compare here, so the check on it holds by itself and the bytes and
    // the time have to show that the file was left alone.
    return 0;
#else
    struct stat status {};
    // EXPECT because the function returns a value; a failed stat still fails the test.
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_ino;
#endif
}

// unreadExit is the log line about Exit items that were not understood, or nullopt when there is
// nothing to tell.
struct HandWrittenCase {
    std::string_view name;
    std::string_view fixture;
    std::vector<std::string> entries;
    std::string executable;
    std::optional<std::string> unreadExit;
};

class SettingsHandWritten : public testing::TestWithParam<HandWrittenCase> {};

// What the window cannot show is named in the log, and with nothing changed
// the file is not even replaced: same bytes, same file, same time.
TEST_P(SettingsHandWritten, ShowsWhatItCanAndLeavesTheFileAlone)
{
    const auto& param = GetParam();
    const TempDir folder;
    const auto ini = folder / "Quellmark.ini";
    const auto bytes = fixture(param.fixture);
    writeBytes(ini, bytes);
    // An hour back: a file replaced within the clock's step would look the same.
    const auto written = std::filesystem::last_write_time(ini) - std::chrono::hours(1);
    // The time is set before the load and derived from the file's own stamp by whole hours, so the
    // file system can store it exactly and the later comparison can ask for equality.
    std::filesystem::last_write_time(ini, written);
    const auto identity = fileIdentity(ini);

    const auto loaded = loadFrom(folder);
    EXPECT_FALSE(loaded.message.has_value()) << *loaded.message;
    EXPECT_EQ(testing_support::strings(loaded.chosenEntries), param.entries);
    EXPECT_EQ(loaded.executable, param.executable);
    EXPECT_EQ(loaded.configuration, "/x/torrc");
    EXPECT_EQ(loaded.unreadExit, param.unreadExit);

    // In the lower-case file this passes an empty choice while Exit holds de and nl. Compared with
    // the file that would look like a change and wipe the line; compared with the snapshot it is
    // none.
    EXPECT_EQ(settings::save(folder.path(), loaded.snapshot, testing_support::strings(loaded.chosenEntries),
                  loaded.executable, loaded.configuration),
        std::nullopt);
    EXPECT_EQ(hex(readBytes(ini)), hex(bytes));
    EXPECT_EQ(fileIdentity(ini), identity);
    EXPECT_EQ(std::filesystem::last_write_time(ini), written);
}

// The log text gives the line of the Exit key and lists the items as written, so a quoted "DE|NL"
// appears as one item with its quotes. In the quoted file the current executable is expected back,
// since that load takes no path for Exec.
INSTANTIATE_TEST_SUITE_P(Fixtures, SettingsHandWritten,
    testing::Values(HandWrittenCase{"CommentAfterTheHeader", "settings/hand-written-header-comment.ini",
                        {"DE = Germany"}, "/x/firefox", std::nullopt},
        HandWrittenCase{"CommentAfterTheValue", "settings/hand-written-comment-after-value.ini", {"DE = Germany"},
            "/x/firefox", std::nullopt},
        HandWrittenCase{"LowerCaseCodes", "settings/hand-written-lower-case.ini", {}, "/x/firefox",
            "Quellmark.ini line 2: not read from Exit: de, nl"},
        HandWrittenCase{"QuotedCodes", "settings/hand-written-quoted.ini", {"SE = Sweden"}, kCurrentExecutable,
            "Quellmark.ini line 3: not read from Exit: \"DE|NL\", xx"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsHandWritten, ChangedValueTakesItsLineInTheCommentedSection)
{
    const TempDir folder;
    writeBytes(folder / "Quellmark.ini", fixture("settings/hand-written-header-comment.ini"));
    const auto loaded = loadFrom(folder);
    // One country is added and both paths stay, so the Exit line is the one to be rewritten. The
    // comment behind the header must not keep save from finding the section and adding a second
    // one.
    EXPECT_EQ(settings::save(folder.path(), loaded.snapshot, {"AR = Argentina", "DE = Germany"}, loaded.executable,
                  loaded.configuration),
        std::nullopt);
    EXPECT_EQ(hex(readBytes(folder / "Quellmark.ini")), hex(fixture("settings/hand-written-header-comment-AR.ini")));
}

// Two windows on one file: what one saved, the other keeps unless it
// changed that value itself.
TEST(SettingsTwoWindows, EachWritesOnlyWhatItChanged)
{
    const TempDir folder;
    const auto ini = folder / "Quellmark.ini";
    writeBytes(ini, "[Quellmark]\r\nExit=DE\r\nExec=/x/firefox\r\nConf=/x/torrc\r\n");
    // Both snapshots are taken before either save, so both hold Exit=DE and Exec=/x/firefox.
    const auto first = loadFrom(folder);
    const auto second = loadFrom(folder);

    ASSERT_EQ(settings::save(folder.path(), first.snapshot, {"AR = Argentina", "DE = Germany"}, "/x/firefox",
                  "/x/torrc"),
        std::nullopt);
    // The second window's choice is still DE, as in its snapshot, so Exit keeps the first window's
    // AR|DE. Its browser path differs from the snapshot, so Exec is written.
    ASSERT_EQ(settings::save(folder.path(), second.snapshot, {"DE = Germany"}, "/y/browser", "/x/torrc"), std::nullopt);
    EXPECT_EQ(readBytes(ini), "[Quellmark]\r\nExit=AR|DE\r\nExec=/y/browser\r\nConf=/x/torrc\r\n");

    // A second save from the same window compares with the first one's.
    const auto saved = settings::savedSnapshot({"DE = Germany"}, "/y/browser", "/x/torrc");
    // Another window's choice arrives in between. This window holds DE, the same as its last save,
    // so SE stays.
    writeBytes(ini, "[Quellmark]\r\nExit=SE\r\nExec=/y/browser\r\nConf=/x/torrc\r\n");
    ASSERT_EQ(settings::save(folder.path(), saved, {"DE = Germany"}, "/y/browser", "/x/torrc"), std::nullopt);
    EXPECT_EQ(readBytes(ini), "[Quellmark]\r\nExit=SE\r\nExec=/y/browser\r\nConf=/x/torrc\r\n");
}

// Reading trims blanks around a value: a path that has them is quoted.
TEST(SettingsPaths, KeepTheirBlanksAndQuotesThroughSaveAndLoad)
{
    struct Case {
        std::string path;
        std::string line;
    };
    // Loading takes off one pair of quotes around a value. A path that has such a pair of its own
    // therefore gets a second one on saving, or it would come back without quotes. Blanks inside a
    // path need none, and a single quote mark is no pair, so it is written as it is.
    const Case cases[] = {
        {"/x/tor browser/start ", "Exec=\"/x/tor browser/start \""},
        {" C:\\Tor Browser\\firefox.exe", "Exec=\" C:\\Tor Browser\\firefox.exe\""},
        {"\"/x/quoted\"", "Exec=\"\"/x/quoted\"\""},
        {"/x/fire fox", "Exec=/x/fire fox"},
        {"\"", "Exec=\""},
    };
    for (const auto& c : cases) {
        const TempDir folder;
        ASSERT_EQ(settings::save(folder.path(), {}, c.path, "/x/torrc"), std::nullopt);
        // The line breaks on both sides make this a match of the whole line, so stray quotes or
        // blanks at its ends would fail.
        EXPECT_NE(readBytes(folder / "Quellmark.ini").find("\r\n" + c.line + "\r\n"), std::string::npos) << c.path;
        // The line alone does not prove the rule: writing and reading have to agree on the quotes.
        EXPECT_EQ(loadFrom(folder).executable, c.path);
    }
    // As Windows' own profile functions read a hand-written one.
    const TempDir folder;
    // This path has no blanks at its ends, so save would not have quoted it. Load must take the
    // quotes off all the same.
    writeBytes(folder / "Quellmark.ini", "[Quellmark]\nConf=\"C:\\Tor Browser\\torrc\"\n");
    EXPECT_EQ(loadFrom(folder).configuration, "C:\\Tor Browser\\torrc");
}

TEST(SettingsRewriteValues, NoChoicesSavesAnEmptyExit)
{
    const TempDir folder;
    writeBytes(folder / "Quellmark.ini", fixture("settings/first-run.ini"));
    // Without choices the Exit key stays in the file with an empty value; the line is not removed.
    EXPECT_EQ(settings::save(folder.path(), {}, "/y/browser", "/y/torrc"), std::nullopt);
    EXPECT_EQ(hex(readBytes(folder / "Quellmark.ini")),
        hex("\xEF\xBB\xBF[Quellmark]\r\nExit=\r\nExec=/y/browser\r\nConf=/y/torrc\r\n\r\n"));

    const auto outcome = loadFrom(folder);
    // An empty Exit reads as not given, so a saved "no choice" and a missing key load alike.
    EXPECT_FALSE(outcome.exitGiven);
    EXPECT_EQ(outcome.executable, "/y/browser");
    EXPECT_EQ(outcome.configuration, "/y/torrc");
}

// A value is one line of the file: what a line break or NUL in it would
// make of the file is never written.
TEST(SettingsRewriteValues, RefusesValuesThatWouldBreakTheirLine)
{
    struct Case {
        const char* name;
        std::string executable;
        std::string configuration;
        std::string reason;
    };
    // A lone \r is refused as well, since the reader ends a line there. The NUL text is built with
    // a length because a plain C string would end at the NUL and hide the case. The reason names
    // the key, not the value.
    const Case cases[] = {
        {"pasted lines", "/x/browser.sh\n[Quellmark]\nExit=US\nConf=/etc/evil\n[Injected]\nx=1", "/x/torrc",
            "the value of Exec holds a line break, which the file cannot keep"},
        {"copied with its line end", "/x/browser.sh", "/x/torrc\r",
            "the value of Conf holds a line break, which the file cannot keep"},
        {"NUL", std::string("/x/evil.sh\0/x/start-tor-browser", 32), "/x/torrc",
            "the value of Exec holds a NUL character, which the file cannot keep"},
    };
    for (const auto& c : cases) {
        const TempDir folder;
        const auto before = fixture("settings/rewrite-before.ini");
        writeBytes(folder / "Quellmark.ini", before);

        // The countries passed here are valid and could be written, but one bad value refuses the
        // whole save, so the file never holds half of the new settings.
        EXPECT_EQ(settings::save(folder.path(), kGermanyAndNetherlands, c.executable, c.configuration),
            "Failed to write Quellmark.ini: " + c.reason) << c.name;

        EXPECT_EQ(hex(readBytes(folder / "Quellmark.ini")), hex(before)) << c.name;
        EXPECT_EQ(folder.listing(), "Quellmark.ini") << c.name;
    }
}

// The program keeps its settings in its own folder, wherever it was put.
TEST(SettingsFolder, TakesNonAsciiNamesAndPaths)
{
    const TempDir dir;
    // The folder is created through the platform's UTF-8 conversion but read back further down
    // through a u8 literal. On Windows a plain narrow string would go through the code page, so a
    // wrong conversion shows as a file that is not found.
    const auto folder = dir.path() / platform::pathFromUtf8("Zoë 日本");
    std::filesystem::create_directory(folder);
    const std::string executable = "C:\\Users\\Zoë\\Tor Browser\\Browser\\firefox.exe";
    const std::string configuration = "C:\\Users\\Zoë\\Tor Browser\\Browser\\TorBrowser\\Data\\Tor\\torrc";

    ASSERT_EQ(settings::save(folder, kGermanyAndNetherlands, executable, configuration), std::nullopt);
    // Backslashes and non-ASCII letters go into the file unchanged, as UTF-8.
    EXPECT_EQ(hex(readBytes(dir.path() / std::filesystem::path(u8"Zoë 日本") / "Quellmark.ini")),
        hex("\xEF\xBB\xBF[Quellmark]\r\nExit=DE|NL\r\nExec=" + executable + "\r\nConf=" + configuration + "\r\n\r\n"));

    const auto outcome = settings::load(folder, "", "");
    EXPECT_EQ(testing_support::strings(outcome.chosenEntries), kGermanyAndNetherlands);
    EXPECT_EQ(outcome.executable, executable);
    EXPECT_EQ(outcome.configuration, configuration);
}

// The window finds its settings through executableFolder(); this test
// program's folder is known to the build.
TEST(SettingsFolder, IsTheExecutablesFolder)
{
    const std::filesystem::path besideUs = std::filesystem::path(QUELLMARK_SETTINGS_TESTS_FOLDER) / "Quellmark.ini";
    // Removes the file again even when an ASSERT leaves the test early, because the destructor
    // still runs. This folder is the program's own and not a TempDir, so nothing else clears it.
    struct RemoveBeforeAndAfter {
        std::filesystem::path path;
        void remove() const
        {
            std::error_code absent;
            // The error_code overload does not throw when removal fails, which matters in a
            // destructor. A file that is not there is no error.
            std::filesystem::remove(path, absent);
        }
        ~RemoveBeforeAndAfter() { remove(); }
    } cleanup{besideUs};
    // A file left by an earlier run would be changed in place and not created, and its bytes could
    // differ from the fixture.
    cleanup.remove();

    ASSERT_EQ(settings::save(platform::executableFolder(), kGermanyAndNetherlands, "/x/firefox", "/x/torrc"),
        std::nullopt);
    // Read through the path known to the build, so executableFolder() is checked against a second
    // source.
    EXPECT_EQ(hex(readBytes(besideUs)), hex(fixture("settings/first-run.ini")));
    const auto outcome = settings::load(platform::executableFolder(), "", "");
    EXPECT_TRUE(outcome.fileFound);
    EXPECT_EQ(testing_support::strings(outcome.chosenEntries), kGermanyAndNetherlands);
}

// A folder where the file should be cannot be read, and must survive.
TEST(SettingsFailure, LoadReportsAnUnreadablePath)
{
    const TempDir folder;
    std::filesystem::create_directory(folder / "Quellmark.ini");
    const auto outcome = loadFrom(folder);
    // Unlike a missing file, something that is there but cannot be read is reported, and the
    // current paths are kept.
    EXPECT_TRUE(isFailureMessage(outcome.message, "Failed to read Quellmark.ini: "));
    EXPECT_FALSE(outcome.exitGiven);
    EXPECT_TRUE(outcome.chosenEntries.empty());
    EXPECT_EQ(outcome.executable, kCurrentExecutable);
    EXPECT_EQ(outcome.configuration, kCurrentConfiguration);
}

TEST(SettingsFailure, SaveRefusesWhatItCannotRead)
{
    const TempDir folder;
    std::filesystem::create_directory(folder / "Quellmark.ini");
    // A file inside makes a loss visible: a save that cleared the folder away to make room would
    // take it along.
    writeBytes(folder / "Quellmark.ini" / "kept", "data");
    EXPECT_TRUE(isFailureMessage(settings::save(folder.path(), kGermanyAndNetherlands, "/x/firefox", "/x/torrc"),
        "Failed to create Quellmark.ini: "));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Quellmark.ini"));
    EXPECT_EQ(readBytes(folder / "Quellmark.ini" / "kept"), "data");
    EXPECT_EQ(folder.listing(), "Quellmark.ini");
}

std::string utf16Of(std::string_view ascii)
{
    // Starts with the little-endian mark FF FE; after it each character becomes its own byte and a
    // zero byte. That is right for ASCII text, and no other text is passed in.
    std::string utf16 = "\xFF\xFE";
    for (const char c : ascii)
        utf16 += {c, '\0'};
    return utf16;
}

// Saved as UTF-16 (Notepad's "Unicode"), the file is no UTF-8 text: it is
// reported at start, and at close it is left as the user has it.
TEST(SettingsFailure, Utf16FileIsNotTextAndSurvivesASave)
{
    const TempDir folder;
    const std::string utf16 = utf16Of("[Quellmark]\r\nExit=DE|NL\r\nExec=/x/firefox\r\nConf=/x/torrc\r\n");
    writeBytes(folder / "Quellmark.ini", utf16);
    // The byte is counted from zero: FF is 0, FE is 1, the bracket is 2 and its zero byte is 3.
    const std::string reason = "the file is not a text file: it holds a NUL character at byte 3";

    const auto outcome = loadFrom(folder);
    EXPECT_EQ(outcome.message, "Failed to read Quellmark.ini: " + reason);
    EXPECT_TRUE(outcome.chosenEntries.empty());
    EXPECT_EQ(outcome.executable, kCurrentExecutable);

    // Tried with unchanged and with changed choices: in both cases save has to read the file first
    // and refuses with the same reason.
    for (const auto& entries : {std::vector<std::string>{}, kGermanyAndNetherlands}) {
        EXPECT_EQ(settings::save(folder.path(), outcome.snapshot, entries, kCurrentExecutable, kCurrentConfiguration),
            "Failed to create Quellmark.ini: " + reason);
        EXPECT_EQ(hex(readBytes(folder / "Quellmark.ini")), hex(utf16));
        EXPECT_EQ(folder.listing(), "Quellmark.ini");
    }
}

// A file that could not be read at start was never shown: at close only what
// the user changed since is written, into whatever the file holds by then.
struct UnreadCase {
    std::string_view name;
    // Decides which of the last two fields is used: changedLines when the file exists at close,
    // createdFile when it does not.
    bool fileAtClose; // commented-before.ini, or no file at all
    // What the window holds at close.
    std::vector<std::string> entries;
    std::string executable;
    std::string configuration;
    std::vector<std::pair<std::string_view, std::string_view>> changedLines; // in commented-before.ini
    // nullopt together with no file at close means that save must not create one.
    std::optional<std::string_view> createdFile; // when there was none at close
};

class SettingsUnreadAtLoad : public testing::TestWithParam<UnreadCase> {};

TEST_P(SettingsUnreadAtLoad, SaveWritesOnlyWhatTheUserChanged)
{
    const auto& param = GetParam();
    const TempDir folder;
    const auto ini = folder / "Quellmark.ini";
    // UTF-16 makes the load fail, so the SE and the paths in it never reach the window.
    writeBytes(ini, utf16Of("[Quellmark]\r\nExit=SE\r\nExec=/x/firefox\r\nConf=/x/torrc\r\n"));
    const auto loaded = loadFrom(folder);
    ASSERT_TRUE(isFailureMessage(loaded.message, "Failed to read Quellmark.ini: "));

    // The user mends the file, as the message invites, while the window is open.
    std::string mended = fixture("settings/commented-before.ini");
    // From here the file is readable again, or gone, while the snapshot still comes from the
    // failed load.
    if (param.fileAtClose)
        writeBytes(ini, mended);
    else
        std::filesystem::remove(ini);

    // After a failed load the comparison is with what the window held at start: no choices and the
    // two current paths. For BrowserChanged, /y/browser differs from /current/browser and is
    // written; the unchanged /current/torrc must not replace the file's /x/torrc.
    EXPECT_EQ(settings::save(folder.path(), loaded.snapshot, param.entries, param.executable, param.configuration),
        std::nullopt);

    if (!param.fileAtClose) {
        // With nothing changed and no file there is nothing to store, so the folder stays empty.
        EXPECT_EQ(folder.listing(), param.createdFile ? "Quellmark.ini" : "");
        if (param.createdFile) {
            EXPECT_EQ(hex(readBytes(ini)), hex(*param.createdFile));
        }
        return;
    }
    // Builds the expected text from the fixture by swapping whole lines with their line ends. The
    // assertion catches a line that the fixture does not hold, which would otherwise leave the
    // expectation unchanged.
    for (const auto& [from, to] : param.changedLines) {
        const auto at = mended.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        mended.replace(at, from.size(), to);
    }
    EXPECT_EQ(hex(readBytes(ini)), hex(mended));
    EXPECT_EQ(folder.listing(), "Quellmark.ini");
}

// TorrcEmptied shows that clearing a path is a change too: the empty text differs from the current
// path and gives "Conf=". When the file is gone and countries were chosen, the new file holds Exit
// alone, since the paths still equal those at start.
INSTANTIATE_TEST_SUITE_P(Sessions, SettingsUnreadAtLoad, testing::Values(
    UnreadCase{"NothingChanged", true, {}, kCurrentExecutable, kCurrentConfiguration, {}, std::nullopt},
    UnreadCase{"CountriesChosen", true, kGermanyAndNetherlands, kCurrentExecutable, kCurrentConfiguration,
        {{"Exit=SE\r\n", "Exit=DE|NL\r\n"}}, std::nullopt},
    UnreadCase{"BrowserChanged", true, {}, "/y/browser", kCurrentConfiguration,
        {{"Exec=/x/firefox\r\n", "Exec=/y/browser\r\n"}}, std::nullopt},
    UnreadCase{"TorrcEmptied", true, {}, kCurrentExecutable, "",
        {{"Conf=/x/torrc\r\n", "Conf=\r\n"}}, std::nullopt},
    UnreadCase{"AllChanged", true, kGermanyAndNetherlands, "/y/browser", "/y/torrc",
        {{"Exit=SE\r\n", "Exit=DE|NL\r\n"}, {"Exec=/x/firefox\r\n", "Exec=/y/browser\r\n"},
            {"Conf=/x/torrc\r\n", "Conf=/y/torrc\r\n"}},
        std::nullopt},
    UnreadCase{"NothingChangedAndTheFileGone", false, {}, kCurrentExecutable, kCurrentConfiguration, {},
        std::nullopt},
    UnreadCase{"CountriesChosenAndTheFileGone", false, kGermanyAndNetherlands, kCurrentExecutable,
        kCurrentConfiguration, {}, "\xEF\xBB\xBF[Quellmark]\r\nExit=DE|NL\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
// Windows only: POSIX has no sharing modes. A backup or sync tool that holds
// the file for a moment at start must not cost the user their settings.
TEST(SettingsFailure, FileBusyAtStartKeepsWhatTheUserDidNotChange)
{
    const TempDir folder;
    writeBytes(folder / "Quellmark.ini", fixture("settings/commented-before.ini"));
    settings::LoadOutcome loaded;
    {
        // Opened for appending, so the content is not cut off. The block closes the file before
        // the save, which needs it free.
        std::ofstream holder(folder / "Quellmark.ini", std::ios::app);
        ASSERT_TRUE(holder.is_open());
        loaded = loadFrom(folder);
    }
    ASSERT_TRUE(loaded.message.has_value());
    // The system's own text for a sharing violation shows that the load failed for this reason and
    // not for another.
    EXPECT_NE(loaded.message->find(testing_support::system_text::sharingViolation()), std::string::npos)
        << *loaded.message;

    EXPECT_EQ(settings::save(folder.path(), loaded.snapshot, kGermanyAndNetherlands, kCurrentExecutable,
                  kCurrentConfiguration),
        std::nullopt);
    // The countries changed, so Exit is written. Exec and Conf keep the /x paths of the file,
    // although the window still holds the /current ones.
    EXPECT_EQ(hex(readBytes(folder / "Quellmark.ini")), hex(fixture("settings/commented-after.ini")));
    EXPECT_EQ(folder.listing(), "Quellmark.ini");
}
#endif

} // namespace
