#pragma once

#include "WindowDriver.h"

#include "ui/MainWindow.h"

#include "support/RecordingShell.h"

#include <QElapsedTimer>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QAbstractItemView;
class QAccessibleInterface;

// The Qt window, drawn off screen and driven with Qt Test as a user would:
// mouse clicks, keys, the clipboard.
namespace qt_test {

class QtDriver final : public behaviour::WindowDriver {
public:
    struct Options {
        // None: the system's shell, as in the program, with each request
        // written down.
        std::shared_ptr<testing_support::RecordingShell> shell;
    };

    // Hearing: assistive technology switched on and its announcements heard
    // from each open on, as the behaviour cases need.
    explicit QtDriver(bool hearing = false) : m_hearing(hearing) {}
    ~QtDriver() override;

    void open(const std::filesystem::path& settingsFolder) override { open(settingsFolder, {}); }
    void open(const std::filesystem::path& settingsFolder, Options options);
    // The closed window stays, hidden, until the next open or discard, so
    // that a test can still look at it.
    void close() override;

    void click(std::string_view button) override;
    void clickEntry(std::string_view list, std::string_view entry) override;
    void clickCheck(std::string_view list, std::string_view entry) override;
    void doubleClickCheck(std::string_view list, std::string_view entry) override;
    void endSession() override;
    void type(std::string_view edit, std::string_view text) override;
    void pressEnter(std::string_view edit) override;
    void pressBackspace(std::string_view edit) override;
    void paste(std::string_view edit, std::string_view text) override;

    std::string text(std::string_view control) override;
    std::vector<std::string> entries(std::string_view list) override { return rows(list, false); }
    std::vector<std::string> checkedEntries(std::string_view list) override { return rows(list, true); }
    std::vector<std::string> logLines() override;
    std::string selectedEntry(std::string_view list) override;
    bool entryInView(std::string_view list, std::string_view entry) override;
    void scrollTo(std::string_view list, std::string_view entry) override;
    std::string focusedControl() override;
    std::string selectedText(std::string_view edit) override;

    std::vector<std::filesystem::path> openedFiles() override;
    void answerNextFileDialog(std::string path) override;
    std::vector<FileDialog> takeFileDialogs() override;

    // Accessibility: read through QAccessible, as a screen reader's bridge
    // reads it.
    std::string accessibleName(std::string_view control, std::string_view entry) override;
    std::string accessibleDescription(std::string_view control, std::string_view entry) override;
    std::vector<std::string> takeAnnouncements() override;

    std::vector<std::string> takeMessages() override;

    // Keys on a control, and the window on screen.
    void press(std::string_view control, Key key) override;
    void typeOnList(std::string_view list, std::string_view letters) override;
    std::string currentEntry(std::string_view list) override;
    bool shown() override;

    // Beyond what every window offers.
    ui::MainWindow* window() const { return m_form.get(); }
    // The window goes without being closed, as when the program is killed.
    void discard() { m_form.reset(); }
    // The edit's text replaced at once by select-all and insert; the focus
    // stays where it is.
    void replaceText(std::string_view edit, const QString& text);
    const std::shared_ptr<testing_support::RecordingShell>& shell() const { return m_shell; }
    // The messages shown, kept across windows.
    QStringList& messages() { return m_messages; }

    // Exit counts.
    std::string hoverTip(std::string_view list, std::string_view entry) override;
    // The brush the list paints the text with; that it paints lighter
    // pixels with it is the Qt window's own test.
    bool dimmed(std::string_view list, std::string_view entry) override;
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) override;
    void gateExitCountReads(std::function<void()> gate) override { m_exitCountGate = std::move(gate); }

private:
    template <typename T>
    T* find(std::string_view name) const;
    // The user clicks into an edit before typing into it.
    template <typename T>
    T* focused(std::string_view name) const;
    QWidget* withFocus(std::string_view name) const;
    static QModelIndex indexOf(QAbstractItemView* view, std::string_view entry);
    std::vector<std::string> rows(std::string_view list, bool checkedOnly) const;
    void listen();
    void stopListening();
    QAccessibleInterface* accessible(std::string_view control, std::string_view entry) const;
    // What the next window reads Tor's files with: the program's reader, after the gate.
    window::ExitCountsReader exitCountReader();

    std::shared_ptr<testing_support::RecordingShell> m_shell;
    std::unique_ptr<ui::MainWindow> m_form;
    std::deque<QString> m_fileAnswers;
    std::vector<window::FileRequest> m_fileRequests;
    QStringList m_messages;
    QElapsedTimer m_lastTypeAhead;
    std::function<void()> m_exitCountGate;
    bool m_hearing = false;
    bool m_listening = false;
    bool m_switchedOn = false; // accessibility was off until this driver listened
    std::vector<std::string> m_announced;
};

} // namespace qt_test
