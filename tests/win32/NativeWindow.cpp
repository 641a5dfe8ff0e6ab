/*
 * Drives the native window with Win32 messages and reads its controls back as UTF-8. A window must
 * be created before any action or reader is used, since they dereference it. Mouse and key
 * messages are posted and take effect while pump() runs, so each action pumps before it returns. A
 * modal dialog holds up the calling thread, so onDialog() answers it from a second thread, which
 * has to be started before the click that opens the dialog.
 */
#include "NativeWindow.h"

#include "win32/Controls.h"
#include "win32/WideText.h"

#include <chrono>
#include <thread>

#include <commctrl.h>

namespace native_test {
namespace {

std::string textOf(HWND control)
{
    // The length leaves out the terminating null, hence the 1 more; the resize then cuts to what
    // was copied. "DE" takes a buffer of 3 and ends as 2.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return win32::utf8(text);
}

std::string rowText(HWND list, int row)
{
    wchar_t buffer[512] = {};
    ListView_GetItemText(list, row, 0, buffer, 512);
    return win32::utf8(buffer);
}

bool rowChecked(HWND list, int row)
{
    // The state image's index sits in bits 12 to 15: 1 is an empty box, 2 a checked one, so 0x2000
    // >> 12 == 2 means checked.
    return (ListView_GetItemState(list, row, LVIS_STATEIMAGEMASK) >> 12) == 2;
}

// The first point of the row, from its left edge, that the list takes for
// the given part of the row.
std::optional<POINT> pointOn(HWND list, int row, UINT part)
{
    RECT bounds = {};
    // The message reads from `left` which rectangle is wanted, then overwrites it with the answer.
    bounds.left = LVIR_BOUNDS;
    if (!::SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds)))
        return std::nullopt;
    const int middle = (bounds.top + bounds.bottom) / 2;
    for (int x = bounds.left; x < bounds.right; ++x) {
        LVHITTESTINFO hit = {};
        hit.pt = {x, middle};
        if (ListView_HitTest(list, &hit) == row && (hit.flags & part))
            return hit.pt;
    }
    return std::nullopt;
}

} // namespace

// Opens nothing: the request is noted and `failure` is returned, so a test decides beforehand how
// the call ends.
std::optional<platform::Failure> RecordingShell::open(const std::filesystem::path& file)
{
    opened.push_back(file);
    return failure;
}

NativeWindow::~NativeWindow()
{
    // The window goes while the members its prompts write to still exist; pumping then drains
    // messages that would otherwise reach the next test on this thread.
    window.reset();
    pump();
}

win32::MainWindow& NativeWindow::createWindow()
{
    win32::Prompts prompts;
    prompts.showMessage = [this](HWND, const std::string& text) { messages.push_back(text); };
    prompts.chooseFile = [this](HWND, const window::FileRequest& request) {
        fileRequests.push_back(request);
        // Answers are used up in order; once they run out, the choice is an empty string.
        if (fileAnswers.empty())
            return std::string();
        std::string answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    };
    create(std::move(prompts));
    return *window;
}

win32::MainWindow& NativeWindow::createWindowWithSystemPrompts()
{
    create(win32::Prompts::system());
    return *window;
}

void NativeWindow::create(win32::Prompts prompts)
{
    window::Services services;
    services.settingsFolder = dir.path();
    services.shell = shell;
    window = std::make_unique<win32::MainWindow>(std::move(services), std::move(prompts));
    window->show();
    pump();
}

