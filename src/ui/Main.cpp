/*
 * Builds a fixed-size Qt window from a table of controls and links it both ways with the window
 * layer in m_form. Typing and clicks go down as calls on m_form; the layer answers through the
 * View overrides, several of which read the new state back from m_form before drawing it. Widgets
 * are found again by the object name place() gives them, so they are created before tab order,
 * handlers and names are set, and FormCreate() runs last. Text is UTF-8 in the layer and QString
 * in Qt. Background reads return their results through the event loop.
 */
#include "ui/Main.h"

#include "ui/Accessibility.h"
#include "ui/EntryList.h"

#include "platform/Platform.h"
#include "torrc/StartCommand.h"
#include "window/Layout.h"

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

namespace {

using window::ControlKind;
using window::Edit;
using window::ListBox;

// The length goes along because a string_view need not end in a zero byte. Bytes that are not
// valid UTF-8 become replacement characters.
QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Turns a control's name into the same QString that place() set as object name, so that
// findChild() matches it.
QString latin1(std::string_view name)
{
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Filter searches use the casing rules of the locale the program started in;
// a system that reports none gets US English.
std::function<std::string(std::string_view)> startupLowering()
{
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // The lowered text can differ in byte length from what came in, so an offset into one does not
    // fit the other.
    return [locale](std::string_view text) { return utf8(locale.toLower(qText(text))); };
}

// Fields of Services that are not set here keep their defaults.
window::Services servicesFor(std::filesystem::path settingsFolder, std::shared_ptr<torrc::Shell> shell,
    window::BackgroundRunner runInBackground)
{
    window::Services services;
    services.settingsFolder = std::move(settingsFolder);
    services.shell = std::move(shell);
    services.lower = startupLowering();
    services.runInBackground = std::move(runInBackground);
    return services;
}

const window::Control& control(std::string_view name)
{
    for (const auto& entry : window::kControls) {
        if (entry.name == name)
            return entry;
    }
    // qFatal() ends the program, so a misspelt name stops the window from being built and no
    // return is needed after the loop. The copy into std::string gives %s its closing zero byte.
    qFatal("no control %s in the layout", std::string(name).c_str());
}

// A control of the layout table: its name, place and hint.
template <typename Widget>
Widget* place(Widget* widget, std::string_view name)
{
    const auto& entry = control(name);
    widget->setObjectName(QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    widget->setGeometry(entry.left, entry.top, entry.width, entry.height);
    widget->setToolTip(qText(entry.hint));
    return widget;
}

// The table's text becomes the placeholder of an edit and the caption of a label or button; a
// QPlainTextEdit gets none. The branches are if constexpr because a plain if would have to compile
// calls that some widget types lack.
template <typename Widget>
Widget* make(QWidget* parent, std::string_view name)
{
    auto* widget = place(new Widget(parent), name);
    const QString text = qText(control(name).text);
    if constexpr (std::is_same_v<Widget, QLineEdit>)
        widget->setPlaceholderText(text);
    else if constexpr (std::is_same_v<Widget, QLabel> || std::is_same_v<Widget, QPushButton>)
        widget->setText(text);
    return widget;
}

} // namespace

// m_form receives this object as its View while the control pointers are still null. Overrides
// that draw can work only after createControls(), which is why FormCreate() waits for the end of
// the body.
TMainForm::TMainForm(std::filesystem::path settingsFolder, std::shared_ptr<torrc::Shell> shell, Prompts prompts,
    QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_prompts(std::move(prompts))
    , m_readers([this](std::function<void()> done) {
        // Queued, so a reader's result runs from the event loop in the window's own thread, where
        // widgets may be touched, and a call still waiting when the window is destroyed is
        // discarded.
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
    })
    , m_form(*this, servicesFor(std::move(settingsFolder), std::move(shell),
          [this](std::function<void()> work, std::function<void()> done) {
              runInBackground(std::move(work), std::move(done));
          }))
{
    installAccessibleRoles();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(qText(window::kCaption));
    // The size is set before the move because rect() is taken from it. A 600 by 400 window on a
    // free area of 1920 by 1040 at the origin goes to (959, 519) minus (299, 199), which is (660,
    // 320).
    setFixedSize(window::kClientWidth, window::kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    createControls();
    setTabOrder();
    connectHandlers();
    nameControls();
    m_form.FormCreate();
}

// winId() sits in a lambda because these arguments are evaluated before the QWidget base exists;
// the shell may call it only once the window is constructed.
TMainForm::TMainForm()
    : TMainForm(platform::executableFolder(),
          std::make_shared<torrc::SystemShell>([this] { return static_cast<platform::NativeWindow>(winId()); }),
          Prompts::standard())
{
}

// Members go in reverse order, m_form before m_readers, and the child widgets and models after
// both, in the QWidget destructor. The models still hold their reference to m_form then, so they
// must not use it while being destroyed.
TMainForm::~TMainForm() = default;

void TMainForm::createControls()
{
    // The models come first because the views take them as constructor arguments. The window is
    // parent to both and deletes them.
    m_leftModel = new EntryListModel(m_form, ListBox::Left, this);
    m_rightModel = new EntryListModel(m_form, ListBox::Right, this);

    SelectLabel = make<QLabel>(this, "SelectLabel");
    LeftListBox = place(new EntryListView(m_leftModel, this), "LeftListBox");
    FilterEdit = make<QLineEdit>(this, "FilterEdit");
    RightButton = make<QPushButton>(this, "RightButton");
    LeftButton = make<QPushButton>(this, "LeftButton");
    NoneButton = make<QPushButton>(this, "NoneButton");
    NodesLabel = make<QLabel>(this, "NodesLabel");
    RightListBox = place(new EntryListView(m_rightModel, this), "RightListBox");
    LogLabel = make<QLabel>(this, "LogLabel");
    LogButton = make<QPushButton>(this, "LogButton");
    LogMemo = make<QPlainTextEdit>(this, "LogMemo");
    ExecutableEdit = make<QLineEdit>(this, "ExecutableEdit");
    ExecutableButton = make<QPushButton>(this, "ExecutableButton");
    ConfigurationEdit = make<QLineEdit>(this, "ConfigurationEdit");
    ConfigurationButton = make<QPushButton>(this, "ConfigurationButton");
    StartButton = make<QPushButton>(this, "StartButton");

    // Read-only text can still be selected and copied. Tab moves on to the next control instead of
    // being taken by the memo, and long lines scroll sideways rather than wrap.
    LogMemo->setReadOnly(true);
    LogMemo->setTabChangesFocus(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_announcer = new Announcer(this);
}

void TMainForm::nameControls()
{
    for (const auto& entry : window::kControls) {
        // The result is used unchecked, so each entry of the table needs a widget created under
        // exactly its name.
        auto* widget = findChild<QWidget*>(latin1(entry.name));
        if (!entry.accessibleName.empty())
            widget->setAccessibleName(qText(entry.accessibleName));
        // A label has one buddy; if two entries named the same label, the later one would take it
        // over.
        if (!entry.label.empty())
            findChild<QLabel*>(latin1(entry.label))->setBuddy(widget);
    }
    // The first descriptions are set by hand here, since the buddies exist only from this point;
    // later ones follow from labelChanged().
    describeByLabel(window::Label::Select);
    describeByLabel(window::Label::Nodes);
}

// A label's text follows the state, so it describes the control it labels
// rather than naming it: the name stays what the control is.
void TMainForm::describeByLabel(window::Label label)
{
    const QLabel* shown = label == window::Label::Select ? SelectLabel : NodesLabel;
    // Nothing is described before nameControls() has set the buddy, nor when the text equals the
    // accessible name, which would be the same words twice.
    if (QWidget* described = shown->buddy(); described && described->accessibleName() != shown->text())
        described->setAccessibleDescription(shown->text());
}

void TMainForm::setTabOrder()
{
    // Labels hold a place in the table's order but never take focus.
    QWidget* previous = nullptr;
    for (const auto& entry : window::kControls) {
        if (entry.kind == ControlKind::Label)
            continue;
        auto* widget = findChild<QWidget*>(QString::fromLatin1(entry.name.data(), entry.name.size()));
        // Each call links one pair, so the chain has to be built from front to back: A, B, C gives
        // (A, B) and then (B, C).
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void TMainForm::connectHandlers()
{
    connect(FilterEdit, &QLineEdit::textEdited, this, [this](const QString& text) { m_form.FilterEditTyping(utf8(text)); });
    FilterEdit->installEventFilter(this);
    connect(ExecutableEdit, &QLineEdit::textEdited, this,
        [this](const QString& text) { m_form.editChanged(Edit::Executable, utf8(text)); });
    connect(ConfigurationEdit, &QLineEdit::textEdited, this,
        [this](const QString& text) { m_form.editChanged(Edit::Configuration, utf8(text)); });

    // Makes a slot out of a member function of the layer. The returned lambda takes no argument,
    // so the checked flag that clicked carries is dropped.
    const auto handler = [this](void (window::TMainForm::*method)()) { return [this, method] { (m_form.*method)(); }; };
    connect(RightButton, &QPushButton::clicked, this, handler(&window::TMainForm::RightButtonClick));
    connect(LeftButton, &QPushButton::clicked, this, handler(&window::TMainForm::LeftButtonClick));
    connect(NoneButton, &QPushButton::clicked, this, handler(&window::TMainForm::NoneButtonClick));
    connect(LogButton, &QPushButton::clicked, this, handler(&window::TMainForm::LogButtonClick));
    // Unlike textEdited, textChanged is raised by the program's own changes too, so clear() and
    // appendPlainText() in logChanged() also reach LogMemoChange().
    connect(LogMemo, &QPlainTextEdit::textChanged, this, handler(&window::TMainForm::LogMemoChange));
    connect(ExecutableButton, &QPushButton::clicked, this, handler(&window::TMainForm::ExecutableButtonClick));
    connect(ConfigurationButton, &QPushButton::clicked, this, handler(&window::TMainForm::ConfigurationButtonClick));
    connect(StartButton, &QPushButton::clicked, this, handler(&window::TMainForm::StartButtonClick));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FilterEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and the keypad's Enter are two keys in Qt, and the layer knows one; other keys
        // pass with their Qt number.
        m_form.FilterEditKeyDown(key == Qt::Key_Return || key == Qt::Key_Enter ? window::TMainForm::kEnterKey : key);
    }
    // The layer only looks on: the base class does not stop the event, so the edit still handles
    // the key.
    return QWidget::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    m_form.FormClose();
    event->accept();
}

QLineEdit* TMainForm::lineEdit(Edit edit) const
{
    switch (edit) {
    case Edit::Filter: return FilterEdit;
    case Edit::Executable: return ExecutableEdit;
    case Edit::Configuration: return ConfigurationEdit;
    }
    // Reached only by a value other than the three above.
    return FilterEdit;
}

EntryListModel* TMainForm::model(ListBox list) const
{
    return list == ListBox::Left ? m_leftModel : m_rightModel;
}

void TMainForm::checksChanged(ListBox list, std::size_t first, std::size_t last)
{
    model(list)->checksChanged(first, last);
    // The model hears of the change before the accessibility helper does, and both get the same
    // rows. Qt counts rows in int, hence the casts.
    checkStatesChanged(list == ListBox::Left ? LeftListBox : RightListBox, static_cast<int>(first), static_cast<int>(last));
}

void TMainForm::rightEntriesChanged()
{
    m_rightModel->entriesChanged();
}

void TMainForm::labelChanged(window::Label label)
{
    (label == window::Label::Select ? SelectLabel : NodesLabel)->setText(qText(m_form.labelText(label)));
    describeByLabel(label);
}

void TMainForm::leftSelectionChanged(std::optional<std::size_t> row)
{
    // Row 0 is a real row, so "none" needs the optional. An invalid index takes away the current
    // entry, clearSelection() the highlight, and the list returns to its top.
    if (!row) {
        LeftListBox->setCurrentIndex({});
        LeftListBox->clearSelection();
        LeftListBox->scrollToTop();
        return;
    }
    const QModelIndex index = m_leftModel->index(static_cast<int>(*row));
    LeftListBox->setCurrentIndex(index);
    LeftListBox->scrollTo(index);
}

void TMainForm::editTextSet(Edit edit)
{
    // setText raises textChanged only, never textEdited: no loop back.
    lineEdit(edit)->setText(qText(m_form.editText(edit)));
}

void TMainForm::logChanged()
{
    const auto& lines = m_form.logLines();
    // Only lines past m_logLinesShown are appended: with 5 shown and 8 in the log, indexes 5 to 7
    // are added. A log of 2 lines is shorter than what is shown, so the memo is cleared and both
    // are written. A changed line among those already shown is not redrawn.
    if (lines.size() < m_logLinesShown || lines.empty()) {
        LogMemo->clear();
        m_logLinesShown = 0;
    }
    for (; m_logLinesShown < lines.size(); ++m_logLinesShown)
        LogMemo->appendPlainText(qText(lines[m_logLinesShown]));
}

void TMainForm::focusEdit(Edit edit, bool selectAll)
{
    QLineEdit* target = lineEdit(edit);
    target->setFocus();
    if (selectAll)
        target->selectAll();
}

// The work starts once the event loop has run what is pending, so that the
// window is drawn before Tor's files take a processor; `done` comes back to
// this window, and is dropped with it.
void TMainForm::runInBackground(std::function<void()> work, std::function<void()> done)
{
    QTimer::singleShot(0, this, [this, work = std::move(work), done = std::move(done)]() mutable {
        try {
            // `done` is copied while `work` is moved, because the handler below still needs it if
            // the thread cannot be started.
            m_readers.run(std::move(work), done);
        } catch (const std::exception&) {
            done(); // no thread to read with: no counts, and the next path is read again
        }
    });
}

void TMainForm::relayCountsChanged()
{
    m_leftModel->relayCountsChanged();
    m_rightModel->relayCountsChanged();
}

void TMainForm::announce(const std::string& text)
{
    m_announcer->say(qText(text));
}

void TMainForm::showMessage(const std::string& text)
{
    m_prompts.showMessage(this, qText(text));
}

std::string TMainForm::chooseFile(const window::FileRequest& request)
{
    // The three strings are matched by position: title, folder, file name.
    return utf8(m_prompts.chooseFile(this, {qText(request.title), qText(request.folder), qText(request.fileName)}));
}
