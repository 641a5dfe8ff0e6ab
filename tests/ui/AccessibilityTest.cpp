// The window as assistive technology sees it, read in process through the
// same interfaces a screen reader's bridge reads.
#include "FormFixture.h"

#include "support/Bytes.h"
#include "support/Wait.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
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
        if (type == QAccessible::Focus)
            heard.editEvents.append("focus " + source->text(QAccessible::Name));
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

class Accessibility : public FormFixture {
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
            clickCheck("LeftListBox", entry);
        click("RightButton");
    }

    QAccessibleInterface* accessible(const char* name) const { return QAccessible::queryAccessibleInterface(find<QWidget>(name)); }

    QAccessibleInterface* entry(const char* listName, const QString& text) const
    {
        QAccessibleInterface* list = accessible(listName);
        return list->tableInterface()->cellAt(rowOf(listName, text), 0);
    }

    void focusByKeyboard(const char* name) const
    {
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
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

TEST_F(Accessibility, EveryControlAndEntryHasItsRoleNameDescriptionAndStates)
{
    createForm();
    choose({"DE = Germany", "NL = Netherlands"});
    clickCheck("LeftListBox", "AD = Andorra");
    clickCheck("RightListBox", "DE = Germany");

    struct Case {
        const char* control;
        QString entry; // "": the control itself
        QAccessible::Role role;
        QString name, description, states;
        const char* label; // tied to it as buddy, or nullptr
    };
    using enum QAccessible::Role;
    const Case cases[] = {
        {"MainForm", "", Window, "Quellmark", "", "", nullptr},
        {"SelectLabel", "", StaticText, "Select: AD", "", "read-only", nullptr},
        // A label's text follows the state: it describes a list, the name stays.
        {"LeftListBox", "", List, "Countries", "Select: AD", "focusable", "SelectLabel"},
        {"LeftListBox", "AD = Andorra", ListItem, "AD = Andorra", "", "focusable checkable checked", nullptr},
        {"LeftListBox", "AE = United Arab Emirates", ListItem, "AE = United Arab Emirates", "", "focusable checkable", nullptr},
        // Qt gives an edit its prompt as description too.
        {"FilterEdit", "", EditableText, "Filter", "Filter", "focusable", nullptr},
        // Heard by their hints, which are their tooltips too.
        {"RightButton", "", PushButton, "Move right", "Move right", "focusable", nullptr},
        {"LeftButton", "", PushButton, "Move left", "Move left", "focusable", nullptr},
        {"NoneButton", "", PushButton, "Clear nodes", "Clear nodes", "focusable", nullptr},
        {"NodesLabel", "", StaticText, "Nodes: 2", "", "read-only", nullptr},
        {"RightListBox", "", List, "Exit countries", "Nodes: 2", "focusable", "NodesLabel"},
        {"RightListBox", "DE = Germany", ListItem, "DE = Germany", "", "focusable checkable checked", nullptr},
        {"RightListBox", "NL = Netherlands", ListItem, "NL = Netherlands", "", "focusable checkable", nullptr},
        {"LogLabel", "", StaticText, "Log", "", "read-only", nullptr},
        {"LogButton", "", PushButton, "Clear log", "Clear log", "focusable", nullptr},
        // Its label says what its name says: no description.
        {"LogMemo", "", EditableText, "Log", "", "focusable read-only", "LogLabel"},
        {"ExecutableEdit", "", EditableText, "Path to firefox.exe", "Path to firefox.exe", "focusable", nullptr},
        {"ExecutableButton", "", PushButton, "Browse for firefox.exe", "Browse for firefox.exe", "focusable", nullptr},
        {"ConfigurationEdit", "", EditableText, "Path to torrc", "Path to torrc", "focusable", nullptr},
        {"ConfigurationButton", "", PushButton, "Browse for torrc", "Browse for torrc", "focusable", nullptr},
        {"StartButton", "", PushButton, "Start", "", "focusable", nullptr},
        // Unnamed, so that a screen reader takes its label's text, the last
        // thing said, for braille too; nothing to see, nothing to reach.
        {"Announcer", "", Notification, "", "", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.entry.toStdString());
        QAccessibleInterface* object = QString(c.control) == "MainForm" ? QAccessible::queryAccessibleInterface(form.get())
                                       : c.entry.isEmpty()              ? accessible(c.control)
                                                                        : entry(c.control, c.entry);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->role(), c.role);
        EXPECT_EQ(object->text(QAccessible::Name), c.name);
        EXPECT_EQ(object->text(QAccessible::Description), c.description);
        EXPECT_EQ(spoken(object->state()), c.states);
        if (c.label) {
            EXPECT_EQ(find<QLabel>(c.label)->buddy(), find<QWidget>(c.control));
        }
    }
    QAccessibleInterface* announcer = accessible("Announcer");
    ASSERT_EQ(announcer->childCount(), 1);
    EXPECT_EQ(announcer->child(0)->role(), StaticText);
    EXPECT_EQ(announcer->child(0)->text(QAccessible::Name), "DE = Germany checked");
    // Qt's lists report no relations of their own; the log, a plain widget, does.
    const auto logLabels = accessible("LogMemo")->relations(QAccessible::Label);
    ASSERT_EQ(logLabels.size(), 1);
    EXPECT_EQ(logLabels[0].first->object(), find<QLabel>("LogLabel"));
}

