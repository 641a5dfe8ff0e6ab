// The behaviour cases against the Qt window, drawn off screen and driven
// with Qt Test as a user would: mouse clicks, keys, the clipboard.
#include "WindowDriver.h"

#include "ui/MainWindow.h"

#include "relays/ExitCounts.h"
#include "support/RecordingShell.h"
#include "torrc/StartCommand.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

namespace {

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

class QtDriver final : public behaviour::WindowDriver {
public:
    void open(const std::filesystem::path& settingsFolder) override
    {
        Prompts prompts;
        prompts.chooseFile = [this](QWidget*, const FileRequest&) {
            if (m_fileAnswers.empty())
                return QString();
            const QString answer = qText(m_fileAnswers.front());
            m_fileAnswers.pop_front();
            return answer;
        };
        prompts.showMessage = [this](QWidget*, const QString& text) { m_messages.push_back(utf8(text)); };
        m_shell = std::make_shared<testing_support::RecordingShell>(std::make_shared<torrc::SystemShell>());
        m_form = std::make_unique<ui::MainWindow>(settingsFolder, m_shell, prompts, exitCountReader());
        m_form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void close() override
    {
        if (m_form) {
            EXPECT_TRUE(m_form->close()) << "the window refused to close";
            EXPECT_FALSE(m_form->isVisible());
        }
        m_form.reset();
    }

    void click(std::string_view button) override { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }

    void clickEntry(std::string_view list, std::string_view entry) override
    {
        auto* view = find<QAbstractItemView>(list);
        const QModelIndex index = indexOf(view, entry);
        ASSERT_TRUE(index.isValid()) << entry;
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    }

    void clickCheck(std::string_view list, std::string_view entry) override
    {
        auto* view = find<QAbstractItemView>(list);
        const QModelIndex index = indexOf(view, entry);
        ASSERT_TRUE(index.isValid()) << entry;
        view->scrollTo(index);
        const QRect row = view->visualRect(index);
        // The check box sits at the start of the row, indented by the item margin.
        const int indicator = view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view);
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QPoint point(row.left() + margin + indicator / 2, row.center().y());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }

    void type(std::string_view edit, std::string_view text) override
    {
        auto* box = focused<QLineEdit>(edit);
        box->end(false);
        QTest::keyClicks(box, qText(text));
    }

    void pressEnter(std::string_view edit) override { QTest::keyClick(focused<QLineEdit>(edit), Qt::Key_Return); }

    void pressBackspace(std::string_view edit) override
    {
        auto* box = focused<QLineEdit>(edit);
        box->end(false);
        QTest::keyClick(box, Qt::Key_Backspace);
    }

    void paste(std::string_view edit, std::string_view text) override
    {
        QApplication::clipboard()->setText(qText(text));
        auto* box = focused<QLineEdit>(edit);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }

    std::string text(std::string_view control) override
    {
        auto* widget = find<QWidget>(control);
        if (auto* label = qobject_cast<QLabel*>(widget))
            return utf8(label->text());
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            return utf8(edit->text());
        ADD_FAILURE() << control << " shows no text";
        return {};
    }

    std::vector<std::string> entries(std::string_view list) override { return rows(list, false); }
    std::vector<std::string> checkedEntries(std::string_view list) override { return rows(list, true); }

    std::vector<std::string> logLines() override
    {
        const QString text = find<QPlainTextEdit>("log")->toPlainText();
        std::vector<std::string> lines;
        if (!text.isEmpty()) {
            for (const auto& line : text.split(QLatin1Char('\n')))
                lines.push_back(utf8(line));
        }
        return lines;
    }

    std::string selectedLeftEntry() override
    {
        const auto selected = find<QAbstractItemView>("catalogue")->selectionModel()->selectedIndexes();
        if (selected.size() > 1)
            ADD_FAILURE() << selected.size() << " entries selected";
        return selected.isEmpty() ? std::string() : utf8(selected.front().data().toString());
    }

    bool entryInView(std::string_view list, std::string_view entry) override
    {
        auto* view = find<QAbstractItemView>(list);
        return view->viewport()->rect().contains(view->visualRect(indexOf(view, entry)));
    }

    std::string focusedControl() override
    {
        const QWidget* focus = m_form->focusWidget();
        return focus ? utf8(focus->objectName()) : std::string();
    }

    std::string selectedText(std::string_view edit) override { return utf8(find<QLineEdit>(edit)->selectedText()); }

    std::vector<std::filesystem::path> openedFiles() override { return m_shell ? m_shell->opened : std::vector<std::filesystem::path>{}; }

