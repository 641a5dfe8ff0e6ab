/*
 * Turns a table of controls into a fixed-size Qt window and keeps it in step with the window layer
 * in m_form. createControls() stores each widget in m_controls under its id, and later lookups go
 * through that array, so it must run before anything that touches a control. User input is
 * forwarded to m_form; the layer reports back through the View overrides, which update models,
 * labels, fields and log. Slow reads are put off to the event loop, run by m_readers, and their
 * results are queued back to the window's thread.
 */
#include "ui/MainWindow.h"

#include "ui/Accessibility.h"
#include "ui/Announcer.h"
#include "ui/EntryList.h"

#include "window/Bindings.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace ui {
namespace {

using window::clickHandler;
using window::ControlId;
using window::ControlKind;
using window::Field;
using window::fieldControl;
using window::Handler;
using window::List;
using window::Summary;

// Takes the length from the view, which need not be zero-terminated.
QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

// Members are built in the order of the header, so m_prompts and m_readers exist before m_form,
// which gets this object as its View. The controls do not exist yet at that point; open() is
// therefore called last, when the overrides have widgets to draw on.
MainWindow::MainWindow(window::Services services, Prompts prompts, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_prompts(std::move(prompts))
    , m_readers([this](std::function<void()> done) {
        // May be called from a reader's thread: the queued call moves `done` to the window's
        // thread, and Qt discards it if the window is destroyed first.
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
    })
    , m_form(*this, withRunner(std::move(services)))
{
    installAccessibility(staticMetaObject);
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(qText(window::kCaption));
    // Must precede the centring, which uses rect(). For an 800 by 500 window on a free area of
    // 1600 by 900 at the origin, (799, 449) minus (399, 249) gives (400, 200).
    setFixedSize(window::kClientWidth, window::kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    createControls();
    setTabOrder();
    connectHandlers();
    nameControls();
    m_form.open();
}

// The handle is fetched through a lambda because the QWidget base is not yet constructed when the
// services are made; winId() may be called only afterwards.
MainWindow::MainWindow()
    : MainWindow(window::defaultServices([this] { return static_cast<platform::NativeWindow>(winId()); }),
        Prompts::standard())
{
}

// Runs while m_form is being initialised, so it only stores `this` in the lambda and touches no
// control. A runner supplied by the caller is kept, and then m_readers stays unused.
window::Services MainWindow::withRunner(window::Services services)
{
    if (!services.runInBackground) {
        services.runInBackground = [this](std::function<void()> work, std::function<void()> done) {
            runInBackground(std::move(work), std::move(done));
        };
    }
    return services;
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls()
{
    // Both models must exist before the loop, which hands them to the views. They are children of
    // the window and are deleted with it.
    m_catalogueModel = new EntryListModel(m_form, List::Catalogue, this);
    m_chosenModel = new EntryListModel(m_form, List::Chosen, this);

    for (const auto& entry : window::kControls) {
        QWidget* widget = nullptr;
        const QString text = qText(entry.text);
        // Each kind creates its own widget and uses the table's text in its own way: caption,
        // placeholder or, for lists and the log, not at all. A new kind needs a case here, since
        // the lines after the switch use the widget unchecked.
        switch (entry.kind) {
        case ControlKind::Label:
            widget = new QLabel(text, this);
            break;
        case ControlKind::CheckList:
            widget = new EntryListView(entry.id == ControlId::Catalogue ? m_catalogueModel : m_chosenModel, this);
            break;
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            edit->setPlaceholderText(text);
            widget = edit;
            break;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(text, this);
            // Enter presses the focused button, as it does in the native window.
            button->setAutoDefault(true);
            widget = button;
            break;
        }
        case ControlKind::Log: {
            auto* log = new QPlainTextEdit(this);
            log->setReadOnly(true);
            // Without this the log would take the Tab key, even though it is read-only.
            log->setTabChangesFocus(true);
            log->setLineWrapMode(QPlainTextEdit::NoWrap);
            widget = log;
            break;
        }
        }
        widget->setObjectName(QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
        widget->setGeometry(entry.left, entry.top, entry.width, entry.height);
        widget->setToolTip(qText(entry.hint));
        // From here on control() can find the widget; before, its slot is null.
        m_controls[window::indexOf(entry.id)] = widget;
    }
    m_announcer = new Announcer(this);
}

// The cast is unchecked, so the caller must ask for a type that fits the kind the table gives this
// id. Asking for QWidget fits them all.
template <typename Widget>
Widget* MainWindow::control(ControlId id) const
{
    return static_cast<Widget*>(m_controls[window::indexOf(id)]);
}

void MainWindow::nameControls()
{
    // Runs after all widgets are created, because an entry may refer to a label that stands
    // anywhere in the table.
    for (const auto& entry : window::kControls) {
        QWidget* widget = control<QWidget>(entry.id);
        if (!entry.accessibleName.empty())
            widget->setAccessibleName(qText(entry.accessibleName));
        if (entry.label)
            control<QLabel>(*entry.label)->setBuddy(widget);
    }
    describeByLabel(Summary::Checked);
    describeByLabel(Summary::Chosen);
}

// The name stays what the control is.
void MainWindow::describeByLabel(Summary summary)
{
    const ControlId label = window::summaryControl(summary);
    const QString text = control<QLabel>(label)->text();
    const auto described = window::labelledBy(label);
    if (described && window::labelDescribes(window::control(*described), utf8(text)))
        control<QWidget>(*described)->setAccessibleDescription(text);
}

void MainWindow::setTabOrder()
{
    // Labels hold a place in the table's order but never take focus.
    QWidget* previous = nullptr;
    for (const auto& entry : window::kControls) {
        if (entry.kind == ControlKind::Label)
            continue;
        QWidget* widget = control<QWidget>(entry.id);
        // The first control that is not a label has no predecessor and only starts the chain; each
        // later one is linked behind the one before it.
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void MainWindow::connectHandlers()
{
    auto* filter = control<QLineEdit>(ControlId::Filter);
    // textEdited is raised by the user's typing and not by setText(), so text the layer sets does
    // not come back as input.
    connect(filter, &QLineEdit::textEdited, this, [this](const QString& text) { m_form.filterTyped(utf8(text)); });
    filter->installEventFilter(this);
    // `path` is captured by value, so each connection keeps its own field after the loop has
    // ended.
    for (const auto path : {Field::Executable, Field::Configuration}) {
        connect(field(path), &QLineEdit::textEdited, this,
            [this, path](const QString& text) { m_form.pathEdited(path, utf8(text)); });
    }
    for (const auto& entry : window::kControls) {
        // An entry without a click handler yields a null pointer and is passed over. One that has
        // a handler must be a button, as the cast to QPushButton relies on it.
        if (const Handler handler = clickHandler(entry.id))
            connect(control<QPushButton>(entry.id), &QPushButton::clicked, this, [this, handler] { (m_form.*handler)(); });
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == control<QObject>(ControlId::Filter) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Covers both the main Return key and the keypad's Enter. The event then goes on to the
        // base class, which lets the edit handle it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_form.searchAgain();
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The layer closes first, while the window and its controls still exist; the event is then
    // accepted, so closing cannot be refused here.
    m_form.close();
    event->accept();
}

void MainWindow::saveSettings()
{
    m_form.save();
}

QLineEdit* MainWindow::field(Field which) const
{
    return control<QLineEdit>(fieldControl(which));
}

QLabel* MainWindow::summaryLabel(Summary summary) const
{
    return control<QLabel>(window::summaryControl(summary));
}

EntryListView* MainWindow::listView(List list) const
{
    return control<EntryListView>(window::listControl(list));
}

EntryListModel* MainWindow::model(List list) const
{
    return list == List::Catalogue ? m_catalogueModel : m_chosenModel;
}

void MainWindow::checksChanged(List list, std::size_t first, std::size_t last)
{
    model(list)->checksChanged(first, last);
}

void MainWindow::chosenEntriesChanged()
{
    m_chosenModel->entriesChanged();
}

void MainWindow::summaryChanged(Summary summary)
{
    // The label has to be set first, because describeByLabel() reads the text back from it.
    summaryLabel(summary)->setText(qText(m_form.summaryText(summary)));
    describeByLabel(summary);
}

void MainWindow::catalogueSelectionChanged(std::optional<std::size_t> row)
{
    EntryListView* catalogue = listView(List::Catalogue);
    // Without a row the current entry and the highlight are both removed and the list scrolls to
    // its top. Row 0 is a valid choice and takes the path below.
    if (!row) {
        catalogue->setCurrentIndex({});
        catalogue->clearSelection();
        catalogue->scrollToTop();
        return;
    }
    const QModelIndex index = m_catalogueModel->index(static_cast<int>(*row));
    catalogue->setCurrentIndex(index);
    catalogue->scrollTo(index);
}

void MainWindow::fieldTextSet(Field which)
{
    // setText raises textChanged only, never textEdited: no loop back.
    field(which)->setText(qText(m_form.fieldText(which)));
}

void MainWindow::logChanged()
{
    auto* log = control<QPlainTextEdit>(ControlId::Log);
    const auto& lines = m_form.logLines();
    // A log that has become shorter or empty is written anew; otherwise only the tail is added.
    // With 3 lines shown, a log of 4 appends index 3, while a log of 2 clears the widget and
    // appends both. The lines already shown are assumed unchanged.
    if (lines.size() < m_logLinesShown || lines.empty()) {
        log->clear();
        m_logLinesShown = 0;
    }
    for (; m_logLinesShown < lines.size(); ++m_logLinesShown)
        log->appendPlainText(qText(lines[m_logLinesShown]));
}

void MainWindow::focusField(Field which, bool selectAll)
{
    QLineEdit* target = field(which);
    target->setFocus();
    if (selectAll)
        target->selectAll();
}

// The work starts once the event loop has run what is pending, so that the
// window is drawn before Tor's files take a processor; `done` comes back to
// this window, and is dropped with it.
void MainWindow::runInBackground(std::function<void()> work, std::function<void()> done)
{
    // The lambda is mutable so that `work` can be moved out of it. `done` is passed as a copy,
    // which leaves the handler one to call if run() throws.
    QTimer::singleShot(0, this, [this, work = std::move(work), done = std::move(done)]() mutable {
        try {
            m_readers.run(std::move(work), done);
        } catch (const std::exception&) {
            done(); // no thread to read with: no counts, and the next path is read again
        }
    });
}

void MainWindow::relayCountsChanged()
{
    // Both lists are told, as either may show entries whose counts have changed.
    m_catalogueModel->relayCountsChanged();
    m_chosenModel->relayCountsChanged();
}

void MainWindow::announce(const std::string& text)
{
    m_announcer->say(qText(text));
}

void MainWindow::showMessage(const std::string& text)
{
    m_prompts.showMessage(this, qText(text));
}

std::string MainWindow::chooseFile(const window::FileRequest& request)
{
    // The request goes to the prompt as it is, and only the chosen path is converted, to the
    // layer's UTF-8.
    return utf8(m_prompts.chooseFile(this, request));
}

} // namespace ui
