/*
 * Drives the main window inside the test's own process and thread: user actions become window
 * messages, and pump() runs them through the window's translate() until the queue is empty, so
 * their effects are there when a method returns. open() builds the window, shows it and then
 * starts listening for accessibility events; close() and the destructor undo this. Unless system
 * prompts are asked for, messages and file requests are recorded and file choices answered from a
 * queue. Announcements arrive through a callback that finds the listening driver by a file-level
 * pointer. Methods that touch a control need an open window.
 */
#include "Win32Driver.h"

#include "ExitCountGate.h"
#include "win32/Controls.h"
#include "win32/WideText.h"
#include "win32/WindowText.h"

#include "start/StartCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <commctrl.h>
#include <oleacc.h>

namespace native_test {
namespace {

// Reads column 0 into a fixed buffer, so at most 511 characters of an entry take part in
// comparisons.
std::string rowText(HWND list, int row)
{
    wchar_t buffer[512] = {};
    ListView_GetItemText(list, row, 0, buffer, 512);
    return win32::utf8(buffer);
}

// The state image a virtual list shows for the row: 2 is the checked box.
bool rowChecked(HWND list, int row)
{
    // The state image's index sits from bit 12 up: a state of 0x2000 gives 2, 0x1000 gives 1.
    return (ListView_GetItemState(list, row, LVIS_STATEIMAGEMASK) >> 12) == 2;
}

// The first point of the row, from its left edge, that the list takes for
// that part of the row alone (at the very edge it reports every part).
std::optional<POINT> pointOn(HWND list, int row, UINT part)
{
    RECT bounds = {};
    // The message reads from left which rectangle is wanted, then overwrites the whole structure
    // with it.
    bounds.left = LVIR_BOUNDS;
    if (!::SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds)))
        return std::nullopt;
    const int middle = (bounds.top + bounds.bottom) / 2;
    for (int x = bounds.left; x < bounds.right; ++x) {
        LVHITTESTINFO hit = {};
        hit.pt = {x, middle};
        // Compares all the item flags instead of testing one bit, so a point reported as both
        // state image and label is passed over. The point is in the list's client coordinates, as
        // mouse messages need.
        if (ListView_HitTest(list, &hit) == row && (hit.flags & LVHT_ONITEM) == part)
            return hit.pt;
    }
    return std::nullopt;
}

// Posts instead of sending, so that the message passes through pump() and its translation, as real
// input does.
void post(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!::PostMessageW(target, message, wParam, lParam))
        throw std::runtime_error("cannot post a message");
}

void putOnClipboard(HWND owner, const std::wstring& text)
{
    // The clipboard needs an owner window: after EmptyClipboard with none, SetClipboardData fails.
    if (!::OpenClipboard(owner))
        throw std::runtime_error("cannot open the clipboard");
    ::EmptyClipboard();
    // The clipboard takes only movable memory, and the text must end in a null: "ab" needs three
    // units. Once SetClipboardData succeeds the system owns the block, so it is not freed here.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(::GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_UNICODETEXT, memory);
    ::CloseClipboard();
}

} // namespace

Win32Driver::~Win32Driver()
{
    // The window goes first, while the members its callbacks use are still alive. pump() then
    // clears what its end left in the queue, without translate() since m_window is null, and the
    // hook goes last.
    m_window.reset();
    pump();
    stopListening();
}

