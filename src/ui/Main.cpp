#include "ui/Main.h"

#include "ui/BrowseDefaults.h"
#include "ui/CheckListBox.h"

#include "catalogue/Catalogue.h"
#include "platform/Platform.h"
#include "settings/Settings.h"
#include "torrc/StartCommand.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <string>
#include <vector>

namespace {

constexpr int kClientWidth = 809;
constexpr int kClientHeight = 363;

template <typename Control>
Control* place(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    return control;
}

QLabel* label(QWidget* parent, const char* name, const QRect& rect, const QString& text)
{
    auto* control = place<QLabel>(parent, name, rect.x(), rect.y(), rect.width(), rect.height());
    control->setText(text);
    return control;
}

QPushButton* button(QWidget* parent, const char* name, const QRect& rect, const QString& text, const QString& hint)
{
    auto* control = place<QPushButton>(parent, name, rect.x(), rect.y(), rect.width(), rect.height());
    control->setText(text);
    control->setToolTip(hint);
    return control;
}

QLineEdit* edit(QWidget* parent, const char* name, const QRect& rect, const QString& prompt)
{
    auto* control = place<QLineEdit>(parent, name, rect.x(), rect.y(), rect.width(), rect.height());
    control->setPlaceholderText(prompt);
    return control;
}

// Filter searches use the casing rules of the locale the program started in;
// a system that reports none gets US English.
QLocale startupLocale()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
}

std::vector<std::string> toStrings(const QStringList& texts)
{
    std::vector<std::string> strings;
    strings.reserve(static_cast<std::size_t>(texts.size()));
    for (const auto& text : texts)
        strings.push_back(text.toStdString());
    return strings;
}

} // namespace

TMainForm::TMainForm(std::filesystem::path settingsFolder, std::shared_ptr<torrc::Shell> shell, Prompts prompts,
    QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_settingsFolder(std::move(settingsFolder))
    , m_shell(std::move(shell))
    , m_prompts(std::move(prompts))
    , m_casingLocale(startupLocale())
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quellmark"));
    setFixedSize(kClientWidth, kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    createControls();
    setTabOrder();
    connectHandlers();
    FormCreate();
}

TMainForm::TMainForm()
    : TMainForm(platform::executableFolder(),
          std::make_shared<torrc::SystemShell>([this] { return static_cast<platform::NativeWindow>(winId()); }),
          Prompts::standard())
{
}

TMainForm::~TMainForm() = default;

void TMainForm::createControls()
{
    SelectLabel = label(this, "SelectLabel", {8, 6, 249, 17}, QStringLiteral("Select: 0"));
    LeftListBox = place<CheckListBox>(this, "LeftListBox", 8, 24, 249, 249);
    FilterEdit = edit(this, "FilterEdit", {8, 275, 249, 22}, QStringLiteral("Filter"));
    RightButton = button(this, "RightButton", {264, 24, 25, 105}, QStringLiteral(">"), QStringLiteral("Move right"));
    LeftButton = button(this, "LeftButton", {264, 136, 25, 105}, QStringLiteral("<"), QStringLiteral("Move left"));
    NoneButton = button(this, "NoneButton", {264, 248, 25, 49}, QStringLiteral("-"), QStringLiteral("Clear nodes"));
    NodesLabel = label(this, "NodesLabel", {296, 6, 65, 17}, QStringLiteral("Nodes: 0"));
    RightListBox = place<CheckListBox>(this, "RightListBox", 296, 24, 249, 273);
    LogLabel = label(this, "LogLabel", {552, 6, 25, 17}, QStringLiteral("Log"));
    LogButton = button(this, "LogButton", {776, 11, 25, 11}, QStringLiteral("-"), QStringLiteral("Clear log"));
    LogMemo = place<QPlainTextEdit>(this, "LogMemo", 552, 24, 249, 273);
    ExecutableEdit = edit(this, "ExecutableEdit", {8, 304, 505, 22}, QStringLiteral("Path to firefox.exe"));
    ExecutableButton = button(this, "ExecutableButton", {520, 304, 25, 22}, QStringLiteral("..."),
        QStringLiteral("Browse for firefox.exe"));
    ConfigurationEdit = edit(this, "ConfigurationEdit", {8, 333, 505, 22}, QStringLiteral("Path to torrc"));
    ConfigurationButton = button(this, "ConfigurationButton", {520, 333, 25, 22}, QStringLiteral("..."),
        QStringLiteral("Browse for torrc"));
    StartButton = button(this, "StartButton", {552, 304, 249, 51}, QStringLiteral("Start"), QString());

    LogMemo->setReadOnly(true);
    LogMemo->setTabChangesFocus(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);

    QStringList catalogueEntries;
    for (const auto entry : catalogue::entries())
        catalogueEntries.append(QString::fromLatin1(entry.data(), static_cast<qsizetype>(entry.size())));
    LeftListBox->addEntries(catalogueEntries);
    // The catalogue never changes, so its codes are taken once.
    for (const auto& entry : LeftListBox->entries())
        m_codes.append(entry.left(2));
}

void TMainForm::setTabOrder()
{
    const QWidget* chain[] = {LeftListBox, FilterEdit, RightButton, LeftButton, NoneButton, RightListBox, LogButton,
        LogMemo, ExecutableEdit, ExecutableButton, ConfigurationEdit, ConfigurationButton, StartButton};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(chain[i - 1]), const_cast<QWidget*>(chain[i]));
}

