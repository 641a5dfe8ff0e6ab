// Run by a main that drops root: these failures are the ones a user meets.
#include "settings/Settings.h"

#include "FailureMessage.h"
#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using settings_testing::isFailureMessage;
using testing_support::fixture;
using testing_support::hex;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

// Not the choice stored in first-run.ini (DE and NL), so a save has something to write.
const std::vector<std::string> kSweden = {"SE = Sweden"};

// Looks for the system's own wording of EACCES, so that a failure with another cause does not
// pass. No message counts as no mention.
bool mentionsPermission(const std::optional<std::string>& message)
{
    return message && message->find(std::strerror(EACCES)) != std::string::npos;
}

TEST(SettingsPermission, LoadReportsAnUnreadableFile)
{
    const TempDir folder;
    writeBytes(folder / "Quellmark.ini", fixture("settings/first-run.ini"));
    fs::permissions(folder / "Quellmark.ini", fs::perms::none);

    // When the read fails, load must hand back the paths it was given and no choices, along with
    // the message.
    const auto outcome = settings::load(folder.path(), "/current/browser", "/current/torrc");
    EXPECT_TRUE(isFailureMessage(outcome.message, "Failed to read Quellmark.ini: "));
    EXPECT_TRUE(mentionsPermission(outcome.message)) << outcome.message.value_or("");
    EXPECT_TRUE(outcome.chosenEntries.empty());
    EXPECT_FALSE(outcome.exitGiven);
    EXPECT_EQ(outcome.executable, "/current/browser");
}

TEST(SettingsPermission, SaveLeavesAnUnreadableFileAlone)
{
    const TempDir folder;
    const auto before = fixture("settings/rewrite-before.ini");
    writeBytes(folder / "Quellmark.ini", before);
    fs::permissions(folder / "Quellmark.ini", fs::perms::none);

    // save has to read the file before it can change it, so it stops here with "Failed to create",
    // not the "Failed to write" of a file it could read.
    const auto message = settings::save(folder.path(), kSweden, "/y/browser", "/y/torrc");
    EXPECT_TRUE(isFailureMessage(message, "Failed to create Quellmark.ini: "));
    EXPECT_TRUE(mentionsPermission(message)) << message.value_or("");
    // Reading is allowed again so that the test itself can compare the bytes.
    fs::permissions(folder / "Quellmark.ini", fs::perms::owner_read);
    EXPECT_EQ(hex(readBytes(folder / "Quellmark.ini")), hex(before));
    // The one name in the listing also shows that no temporary file was left behind.
    EXPECT_EQ(folder.listing(), "Quellmark.ini");
}

struct ReadOnlyCase {
    const char* name;
    bool folder; // a folder that cannot be written, and no file yet; otherwise a read-only file
};

class SettingsReadOnly : public testing::TestWithParam<ReadOnlyCase> {};

// (A writable file in a folder that cannot be written is rewritten in place:
// tests/fault.)
TEST_P(SettingsReadOnly, SaveFailsAndKeepsThePreviousFile)
{
    const TempDir folder;
    const auto before = fixture("settings/first-run.ini");
    if (GetParam().folder) {
        // Read and execute without write: the folder can be listed and entered, but no file can be
        // created in it.
        fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    } else {
        writeBytes(folder / "Quellmark.ini", before);
        // The folder itself stays writable. On POSIX a rename could therefore replace the
        // read-only file, so save has to respect the file's own permission.
        fs::permissions(folder / "Quellmark.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }

    const auto message = settings::save(folder.path(), kSweden, "/y/browser", "/y/torrc");
    EXPECT_TRUE(isFailureMessage(message, "Failed to write Quellmark.ini: "));
    EXPECT_TRUE(mentionsPermission(message)) << message.value_or("");
    if (GetParam().folder) {
        // A failed save must leave neither a settings file nor a partly written one.
        EXPECT_EQ(folder.listing(), "");
    } else {
        EXPECT_EQ(hex(readBytes(folder / "Quellmark.ini")), hex(before));
        EXPECT_EQ(folder.listing(), "Quellmark.ini");
    }
}

INSTANTIATE_TEST_SUITE_P(Places, SettingsReadOnly,
    testing::Values(ReadOnlyCase{"Folder", true}, ReadOnlyCase{"File", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
