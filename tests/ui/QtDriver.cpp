// The behaviour cases against the Qt window.
#include "QtDriver.h"

#include "ExitCountGate.h"
#include "start/StartCommand.h"
#include "ui/SessionEnd.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

namespace {

// A string_view need not end in a null character, so the length goes along with the pointer.
QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

namespace qt_test {

// Throws instead of returning null, so callers use the result unchecked. That covers a missing
// control, one of another type, and a driver that has no window, as before the first open or after
// discard.
template <typename T>
T* QtDriver::find(std::string_view name) const
{
    auto* control = m_form ? m_form->findChild<T*>(qText(name)) : nullptr;
    if (!control)
        throw std::runtime_error("no control " + std::string(name));
    return control;
}

// The click lands in the middle of the control and may put the cursor anywhere in its text, so
// callers that care about the position set it afterwards.
template <typename T>
T* QtDriver::focused(std::string_view name) const
{
    auto* control = find<T>(name);
    QTest::mouseClick(control, Qt::LeftButton);
    return control;
}

void QtDriver::open(const std::filesystem::path& settingsFolder, Options options)
{
    // Comes before the window is built, so that what it announces while opening is heard too.
    if (m_hearing)
        listen();
    ui::Prompts prompts;
    prompts.chooseFile = [this](QWidget*, const window::FileRequest& request) {
        m_fileRequests.push_back(request);
        // With no answer queued, the dialog behaves as if the user had cancelled it.
        if (m_fileAnswers.empty())
            return QString();
        const QString answer = m_fileAnswers.front();
        m_fileAnswers.pop_front();
        return answer;
    };
    // Only written down: a real message box would wait for a user and hold up the test.
    prompts.showMessage = [this](QWidget*, const QString& text) { m_messages.append(text); };
    m_shell = options.shell ? std::move(options.shell)
                            : std::make_shared<testing_support::RecordingShell>(std::make_shared<start::SystemShell>());
    // The previous window is destroyed before the next is built, so the two never share the
    // settings folder or the prompts' queues.
    m_form.reset();
    window::Services services;
    services.settingsFolder = settingsFolder;
    services.shell = m_shell;
    services.readExitCounts = exitCountReader();
    m_form = std::make_unique<ui::MainWindow>(std::move(services), prompts);
    m_form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
}

void QtDriver::close()
{
    // Does nothing without a window. Otherwise close must be accepted, and the window is hidden
    // but not destroyed.
    if (m_form) {
        EXPECT_TRUE(m_form->close()) << "the window refused to close";
        EXPECT_FALSE(m_form->isVisible());
    }
}

void QtDriver::click(std::string_view button)
{
    QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
}

void QtDriver::clickEntry(std::string_view list, std::string_view entry)
{
    auto* view = find<QAbstractItemView>(list);
    const QModelIndex index = indexOf(view, entry);
    ASSERT_TRUE(index.isValid()) << entry;
    // Scrolling moves the rows, so the rectangle is asked for only afterwards. It is in the
    // viewport's coordinates, which is why the click goes to the viewport and not to the view.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

namespace {

// The middle of the entry's check box, which sits at the start of the row,
// indented by the item margin.
QPoint checkBoxOf(QAbstractItemView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    const QRect row = view->visualRect(index);
    const int indicator = view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view);
    // The item view's text margin is the style's focus frame margin plus one pixel. With a frame
    // margin of 2, an indicator 13 wide and a row starting at 0, the click lands at x = 0 + 3 + 6
    // = 9.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return {row.left() + margin + indicator / 2, row.center().y()};
}

} // namespace

void QtDriver::clickCheck(std::string_view list, std::string_view entry)
{
    auto* view = find<QAbstractItemView>(list);
    const QModelIndex index = indexOf(view, entry);
    ASSERT_TRUE(index.isValid()) << entry;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxOf(view, index));
}

void QtDriver::doubleClickCheck(std::string_view list, std::string_view entry)
{
    auto* view = find<QAbstractItemView>(list);
    const QModelIndex index = indexOf(view, entry);
    ASSERT_TRUE(index.isValid()) << entry;
    const QPoint point = checkBoxOf(view, index);
    // Through the window, as the system delivers it: Qt itself makes the
    // second press a double click.
    QWindow* window = m_form->windowHandle();
    // The window takes positions in its own coordinates, so the point is mapped from the viewport
    // to the form.
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, view->viewport()->mapTo(m_form.get(), point));
    QCoreApplication::processEvents();
}

