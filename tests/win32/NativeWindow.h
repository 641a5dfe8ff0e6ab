#pragma once

#include "win32/MainWindow.h"

#include "support/TempDir.h"

#include "torrc/StartCommand.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace native_test {

// Records what it is asked to open; fails with `failure` when one is set.
class RecordingShell final : public torrc::Shell {
public:
    std::vector<std::filesystem::path> opened;
    std::optional<platform::Failure> failure;
    std::optional<platform::Failure> open(const std::filesystem::path& file) override;
};

// The real native window on a temporary settings folder, driven through
// window messages as the user's mouse and keyboard would drive it. Dialogs
// are answered through the prompt seam unless a test asks for the real ones.
class NativeWindow : public testing::Test {
protected:
    testing_support::TempDir dir;
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    std::unique_ptr<win32::MainWindow> window;

    std::deque<std::string> fileAnswers; // next answers of the open dialog; "" = cancel
    std::vector<window::FileRequest> fileRequests;
    std::vector<std::string> messages;

    ~NativeWindow() override;

    // Creates and shows the window (FormCreate runs) with answering prompts,
    // or with the system's message box and open dialog.
    win32::MainWindow& createWindow();
    win32::MainWindow& createWindowWithSystemPrompts();
    // Closes it as the user would (FormClose runs).
    void closeWindow();

    // Handles every message waiting, through the window's own loop.
    void pump() const;

    HWND control(const char* name) const;
    std::string text(const char* name) const;
    RECT clientRect(const char* name) const; // in the window's client area
    HWND focus() const { return ::GetFocus(); }

    void click(const char* button) const;
    // A click on the entry's check box.
    void clickCheck(const char* list, const std::string& entry) const;
    // Space on the entry, after a click on its text has focused it.
    void spaceOn(const char* list, const std::string& entry) const;
    // Characters as typed on the keyboard into the control with the focus.
    void type(const char* name, const std::string& text) const;
    // A key pressed and released on the control, made into characters as
    // the message loop makes them.
    void press(const char* name, UINT virtualKey) const;

    std::vector<std::string> entries(const char* list) const;
    std::vector<std::string> checkedEntries(const char* list) const;
    std::optional<std::string> selectedEntry(const char* list) const;
    // Whether the row is within the visible part of the list.
    bool rowVisible(const char* list, int row) const;
    std::vector<std::string> logLines() const;

private:
    void create(win32::Prompts prompts);
    int rowOf(const char* list, const std::string& entry) const;
    void post(HWND target, UINT message, WPARAM wParam, LPARAM lParam) const;
};

// Waits on another thread for a dialog titled "Quellmark" of this process
// and hands it to `act`, whose result comes back through the future.
std::future<std::string> onDialog(std::function<std::string(HWND dialog)> act);
// The text of a message box, and its OK pressed.
std::string readAndConfirm(HWND messageBox);

} // namespace native_test
