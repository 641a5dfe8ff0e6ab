#include "FormFixture.h"

#include "catalogue/Catalogue.h"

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
        {"SelectLabel", {8, 6, 249, 17}, "Select: 0", ""},
        {"LeftListBox", {8, 24, 249, 249}, "", ""},
        {"FilterEdit", {8, 275, 249, 22}, "Filter", ""},
        {"RightButton", {264, 24, 25, 105}, ">", "Move right"},
        {"LeftButton", {264, 136, 25, 105}, "<", "Move left"},
        {"NoneButton", {264, 248, 25, 49}, "-", "Clear nodes"},
        {"NodesLabel", {296, 6, 65, 17}, "Nodes: 0", ""},
        {"RightListBox", {296, 24, 249, 273}, "", ""},
        {"LogLabel", {552, 6, 25, 17}, "Log", ""},
        {"LogButton", {776, 11, 25, 11}, "-", "Clear log"},
        {"LogMemo", {552, 24, 249, 273}, "", ""},
        {"ExecutableEdit", {8, 304, 505, 22}, "Path to firefox.exe", ""},
        {"ExecutableButton", {520, 304, 25, 22}, "...", "Browse for firefox.exe"},
        {"ConfigurationEdit", {8, 333, 505, 22}, "Path to torrc", ""},
        {"ConfigurationButton", {520, 333, 25, 22}, "...", "Browse for torrc"},
        {"StartButton", {552, 304, 249, 51}, "Start", ""},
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
    EXPECT_TRUE(find<QPlainTextEdit>("LogMemo")->isReadOnly());
    EXPECT_TRUE(find<QPlainTextEdit>("LogMemo")->toPlainText().isEmpty());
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
    const char* order[] = {"LeftListBox", "FilterEdit", "RightButton", "LeftButton", "NoneButton", "RightListBox",
        "LogButton", "LogMemo", "ExecutableEdit", "ExecutableButton", "ConfigurationEdit", "ConfigurationButton",
        "StartButton", "LeftListBox"};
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
    const QStringList left = entries("LeftListBox");
    ASSERT_EQ(left.size(), 248);
    for (int row = 0; row < left.size(); ++row) {
        EXPECT_EQ(left[row].toStdString(), catalogue::entries()[static_cast<std::size_t>(row)]);
        const QModelIndex item = list("LeftListBox")->model()->index(row, 0);
        EXPECT_TRUE(item.flags().testFlag(Qt::ItemIsUserCheckable));
        EXPECT_EQ(item.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    }
    EXPECT_EQ(count("RightListBox"), 0);
}

TEST_F(Window, BrowseFillsTheEditOrLeavesItOnCancel)
{
    createForm();
    struct Case {
        const char* button;
        const char* edit;
        QString folderEnd;
        QString fileName;
    };
#ifdef Q_OS_WIN
    const Case cases[] = {{"ExecutableButton", "ExecutableEdit", "Tor Browser\\Browser", "firefox.exe"},
        {"ConfigurationButton", "ConfigurationEdit", "Tor Browser\\Browser\\TorBrowser\\Data\\Tor", "torrc"}};
#else
    const Case cases[] = {{"ExecutableButton", "ExecutableEdit", "/tor-browser/Browser", "start-tor-browser"},
        {"ConfigurationButton", "ConfigurationEdit", "/tor-browser/Browser/TorBrowser/Data/Tor", "torrc"}};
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
            EXPECT_TRUE(request.folder.endsWith(c.folderEnd)) << request.folder.toStdString();
            EXPECT_EQ(request.fileName, c.fileName);
        }
        fileRequests.clear();
    }
}

TEST_F(Window, LogButtonClearsTheLog)
{
    createForm();
    auto* memo = find<QPlainTextEdit>("LogMemo");
    memo->appendPlainText("Nodes: {DE}");
    memo->appendPlainText("Nodes: 0");
    click("LogButton");
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

} // namespace
