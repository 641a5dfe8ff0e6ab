// The window as assistive technology sees it, read in process through the
// same interfaces a screen reader's bridge reads.
#include "QtWindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

// Failures show texts, not code units.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// What reached assistive technology: announcements, the entries whose check
// state was said to change, and every object said to take the focus, with
// the events of the edits in order.
struct Heard {
    QStringList said;
    QStringList checkChanges;
    QStringList focused;
    QStringList editEvents;
    QStringList selectedAtFocus; // an edit's selected text as its focus is told
};

Heard heard;

void listen(QAccessibleEvent* event)
{
    QAccessibleInterface* source = event->accessibleInterface();
    if (!source)
        return;
    // The announcer's text is in its label, where braille finds it too.
    if (event->type() == QAccessible::ObjectShow && source->role() == QAccessible::Notification)
        heard.said.append(source->childCount() == 1 ? source->child(0)->text(QAccessible::Name) : QString());
    if (event->type() == QAccessible::Focus)
        heard.focused.append(source->text(QAccessible::Name));
    if (source->role() == QAccessible::EditableText && qobject_cast<QLineEdit*>(source->object())) {
        const auto type = event->type();
        if (type == QAccessible::Focus) {
            heard.editEvents.append("focus " + source->text(QAccessible::Name));
            int start = 0;
            int end = 0;
            source->textInterface()->selection(0, &start, &end);
            heard.selectedAtFocus.append(source->textInterface()->text(start, end));
        }
        else if (type == QAccessible::TextCaretMoved || type == QAccessible::TextSelectionChanged)
            heard.editEvents.append("caret " + source->text(QAccessible::Name));
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        heard.said.append(static_cast<QAccessibleAnnouncementEvent*>(event)->message());
#endif
    if (event->type() == QAccessible::StateChanged && static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().checked)
        heard.checkChanges.append(source->text(QAccessible::Name));
}

class Accessibility : public QtWindowFixture {
protected:
    void SetUp() override
    {
        QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        ASSERT_NE(platform, nullptr);
        platform->setActive(true);
        m_previous = QAccessible::installUpdateHandler(listen);
        heard = {};
    }
    void TearDown() override
    {
        QAccessible::installUpdateHandler(m_previous);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    }

    void choose(const QStringList& chosen)
    {
        for (const auto& entry : chosen)
            clickCheck("catalogue", entry);
        click("addChecked");
    }

    QAccessibleInterface* accessible(const char* name) const { return QAccessible::queryAccessibleInterface(find<QWidget>(name)); }

    QAccessibleInterface* entry(const char* listName, const QString& text) const
    {
        QAccessibleInterface* list = accessible(listName);
        return list->tableInterface()->cellAt(rowOf(listName, text), 0);
    }

    void focusByKeyboard(const char* name) const
    {
        QApplication::setActiveWindow(mainWindow.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
        find<QWidget>(name)->setFocus(Qt::TabFocusReason);
    }

private:
    QAccessible::UpdateHandler m_previous = nullptr;
};

// The states a screen reader speaks of here, by name.
QString spoken(QAccessible::State state)
{
    QStringList names;
    if (state.focusable)
        names << "focusable";
    if (state.checkable)
        names << "checkable";
    if (state.checked)
        names << "checked";
    if (state.readOnly)
        names << "read-only";
    if (state.invisible)
        names << "invisible";
    return names.join(' ');
}

// Names and descriptions are behaviour cases; here what Qt alone shows.
TEST_F(Accessibility, EveryControlAndEntryHasItsRoleStatesAndLabel)
{
    showWindow();
    choose({"DE = Germany", "NL = Netherlands"});
    clickCheck("catalogue", "AD = Andorra");
    clickCheck("chosen", "DE = Germany");

    struct Case {
        const char* control;
        QString entry; // "": the control itself
        QAccessible::Role role;
        QString states;
        QString hint; // Qt describes a control by its hint, its tooltip too
        const char* label; // tied to it as buddy, or nullptr
    };
    using enum QAccessible::Role;
    const Case cases[] = {
        {"mainWindow", "", Window, "", "", nullptr},
        {"checkedSummary", "", StaticText, "read-only", "", nullptr},
        {"catalogue", "", List, "focusable", "", "checkedSummary"},
        // Check boxes, not list items: Qt 6.4's bridge drops "checkable",
        // and an unchecked item would not be read as one that can be checked.
        {"catalogue", "AD = Andorra", CheckBox, "focusable checkable checked", "", nullptr},
        {"catalogue", "AE = United Arab Emirates", CheckBox, "focusable checkable", "", nullptr},
        // Qt gives an edit its prompt as description too.
        {"filter", "", EditableText, "focusable", "Filter", nullptr},
        {"addChecked", "", PushButton, "focusable", "Move right", nullptr},
        {"removeChecked", "", PushButton, "focusable", "Move left", nullptr},
        {"clearChoice", "", PushButton, "focusable", "Clear nodes", nullptr},
        {"chosenCount", "", StaticText, "read-only", "", nullptr},
        {"chosen", "", List, "focusable", "", "chosenCount"},
        {"chosen", "DE = Germany", CheckBox, "focusable checkable checked", "", nullptr},
        {"chosen", "NL = Netherlands", CheckBox, "focusable checkable", "", nullptr},
        {"logTitle", "", StaticText, "read-only", "", nullptr},
        {"clearLog", "", PushButton, "focusable", "Clear log", nullptr},
        {"log", "", EditableText, "focusable read-only", "", "logTitle"},
        {"executable", "", EditableText, "focusable", "Path to firefox.exe", nullptr},
        {"browseExecutable", "", PushButton, "focusable", "Browse for firefox.exe", nullptr},
        {"configuration", "", EditableText, "focusable", "Path to torrc", nullptr},
        {"browseConfiguration", "", PushButton, "focusable", "Browse for torrc", nullptr},
        {"start", "", PushButton, "focusable", "", nullptr},
        // Nothing to see, nothing to reach.
        {"Announcer", "", Notification, "", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.entry.toStdString());
        QAccessibleInterface* object = QString(c.control) == "mainWindow"
            ? QAccessible::queryAccessibleInterface(mainWindow.get())
            : c.entry.isEmpty() ? accessible(c.control)
                                : entry(c.control, c.entry);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->role(), c.role);
        EXPECT_EQ(spoken(object->state()), c.states);
        if (!c.hint.isEmpty()) {
            EXPECT_EQ(object->text(QAccessible::Description), c.hint);
        }
        if (c.label) {
            EXPECT_EQ(find<QLabel>(c.label)->buddy(), find<QWidget>(c.control));
        }
    }
    // Unnamed, so that a screen reader takes its label's text, the last
    // thing said, for braille too.
    QAccessibleInterface* announcer = accessible("Announcer");
    EXPECT_EQ(announcer->text(QAccessible::Name), "");
    ASSERT_EQ(announcer->childCount(), 1);
    EXPECT_EQ(announcer->child(0)->role(), StaticText);
    EXPECT_EQ(announcer->child(0)->text(QAccessible::Name), "DE = Germany checked");
    // A list's label tells its checks or count, and a screen reader would
    // read it in place of the name; the log's label is its name.
    EXPECT_TRUE(accessible("catalogue")->relations(QAccessible::Label).isEmpty());
    EXPECT_TRUE(accessible("chosen")->relations(QAccessible::Label).isEmpty());
    const auto logLabels = accessible("log")->relations(QAccessible::Label);
    ASSERT_EQ(logLabels.size(), 1);
    EXPECT_EQ(logLabels[0].first->object(), find<QLabel>("logTitle"));
}

// A screen reader walks a list through its entries and back, and acts on
// an entry through its toggle action.
TEST_F(Accessibility, EntriesAreTheListsChildrenAndTheirToggleChecksThem)
{
    showWindow();
    choose({"DE = Germany", "NL = Netherlands"});
    QAccessibleInterface* chosen = accessible("chosen");
    ASSERT_EQ(chosen->childCount(), 2);
    for (int row = 0; row < 2; ++row) {
        QAccessibleInterface* child = chosen->child(row);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->parent(), chosen);
        EXPECT_EQ(chosen->indexOfChild(child), row);
        EXPECT_EQ(chosen->tableInterface()->cellAt(row, 0), child);
        EXPECT_EQ(chosen->childAt(child->rect().center().x(), child->rect().center().y()), child);
    }
    EXPECT_EQ(chosen->child(2), nullptr);

    // The entries are replaced: no entry is known by its old row.
    click("clearChoice");
    choose({"SE = Sweden"});
    ASSERT_EQ(chosen->childCount(), 1);
    EXPECT_EQ(chosen->child(0)->text(QAccessible::Name), "SE = Sweden");

    heard = {};
    QAccessibleInterface* sweden = entry("catalogue", "SE = Sweden");
    ASSERT_NE(sweden->actionInterface(), nullptr);
    sweden->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(checkedEntries("catalogue"), QStringList{"SE = Sweden"});
    EXPECT_TRUE(sweden->state().checked);
    EXPECT_EQ(heard.said, QStringList{"SE = Sweden checked"});
}