    void answerNextFileDialog(std::string path) override { m_fileAnswers.push_back(std::move(path)); }

    std::vector<std::string> takeMessages() override { return std::exchange(m_messages, {}); }

    // Keys on a list or button, and the window on screen.
    void press(std::string_view control, Key key) override
    {
        static constexpr std::pair<Key, Qt::Key> kKeys[] = {{Key::Up, Qt::Key_Up}, {Key::Down, Qt::Key_Down},
            {Key::Home, Qt::Key_Home}, {Key::End, Qt::Key_End}, {Key::PageUp, Qt::Key_PageUp},
            {Key::PageDown, Qt::Key_PageDown}, {Key::Space, Qt::Key_Space}};
        const auto found = std::find_if(std::begin(kKeys), std::end(kKeys), [key](const auto& k) { return k.first == key; });
        QTest::keyClick(withFocus(control), found->second);
    }

    void typeOnList(std::string_view list, std::string_view letters) override
    {
        auto* view = withFocus(list);
        // Past the pause after which the list starts a new search.
        if (m_lastTypeAhead.isValid() && m_lastTypeAhead.elapsed() <= QApplication::keyboardInputInterval())
            QTest::qWait(QApplication::keyboardInputInterval() - static_cast<int>(m_lastTypeAhead.elapsed()) + 100);
        QTest::keyClicks(view, qText(letters));
        m_lastTypeAhead.start();
    }

    std::string currentEntry(std::string_view list) override
    {
        return utf8(find<QAbstractItemView>(list)->currentIndex().data().toString());
    }

    bool shown() override { return m_form && m_form->isVisible(); }

private:
    template <typename T>
    T* find(std::string_view name) const
    {
        auto* control = m_form->findChild<T*>(qText(name));
        if (!control)
            throw std::runtime_error("no control " + std::string(name));
        return control;
    }

    // The user clicks into an edit before typing into it.
    template <typename T>
    T* focused(std::string_view name) const
    {
        auto* control = find<T>(name);
        QTest::mouseClick(control, Qt::LeftButton);
        return control;
    }

    QWidget* withFocus(std::string_view name) const
    {
        auto* control = find<QWidget>(name);
        if (!control->hasFocus())
            control->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(control->hasFocus()) << name;
        return control;
    }

    static QModelIndex indexOf(QAbstractItemView* view, std::string_view entry)
    {
        const auto* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == qText(entry))
                return model->index(row, 0);
        }
        return {};
    }

    std::vector<std::string> rows(std::string_view list, bool checkedOnly) const
    {
        const auto* model = find<QAbstractItemView>(list)->model();
        std::vector<std::string> texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (!checkedOnly || index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
                texts.push_back(utf8(index.data().toString()));
        }
        return texts;
    }

    std::shared_ptr<testing_support::RecordingShell> m_shell;
    std::unique_ptr<ui::MainWindow> m_form;
    std::deque<std::string> m_fileAnswers;
    std::vector<std::string> m_messages;
    QElapsedTimer m_lastTypeAhead;

    // Exit counts.
public:
    std::string hoverTip(std::string_view list, std::string_view entry) override
    {
        auto* view = find<QAbstractItemView>(list);
        const QModelIndex index = indexOf(view, entry);
        if (!index.isValid())
            throw std::runtime_error("no entry " + std::string(entry));
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return utf8(shown);
    }

    // The brush the list paints the text with; that it paints lighter
    // pixels with it is the Qt window's own test.
    bool dimmed(std::string_view list, std::string_view entry) override
    {
        const QModelIndex index = indexOf(find<QAbstractItemView>(list), entry);
        if (!index.isValid())
            throw std::runtime_error("no entry " + std::string(entry));
        const QBrush disabledText = QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return index.data(Qt::ForegroundRole) == QVariant(disabledText);
    }

    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) override
    {
        return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
    }

    void gateExitCountReads(std::function<void()> gate) override { m_exitCountGate = std::move(gate); }

private:
    // What the next window reads Tor's files with: the program's reader, after the gate.
    window::ExitCountsReader exitCountReader()
    {
        auto gate = std::exchange(m_exitCountGate, {});
        if (!gate)
            return {};
        return [gate = std::move(gate)](const std::filesystem::path& torrc, const std::filesystem::path& geoip) {
            gate();
            return relays::readExitCounts(torrc, geoip);
        };
    }

    std::function<void()> m_exitCountGate;
};

} // namespace

std::unique_ptr<behaviour::WindowDriver> behaviour::makeDriver()
{
    return std::make_unique<QtDriver>();
}