void NativeWindow::closeWindow()
{
    // The same command as the title bar's close button sends. The window object stays, so that
    // isOpen() can still be asked.
    post(window->handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    pump();
    EXPECT_FALSE(window->isOpen());
}

void NativeWindow::pump() const
{
    MSG message = {};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The window gets each message first, and one it takes is not dispatched again. It is null
        // when the destructor pumps.
        if (!window || !window->translate(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

void NativeWindow::post(HWND target, UINT message, WPARAM wParam, LPARAM lParam) const
{
    // A failed ASSERT leaves just this function; the caller goes on.
    ASSERT_TRUE(::PostMessageW(target, message, wParam, lParam));
}

HWND NativeWindow::control(const char* name) const
{
    HWND found = ::GetDlgItem(window->handle(), win32::controlId(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

std::string NativeWindow::text(const char* name) const
{
    return textOf(control(name));
}

RECT NativeWindow::clientRect(const char* name) const
{
    // Screen coordinates at first; mapping the two corners makes them relative to the window's
    // client area.
    RECT rect = {};
    ::GetWindowRect(control(name), &rect);
    ::MapWindowPoints(nullptr, window->handle(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// BM_CLICK is sent, not posted, so this returns after the button's handler has finished, including
// any modal dialog it shows.
void NativeWindow::click(const char* button) const
{
    ::SendMessageW(control(button), BM_CLICK, 0, 0);
    pump();
}

int NativeWindow::rowOf(const char* list, const std::string& entry) const
{
    HWND box = control(list);
    for (int row = 0; row < ListView_GetItemCount(box); ++row) {
        if (rowText(box, row) == entry)
            return row;
    }
    ADD_FAILURE() << "no entry " << entry << " in " << list;
    return -1;
}

void NativeWindow::clickCheck(const char* list, const std::string& entry) const
{
    HWND box = control(list);
    const int row = rowOf(list, entry);
    // Hit testing finds rows that are on display, so the row is scrolled into view first.
    ListView_EnsureVisible(box, row, FALSE);
    const auto point = pointOn(box, row, LVHT_ONITEMSTATEICON);
    ASSERT_TRUE(point) << "no check box on " << entry;
    // Press and release are both queued before pumping, because a list view may wait for the
    // release while it handles the press.
    post(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point->x, point->y));
    post(box, WM_LBUTTONUP, 0, MAKELPARAM(point->x, point->y));
    pump();
}

void NativeWindow::spaceOn(const char* list, const std::string& entry) const
{
    HWND box = control(list);
    const int row = rowOf(list, entry);
    ListView_EnsureVisible(box, row, FALSE);
    // A click on the label focuses the row without touching its box, so that Space then toggles
    // this entry.
    const auto point = pointOn(box, row, LVHT_ONITEMLABEL);
    ASSERT_TRUE(point) << "no text on " << entry;
    post(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point->x, point->y));
    post(box, WM_LBUTTONUP, 0, MAKELPARAM(point->x, point->y));
    pump();
    press(list, VK_SPACE);
}

void NativeWindow::type(const char* name, const std::string& text) const
{
    HWND target = control(name);
    ::SetFocus(target);
    // One message per UTF-16 unit, so a character beyond the first 65536 takes two.
    for (const wchar_t unit : win32::wide(text))
        post(target, WM_CHAR, unit, 1);
    pump();
}

void NativeWindow::press(const char* name, UINT virtualKey) const
{
    HWND target = control(name);
    ::SetFocus(target);
    // The scan code belongs in bits 16 to 23 and the repeat count, 1, in the low word. Bits 30 and
    // 31, set for the release, say that the key was down and is now going up.
    const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    post(target, WM_KEYDOWN, virtualKey, scan | 1);
    post(target, WM_KEYUP, virtualKey, scan | 1 | (LPARAM {3} << 30));
    pump();
}

std::vector<std::string> NativeWindow::entries(const char* list) const
{
    HWND box = control(list);
    std::vector<std::string> texts;
    for (int row = 0; row < ListView_GetItemCount(box); ++row)
        texts.push_back(rowText(box, row));
    return texts;
}

std::vector<std::string> NativeWindow::checkedEntries(const char* list) const
{
    HWND box = control(list);
    std::vector<std::string> texts;
    for (int row = 0; row < ListView_GetItemCount(box); ++row) {
        if (rowChecked(box, row))
            texts.push_back(rowText(box, row));
    }
    return texts;
}

std::optional<std::string> NativeWindow::selectedEntry(const char* list) const
{
    HWND box = control(list);
    // Searching from -1 includes row 0; of several selected rows the first is taken.
    const int row = ListView_GetNextItem(box, -1, LVNI_SELECTED);
    if (row < 0)
        return std::nullopt;
    return rowText(box, row);
}

bool NativeWindow::rowVisible(const char* list, int row) const
{
    HWND box = control(list);
    const int top = ListView_GetTopIndex(box);
    // The page counts fully visible rows: with top 10 and 14 per page, rows 10 to 23 pass and a
    // row cut off at the bottom does not.
    return row >= top && row < top + ListView_GetCountPerPage(box);
}

std::vector<std::string> NativeWindow::logLines() const
{
    std::vector<std::string> lines;
    const std::string log = text("LogMemo");
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = log.find("\r\n", start);
        // Without a further line break `end` is npos and substr stops at the end of the text.
        // "a\r\nb\r\n" gives a and b, with no empty line after them.
        lines.push_back(log.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return lines;
}

std::future<std::string> onDialog(std::function<std::string(HWND dialog)> act)
{
    // `act` runs on the new thread. The future waits for that thread when destroyed, even if its
    // result is not read.
    return std::async(std::launch::async, [act = std::move(act)] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // #32770 is the system's class for dialogs. Another process may show one with the same
            // title, hence the process check below.
            HWND dialog = ::FindWindowW(L"#32770", L"Quellmark");
            DWORD process = 0;
            if (dialog && ::GetWindowThreadProcessId(dialog, &process) && process == ::GetCurrentProcessId()
                && ::IsWindowVisible(dialog))
                return act(dialog);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Returned as an ordinary result, so a test that compares the text fails with this in its
        // message.
        return std::string("(no dialog appeared)");
    });
}

std::string readAndConfirm(HWND messageBox)
{
    std::string text;
    for (HWND child = ::GetWindow(messageBox, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[32] = {};
        ::GetClassNameW(child, className, 32);
        // The message box's icon is a Static too, but without text, so the search goes on to the
        // first one that has some.
        if (std::wstring_view(className) == L"Static" && text.empty())
            text = textOf(child);
    }
    ::PostMessageW(messageBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return text;
}

} // namespace native_test
