/*
 * Writes a settings file for each case, opens a window on it and compares the chosen list, its
 * count and the executable's path with what the file should yield.
 */
#include "QtWindowFixture.h"

#include "support/Bytes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::writeBytes;

class Settings : public QtWindowFixture {
protected:
    fs::path ini = dir / "Quellmark.ini";
};

TEST_F(Settings, LoadsChosenCountriesNodeCountAndPaths)
{
    struct Case {
        std::string file;
        QStringList chosen;
        QString nodes;
        QString executable;
    };
    // Of DE|NL|XX|D|DEU two known codes remain, hence "Nodes: 2"; lower-case de matches none;
    // DE|DE counts twice. The chosen entries are expected sorted, whatever their order in the
    // file.
    const Case cases[] = {
        {"[Quellmark]\nExit=DE|NL|XX|D|DEU\nExec=/opt/b\n", {"DE = Germany", "NL = Netherlands"}, "Nodes: 2", "/opt/b"},
        {"[Quellmark]\nExit=de\nExec=/opt/b\n", {}, "Nodes: 0", "/opt/b"},
        {"[Quellmark]\nExit=DE|DE\n", {"DE = Germany", "DE = Germany"}, "Nodes: 2", ""},
        {"[Quellmark]\nExit=SE \"NL\"\tDE\n", {"DE = Germany", "NL = Netherlands", "SE = Sweden"}, "Nodes: 3", ""},
        {"[Quellmark]\nExit=\nExec=/opt/b\n", {}, "Nodes: 0", "/opt/b"},
        {"; hand-edited\r[QUELLMARK]\rexec = /opt/b\rEXIT=CH\r", {"CH = Switzerland"}, "Nodes: 1", "/opt/b"},
    };
    for (const auto& c : cases) {
        writeBytes(ini, c.file);
        showWindow();
        EXPECT_EQ(entries("chosen"), c.chosen) << c.file;
        EXPECT_EQ(summaryText("chosenCount"), c.nodes) << c.file;
        EXPECT_EQ(edit("executable")->text(), c.executable) << c.file;
        EXPECT_TRUE(messages.isEmpty()) << c.file;
        // The next case rewrites the same file, so this window goes first.
        mainWindow.reset();
    }
}

} // namespace