// Qt reports each character of an edit as an attribute run ending where it
// begins, and Orca, piecing the line at the caret from the runs, read a
// path one character short.
TEST_F(Accessibility, AnEditsTextIsOneRunOfAttributes)
{
    showWindow();
    edit("configuration")->setText("/etc/tor/torrc");
    QAccessibleTextInterface* text = accessible("configuration")->textInterface();
    ASSERT_NE(text, nullptr);
    const int length = text->characterCount();
    ASSERT_EQ(length, 14);
    for (const int offset : {0, 7, length - 1, length}) {
        int start = -5;
        int end = -5;
        EXPECT_EQ(text->attributes(offset, &start, &end), "") << offset;
        EXPECT_EQ(start, 0) << offset;
        EXPECT_EQ(end, length) << offset;
    }
    int start = 0;
    int end = 0;
    EXPECT_EQ(text->textAtOffset(length, QAccessible::LineBoundary, &start, &end), "/etc/tor/torrc");
    EXPECT_EQ(text->text(9, length), "torrc");
}

// A screen reader's change to an edit is the user's: the window hears of it.
TEST_F(Accessibility, AnEditChangedByAScreenReaderIsEditedAsByTyping)
{
    showWindow();
    QLineEdit* path = edit("configuration");
    path->setText("/etc/tor/torrc");
    QSignalSpy edited(path, &QLineEdit::textEdited);
    QAccessibleInterface* field = accessible("configuration");
    QAccessibleEditableTextInterface* editable = field->editableTextInterface();
    ASSERT_NE(editable, nullptr);

    struct Case {
        std::function<void()> change;
        QString text;
    };
    const Case cases[] = {
        {[&] { editable->replaceText(9, 14, "torrc2"); }, "/etc/tor/torrc2"},
        {[&] { editable->insertText(0, "/x"); }, "/x/etc/tor/torrc2"},
        {[&] { editable->deleteText(0, 2); }, "/etc/tor/torrc2"},
        {[&] { field->setText(QAccessible::Value, "/srv/torrc"); }, "/srv/torrc"},
        // Out of range: nothing changes.
        {[&] { editable->deleteText(3, 99); }, "/srv/torrc"},
    };
    int expectedEdits = 0;
    for (const auto& c : cases) {
        const bool changes = c.text != path->text();
        c.change();
        EXPECT_EQ(path->text(), c.text);
        expectedEdits += changes ? 1 : 0;
        EXPECT_EQ(edited.count(), expectedEdits) << c.text.toStdString();
    }
    EXPECT_EQ(field->text(QAccessible::Value), "/srv/torrc");
}