void TMainForm::connectHandlers()
{
    connect(LeftListBox, &CheckListBox::checkChanged, this, &TMainForm::LeftListBoxChangeCheck);
    connect(FilterEdit, &QLineEdit::textEdited, this, &TMainForm::FilterEditTyping);
    FilterEdit->installEventFilter(this);
    connect(RightButton, &QPushButton::clicked, this, &TMainForm::RightButtonClick);
    connect(LeftButton, &QPushButton::clicked, this, &TMainForm::LeftButtonClick);
    connect(NoneButton, &QPushButton::clicked, this, &TMainForm::NoneButtonClick);
    connect(LogButton, &QPushButton::clicked, this, &TMainForm::LogButtonClick);
    connect(LogMemo, &QPlainTextEdit::textChanged, this, &TMainForm::LogMemoChange);
    connect(ExecutableButton, &QPushButton::clicked, this, &TMainForm::ExecutableButtonClick);
    connect(ConfigurationButton, &QPushButton::clicked, this, &TMainForm::ConfigurationButtonClick);
    connect(StartButton, &QPushButton::clicked, this, &TMainForm::StartButtonClick);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FilterEdit && event->type() == QEvent::KeyPress)
        FilterEditKeyDown(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TMainForm::FormCreate()
{
    const auto outcome = settings::load(m_settingsFolder, ExecutableEdit->text().toStdString(),
        ConfigurationEdit->text().toStdString());
    if (outcome.message) {
        m_prompts.showMessage(this, QString::fromStdString(*outcome.message));
        return;
    }
    if (outcome.setNodeCount) {
        QStringList chosen;
        for (const auto& entry : outcome.chosenEntries)
            chosen.append(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())));
        RightListBox->beginUpdate();
        RightListBox->addEntries(chosen);
        RightListBox->endUpdate();
        updateNodesLabel();
    }
    ExecutableEdit->setText(QString::fromStdString(outcome.executable));
    ConfigurationEdit->setText(QString::fromStdString(outcome.configuration));
}

void TMainForm::FormClose()
{
    const auto message = settings::save(m_settingsFolder, toStrings(RightListBox->entries()),
        ExecutableEdit->text().toStdString(), ConfigurationEdit->text().toStdString());
    if (message)
        m_prompts.showMessage(this, QString::fromStdString(*message));
}

void TMainForm::StartButtonClick()
{
    const auto outcome = torrc::runStart({ExecutableEdit->text().toStdString(),
                                             ConfigurationEdit->text().toStdString(), toStrings(RightListBox->entries())},
        *m_shell);
    if (!outcome.message.empty())
        m_prompts.showMessage(this, QString::fromStdString(outcome.message));
    QLineEdit* target = nullptr;
    if (outcome.focus == torrc::StartOutcome::Focus::Executable)
        target = ExecutableEdit;
    else if (outcome.focus == torrc::StartOutcome::Focus::Configuration)
        target = ConfigurationEdit;
    if (target) {
        target->setFocus();
        if (outcome.selectAll)
            target->selectAll();
    }
    if (!outcome.logLine.empty())
        LogMemo->appendPlainText(QString::fromStdString(outcome.logLine));
}

