// Runs as an unprivileged user (see UiTestMain.cpp), so permission bits
// really stop reads and writes here.
#include "QtWindowFixture.h"

#include "support/Bytes.h"

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::writeBytes;

// Has no SetUp that shows the window: each test first puts its files in place, then calls
// showWindow itself.
class Permissions : public QtWindowFixture {};

TEST_F(Permissions, ReadOnlyTorrcIsAWriteFailureAndStaysAsItWas)
{
    // Root passes permission checks, so the write would succeed and the test would prove nothing.
    ASSERT_NE(::geteuid(), 0u);
    showWindow();
    const auto torrc = dir / "torrc";
    writeBytes(torrc, "ExitNodes {US}\n");
    // Replaces all the bits, so the owner can still read the file but not write it.
    fs::permissions(torrc, fs::perms::owner_read);
    enterText("executable", "/bin/true");
    enterText("configuration", QString::fromStdString(torrc.string()));
    click("start");

    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Failed to write torrc: ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("Permission denied")) << messages[0].toStdString();
    EXPECT_EQ(mainWindow->focusWidget(), edit("configuration"));
    EXPECT_EQ(edit("configuration")->selectedText(), edit("configuration")->text());
    EXPECT_EQ(readBytes(torrc), "ExitNodes {US}\n");
    EXPECT_TRUE(logLines().isEmpty());
}

} // namespace

namespace {

TEST_F(Permissions, UnwritableSettingsFolderKeepsThePreviousFileAndTheWindowCloses)
{
    ASSERT_NE(::geteuid(), 0u);
    const auto ini = dir / "Quellmark.ini";
    // Starts with the UTF-8 byte order mark and ends its lines in CRLF; the comparison at the end
    // is byte for byte.
    const std::string previous = "\xEF\xBB\xBF[Quellmark]\r\nExit=DE\r\nExec=\r\nConf=\r\n\r\n";
    writeBytes(ini, previous);
    showWindow();
    click("clearChoice");
    // As in a protected program folder, the file cannot be written either
    // (a writable one would be rewritten in place).
    fs::permissions(ini, fs::perms::owner_read);
    // Without the write bit no file can be created in the folder or renamed into it; the execute
    // bit keeps the files inside reachable by path.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    closeWindow();
    // Given back before the first check, so that an assertion that ends the test early does not
    // leave the folder locked.
    fs::permissions(dir.path(), fs::perms::owner_all);

    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Failed to write Quellmark.ini: ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("Permission denied")) << messages[0].toStdString();
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_EQ(readBytes(ini), previous);
    // The folder holds the old file alone, so no half-written or temporary one was left beside it.
    EXPECT_EQ(dir.listing(), "Quellmark.ini");
}

TEST_F(Permissions, UnreadableSettingsFileIsReportedAtStart)
{
    const auto ini = dir / "Quellmark.ini";
    writeBytes(ini, "[Quellmark]\nExit=DE\n");
    // With no bits set, even the owner cannot open the file.
    fs::permissions(ini, fs::perms::none);
    showWindow();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Failed to read Quellmark.ini: ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("Permission denied")) << messages[0].toStdString();
    EXPECT_EQ(count("chosen"), 0);
}

} // namespace