// What is announced is a behaviour case; here which entries Qt tells of as
// changed.
TEST_F(Accessibility, ExactlyTheEntriesWhoseCheckChangedAreTold)
{
    struct Case {
        const char* name;
        std::function<void()> action;
        QStringList checkChanges;
    };
    const Case cases[] = {
        {"check in the catalogue", [this] { clickCheck("catalogue", "SE = Sweden"); }, {"SE = Sweden"}},
        {"check in the chosen list", [this] { clickCheck("chosen", "NL = Netherlands"); }, {"NL = Netherlands"}},
        // Space acts on the current entry, which a click on a check box leaves where it was.
        {"check and uncheck by Space",
            [this] {
                focusByKeyboard("catalogue");
                heard = {};
                QTest::keyClick(list("catalogue"), Qt::Key_Space);
                QTest::keyClick(list("catalogue"), Qt::Key_Space);
            },
            {"AD = Andorra", "AD = Andorra"}},
        {"add checked",
            [this] {
                clickCheck("catalogue", "SE = Sweden");
                heard = {};
                click("addChecked");
            },
            {"SE = Sweden"}},
        // The first and the last entry: only they are told, not the 246
        // between, which a screen reader would queue and stall on.
        {"add checked, first and last checked",
            [this] {
                clickCheck("catalogue", "AD = Andorra");
                clickCheck("catalogue", "ZW = Zimbabwe");
                heard = {};
                click("addChecked");
            },
            {"AD = Andorra", "ZW = Zimbabwe"}},
        {"clear nodes, first and last checked",
            [this] {
                clickCheck("catalogue", "AD = Andorra");
                clickCheck("catalogue", "ZW = Zimbabwe");
                heard = {};
                click("clearChoice");
            },
            {"AD = Andorra", "ZW = Zimbabwe"}},
        {"remove checked",
            [this] {
                clickCheck("chosen", "DE = Germany");
                heard = {};
                click("removeChecked");
            },
            {}},
        // The same count twice is said twice: the user hears that nothing moved.
        {"add checked twice, nothing checked",
            [this] {
                click("addChecked");
                click("addChecked");
            },
            {}},
        {"clear nodes", [this] { click("clearChoice"); }, {}},
    };
    for (const auto& c : cases) {
        showWindow();
        choose({"DE = Germany", "NL = Netherlands"});
        heard = {};
        c.action();
        // Exactly the entries whose check changed, each once.
        EXPECT_EQ(heard.checkChanges, c.checkChanges) << c.name;
    }
}

