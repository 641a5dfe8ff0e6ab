#include "FormFixture.h"

#include "catalogue/Catalogue.h"
#include "support/Bytes.h"
#include "support/Wait.h"

#include <QTest>

namespace {

class Window : public FormFixture {};

TEST_F(Window, HasEveryControlAtItsPlaceWithItsText)
{
    createForm();
    EXPECT_EQ(form->windowTitle(), "Quellmark");
    EXPECT_EQ(form->size(), QSize(809, 363));

    struct Control {
        const char* name;
        QRect geometry;
        QString text;    // label or button text, or an edit's prompt
        QString tooltip;
    };
    const Control controls[] = {
        {"checkedSummary", {8, 6, 249, 17}, "Select: 0", ""},
        {"catalogue", {8, 24, 249, 249}, "", ""},
        {"filter", {8, 275, 249, 22}, "Filter", ""},
        {"addChecked", {264, 24, 25, 105}, ">", "Move right"},
        {"removeChecked", {264, 136, 25, 105}, "<", "Move left"},
        {"clearChoice", {264, 248, 25, 49}, "-", "Clear nodes"},
        {"chosenCount", {296, 6, 65, 17}, "Nodes: 0", ""},
        {"chosen", {296, 24, 249, 273}, "", ""},
        {"logTitle", {552, 6, 25, 17}, "Log", ""},
        {"clearLog", {776, 11, 25, 11}, "-", "Clear log"},
        {"log", {552, 24, 249, 273}, "", ""},
        {"executable", {8, 304, 505, 22}, "Path to firefox.exe", ""},
        {"browseExecutable", {520, 304, 25, 22}, "...", "Browse for firefox.exe"},
        {"configuration", {8, 333, 505, 22}, "Path to torrc", ""},
        {"browseConfiguration", {520, 333, 25, 22}, "...", "Browse for torrc"},
        {"start", {552, 304, 249, 51}, "Start", ""},
    };
    for (const auto& c : controls) {
        auto* widget = find<QWidget>(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), form.get()) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        EXPECT_EQ(widget->toolTip(), c.tooltip) << c.name;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            text = button->text();
        else if (auto* lineEdit = qobject_cast<QLineEdit*>(widget)) {
            text = lineEdit->placeholderText();
            EXPECT_EQ(lineEdit->text(), "") << c.name;
        }
        EXPECT_EQ(text, c.text) << c.name;
    }
    EXPECT_TRUE(find<QPlainTextEdit>("log")->isReadOnly());
    EXPECT_TRUE(find<QPlainTextEdit>("log")->toPlainText().isEmpty());
}

TEST_F(Window, CannotBeResizedOrMaximisedButMinimised)
{
    createForm();
    EXPECT_EQ(form->minimumSize(), QSize(809, 363));
    EXPECT_EQ(form->maximumSize(), QSize(809, 363));
    const auto flags = form->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(Window, TabVisitsTheControlsInOrder)
{
    createForm();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const char* order[] = {"catalogue", "filter", "addChecked", "removeChecked", "clearChoice", "chosen",
        "clearLog", "log", "executable", "browseExecutable", "configuration", "browseConfiguration",
        "start", "catalogue"};
    find<QWidget>(order[0])->setFocus();
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), order[i]) << "after " << order[i - 1];
    }
}

TEST_F(Window, ListsShowTheCatalogueWithCheckBoxes)
{
    createForm();
    const QStringList left = entries("catalogue");
    ASSERT_EQ(left.size(), 248);
    for (int row = 0; row < left.size(); ++row) {
        EXPECT_EQ(left[row].toStdString(), catalogue::entries()[static_cast<std::size_t>(row)]);
        const QModelIndex item = list("catalogue")->model()->index(row, 0);
        EXPECT_TRUE(item.flags().testFlag(Qt::ItemIsUserCheckable));
        EXPECT_EQ(item.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    }
    EXPECT_EQ(count("chosen"), 0);
}

TEST_F(Window, BrowseFillsTheEditOrLeavesItOnCancel)
{
    createForm();
    struct Case {
        const char* button;
        const char* edit;
        const char* folderEnd;
        const char* fileName;
    };
#ifdef Q_OS_WIN
    const Case cases[] = {{"browseExecutable", "executable", "Tor Browser\\Browser", "firefox.exe"},
        {"browseConfiguration", "configuration", "Tor Browser\\Browser\\TorBrowser\\Data\\Tor", "torrc"}};
#else
    const Case cases[] = {{"browseExecutable", "executable", "/tor-browser/Browser", "start-tor-browser"},
        {"browseConfiguration", "configuration", "/tor-browser/Browser/TorBrowser/Data/Tor", "torrc"}};
#endif
    for (const auto& c : cases) {
        enterText(c.edit, "/old/path");
        fileAnswers = {"", "/chosen/file name"};
        click(c.button);
        EXPECT_EQ(edit(c.edit)->text(), "/old/path") << c.button;
        click(c.button);
        EXPECT_EQ(edit(c.edit)->text(), "/chosen/file name") << c.button;

        ASSERT_EQ(fileRequests.size(), 2u);
        for (const auto& request : fileRequests) {
            EXPECT_EQ(request.title, "Quellmark");
            EXPECT_TRUE(request.folder.ends_with(c.folderEnd)) << request.folder;
            EXPECT_EQ(request.fileName, c.fileName);
        }
        fileRequests.clear();
    }
}

TEST_F(Window, LogButtonClearsTheLog)
{
    createForm();
    const auto torrc = dir / "torrc";
    const auto marker = dir / "browser-started";
    enterText("executable", QString::fromStdString(makeBrowser(marker).string()));
    enterText("configuration", QString::fromStdString(torrc.string()));
    // Each line made by a Start the user presses, with a browser made here.
    const auto start = [&] {
        testing_support::writeBytes(torrc, "ExitNodes {US}\n");
        std::filesystem::remove(marker);
        click("start");
        ASSERT_TRUE(testing_support::waitForFile(marker));
    };
    start();
    clickCheck("catalogue", "DE = Germany");
    click("addChecked");
    start();
    ASSERT_EQ(logLines(),
        (QStringList{"Nodes: 0", "Not checked by Tor: no Tor program beside torrc", "Nodes: {DE}",
            "Not checked by Tor: no Tor program beside torrc"}));
    ASSERT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();

    click("clearLog");
    EXPECT_TRUE(find<QPlainTextEdit>("log")->toPlainText().isEmpty());

    // Cleared behind the screen as well: the next Start shows its line alone.
    start();
    EXPECT_EQ(logLines(), (QStringList{"Nodes: {DE}", "Not checked by Tor: no Tor program beside torrc"}));
}

} // namespace