TEST_F(Accessibility, ChecksAndTheButtonsOfTheListsAreAnnounced)
{
    struct Case {
        const char* name;
        std::function<void()> action;
        QStringList said, checkChanges;
    };
    const Case cases[] = {
        {"check on the left", [this] { clickCheck("LeftListBox", "SE = Sweden"); }, {"SE = Sweden checked"},
            {"SE = Sweden"}},
        {"check on the right", [this] { clickCheck("RightListBox", "NL = Netherlands"); },
            {"NL = Netherlands checked"}, {"NL = Netherlands"}},
        // Space acts on the current entry, which a click on a check box leaves where it was.
        {"check and uncheck by Space", [this] {
             focusByKeyboard("LeftListBox");
             heard = {};
             QTest::keyClick(list("LeftListBox"), Qt::Key_Space);
             QTest::keyClick(list("LeftListBox"), Qt::Key_Space);
         },
            {"AD = Andorra checked", "AD = Andorra not checked"}, {"AD = Andorra", "AD = Andorra"}},
        {"move right", [this] {
             clickCheck("LeftListBox", "SE = Sweden");
             heard = {};
             click("RightButton");
         },
            {"Nodes: 3"}, {"SE = Sweden"}},
        // The first and the last entry: only they are told, not the 246
        // between, which a screen reader would queue and stall on.
        {"move right, first and last checked", [this] {
             clickCheck("LeftListBox", "AD = Andorra");
             clickCheck("LeftListBox", "ZW = Zimbabwe");
             heard = {};
             click("RightButton");
         },
            {"Nodes: 4"}, {"AD = Andorra", "ZW = Zimbabwe"}},
        {"clear nodes, first and last checked", [this] {
             clickCheck("LeftListBox", "AD = Andorra");
             clickCheck("LeftListBox", "ZW = Zimbabwe");
             heard = {};
             click("NoneButton");
         },
            {"Nodes: 0"}, {"AD = Andorra", "ZW = Zimbabwe"}},
        {"move left", [this] {
             clickCheck("RightListBox", "DE = Germany");
             heard = {};
             click("LeftButton");
         },
            {"Nodes: 1"}, {}},
        // The same count twice is said twice: the user hears that nothing moved.
        {"move right twice, nothing checked", [this] {
             click("RightButton");
             click("RightButton");
         },
            {"Nodes: 2", "Nodes: 2"}, {}},
        {"clear nodes", [this] { click("NoneButton"); }, {"Nodes: 0"}, {}},
    };
    for (const auto& c : cases) {
        createForm();
        choose({"DE = Germany", "NL = Netherlands"});
        heard = {};
        c.action();
        EXPECT_EQ(heard.said, c.said) << c.name;
        // Exactly the entries whose check changed, each once.
        EXPECT_EQ(heard.checkChanges, c.checkChanges) << c.name;
    }
}

TEST_F(Accessibility, StartIsAnnouncedWithItsLogLineOnlyWhenItWorked)
{
    const auto torrc = dir / "torrc";
    testing_support::writeBytes(torrc, "ExitNodes {US}\n");
    const auto marker = dir / "started";
    createForm();
    choose({"DE = Germany", "NL = Netherlands"});

    heard = {};
    click("StartButton"); // no paths: its message box speaks for itself
    EXPECT_TRUE(heard.said.isEmpty());
    EXPECT_EQ(messages.size(), 1);

    enterText("ExecutableEdit", QString::fromStdString(makeBrowser(marker).string()));
    enterText("ConfigurationEdit", QString::fromStdString(torrc.string()));
    click("StartButton");
    EXPECT_EQ(heard.said, QStringList{"Nodes: {DE},{NL}"});
    EXPECT_EQ(logLines(), heard.said);
    EXPECT_TRUE(testing_support::waitForFile(marker, std::chrono::seconds(20)));
}