// Which entry a list reached by the keyboard highlights, and that it is in
// view, is a behaviour case; here that a screen reader reads it as the focus.
TEST_F(Accessibility, AListReachedByKeyboardTellsItsHighlightedEntryAsFocused)
{
    struct Case {
        const char* name;
        const char* list;
        std::function<void()> before;
        QString highlighted;
    };
    const Case cases[] = {
        {"catalogue, nothing current yet", "catalogue", [] {}, "AD = Andorra"},
        // The filter's highlight stays; scrolled away, it comes back into view.
        {"catalogue, after a search", "catalogue",
            [this] {
                edit("filter")->setFocus(Qt::TabFocusReason);
                enterText("filter", "swe");
                QTest::keyClick(edit("filter"), Qt::Key_Return);
                list("catalogue")->scrollToTop();
            },
            "SE = Sweden"},
        {"catalogue, current moved by keys", "catalogue",
            [this] {
                focusByKeyboard("catalogue");
                QTest::keyClick(list("catalogue"), Qt::Key_End);
                list("catalogue")->clearSelection();
                list("catalogue")->scrollToTop();
                edit("filter")->setFocus(Qt::TabFocusReason);
            },
            "ZW = Zimbabwe"},
        {"chosen, after entries were added", "chosen",
            [this] {
                choose({"NL = Netherlands", "DE = Germany"});
            },
            "DE = Germany"},
    };
    for (const auto& c : cases) {
        showWindow();
        focusByKeyboard("start"); // away from both lists
        c.before();
        focusByKeyboard(c.list);
        const QModelIndexList selected = list(c.list)->selectionModel()->selectedIndexes();
        ASSERT_EQ(selected.size(), 1) << c.name;
        EXPECT_EQ(selected[0].data().toString(), c.highlighted) << c.name;
        QAccessibleInterface* focused = accessible(c.list)->focusChild();
        ASSERT_NE(focused, nullptr) << c.name;
        EXPECT_EQ(focused->text(QAccessible::Name), c.highlighted) << c.name;
    }
}

