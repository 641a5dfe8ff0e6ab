#include "FormFixture.h"

#include "support/Bytes.h"
#include "support/Wait.h"

#include <QSignalSpy>

#include <algorithm>

namespace {

class NodeLists : public FormFixture {
protected:
    void SetUp() override { createForm(); }

    void moveRight(const QStringList& entries)
    {
        for (const auto& entry : entries)
            clickCheck("catalogue", entry);
        click("addChecked");
    }

    // Start as the user presses it, on a torrc and a browser made here: the
    // log line it leaves is the window's own.
    void start()
    {
        const auto torrc = dir / "torrc";
        const auto marker = dir / "browser-started";
        testing_support::writeBytes(torrc, "ExitNodes {US}\n");
        std::filesystem::remove(marker);
        enterText("executable", QString::fromStdString(makeBrowser(marker).string()));
        enterText("configuration", QString::fromStdString(torrc.string()));
        click("start");
        ASSERT_TRUE(testing_support::waitForFile(marker));
        ASSERT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    }
};

TEST_F(NodeLists, SummaryNamesCheckedCodesInListOrder)
{
    struct Case {
        QStringList clicks; // a second click on an entry clears its check
        QString summary;
    };
    const Case cases[] = {
        {{}, "Select: 0"},
        {{"DE = Germany"}, "Select: DE"},
        {{"DE = Germany", "AD = Andorra"}, "Select: AD, DE"},
        {{"ZW = Zimbabwe", "NL = Netherlands", "AD = Andorra"}, "Select: AD, NL, ZW"},
        {{"DE = Germany", "AD = Andorra", "DE = Germany"}, "Select: AD"},
        {{"DE = Germany", "DE = Germany"}, "Select: 0"},
    };
    for (const auto& c : cases) {
        click("clearChoice");
        for (const auto& entry : c.clicks)
            clickCheck("catalogue", entry);
        EXPECT_EQ(summaryText("checkedSummary"), c.summary) << c.clicks.join(", ").toStdString();
    }
}

TEST_F(NodeLists, AddCheckedAddsOnlyNewEntriesAndClearsEveryCheck)
{
    moveRight({"DE = Germany"});
    moveRight({"DE = Germany", "AD = Andorra"});
    EXPECT_EQ(entries("chosen"), (QStringList{"AD = Andorra", "DE = Germany"}));
    EXPECT_TRUE(checkedEntries("catalogue").isEmpty());
    EXPECT_EQ(summaryText("checkedSummary"), "Select: 0");
    EXPECT_EQ(summaryText("chosenCount"), "Nodes: 2");

    click("addChecked");
    EXPECT_EQ(entries("chosen").size(), 2);
    EXPECT_EQ(summaryText("chosenCount"), "Nodes: 2");
    EXPECT_EQ(count("catalogue"), 248);
}

// The view repaints, and assistive tools learn of, only the rows it is told
// have changed: every cleared check must be among them, and nothing moves.
TEST_F(NodeLists, ClearedChecksAreAnnouncedToTheView)
{
    auto* left = list("catalogue");
    const QStringList before = entries("catalogue");
    for (const char* button : {"addChecked", "clearChoice"}) {
        QStringList checked = {"AD = Andorra", "NL = Netherlands", "ZW = Zimbabwe"};
        for (const auto& entry : checked)
            clickCheck("catalogue", entry);
        QSignalSpy changes(left->model(), &QAbstractItemModel::dataChanged);

        click(button);

        for (const auto& entry : checked) {
            const int row = rowOf("catalogue", entry);
            const bool announced = std::any_of(changes.begin(), changes.end(), [row](const QList<QVariant>& change) {
                const auto roles = change[2].value<QList<int>>();
                return change[0].toModelIndex().row() <= row && row <= change[1].toModelIndex().row()
                    && (roles.isEmpty() || roles.contains(Qt::CheckStateRole));
            });
            EXPECT_TRUE(announced) << button << ": " << entry.toStdString();
        }
        EXPECT_EQ(entries("catalogue"), before) << button;
    }
}

TEST_F(NodeLists, ClearChoiceResetsTheChoiceButKeepsPathsAndLog)
{
    moveRight({"DE = Germany", "NL = Netherlands"});
    start();
    ASSERT_EQ(logLines(), (QStringList{"Nodes: {DE},{NL}", "Not checked by Tor: no Tor program beside torrc"}));
    const QString executable = edit("executable")->text();
    const QString configuration = edit("configuration")->text();
    clickCheck("catalogue", "SE = Sweden");
    clickCheck("chosen", "DE = Germany");
    list("catalogue")->setCurrentIndex(list("catalogue")->model()->index(10, 0));
    enterText("filter", "swe");

    click("clearChoice");

    EXPECT_TRUE(entries("chosen").isEmpty());
    EXPECT_TRUE(checkedEntries("catalogue").isEmpty());
    EXPECT_TRUE(list("catalogue")->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(edit("filter")->text(), "");
    EXPECT_EQ(summaryText("checkedSummary"), "Select: 0");
    EXPECT_EQ(summaryText("chosenCount"), "Nodes: 0");
    EXPECT_EQ(edit("executable")->text(), executable);
    EXPECT_EQ(edit("configuration")->text(), configuration);
    EXPECT_EQ(logLines(), (QStringList{"Nodes: {DE},{NL}", "Not checked by Tor: no Tor program beside torrc"}));
    // The log goes on after the lines it kept.
    start();
    EXPECT_EQ(logLines(),
        (QStringList{"Nodes: {DE},{NL}", "Not checked by Tor: no Tor program beside torrc", "Nodes: 0",
            "Not checked by Tor: no Tor program beside torrc"}));
}

TEST_F(NodeLists, ChoicesInAnyOrderAreShownSavedAndWrittenInCodeOrder)
{
    const auto torrc = dir / "torrc";
    testing_support::writeBytes(torrc, "ExitNodes {US}\n");
    moveRight({"SE = Sweden"});
    moveRight({"NL = Netherlands", "CH = Switzerland"});
    moveRight({"DE = Germany"});
    EXPECT_EQ(entries("chosen"),
        (QStringList{"CH = Switzerland", "DE = Germany", "NL = Netherlands", "SE = Sweden"}));

    enterText("executable", QString::fromStdString(makeBrowser(dir / "started").string()));
    enterText("configuration", QString::fromStdString(torrc.string()));
    click("start");
    EXPECT_EQ(testing_support::readBytes(torrc), "ExitNodes {CH},{DE},{NL},{SE}\r\n");
    EXPECT_TRUE(testing_support::waitForFile(dir / "started"));

    closeForm();
    const std::string ini = testing_support::readBytes(dir / "Quellmark.ini");
    EXPECT_NE(ini.find("\r\nExit=CH|DE|NL|SE\r\n"), std::string::npos) << ini;
}

} // namespace