void Win32Driver::open(const std::filesystem::path& settingsFolder, Options options)
{
    // Starts from the system's prompts and replaces just the two that would stop a test to wait
    // for a user.
    win32::Prompts prompts = win32::Prompts::system();
    if (!options.systemPrompts) {
        prompts.showMessage = [this](HWND, const std::string& text) { m_messages.push_back(text); };
        prompts.chooseFile = [this](HWND, const window::FileRequest& request) {
            m_fileRequests.push_back(request);
            // The request is recorded even when no answer is queued; the caller then gets an empty
            // string. Queued answers are used up in order, one per request.
            if (m_fileAnswers.empty())
                return std::string();
            std::string answer = m_fileAnswers.front();
            m_fileAnswers.pop_front();
            return answer;
        };
    }
    window::Services services;
    services.settingsFolder = settingsFolder;
    // m_shell is set only when the caller brings no shell, so one left from an earlier open() must
    // not linger.
    m_shell.reset();
    if (!options.shell) {
        // The system's shell, as in the program, with each request written down.
        m_shell = std::make_shared<testing_support::RecordingShell>(std::make_shared<start::SystemShell>(
            [this] { return reinterpret_cast<platform::NativeWindow>(m_window ? m_window->handle() : nullptr); }));
        options.shell = m_shell;
    }
    services.shell = std::move(options.shell);
    // Uses up the gate, so a gate has to be set before open() and serves one window.
    services.readExitCounts = exitCountReader();
    m_window = std::make_unique<win32::MainWindow>(std::move(services), std::move(prompts));
    m_window->show();
    // Pumped before listening starts, so that on a fresh open what the window announces while it
    // appears is not recorded.
    pump();
    listen();
}