void TMainForm::browse(QLineEdit* target, const QString& folder, const QString& fileName)
{
    const QString chosen = m_prompts.chooseFile(this, {QStringLiteral("Quellmark"), folder, fileName});
    if (!chosen.isEmpty())
        target->setText(chosen);
}

void TMainForm::ExecutableButtonClick()
{
    const auto place = executableBrowseDefault();
    browse(ExecutableEdit, place.folder, place.fileName);
}

void TMainForm::ConfigurationButtonClick()
{
    const auto place = configurationBrowseDefault();
    browse(ConfigurationEdit, place.folder, place.fileName);
}

void TMainForm::LogButtonClick()
{
    LogMemo->clear();
}

void TMainForm::LogMemoChange()
{
}

void TMainForm::updateNodesLabel()
{
    NodesLabel->setText(QStringLiteral("Nodes: %1").arg(RightListBox->count()));
}

void TMainForm::LeftListBoxChangeCheck()
{
    QString summary = QStringLiteral("Select: ");
    const qsizetype empty = summary.size();
    for (int row = 0; row < LeftListBox->count(); ++row) {
        if (!LeftListBox->isChecked(row))
            continue;
        if (summary.size() > empty)
            summary += QStringLiteral(", ");
        summary += QStringView(m_codes[row]);
    }
    if (summary.size() == empty)
        summary += QLatin1Char('0');
    SelectLabel->setText(summary);
}

void TMainForm::RightButtonClick()
{
    // Catalogue entries are unique, so new ones need only be looked up among
    // those already chosen, and can then be added in one sorted batch.
    QStringList added;
    for (int row = 0; row < LeftListBox->count(); ++row) {
        const QString entry = LeftListBox->item(row)->text();
        if (LeftListBox->isChecked(row) && !RightListBox->containsEntry(entry))
            added.append(entry);
    }
    RightListBox->beginUpdate();
    RightListBox->addEntries(added);
    RightListBox->endUpdate();

    LeftListBox->beginUpdate();
    LeftListBox->uncheckAll();
    LeftListBox->endUpdate();
    updateNodesLabel();
}

void TMainForm::LeftButtonClick()
{
    RightListBox->beginUpdate();
    // Backwards, so the rows still to be visited keep their numbers.
    for (int row = RightListBox->count() - 1; row >= 0; --row) {
        if (RightListBox->isChecked(row))
            delete RightListBox->takeItem(row);
    }
    RightListBox->endUpdate();
    updateNodesLabel();
}

void TMainForm::NoneButtonClick()
{
    RightListBox->beginUpdate();
    RightListBox->clear();
    RightListBox->endUpdate();

    LeftListBox->beginUpdate();
    LeftListBox->uncheckAll();
    LeftListBox->setCurrentItem(nullptr);
    LeftListBox->clearSelection();
    LeftListBox->endUpdate();

    FilterEdit->setText(QString()); // program-set text: no search
    SelectLabel->setText(QStringLiteral("Select: 0"));
    NodesLabel->setText(QStringLiteral("Nodes: 0"));
}

void TMainForm::FilterEditTyping()
{
    runFilterSearch();
}

void TMainForm::FilterEditKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        runFilterSearch();
}

void TMainForm::runFilterSearch()
{
    const QString filter = FilterEdit->text();
    if (filter.isEmpty()) {
        LeftListBox->setCurrentItem(nullptr);
        LeftListBox->clearSelection();
        LeftListBox->scrollToItem(LeftListBox->item(0));
        return;
    }
    // Lowered once, at the first search: start-up need not pay for it.
    if (m_loweredEntries.isEmpty()) {
        for (const auto& entry : LeftListBox->entries())
            m_loweredEntries.append(m_casingLocale.toLower(entry));
    }
    const QString lowered = m_casingLocale.toLower(filter);
    for (int row = 0; row < m_loweredEntries.size(); ++row) {
        if (m_loweredEntries[row].contains(lowered)) {
            LeftListBox->setCurrentRow(row);
            LeftListBox->scrollToItem(LeftListBox->item(row));
            return;
        }
    }
}
