#pragma once

#include "win32/Accessibility.h"
#include "win32/Prompts.h"

#include "window/Layout.h"
#include "window/MainForm.h"
#include "window/View.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <functional>
#include <string_view>

#include "platform/WindowsApi.h"

#include <commctrl.h>

// The native Windows view of the window: plain Win32 controls built from the
// layout table, drawing what the shared behaviour reports.
namespace win32 {

class MainWindow final : public window::View {
public:
    // Creates the window and its controls and opens the form; the window
    // stays hidden until show(). Tests give their own services and prompts;
    // a casing or runner left empty gets the system's: the casing of the
    // locale the program starts in, a thread posting back to the window. The
    // program uses window::defaultServices() and the system's dialogs.
    MainWindow(window::Services services, Prompts prompts);
    MainWindow();
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const { return m_window; }
    // False once the window was closed.
    bool isOpen() const { return m_window != nullptr; }
    void show(int how = SW_SHOWNORMAL);
    // Keyboard navigation between the controls (Tab, arrows, Space on a
    // button). True when the message was used for it: do not dispatch it.
    bool translate(MSG& message);

    // What the shared behaviour reports.
    void checksChanged(window::List list, std::size_t first, std::size_t last) override;
    void chosenEntriesChanged() override;
    void summaryChanged(window::Summary summary) override;
    void catalogueSelectionChanged(std::optional<std::size_t> row) override;
    void fieldTextSet(window::Field field) override;
    void logChanged() override;
    void focusField(window::Field field, bool selectAll) override;
    void relayCountsChanged() override;
    void announce(const std::string& text) override;
    void showMessage(const std::string& text) override;
    std::string chooseFile(const window::FileRequest& request) override;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK controlProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
        UINT_PTR id, DWORD_PTR self);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleControlMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

    window::Services withSystemDefaults(window::Services services);
    void createControls();
    void createAccessibility();
    void addHints();
    void applyDpi(UINT dpi);
    void setClientSize(int width, int height);
    void centre();
    void showState();
    void command(int id, int code);
    LRESULT notify(NMHDR& header);
    LRESULT findEntry(window::List list, const NMLVFINDITEMW& request);
    void toggleCheck(window::List list, std::size_t row);
    void setWindowText(HWND control, const std::string& text);

    HWND control(window::ControlId id) const;
    HWND listControl(window::List list) const;
    std::vector<bool> checks(window::List list) const;
    HWND fieldControl(window::Field field) const;
    std::optional<window::List> listOf(HWND control) const;

    Prompts m_prompts;
    std::function<std::string(std::string_view)> m_lower;
    HWND m_window = nullptr;
    // Indexed by window::ControlId.
    std::array<HWND, window::kControls.size()> m_controls {};
    HWND m_tooltip = nullptr;
    HWND m_lastFocus = nullptr;
    HFONT m_font = nullptr;
    UINT m_dpi = 0;
    SIZE m_size {}; // the window's outer size
    // Set while the program sets an edit's text: that change is not typing.
    bool m_settingText = false;
    window::MainForm m_form;
    HWND m_announcer = nullptr;
    std::optional<Accessibility> m_accessibility;
    // Set while the dialog manager handles a key: focus it moves came by keyboard.
    bool m_keyboardNavigation = false;
};

// Runs the window's message loop until the window is closed.
int runUntilClosed(MainWindow& window);

} // namespace win32