TEST_F(Accessibility, AListReachedByKeyboardHighlightsItsCurrentEntryInView)
{
    struct Case {
        const char* name;
        const char* list;
        std::function<void()> before;
        QString highlighted; // "" for none
    };
    const Case cases[] = {
        {"left, nothing current yet", "LeftListBox", [] {}, "AD = Andorra"},
        // The filter's highlight stays; scrolled away, it comes back into view.
        {"left, after a search", "LeftListBox",
            [this] {
                edit("FilterEdit")->setFocus(Qt::TabFocusReason);
                enterText("FilterEdit", "swe");
                QTest::keyClick(edit("FilterEdit"), Qt::Key_Return);
                list("LeftListBox")->scrollToTop();
            },
            "SE = Sweden"},
        {"left, current moved by keys", "LeftListBox",
            [this] {
                focusByKeyboard("LeftListBox");
                QTest::keyClick(list("LeftListBox"), Qt::Key_End);
                list("LeftListBox")->clearSelection();
                list("LeftListBox")->scrollToTop();
                edit("FilterEdit")->setFocus(Qt::TabFocusReason);
            },
            "ZW = Zimbabwe"},
        {"right, after entries were added", "RightListBox", [this] { choose({"NL = Netherlands", "DE = Germany"}); },
            "DE = Germany"},
        {"right, empty", "RightListBox", [] {}, ""},
    };
    for (const auto& c : cases) {
        createForm();
        focusByKeyboard("StartButton"); // away from both lists
        c.before();
        focusByKeyboard(c.list);
        QAbstractItemView* view = list(c.list);
        const QModelIndexList selected = view->selectionModel()->selectedIndexes();
        if (c.highlighted.isEmpty()) {
            EXPECT_TRUE(selected.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(selected.size(), 1) << c.name;
            EXPECT_EQ(selected[0].data().toString(), c.highlighted) << c.name;
            EXPECT_EQ(view->currentIndex(), selected[0]) << c.name;
            EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(selected[0]))) << c.name;
            // What a screen reader reads as the list's focused entry.
            QAccessibleInterface* focused = accessible(c.list)->focusChild();
            ASSERT_NE(focused, nullptr) << c.name;
            EXPECT_EQ(focused->text(QAccessible::Name), c.highlighted) << c.name;
        }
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
        {"a list reached by Tab", [this] { focusByKeyboard("LeftListBox"); }, "AD = Andorra", {}},
        {"a list reached by Tab after a search",
            [this] {
                focusByKeyboard("FilterEdit");
                enterText("FilterEdit", "swe");
                QTest::keyClick(edit("FilterEdit"), Qt::Key_Return);
                focusByKeyboard("LeftListBox");
            },
            "SE = Sweden", {"SE = Sweden"}},
        // The search moves the current entry, and says it, while the
        // keyboard stays in the filter.
        {"typing in the filter",
            [this] {
                focusByKeyboard("FilterEdit");
                QTest::keyClicks(edit("FilterEdit"), "zw");
            },
            "Filter", {"AZ = Azerbaijan", "ZW = Zimbabwe"}},
        {"an arrow key in a list",
            [this] {
                focusByKeyboard("LeftListBox");
                QTest::keyClick(list("LeftListBox"), Qt::Key_Down);
            },
            "AE = United Arab Emirates", {}},
    };
    for (const auto& c : cases) {
        createForm();
        focusByKeyboard("StartButton");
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
    createForm();
    edit("ConfigurationEdit")->setText("/etc/tor/torrc");
    for (const char* name : {"FilterEdit", "ConfigurationEdit"}) {
        focusByKeyboard("StartButton");
        QCoreApplication::processEvents();
        heard = {};
        focusByKeyboard(name);
        QCoreApplication::processEvents();
        const QString accessibleName = edit(name)->accessibleName();
        ASSERT_FALSE(heard.editEvents.isEmpty()) << name;
        EXPECT_EQ(heard.editEvents.first(), "focus " + accessibleName) << name;
        // Its caret and selection still come, after the focus.
        EXPECT_TRUE(heard.editEvents.contains("caret " + accessibleName)) << name;
        // Still selected whole, as an edit reached by Tab is.
        EXPECT_EQ(edit(name)->selectedText(), edit(name)->text()) << name;
    }
}

TEST_F(Accessibility, EnterPressesTheFocusedButton)
{
    createForm();
    choose({"DE = Germany"});
    clickCheck("LeftListBox", "NL = Netherlands");
    focusByKeyboard("RightButton");
    heard = {};
    QTest::keyClick(find<QWidget>("RightButton"), Qt::Key_Return);
    EXPECT_EQ(heard.said, QStringList{"Nodes: 2"});
    focusByKeyboard("NoneButton");
    QTest::keyClick(find<QWidget>("NoneButton"), Qt::Key_Enter);
    EXPECT_EQ(heard.said, (QStringList{"Nodes: 2", "Nodes: 0"}));
}

} // namespace
