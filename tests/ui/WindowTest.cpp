/*
 * Checks a freshly opened window against fixed expectations: its size, the parent, position, text
 * and tooltip of the listed controls, the title bar's buttons, and a catalogue whose items can be
 * checked but are not yet. Each test opens its own window with no settings written beforehand, so
 * the counts start at 0 and the edits show their prompts.
 */
#include "QtWindowFixture.h"

#include "catalogue/Catalogue.h"

#include <QTest>

namespace {

class Window : public QtWindowFixture {};

TEST_F(Window, HasEveryControlAtItsPlaceWithItsText)
{
    showWindow();
    EXPECT_EQ(mainWindow->windowTitle(), "Quellmark");
    EXPECT_EQ(mainWindow->size(), QSize(809, 363));

    struct Control {
        const char* name;
        QRect geometry;
        QString text;    // label or button text, or an edit's prompt
        QString tooltip;
    };
    // Positions are x, y, width and height within a window of 809 by 363: the log ends at 552 +
    // 249 = 801 and Start at 304 + 51 = 355, which leaves 8 at the right and at the bottom.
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
        // Without the widget the lines below would dereference null, so the test stops here.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), mainWindow.get()) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        EXPECT_EQ(widget->toolTip(), c.tooltip) << c.name;
        // Stays empty for the two lists and the log, as the table expects.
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
    showWindow();
    // Equal minimum and maximum sizes are what fix the size.
    EXPECT_EQ(mainWindow->minimumSize(), QSize(809, 363));
    EXPECT_EQ(mainWindow->maximumSize(), QSize(809, 363));
    const auto flags = mainWindow->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
}

// The entries themselves are a behaviour case; here the model's checkable items.
TEST_F(Window, TheCatalogueHoldsUncheckedCheckableItems)
{
    showWindow();
    // An empty model would let the loop below pass without a single check.
    ASSERT_EQ(count("catalogue"), static_cast<int>(catalogue::kEntryCount));
    for (int row = 0; row < count("catalogue"); ++row) {
        const QModelIndex item = list("catalogue")->model()->index(row, 0);
        EXPECT_TRUE(item.flags().testFlag(Qt::ItemIsUserCheckable)) << row;
        // A missing check state would also read as 0, which is Qt::Unchecked; the flag above shows
        // that there is a box.
        EXPECT_EQ(item.data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << row;
    }
}

} // namespace