// What a screen reader takes for the focus: the current entry after its
// list, never an entry while the keyboard is in the filter, and an edit
// before its caret.
TEST_F(Accessibility, TheFocusIsToldWhereTheKeyboardIs)
{
    struct Case {
        const char* name;
        std::function<void()> action;
        QString lastFocused; // the object a screen reader ends on
        QStringList said;
    };
    const Case cases[] = {
        {"a list reached by Tab", [this] { focusByKeyboard("catalogue"); }, "AD = Andorra", {}},
        {"a list reached by Tab after a search",
            [this] {
                focusByKeyboard("filter");
                enterText("filter", "swe");
                QTest::keyClick(edit("filter"), Qt::Key_Return);
                focusByKeyboard("catalogue");
            },
            "SE = Sweden", {"SE = Sweden"}},
        // The search moves the current entry, and says it, while the
        // keyboard stays in the filter.
        {"typing in the filter",
            [this] {
                focusByKeyboard("filter");
                QTest::keyClicks(edit("filter"), "zw");
            },
            "Filter", {"AZ = Azerbaijan", "ZW = Zimbabwe"}},
        {"an arrow key in a list",
            [this] {
                focusByKeyboard("catalogue");
                QTest::keyClick(list("catalogue"), Qt::Key_Down);
            },
            "AE = United Arab Emirates", {}},
    };
    for (const auto& c : cases) {
        showWindow();
        focusByKeyboard("start");
        QCoreApplication::processEvents();
        heard = {};
        c.action();
        QCoreApplication::processEvents();
        ASSERT_FALSE(heard.focused.isEmpty()) << c.name;
        EXPECT_EQ(heard.focused.last(), c.lastFocused) << c.name;
        EXPECT_EQ(heard.said, c.said) << c.name;
        if (QString(c.name) == "typing in the filter") {
            for (const auto& entry : {"AZ = Azerbaijan", "ZW = Zimbabwe"}) {
                EXPECT_FALSE(heard.focused.contains(entry)) << entry;
            }
        }
    }
}

TEST_F(Accessibility, AnEditReachedByTabIsToldFocusedBeforeItsCaret)
{
    showWindow();
    edit("configuration")->setText("/etc/tor/torrc");
    for (const char* name : {"filter", "configuration"}) {
        focusByKeyboard("start");
        QCoreApplication::processEvents();
        heard = {};
        focusByKeyboard(name);
        QCoreApplication::processEvents();
        const QString accessibleName = edit(name)->accessibleName();
        ASSERT_FALSE(heard.editEvents.isEmpty()) << name;
        EXPECT_EQ(heard.editEvents.first(), "focus " + accessibleName) << name;
        // Its caret still comes, after the focus.
        EXPECT_TRUE(heard.editEvents.contains("caret " + accessibleName)) << name;
        // Still selected whole, as an edit reached by Tab is, and so already
        // as its focus is told: a screen reader reads it as selected then.
        EXPECT_EQ(edit(name)->selectedText(), edit(name)->text()) << name;
        EXPECT_EQ(heard.selectedAtFocus, QStringList{edit(name)->text()}) << name;
    }
}

// Leaving an edit drops its selection, as always, but a screen reader told
// of it says "Text unselected" while the user moves on.
TEST_F(Accessibility, LeavingAnEditDropsItsSelectionUntold)
{
    showWindow();
    edit("configuration")->setText("/etc/tor/torrc");
    for (const char* name : {"filter", "configuration"}) {
        focusByKeyboard(name);
        QCoreApplication::processEvents();
        if (edit(name)->text().isEmpty())
            QTest::keyClicks(edit(name), "zw");
        edit(name)->selectAll();
        heard = {};
        focusByKeyboard("start");
        QCoreApplication::processEvents();
        const QString accessibleName = edit(name)->accessibleName();
        EXPECT_FALSE(heard.editEvents.contains("caret " + accessibleName)) << name;
        EXPECT_FALSE(edit(name)->hasSelectedText()) << name;
        EXPECT_EQ(heard.focused.value(0), "Start") << name;
    }
}

TEST_F(Accessibility, EnterPressesTheFocusedButton)
{
    showWindow();
    choose({"DE = Germany"});
    clickCheck("catalogue", "NL = Netherlands");
    focusByKeyboard("addChecked");
    heard = {};
    QTest::keyClick(find<QWidget>("addChecked"), Qt::Key_Return);
    EXPECT_EQ(heard.said, QStringList{"Nodes: 2"});
    focusByKeyboard("clearChoice");
    QTest::keyClick(find<QWidget>("clearChoice"), Qt::Key_Enter);
    EXPECT_EQ(heard.said, (QStringList{"Nodes: 2", "Nodes: 0"}));
}

} // namespace
