/*
 * Checks that pasted text keeps only its first line, and that the settings file changes only where
 * the user edited. The cutting function is tried alone first, then through the form, where
 * pathEdited and filterTyped take the new text, fieldText returns what was kept and the view is
 * shown the cut. The last cases close the form, which writes Quellmark.ini, and compare the file's
 * bytes.
 */
#include "LayerFixture.h"

#include "support/Bytes.h"

namespace {

using testing_support::hex;
using testing_support::readBytes;
using testing_support::writeBytes;
using window::Field;
using window::keepFirstLineOfInsertion;

TEST(KeepFirstLineOfInsertion, CutsWhatWasInsertedAtItsFirstLineBreak)
{
    struct Case {
        const char* name;
        std::string before, after, kept;
    };
    // The text after the insertion survives the cut: "/old/path" turned into "/new\n/path" keeps
    // "/new" and then "/path". Old text counts once, as start or as end: "aa" turned into "aa\naa"
    // gives "aa", not "aaaa".
    const Case cases[] = {
        {"typed character", "/x/b", "/x/br", "/x/br"},
        {"deleted character", "/x/br", "/x/b", "/x/b"},
        {"pasted into empty", "", "/x/browser.sh\n[Quellmark]\nExit=US", "/x/browser.sh"},
        {"trailing newline", "", "/x/browser.sh\n", "/x/browser.sh"},
        {"trailing CR LF", "", "/x/browser.sh\r\n", "/x/browser.sh"},
        {"lone CR", "", "/x/a\rb", "/x/a"},
        {"pasted at the end", "/opt/", "/opt/tor\nevil/", "/opt/tor"},
        {"pasted over a selection", "/old/path", "/new\n/path", "/new/path"},
        {"line break first", "/a", "/\nbc/a", "/a"},
        {"repeated text around it", "aa", "aa\naa", "aa"},
        {"same text", "/x", "/x", "/x"},
        {"only a line break", "ab", "a\nb", "ab"},
        // The kept end may not start inside a character: "à" and "Р" share their last byte.
        {"multi-byte neighbours", "\xC3\xA0", "\n\xD0\xA0", ""},
        {"kept text may hold any bytes", "Zo\xEB", "Zo\xEB\n!", "Zo\xEB"},
    };
    // Compared in hex because some of the values are not valid UTF-8 and would print unreadably.
    for (const auto& c : cases)
        EXPECT_EQ(hex(keepFirstLineOfInsertion(c.before, c.after)), hex(c.kept)) << c.name;
}

class Edits : public window_test::LayerFixture {};

TEST_F(Edits, APasteIsCutToItsFirstLineAndTheViewShowsTheCut)
{
    open();
    struct Case {
        Field field;
        std::string pasted;
        std::string kept;
    };
    const Case cases[] = {
        {Field::Executable, "/x/browser.sh\n[Quellmark]\nExit=US\nConf=/etc/evil\n[Injected]\nx=1", "/x/browser.sh"},
        {Field::Configuration, "/x/torrc\r\n", "/x/torrc"},
        {Field::Filter, "kor\nde", "kor"},
    };
    for (const auto& c : cases) {
        // Empties the record, so that the first call found below belongs to this edit.
        view.take();
        if (c.field == Field::Filter)
            form->filterTyped(c.pasted);
        else
            form->pathEdited(c.field, c.pasted);
        EXPECT_EQ(form->fieldText(c.field), c.kept);
        const auto calls = view.take();
        ASSERT_FALSE(calls.empty()) << c.kept;
        // A recorded call reads as a name, a colon and the value. The cut text must be the first
        // thing the view is shown; other calls may follow.
        EXPECT_EQ(calls.front().substr(calls.front().find(": ") + 2), c.kept);
    }
    // The filter was the last case: the search ran with the cut text "kor", which North Korea
    // contains.
    EXPECT_EQ(selected(), "KP = North Korea");

    // Plain typing is the view's own text already: nothing to show back.
    form->pathEdited(Field::Executable, "/x/browser.sh2");
    EXPECT_EQ(form->fieldText(Field::Executable), "/x/browser.sh2");
    EXPECT_TRUE(view.take().empty());
}

TEST_F(Edits, PastedLinesNeverReachTheSettingsFile)
{
    open();
    form->pathEdited(Field::Executable, "/x/browser.sh\n[Quellmark]\nExit=US\nConf=/etc/evil\n[Injected]\nx=1");
    form->pathEdited(Field::Configuration, "/x/torrc\n");
    form->close();
    // The whole file is compared, so a section or key that came in with the paste would show. Exit
    // stays empty since nothing was chosen.
    EXPECT_EQ(readBytes(dir / "Quellmark.ini"),
        "\xEF\xBB\xBF[Quellmark]\r\nExit=\r\nExec=/x/browser.sh\r\nConf=/x/torrc\r\n\r\n");
    EXPECT_TRUE(view.messages.empty());
}

// The view may show a value lossily or cut it to its edit's limit; only the
// user's own edit replaces what was read.
TEST_F(Edits, UntouchedValuesAreWrittenBackByteForByte)
{
    const std::string latin1 = "/x/Zo\xEB/start-tor-browser";
    const std::string invalid = "/x/\xFF\xFE\xC3";
    // At 40003 bytes it is longer than the 32,767 characters a Windows edit accepts by default.
    const std::string longValue = "/x/" + std::string(40000, 'a');
    // The file also has a section the form has no field for, with invalid bytes, which must
    // survive the save.
    const std::string file = "\xEF\xBB\xBF[Quellmark]\r\nExit=DE\r\nExec=" + latin1 + "\r\nConf=" + longValue
        + "\r\n\r\n[Other]\r\nKey=" + invalid + "\r\n\r\n";
    writeBytes(dir / "Quellmark.ini", file);
    open();
    EXPECT_EQ(hex(form->fieldText(Field::Executable)), hex(latin1));
    EXPECT_EQ(form->fieldText(Field::Configuration).size(), longValue.size());
    form->close();
    EXPECT_EQ(hex(readBytes(dir / "Quellmark.ini")), hex(file));

    // An edit made by the user is what is written, whatever the view showed.
    open();
    // The three bytes are U+FFFD, the character commonly shown for an undecodable byte such as the
    // EB in the file. Coming from the user's edit, it is written as it stands.
    form->pathEdited(Field::Executable, "/x/Zo\xEF\xBF\xBD/start-tor-browser");
    form->close();
    const std::string after = readBytes(dir / "Quellmark.ini");
    EXPECT_NE(after.find("\r\nExec=/x/Zo\xEF\xBF\xBD/start-tor-browser\r\n"), std::string::npos) << hex(after);
    // The save that changed one path must still write the other, untouched one at full length.
    EXPECT_NE(after.find("\r\nConf=" + longValue + "\r\n"), std::string::npos);
}

} // namespace
