#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the behaviour cases ask of a window, as a user would act on it. Each
// window (Qt, Win32) has a driver; controls are found by their names in the
// layout table, texts are UTF-8.
namespace behaviour {

class WindowDriver {
public:
    virtual ~WindowDriver() = default;

    // Creates and shows the window on this settings folder; open runs.
    virtual void open(const std::filesystem::path& settingsFolder) = 0;
    // Closes the window as the user would; close runs.
    virtual void close() = 0;

    virtual void click(std::string_view button) = 0;
    // A click on the text of the entry: it becomes the selected one.
    virtual void clickEntry(std::string_view list, std::string_view entry) = 0;
    // A click on the check box of the entry with this text.
    virtual void clickCheck(std::string_view list, std::string_view entry) = 0;
    // A double click there, as the system delivers one: two presses and
    // releases, the second press marked as a double click.
    virtual void doubleClickCheck(std::string_view list, std::string_view entry) = 0;
    // The desktop session ends with the window open: log-off or shut-down
    // (Windows: WM_QUERYENDSESSION and WM_ENDSESSION; Linux: SIGTERM).
    virtual void endSession() = 0;
    // Characters typed one by one into the edit, which gets focus first.
    virtual void type(std::string_view edit, std::string_view text) = 0;
    virtual void pressEnter(std::string_view edit) = 0;
    virtual void pressBackspace(std::string_view edit) = 0;
    // The edit's whole text replaced as a user does: select all, then paste
    // `text` from the clipboard.
    virtual void paste(std::string_view edit, std::string_view text) = 0;

    // A label's or edit's text.
    virtual std::string text(std::string_view control) = 0;
    virtual std::vector<std::string> entries(std::string_view list) = 0;
    virtual std::vector<std::string> checkedEntries(std::string_view list) = 0;
    virtual std::vector<std::string> logLines() = 0;
    // The highlighted entry of the list, or "" for none.
    virtual std::string selectedEntry(std::string_view list) = 0;
    // Whether the entry's row is wholly inside the list's visible area.
    virtual bool entryInView(std::string_view list, std::string_view entry) = 0;
    // The list scrolled, as by its scroll bar, until the entry shows; the
    // current and the highlighted entry stay.
    virtual void scrollTo(std::string_view list, std::string_view entry) = 0;
    // The name of the control with keyboard focus, "" for none.
    virtual std::string focusedControl() = 0;
    virtual std::string selectedText(std::string_view edit) = 0;

    // Every file the window asked the system's shell to open, in order; each
    // was then opened for real.
    virtual std::vector<std::filesystem::path> openedFiles() = 0;

    // The next file dialog picks this file; "" cancels it.
    virtual void answerNextFileDialog(std::string path) = 0;
    // What each file dialog shown since the last call was asked to show.
    struct FileDialog {
        std::string title, folder, fileName;
        bool operator==(const FileDialog&) const = default;
    };
    virtual std::vector<FileDialog> takeFileDialogs() = 0;

    // Accessibility: the window as a screen reader reads it, through the
    // toolkit's accessibility interface rather than the controls themselves.
    // The accessible name and description of a control, or of one entry of a
    // list when `entry` is given; the control "" is the window itself.
    virtual std::string accessibleName(std::string_view control, std::string_view entry = {}) = 0;
    virtual std::string accessibleDescription(std::string_view control, std::string_view entry = {}) = 0;
    // The texts announced since the last call (or since open), in order.
    virtual std::vector<std::string> takeAnnouncements() = 0;

    // The texts of the message boxes shown since the last call, each
    // answered with OK.
    virtual std::vector<std::string> takeMessages() = 0;

    // Keys on a control, and the window on screen.
    enum class Key { Up, Down, Home, End, PageUp, PageDown, Space, Tab, Delete };
    // The key pressed and released on the control, which gets focus first;
    // on an edit the caret stays where it was.
    virtual void press(std::string_view control, Key key) = 0;
    // Letters typed on a list in quick succession: one type-ahead search.
    // Each call starts a search of its own, as after a pause.
    virtual void typeOnList(std::string_view list, std::string_view letters) = 0;
    // The list's current entry, the one the keys move; "" for none.
    virtual std::string currentEntry(std::string_view list) = 0;
    // Whether the window is open and on screen.
    virtual bool shown() = 0;

    // Exit counts: how many exit relays an entry's country has, by Tor's
    // files beside torrc, read off the event thread.
    // The tip the entry shows while the pointer rests on it; "" for none.
    virtual std::string hoverTip(std::string_view list, std::string_view entry) = 0;
    // Whether the entry's text is drawn in the system's grey of disabled text.
    virtual bool dimmed(std::string_view list, std::string_view entry) = 0;
    // Lets the event loop run until `done` holds, also with no window open;
    // false when it did not within `timeout`.
    virtual bool waitFor(const std::function<bool()>& done,
        std::chrono::milliseconds timeout = std::chrono::seconds(20)) = 0;
    // Each read of Tor's files by the next window opened first runs `gate` on
    // the reading thread, so that a test chooses when the read ends.
    virtual void gateExitCountReads(std::function<void()> gate) = 0;
};

// Defined by each window's test program.
std::unique_ptr<WindowDriver> makeDriver();

} // namespace behaviour
