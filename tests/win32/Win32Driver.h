#pragma once

#include "WindowDriver.h"

#include "win32/MainWindow.h"

#include "support/RecordingShell.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

namespace start {
class Shell;
}

// The real native window driven through window messages, as the user's mouse
// and keyboard would drive it, and read back through the controls
// themselves. Every message goes through the window's own message loop.
namespace native_test {

class Win32Driver final : public behaviour::WindowDriver {
public:
    struct Options {
        // The system's message box and open dialog instead of answers.
        bool systemPrompts = false;
        // None: the system's shell, as in the program.
        std::shared_ptr<start::Shell> shell;
    };

    ~Win32Driver() override;

    void open(const std::filesystem::path& settingsFolder) override { open(settingsFolder, {}); }
    void open(const std::filesystem::path& settingsFolder, Options options);
    void close() override;

    void click(std::string_view button) override;
    void clickEntry(std::string_view list, std::string_view entry) override { clickRow(list, entry, LVHT_ONITEMLABEL); }
    void clickCheck(std::string_view list, std::string_view entry) override;
    void doubleClickCheck(std::string_view list, std::string_view entry) override;
    void endSession() override;
    void type(std::string_view edit, std::string_view text) override;
    void pressEnter(std::string_view edit) override { press(edit, VK_RETURN); }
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

    std::vector<std::filesystem::path> openedFiles() override
    {
        return m_shell ? m_shell->opened : std::vector<std::filesystem::path>{};
    }
    void answerNextFileDialog(std::string path) override { m_fileAnswers.push_back(std::move(path)); }
    std::vector<FileDialog> takeFileDialogs() override;

    // Accessibility: read through MSAA, and the announcements as a screen
    // reader hears them, from out-of-context events.
    std::string accessibleName(std::string_view control, std::string_view entry) override;
    std::string accessibleDescription(std::string_view control, std::string_view entry) override;
    std::vector<std::string> takeAnnouncements() override;

    std::vector<std::string> takeMessages() override { return std::exchange(m_messages, {}); }

    // Keys on a control, and the window on screen.
    void press(std::string_view control, Key key) override;
    void typeOnList(std::string_view list, std::string_view letters) override;
    std::string currentEntry(std::string_view list) override;
    bool shown() override;

    // Beyond what every window offers.
    win32::MainWindow& window() const { return *m_window; }
    HWND control(std::string_view name) const;
    RECT clientRect(std::string_view name) const; // in the window's client area
    // Handles every message waiting.
    void pump() const;
    // A key pressed and released on the control, which gets focus first.
    void press(std::string_view control, UINT virtualKey);
    // A click on the entry's text, then Space.
    void spaceOn(std::string_view list, std::string_view entry);

private:
    int rowOf(std::string_view list, std::string_view entry) const;
    void clickRow(std::string_view list, std::string_view entry, UINT part);
    void focusAtEnd(std::string_view edit);
    std::vector<std::string> rows(std::string_view list, bool checkedOnly) const;
    void listen();
    void stopListening();
    // Everything raised so far has reached the hook.
    void settleEvents();
    std::string accessibleText(std::string_view control, std::string_view entry, bool description);

    std::shared_ptr<testing_support::RecordingShell> m_shell;
    std::unique_ptr<win32::MainWindow> m_window;
    std::deque<std::string> m_fileAnswers;
    std::vector<window::FileRequest> m_fileRequests;
    std::vector<std::string> m_messages;
    std::optional<std::chrono::steady_clock::time_point> m_lastTypeAhead;
    HWINEVENTHOOK m_hook = nullptr;
    bool m_comStarted = false;
    std::vector<std::string> m_announced;

    // Exit counts.
public:
    std::string hoverTip(std::string_view list, std::string_view entry) override;
    bool dimmed(std::string_view list, std::string_view entry) override;
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) override;
    void gateExitCountReads(std::function<void()> gate) override { m_exitCountGate = std::move(gate); }

private:
    // What the next window reads Tor's files with: the program's reader, after the gate.
    window::ExitCountsReader exitCountReader();
    std::function<void()> m_exitCountGate;
};

// Waits on another thread for a dialog titled "Quellmark" of this process
// and hands it to `act`, whose result comes back through the future.
std::future<std::string> onDialog(std::function<std::string(HWND dialog)> act);
// The text of a message box, and its OK pressed.
std::string readAndConfirm(HWND messageBox);

} // namespace native_test