void QtDriver::endSession()
{
    // Must be in place before the signal is raised, since SIGTERM by default ends the process, and
    // the test run with it.
    ui::closeAtSessionEnd(*m_form);
    ASSERT_EQ(::raise(SIGTERM), 0);
    // The window need not be hidden when raise returns, so this runs the event loop until it is,
    // or until the wait times out.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_form->isVisible(); })) << "the window stayed open";
}

void QtDriver::type(std::string_view edit, std::string_view text)
{
    auto* box = focused<QLineEdit>(edit);
    // Moves the cursor to the end without selecting, so the typed text is appended wherever the
    // click landed.
    box->end(false);
    // A letter no key of the test's keyboard has comes as an input method
    // gives it: a key event with the text alone.
    for (const QChar character : qText(text)) {
        // The loop goes by UTF-16 units. An "a" (0x61) is below 0x80 and becomes a key click; a
        // "ü" (0xFC) takes the other branch and is sent as text.
        if (character.unicode() < 0x80)
            QTest::keyClick(box, static_cast<char>(character.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

void QtDriver::pressEnter(std::string_view edit)
{
    QTest::keyClick(focused<QLineEdit>(edit), Qt::Key_Return);
}

void QtDriver::pressBackspace(std::string_view edit)
{
    auto* box = focused<QLineEdit>(edit);
    box->end(false);
    QTest::keyClick(box, Qt::Key_Backspace);
}

void QtDriver::paste(std::string_view edit, std::string_view text)
{
    QApplication::clipboard()->setText(qText(text));
    auto* box = focused<QLineEdit>(edit);
    // Selects all first, so that the paste replaces the text instead of landing at the cursor. The
    // clipboard keeps the new text afterwards.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

void QtDriver::replaceText(std::string_view edit, const QString& text)
{
    auto* box = find<QLineEdit>(edit);
    box->selectAll();
    // Takes the place of the selection, so an empty text leaves the edit empty.
    box->insert(text);
}

std::string QtDriver::text(std::string_view control)
{
    // Looked up as a plain widget, because the name may belong to a label or an edit. Another kind
    // of control fails the test, which then goes on with an empty string.
    auto* widget = find<QWidget>(control);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return utf8(label->text());
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return utf8(edit->text());
    ADD_FAILURE() << control << " shows no text";
    return {};
}

std::vector<std::string> QtDriver::logLines()
{
    const QString text = find<QPlainTextEdit>("log")->toPlainText();
    std::vector<std::string> lines;
    // Splitting an empty text would give one empty line, so an empty log is kept apart and gives
    // no lines.
    if (!text.isEmpty()) {
        for (const auto& line : text.split(QLatin1Char('\n')))
            lines.push_back(utf8(line));
    }
    return lines;
}

std::string QtDriver::selectedEntry(std::string_view list)
{
    const auto selected = find<QAbstractItemView>(list)->selectionModel()->selectedIndexes();
    // Several selected entries fail the test, but the first is still returned; none selected gives
    // an empty string.
    if (selected.size() > 1)
        ADD_FAILURE() << selected.size() << " entries selected";
    return selected.isEmpty() ? std::string() : utf8(selected.front().data().toString());
}

bool QtDriver::entryInView(std::string_view list, std::string_view entry)
{
    auto* view = find<QAbstractItemView>(list);
    // The whole row has to fit: one cut off at the edge of the viewport does not count as in view.
    return view->viewport()->rect().contains(view->visualRect(indexOf(view, entry)));
}

void QtDriver::scrollTo(std::string_view list, std::string_view entry)
{
    auto* view = find<QAbstractItemView>(list);
    const QModelIndex index = indexOf(view, entry);
    ASSERT_TRUE(index.isValid()) << entry;
    view->scrollTo(index, QAbstractItemView::PositionAtTop);
}

std::string QtDriver::focusedControl()
{
    // The window's own record of its focus widget, which it keeps even while another window is
    // active.
    const QWidget* focus = m_form->focusWidget();
    return focus ? utf8(focus->objectName()) : std::string();
}

std::string QtDriver::selectedText(std::string_view edit)
{
    return utf8(find<QLineEdit>(edit)->selectedText());
}

std::vector<std::filesystem::path> QtDriver::openedFiles()
{
    // The record belongs to the shell, so an open that makes a new shell also starts an empty
    // record.
    return m_shell ? m_shell->opened : std::vector<std::filesystem::path>{};
}

void QtDriver::answerNextFileDialog(std::string path)
{
    m_fileAnswers.push_back(qText(path));
}

std::vector<behaviour::WindowDriver::FileDialog> QtDriver::takeFileDialogs()
{
    std::vector<FileDialog> dialogs;
    // The exchange empties the list, so each dialog is handed out once and the next call sees only
    // later ones.
    for (const auto& request : std::exchange(m_fileRequests, {}))
        dialogs.push_back({request.title, request.folder, request.fileName});
    return dialogs;
}

std::vector<std::string> QtDriver::takeMessages()
{
    std::vector<std::string> texts;
    for (const auto& message : std::exchange(m_messages, {}))
        texts.push_back(utf8(message));
    return texts;
}

void QtDriver::press(std::string_view control, Key key)
{
    // Keys reach the window only through these pairs, so a new Key needs its own pair here.
    static constexpr std::pair<Key, Qt::Key> kKeys[]
        = {{Key::Up, Qt::Key_Up}, {Key::Down, Qt::Key_Down}, {Key::Home, Qt::Key_Home}, {Key::End, Qt::Key_End},
            {Key::PageUp, Qt::Key_PageUp}, {Key::PageDown, Qt::Key_PageDown}, {Key::Space, Qt::Key_Space},
            {Key::Tab, Qt::Key_Tab}, {Key::Delete, Qt::Key_Delete}};
    const auto found = std::find_if(std::begin(kKeys), std::end(kKeys), [key](const auto& k) { return k.first == key; });
    QTest::keyClick(withFocus(control), found->second);
}

void QtDriver::typeOnList(std::string_view list, std::string_view letters)
{
    auto* view = withFocus(list);
    // Past the pause after which the list starts a new search.
    if (m_lastTypeAhead.isValid() && m_lastTypeAhead.elapsed() <= QApplication::keyboardInputInterval())
        QTest::qWait(QApplication::keyboardInputInterval() - static_cast<int>(m_lastTypeAhead.elapsed()) + 100);
    // The letters go out together, so that the list takes them as one search.
    QTest::keyClicks(view, qText(letters));
    // Restarted after the last letter, since the pause counts from there. If the interval is 400
    // ms and 150 ms have passed, the next call waits 400 - 150 + 100 = 350 ms. Before the first
    // call the timer is invalid and nothing waits.
    m_lastTypeAhead.start();
}

std::string QtDriver::currentEntry(std::string_view list)
{
    // The current entry is where the keyboard stands, which need not be selected. Without one the
    // index is invalid and the result empty.
    return utf8(find<QAbstractItemView>(list)->currentIndex().data().toString());
}

bool QtDriver::shown()
{
    return m_form && m_form->isVisible();
}

QWidget* QtDriver::withFocus(std::string_view name) const
{
    // Sets the focus directly, because a click on a list would also change its selection or a
    // check.
    auto* control = find<QWidget>(name);
    if (!control->hasFocus())
        control->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(control->hasFocus()) << name;
    return control;
}

// Finds the first row whose text matches exactly. An entry that is absent gives an invalid index,
// which callers that need the row have to test for.
QModelIndex QtDriver::indexOf(QAbstractItemView* view, std::string_view entry)
{
    const auto* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == qText(entry))
            return model->index(row, 0);
    }
    return {};
}

std::vector<std::string> QtDriver::rows(std::string_view list, bool checkedOnly) const
{
    const auto* model = find<QAbstractItemView>(list)->model();
    std::vector<std::string> texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // A row without a check state reads as 0, which is unchecked, and a partly checked one is
        // left out as well.
        if (!checkedOnly || index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            texts.push_back(utf8(index.data().toString()));
    }
    return texts;
}

std::string QtDriver::hoverTip(std::string_view list, std::string_view entry)
{
    auto* view = find<QAbstractItemView>(list);
    const QModelIndex index = indexOf(view, entry);
    // An exception, since the ASSERT macros return without a value and so work only in void
    // functions.
    if (!index.isValid())
        throw std::runtime_error("no entry " + std::string(entry));
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    // Sent straight to the viewport, so the test need not wait for the delay before a tip. The
    // event carries the same point twice, in the viewport's and in the screen's coordinates.
    QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    // Read before the tip is hidden; empty when the entry brought up none.
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return utf8(shown);
}

bool QtDriver::dimmed(std::string_view list, std::string_view entry)
{
    const QModelIndex index = indexOf(find<QAbstractItemView>(list), entry);
    if (!index.isValid())
        throw std::runtime_error("no entry " + std::string(entry));
    const QBrush disabledText = QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    // An entry without a brush of its own gives an invalid QVariant, which is unequal to the
    // disabled one, so it counts as not dimmed.
    return index.data(Qt::ForegroundRole) == QVariant(disabledText);
}

bool QtDriver::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // Keeps the event loop running while it waits and returns as soon as done is true; false means
    // the time ran out.
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

window::ExitCountsReader QtDriver::exitCountReader()
{
    // Taking the gate out of the member makes it hold for one window only; the next open reads
    // without it unless a new one is set.
    return behaviour::gatedExitCountReader(std::exchange(m_exitCountGate, {}));
}

// Accessibility

namespace {

// What a screen reader's bridge would be handed. The update handler is one
// for the whole program, as is the driver that listens.
std::vector<std::string>* announced = nullptr;
// The handler that was installed before hear, or null if there was none.
QAccessible::UpdateHandler bridge = nullptr;

// Qt takes a plain function pointer here, with no room for a driver, so hear finds its list
// through the variables above.
void hear(QAccessibleEvent* event)
{
    // Passed on first, so that the earlier handler still gets every event, including those ignored
    // below.
    if (bridge)
        bridge(event);
    QAccessibleInterface* source = event->accessibleInterface();
    if (!announced || !source)
        return;
    // Before Qt 6.8, the announcer shows its label, where braille finds it too.
    if (event->type() == QAccessible::ObjectShow && source->role() == QAccessible::Notification) {
        // The label is expected as the only child. Otherwise an empty string is recorded, so that
        // the announcement still shows up in the test.
        QAccessibleInterface* label = source->childCount() == 1 ? source->child(0) : nullptr;
        announced->push_back(label ? utf8(label->text(QAccessible::Name)) : std::string());
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        announced->push_back(utf8(static_cast<QAccessibleAnnouncementEvent*>(event)->message()));
#endif
}

// Null where the platform offers no accessibility, so callers check before they use it.
QPlatformAccessibility* platformAccessibility()
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}

} // namespace

QtDriver::~QtDriver()
{
    // The handler and the list pointer outlive the driver, so they must be reset before its
    // members are destroyed.
    stopListening();
}

void QtDriver::listen()
{
    // One driver listens at a time: a second window open beside the first
    // hears nothing, rather than feeding the first's handler to itself.
    if (m_listening || announced)
        return;
    // Qt tells assistive technology nothing until it is switched on, and off
    // screen only the platform's private interface can do that.
    if (!QAccessible::isActive()) {
        if (QPlatformAccessibility* platform = platformAccessibility())
            platform->setActive(true);
        // Remembered so that stopListening switches accessibility off only if this driver found it
        // off.
        m_switchedOn = true;
    }
    EXPECT_TRUE(QAccessible::isActive()) << "accessibility cannot be switched on";
    // Returns the handler that was in place, which hear calls and stopListening puts back.
    bridge = QAccessible::installUpdateHandler(hear);
    announced = &m_announced;
    m_listening = true;
}

void QtDriver::stopListening()
{
    // Leaves the shared handler alone when this driver never took it, as another one may be using
    // it.
    if (!m_listening)
        return;
    // Goes first, while bridge still holds the earlier handler.
    QAccessible::installUpdateHandler(bridge);
    bridge = nullptr;
    announced = nullptr;
    m_listening = false;
    if (m_switchedOn) {
        if (QPlatformAccessibility* platform = platformAccessibility())
            platform->setActive(false);
    }
    m_switchedOn = false;
}

QAccessibleInterface* QtDriver::accessible(std::string_view control, std::string_view entry) const
{
    // An empty control name stands for the window itself.
    QWidget* widget = control.empty() ? static_cast<QWidget*>(m_form.get()) : find<QWidget>(control);
    QAccessibleInterface* object = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    if (object && !entry.empty()) {
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        const QModelIndex index = view ? indexOf(view, entry) : QModelIndex();
        QAccessibleTableInterface* table = object->tableInterface();
        // Entries are reached as cells of the view's table interface, in its single column 0. An
        // unknown entry, or a control without such a table, ends as null and throws below.
        object = index.isValid() && table ? table->cellAt(index.row(), 0) : nullptr;
    }
    if (!object)
        throw std::runtime_error("nothing accessible for " + std::string(control) + " " + std::string(entry));
    return object;
}

std::string QtDriver::accessibleName(std::string_view control, std::string_view entry)
{
    return utf8(accessible(control, entry)->text(QAccessible::Name));
}

std::string QtDriver::accessibleDescription(std::string_view control, std::string_view entry)
{
    return utf8(accessible(control, entry)->text(QAccessible::Description));
}

std::vector<std::string> QtDriver::takeAnnouncements()
{
    // Lets events still in the queue run first, so that announcements they cause are part of this
    // batch.
    QCoreApplication::processEvents();
    return std::exchange(m_announced, {});
}

} // namespace qt_test

std::unique_ptr<behaviour::WindowDriver> behaviour::makeDriver()
{
    // With hearing on, so the cases can ask for announcements from the first open.
    return std::make_unique<qt_test::QtDriver>(true);
}