void Win32Driver::close()
{
    // Does nothing to a window that is already closed or was never opened, so close() may be
    // called again.
    if (m_window && m_window->isOpen()) {
        // The same command as the title bar's close button gives, so the window's own closing
        // steps run before the object is destroyed.
        post(m_window->handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        pump();
        EXPECT_FALSE(m_window->isOpen());
    }
    m_window.reset();
    stopListening();
}

void Win32Driver::pump() const
{
    MSG message = {};
    // Stops at an empty queue instead of waiting. With no window filter it takes the messages of
    // every window of this thread; sent messages and out-of-context events are delivered inside
    // this call too.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The window has first refusal: a message it takes must not be dispatched a second time.
        if (!m_window || !m_window->translate(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

// Goes from name to table entry to control id to handle. It throws instead of returning null, also
// when no window is open, so callers use the handle unchecked.
HWND Win32Driver::control(std::string_view name) const
{
    for (const auto& entry : window::kControls) {
        if (entry.name != name || !m_window)
            continue;
        if (HWND found = ::GetDlgItem(m_window->handle(), win32::controlId(entry.id)))
            return found;
    }
    throw std::runtime_error("no control " + std::string(name));
}

RECT Win32Driver::clientRect(std::string_view name) const
{
    // Taken in screen coordinates, then mapped into the main window's client area; the 2 makes the
    // call treat the rectangle as its two corner points.
    RECT rect = {};
    ::GetWindowRect(control(name), &rect);
    ::MapWindowPoints(nullptr, m_window->handle(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void Win32Driver::click(std::string_view button)
{
    ::SendMessageW(control(button), BM_CLICK, 0, 0);
    // BM_CLICK was sent, so the button has already acted; this handles whatever that posted.
    pump();
}

// Matches the whole text exactly and gives the topmost of equal entries. A missing entry throws,
// so the result is always a valid row.
int Win32Driver::rowOf(std::string_view list, std::string_view entry) const
{
    HWND box = control(list);
    for (int row = 0; row < ListView_GetItemCount(box); ++row) {
        if (rowText(box, row) == entry)
            return row;
    }
    throw std::runtime_error("no entry " + std::string(entry) + " in " + std::string(list));
}

void Win32Driver::clickRow(std::string_view list, std::string_view entry, UINT part)
{
    HWND box = control(list);
    const int row = rowOf(list, entry);
    // A row scrolled out of view has no point that the hit test would accept. FALSE asks for the
    // whole row, not just a part of it.
    ListView_EnsureVisible(box, row, FALSE);
    const auto point = pointOn(box, row, part);
    if (!point)
        throw std::runtime_error("cannot find where to click on " + std::string(entry));
    // Both halves of the click are queued before pumping, since a list may wait for the button's
    // release while it still handles the press.
    post(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point->x, point->y));
    post(box, WM_LBUTTONUP, 0, MAKELPARAM(point->x, point->y));
    pump();
}

void Win32Driver::clickCheck(std::string_view list, std::string_view entry)
{
    clickRow(list, entry, LVHT_ONITEMSTATEICON);
}

void Win32Driver::doubleClickCheck(std::string_view list, std::string_view entry)
{
    HWND box = control(list);
    const int row = rowOf(list, entry);
    ListView_EnsureVisible(box, row, FALSE);
    const auto point = pointOn(box, row, LVHT_ONITEMSTATEICON);
    if (!point)
        throw std::runtime_error("cannot find where to click on " + std::string(entry));
    // One point serves both clicks. Windows reports the second press of a double click as
    // WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN, so the order is down, up, double, up.
    const LPARAM at = MAKELPARAM(point->x, point->y);
    post(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
    post(box, WM_LBUTTONUP, 0, at);
    post(box, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    post(box, WM_LBUTTONUP, 0, at);
    pump();
}

// What Windows sends every top-level window at log-off or shut-down; after
// WM_ENDSESSION the process may end without any WM_CLOSE. (Wine's own
// `wineboot --end-session` goes on to close the window, which would save it
// anyway: it cannot show a window that saves only at close.)
void Win32Driver::endSession()
{
    HWND window = m_window->handle();
    // Sent, not posted, because the system waits for the answer; TRUE agrees to the session's end.
    EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    pump();
    EXPECT_TRUE(m_window->isOpen()) << "the session's end is not a close";
}

void Win32Driver::spaceOn(std::string_view list, std::string_view entry)
{
    // Clicks the label to bring the focus to the row, not the state image, so that the check is
    // left for the space bar to change.
    clickRow(list, entry, LVHT_ONITEMLABEL);
    press(list, VK_SPACE);
}

void Win32Driver::focusAtEnd(std::string_view edit)
{
    HWND box = control(edit);
    ::SetFocus(box);
    // Start and end are equal, which selects nothing and puts the caret there: 5 and 5 for a text
    // of five units. Typed text is then appended and replaces nothing.
    const int end = ::GetWindowTextLengthW(box);
    ::SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(end), end);
}

void Win32Driver::type(std::string_view edit, std::string_view text)
{
    focusAtEnd(edit);
    // Sends UTF-16 units as finished characters, so the keyboard layout plays no part; a character
    // outside the basic plane goes as two messages.
    for (const wchar_t unit : win32::wide(text))
        post(control(edit), WM_CHAR, unit, 1);
    pump();
}

void Win32Driver::press(std::string_view name, UINT virtualKey)
{
    HWND target = control(name);
    if (::GetFocus() != target)
        ::SetFocus(target);
    // The message loop makes characters of these, as of real key strokes.
    const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    // The low bits hold a repeat count of 1 and bits 16 up the scan code. The release also sets
    // bits 30 and 31: the key was down, and is now going up.
    post(target, WM_KEYDOWN, virtualKey, scan | 1);
    post(target, WM_KEYUP, virtualKey, scan | 1 | (LPARAM {3} << 30));
    pump();
}

void Win32Driver::pressBackspace(std::string_view edit)
{
    focusAtEnd(edit);
    press(edit, VK_BACK);
}

void Win32Driver::paste(std::string_view edit, std::string_view text)
{
    // The clipboard is filled before the key arrives. The edit's whole text is selected as well,
    // so the paste replaces it instead of adding to it.
    putOnClipboard(m_window->handle(), win32::wide(text));
    HWND box = control(edit);
    ::SetFocus(box);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    post(box, WM_CHAR, 0x16, 1); // Ctrl+V
    pump();
}

std::string Win32Driver::text(std::string_view name)
{
    return win32::utf8(win32::windowText(control(name)));
}

std::vector<std::string> Win32Driver::rows(std::string_view list, bool checkedOnly) const
{
    HWND box = control(list);
    std::vector<std::string> texts;
    for (int row = 0; row < ListView_GetItemCount(box); ++row) {
        if (!checkedOnly || rowChecked(box, row))
            texts.push_back(rowText(box, row));
    }
    return texts;
}

std::vector<std::string> Win32Driver::logLines()
{
    std::vector<std::string> lines;
    const std::string log = text("log");
    std::size_t start = 0;
    // A line break at the end adds no empty last line, but an empty line in between is kept:
    // "a\r\n\r\nb\r\n" gives "a", "" and "b".
    while (start < log.size()) {
        const std::size_t end = log.find("\r\n", start);
        lines.push_back(log.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return lines;
}

std::string Win32Driver::selectedEntry(std::string_view list)
{
    HWND box = control(list);
    // Searching from -1 finds the first selected row; searching on from that row shows whether
    // there is a second, which fails the test but still returns the first.
    const int row = ListView_GetNextItem(box, -1, LVNI_SELECTED);
    if (row >= 0 && ListView_GetNextItem(box, row, LVNI_SELECTED) >= 0)
        ADD_FAILURE() << "more than one entry selected";
    return row < 0 ? std::string() : rowText(box, row);
}

bool Win32Driver::entryInView(std::string_view list, std::string_view entry)
{
    HWND box = control(list);
    RECT row = {};
    row.left = LVIR_BOUNDS;
    RECT client = {};
    ::GetClientRect(box, &client);
    // A row cut off at the top or bottom does not count as in view: in a client area 100 high, a
    // row from 90 to 107 gives false.
    return ::SendMessageW(box, LVM_GETITEMRECT, static_cast<WPARAM>(rowOf(list, entry)), reinterpret_cast<LPARAM>(&row))
        && row.top >= client.top && row.bottom <= client.bottom;
}

void Win32Driver::scrollTo(std::string_view list, std::string_view entry)
{
    HWND box = control(list);
    const int row = rowOf(list, entry);
    ASSERT_GE(row, 0) << entry;
    // From the top, so that the entry ends up on the first row shown.
    ListView_EnsureVisible(box, ListView_GetItemCount(box) - 1, FALSE);
    // The list scrolls no further than it must. With 50 rows, 10 of them shown, it stands at 40 to
    // 49 after the jump to the end; row 20 then becomes the first shown, while row 45 is already
    // visible and moves nothing.
    ListView_EnsureVisible(box, row, FALSE);
    pump();
}

std::vector<behaviour::WindowDriver::FileDialog> Win32Driver::takeFileDialogs()
{
    std::vector<FileDialog> dialogs;
    // Takes the requests out, so the next call returns only those made since.
    for (const auto& request : std::exchange(m_fileRequests, {}))
        dialogs.push_back({request.title, request.folder, request.fileName});
    return dialogs;
}

std::string Win32Driver::focusedControl()
{
    HWND focus = ::GetFocus();
    if (!focus || ::GetParent(focus) != m_window->handle())
        return {};
    // Control ids follow the table's order from kFirstControlId, so the difference is the index
    // into it. A child outside the table gives an empty name.
    const int index = ::GetDlgCtrlID(focus) - win32::kFirstControlId;
    if (index < 0 || static_cast<std::size_t>(index) >= window::kControls.size())
        return {};
    return std::string(window::kControls[static_cast<std::size_t>(index)].name);
}

void Win32Driver::press(std::string_view control, Key key)
{
    // A key passed in must have its pair here, because the search result is used without a check;
    // a new Key needs a new pair.
    static constexpr std::pair<Key, UINT> kKeys[]
        = {{Key::Up, VK_UP}, {Key::Down, VK_DOWN}, {Key::Home, VK_HOME}, {Key::End, VK_END}, {Key::PageUp, VK_PRIOR},
            {Key::PageDown, VK_NEXT}, {Key::Space, VK_SPACE}, {Key::Tab, VK_TAB}, {Key::Delete, VK_DELETE}};
    const auto found = std::find_if(std::begin(kKeys), std::end(kKeys), [key](const auto& k) { return k.first == key; });
    press(control, found->second);
}

void Win32Driver::typeOnList(std::string_view list, std::string_view letters)
{
    // Past the pause after which the list starts a new search: under half a
    // second, on Windows and Wine alike.
    constexpr auto kPause = std::chrono::milliseconds(600);
    // Waits only for what is left of the pause: 200 ms after the last letters it sleeps 400. The
    // first call does not wait.
    if (m_lastTypeAhead) {
        const auto since = std::chrono::steady_clock::now() - *m_lastTypeAhead;
        if (since < kPause)
            std::this_thread::sleep_for(kPause - since);
    }
    HWND box = control(list);
    if (::GetFocus() != box)
        ::SetFocus(box);
    // Key strokes, which the message loop turns into the characters the
    // list searches by; a capital with Shift held, as a user types it.
    for (const wchar_t letter : win32::wide(letters)) {
        // The low byte is the key and bit 0 of the high byte asks for Shift: on a US layout "A"
        // gives 0x0141, key 0x41 with Shift.
        const SHORT keys = ::VkKeyScanW(letter);
        const auto virtualKey = static_cast<UINT>(LOBYTE(keys));
        const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        const BYTE shift = (HIBYTE(keys) & 1) ? 0x80 : 0;
        // Posted keys do not change the thread's key state, yet TranslateMessage reads it to
        // choose the character, so Shift is set by hand.
        state[VK_SHIFT] = state[VK_LSHIFT] = shift;
        ::SetKeyboardState(state);
        post(box, WM_KEYDOWN, virtualKey, scan | 1);
        post(box, WM_KEYUP, virtualKey, scan | 1 | (LPARAM {3} << 30));
        // Pumped letter by letter: if all were queued first, each would be translated with the
        // last letter's Shift.
        pump();
    }
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    // Lets go of Shift, or later key presses would be taken as shifted.
    state[VK_SHIFT] = state[VK_LSHIFT] = 0;
    ::SetKeyboardState(state);
    m_lastTypeAhead = std::chrono::steady_clock::now();
}

std::string Win32Driver::currentEntry(std::string_view list)
{
    HWND box = control(list);
    // The focused row is not the selected one: a list can have a focused row with nothing
    // selected.
    const int row = ListView_GetNextItem(box, -1, LVNI_FOCUSED);
    return row < 0 ? std::string() : rowText(box, row);
}

bool Win32Driver::shown()
{
    return m_window && m_window->isOpen() && ::IsWindowVisible(m_window->handle());
}

std::string Win32Driver::selectedText(std::string_view edit)
{
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(control(edit), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The positions count UTF-16 units, so the text is cut before it becomes UTF-8. In "né!" the
    // selection 2 to 3 is "!", but byte 2 of the UTF-8 text lies inside the "é".
    return win32::utf8(win32::windowText(control(edit)).substr(start, end - start));
}

// Call this before the action that opens the dialog: a modal dialog holds the calling thread until
// it closes, so act runs on another. Keep the returned future, since destroying it waits for that
// thread to finish.
std::future<std::string> onDialog(std::function<std::string(HWND dialog)> act)
{
    return std::async(std::launch::async, [act = std::move(act)] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // Finds dialogs of every program on the desktop, hence the check of the process. A
            // dialog not yet visible is tried again after 20 ms.
            HWND dialog = ::FindWindowW(L"#32770", L"Quellmark");
            DWORD process = 0;
            if (dialog && ::GetWindowThreadProcessId(dialog, &process) && process == ::GetCurrentProcessId()
                && ::IsWindowVisible(dialog))
                return act(dialog);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::string("(no dialog appeared)");
    });
}

// Takes the first static with any text, passing over one without, such as an icon's. OK is posted,
// so the text is returned without waiting for the box to close.
std::string readAndConfirm(HWND messageBox)
{
    std::string text;
    for (HWND child = ::GetWindow(messageBox, GW_CHILD); child && text.empty(); child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[32] = {};
        ::GetClassNameW(child, className, 32);
        if (std::wstring_view(className) == L"Static")
            text = win32::utf8(win32::windowText(child));
    }
    ::PostMessageW(messageBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return text;
}

// Accessibility

namespace {

// Takes over the string and frees it; null, as after a failed query, becomes an empty string.
std::string taken(BSTR text)
{
    std::string value = text ? win32::utf8(text) : std::string();
    ::SysFreeString(text);
    return value;
}

VARIANT childId(LONG id)
{
    VARIANT child = {};
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// Announcements reach a screen reader as live-region changes, read after the
// fact and out of context. A sentinel event, raised after an action, marks
// the end of what the action raised, since such events arrive in order: a
// late announcement cannot pass for none.
constexpr DWORD kLiveRegionChanged = 0x8019; // EVENT_OBJECT_LIVEREGIONCHANGED
constexpr DWORD kSentinelEvent = EVENT_OBJECT_HELPCHANGE;
// Tells the driver's own sentinel from a help change that something else raises.
constexpr LONG kSentinelChild = 0x5e48;
// The event callback gets no pointer of the caller's, so the listening driver is reached through
// here; null while none listens.
std::vector<std::string>* announced = nullptr;
bool sentinelSeen = false;

void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND source, LONG object, LONG child, DWORD, DWORD)
{
    if (event == kSentinelEvent) {
        sentinelSeen = sentinelSeen || child == kSentinelChild;
        return;
    }
    if (event != kLiveRegionChanged || object != OBJID_CLIENT || !announced)
        return;
    VARIANT self = {};
    IAccessible* found = nullptr;
    if (::AccessibleObjectFromEvent(source, object, child, &found, &self) != S_OK)
        return;
    BSTR name = nullptr;
    // If this fails, name stays null and an empty announcement is recorded.
    found->get_accName(self, &name);
    found->Release();
    announced->push_back(taken(name));
}

} // namespace

void Win32Driver::listen()
{
    // A second open() without a close() keeps the hook and the announcements gathered so far.
    if (m_hook)
        return;
    const HRESULT com = ::CoInitialize(nullptr);
    // S_FALSE means COM was already started on this thread, and it too must be matched by
    // CoUninitialize; a failure must not be.
    m_comStarted = com == S_OK || com == S_FALSE;
    // The hook covers the whole range between the two events, and onEvent drops the others. Out of
    // context, the callback runs on this thread while it pumps, so the shared state needs no lock.
    m_hook = ::SetWinEventHook(kSentinelEvent, kLiveRegionChanged, nullptr, onEvent, ::GetCurrentProcessId(), 0,
        WINEVENT_OUTOFCONTEXT);
    EXPECT_NE(m_hook, nullptr) << "cannot hear what the window announces";
    m_announced.clear();
    announced = &m_announced;
}

void Win32Driver::stopListening()
{
    if (m_hook)
        ::UnhookWinEvent(m_hook);
    m_hook = nullptr;
    // Clears the pointer only if it is this driver's, so that another driver which has begun to
    // listen keeps its own.
    if (announced == &m_announced)
        announced = nullptr;
    if (m_comStarted)
        ::CoUninitialize();
    m_comStarted = false;
}

void Win32Driver::settleEvents()
{
    if (!m_window || !m_hook)
        return;
    // Cleared before the event is raised, or a sentinel from an earlier call would end the wait at
    // once.
    sentinelSeen = false;
    ::NotifyWinEvent(kSentinelEvent, m_window->handle(), OBJID_CLIENT, kSentinelChild);
    // Gives up after 1000 rounds with 5 ms of sleep in each, at least about five seconds, and then
    // fails the test.
    for (int i = 0; i < 1000 && !sentinelSeen; ++i) {
        pump();
        ::Sleep(5);
    }
    EXPECT_TRUE(sentinelSeen) << "the window's events did not arrive";
}

std::vector<std::string> Win32Driver::takeAnnouncements()
{
    // Lets events still on their way arrive first, so that they are neither missed here nor
    // counted for the next action.
    settleEvents();
    return std::exchange(m_announced, {});
}

std::string Win32Driver::accessibleText(std::string_view name, std::string_view entry, bool description)
{
    // An empty name stands for the main window itself.
    HWND handle = name.empty() ? m_window->handle() : control(name);
    // MSAA counts a list's entries from 1; 0 is the control itself.
    const LONG child = entry.empty() ? CHILDID_SELF : rowOf(name, entry) + 1;
    IAccessible* object = nullptr;
    if (::AccessibleObjectFromWindow(handle, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&object)) != S_OK
        || !object)
        throw std::runtime_error("nothing accessible for " + std::string(name));
    BSTR text = nullptr;
    if (description)
        object->get_accDescription(childId(child), &text);
    else
        object->get_accName(childId(child), &text);
    object->Release();
    return taken(text);
}

std::string Win32Driver::accessibleName(std::string_view control, std::string_view entry)
{
    return accessibleText(control, entry, false);
}

std::string Win32Driver::accessibleDescription(std::string_view control, std::string_view entry)
{
    return accessibleText(control, entry, true);
}

// Exit counts.

// What the list is told while the pointer rests on the row: a list without
// info tips asks for none.
std::string Win32Driver::hoverTip(std::string_view list, std::string_view entry)
{
    HWND box = control(list);
    if (!(ListView_GetExtendedListViewStyle(box) & LVS_EX_INFOTIP))
        return {};
    // Starts empty and stays so if the window fills in no tip, which then reads as an empty
    // string.
    wchar_t text[INFOTIPSIZE] = {};
    NMLVGETINFOTIPW request = {};
    request.hdr = {box, static_cast<UINT_PTR>(::GetDlgCtrlID(box)), LVN_GETINFOTIPW};
    request.pszText = text;
    request.cchTextMax = INFOTIPSIZE;
    request.iItem = rowOf(list, entry);
    ::SendMessageW(m_window->handle(), WM_NOTIFY, request.hdr.idFrom, reinterpret_cast<LPARAM>(&request));
    return win32::utf8(text);
}

// Asked as the list paints: once for the whole list, then, only if the window
// wants them, once per row, whose text colour the window may set.
bool Win32Driver::dimmed(std::string_view list, std::string_view entry)
{
    HWND box = control(list);
    NMLVCUSTOMDRAW draw = {};
    draw.nmcd.hdr = {box, static_cast<UINT_PTR>(::GetDlgCtrlID(box)), NM_CUSTOMDRAW};
    draw.nmcd.dwDrawStage = CDDS_PREPAINT;
    // Both stages go through the same structure, sent to the main window as the list would notify
    // its parent.
    const auto send = [&] {
        return ::SendMessageW(m_window->handle(), WM_NOTIFY, draw.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
    };
    if (!(send() & CDRF_NOTIFYITEMDRAW))
        return false;
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(rowOf(list, entry));
    // Set to a value that is not the grey, so a window that leaves the colour alone counts as not
    // dimmed.
    draw.clrText = CLR_DEFAULT;
    send();
    return draw.clrText == ::GetSysColor(COLOR_GRAYTEXT);
}

bool Win32Driver::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Asked before the time is checked, so a condition that already holds succeeds even with a
    // timeout of zero. With 50 ms left and no messages, the waits are about 20, 20 and 10 ms.
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // What `done` waits for may come from another thread without a message.
        const auto slice = std::min<long long>(left.count(), 20);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(slice), QS_ALLINPUT);
        pump();
    }
    return true;
}

window::ExitCountsReader Win32Driver::exitCountReader()
{
    // Leaves an empty gate behind, so the next window does not inherit this one's.
    return behaviour::gatedExitCountReader(std::exchange(m_exitCountGate, {}));
}

} // namespace native_test

// The driver comes back with no window; open() must be called before its controls are used.
std::unique_ptr<behaviour::WindowDriver> behaviour::makeDriver()
{
    return std::make_unique<native_test::Win32Driver>();
}
