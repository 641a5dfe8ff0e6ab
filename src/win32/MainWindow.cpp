/*
 * Builds the native window from the layout table, routes its messages to the form and runs the
 * message loop. Construction has a fixed order: class, window, controls, hints, scaling, position,
 * current state, and last the opening of the form. windowProcedure() finds the object through the
 * window's user data, and handleMessage() hands WM_COMMAND to command(), which turns clicks and
 * typing into calls on m_form. m_window tells whether the window lives: WM_NCCREATE sets it,
 * WM_NCDESTROY clears it, and runUntilClosed() and the destructor go by it.
 */
#include "win32/MainWindow.h"

#include "win32/Background.h"
#include "win32/Casing.h"
#include "win32/CheckList.h"
#include "win32/Controls.h"
#include "win32/Dpi.h"
#include "win32/WideText.h"
#include "win32/WindowText.h"

#include "window/Bindings.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <windowsx.h>

namespace win32 {
namespace {

using window::ControlId;
using window::ControlKind;
using window::Field;
using window::List;
using window::Summary;

// Without a sizing frame or a maximize box the size is fixed. WS_CLIPCHILDREN keeps the window's
// background from being painted over the controls. setClientSize() computes the frame from these
// same constants, so the window must be created with them.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = 0;

// The controls whose messages the window sees first.
constexpr std::array kSubclassed = {ControlId::Catalogue, ControlId::Chosen, ControlId::Filter, ControlId::Log};


// A null name gives the module of the executable. The class is registered and looked up with this
// same handle.
HINSTANCE instance()
{
    return ::GetModuleHandleW(nullptr);
}

// A class can be registered only once per process, so the static runs the lambda for the first
// window and later windows reuse its result, a failure included. The procedure given first
// therefore serves every window of the class.
void prepareClasses(WNDPROC procedure)
{
    static const bool prepared = [procedure] {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = instance();
        // The program's icon; a test program without resources gets the system's.
        windowClass.hIcon = ::LoadIconW(instance(), MAKEINTRESOURCEW(1));
        if (!windowClass.hIcon)
            windowClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // A system colour stands in for a brush here as its index plus one, since zero would mean
        // no background brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kWindowClass;
        return ::RegisterClassExW(&windowClass) != 0;
    }();
    if (!prepared)
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
            "cannot register the window class");
}

// Position and size stay zero until applyDpi() lays the controls out. The id is passed in the menu
// parameter, which for a child window is its identifier: the first row of the table gets 1000.
// Null means failure, and the caller checks for it.
HWND createControl(HWND parent, const window::Control& control)
{
    const int id = controlId(control.id);
    const wchar_t* className = WC_BUTTONW;
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    std::wstring text = wide(control.text);
    switch (control.kind) {
    case ControlKind::Label:
        className = WC_STATICW;
        style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
        break;
    case ControlKind::CheckList:
        // checklist::create() makes the whole list, so the style and text gathered above are not
        // used for it.
        return checklist::create(parent, id);
    case ControlKind::Edit:
        className = WC_EDITW;
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        exStyle = WS_EX_CLIENTEDGE;
        text.clear(); // the prompt is a cue banner, never text
        break;
    case ControlKind::Button:
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
    case ControlKind::Log:
        className = WC_EDITW;
        style |= WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL;
        exStyle = WS_EX_CLIENTEDGE;
        text.clear();
        break;
    }
    return ::CreateWindowExW(exStyle, className, text.c_str(), style, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance(), nullptr);
}

} // namespace

// m_lower is declared before m_form, so it already exists when withSystemDefaults() assigns it
// while m_form is being initialized. Moving it below m_form in the class would let its own
// initialization wipe that value.
MainWindow::MainWindow(window::Services services, Prompts prompts)
    : m_prompts(std::move(prompts))
    , m_form(*this, withSystemDefaults(std::move(services)))
{
    prepareClasses(windowProcedure);
    ::CreateWindowExW(kWindowExStyle, kWindowClass, wide(window::kCaption).c_str(), kWindowStyle, CW_USEDEFAULT,
        CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance(), this);
    // m_window was set by WM_NCCREATE during the call. If creation fails after that, WM_NCDESTROY
    // has cleared it again, so testing the member covers both cases.
    if (!m_window)
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "cannot create the window");
    createControls();
    addHints();
    // Needs the controls and the tooltip to exist, as it hands each of them the font; centre() in
    // turn needs the final size.
    applyDpi(windowDpi(m_window));
    centre();

    showState();
    m_form.open();
}

// The lambda is made before the window exists, so it captures this and reads m_window when it is
// called, not now.
MainWindow::MainWindow()
    : MainWindow(window::defaultServices([this] { return reinterpret_cast<platform::NativeWindow>(m_window); }),
        Prompts::system())
{
}

// Fills in what the caller left empty and keeps a copy of the casing function in m_lower, so that
// the view and the form use the same one.
window::Services MainWindow::withSystemDefaults(window::Services services)
{
    if (!services.lower) {
        // The locale name is read once, here, and kept inside the function.
        services.lower = [locale = startupLocaleName()](std::string_view text) { return lowerCase(locale, text); };
    }
    m_lower = services.lower;
    if (!services.runInBackground) {
        // No window exists yet at this point: m_window is read at each run, which must therefore
        // come after creation.
        services.runInBackground = [this](std::function<void()> work, std::function<void()> done) {
            background::run(m_window, std::move(work), std::move(done));
        };
    }
    return services;
}

// Destroying the window sends messages back to this object, so it happens while the members still
// exist. The font goes last, when the controls that used it are gone. After a normal close
// m_window is already null.
MainWindow::~MainWindow()
{
    if (m_window)
        ::DestroyWindow(m_window);
    if (m_font)
        ::DeleteObject(m_font);
}

void MainWindow::show(int how)
{
    ::ShowWindow(m_window, how);
    ::UpdateWindow(m_window);
}

bool MainWindow::translate(MSG& message)
{
    if (!m_window)
        return false;
    const bool key = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    // Focus changes are delivered within IsDialogMessageW, so a list's WM_SETFOCUS handler sees
    // this flag while the key is being handled. It is cleared right after, so a later mouse click
    // does not count as keyboard navigation.
    m_keyboardNavigation = key;
    const bool used = ::IsDialogMessageW(m_window, &message);
    m_keyboardNavigation = false;
    return used;
}

void MainWindow::createControls()
{
    // Created in tab order, and kept in it: the dialog manager tabs by z-order.
    HWND previous = HWND_TOP;
    for (std::size_t i = 0; i < window::kControls.size(); ++i) {
        HWND created = createControl(m_window, window::kControls[i]);
        if (!created)
            throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "cannot create a control");
        ::SetWindowPos(created, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The next control is placed directly behind this one, which makes the z-order follow the
        // table.
        previous = created;
        m_controls[i] = created;
    }
    for (const auto id : {ControlId::Filter, ControlId::Executable, ControlId::Configuration}) {
        HWND edit = control(id);
        // Shown also while the empty edit has the focus.
        ::SendMessageW(edit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(wide(window::control(id).text).c_str()));
        // Paths may be as long as the system allows.
        Edit_LimitText(edit, 0);
    }
    // Zero lifts the limit to the largest the edit control supports.
    Edit_LimitText(control(ControlId::Log), 0);
    for (const auto id : kSubclassed)
        ::SetWindowSubclass(control(id), controlProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    // Comes after the loop because the accessibility object is built from the filled m_controls.
    createAccessibility();
}

void MainWindow::createAccessibility()
{
    // Last in z-order and of no size: never seen, never reached by Tab.
    m_announcer = ::CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, 0, 0, m_window,
        nullptr, instance(), nullptr);
    m_accessibility.emplace(m_controls, m_announcer);
    // Every control a screen reader may ask for its object, so that each is
    // named as the layout table names it.
    for (std::size_t i = 0; i < window::kControls.size(); ++i) {
        const auto id = window::kControls[i].id;
        // The controls in kSubclassed were given the same procedure in createControls(), so only
        // the remaining named ones are added here.
        const bool subclassed = std::find(kSubclassed.begin(), kSubclassed.end(), id) != kSubclassed.end();
        if (!window::kControls[i].accessibleName.empty() && !subclassed)
            ::SetWindowSubclass(m_controls[i], controlProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    }
}

// The tooltip is a popup owned by the window and is destroyed along with it, so WM_NCDESTROY
// merely forgets the handle.
void MainWindow::addHints()
{
    m_tooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr, instance(), nullptr);
    for (std::size_t i = 0; i < window::kControls.size(); ++i) {
        if (window::kControls[i].hint.empty())
            continue;
        // lpszText points to writable characters, hence a local string rather than a constant.
        std::wstring hint = wide(window::kControls[i].hint);
        TOOLINFOW tool = {};
        tool.cbSize = sizeof(tool);
        // TTF_IDISHWND makes uId the control's window handle instead of a number, and TTF_SUBCLASS
        // lets the tooltip watch the control's mouse messages itself, so the message loop need not
        // relay them.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_window;
        tool.uId = reinterpret_cast<UINT_PTR>(m_controls[i]);
        tool.lpszText = hint.data();
        ::SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Runs at construction and again at each DPI change, always from the table's unscaled values, so
// rounding does not add up. At a DPI of 144 a width of 100 becomes 150.
void MainWindow::applyDpi(UINT dpi)
{
    // Set before setClientSize() below, which reads it to work out the frame.
    m_dpi = dpi;
    HFONT font = createMessageFont(dpi);
    for (std::size_t i = 0; i < window::kControls.size(); ++i) {
        const auto& c = window::kControls[i];
        ::SetWindowPos(m_controls[i], nullptr, scaled(c.left, dpi), scaled(c.top, dpi), scaled(c.width, dpi),
            scaled(c.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowFont(m_controls[i], font, TRUE);
        // For a list's last column this width fills the space that is left, so it is set after the
        // list has its new size and font.
        if (c.kind == ControlKind::CheckList)
            ListView_SetColumnWidth(m_controls[i], 0, LVSCW_AUTOSIZE_USEHEADER);
    }
    SetWindowFont(m_tooltip, font, TRUE);
    // The old font is deleted only now that no control or tooltip uses it any more. On the first
    // call there is none.
    if (m_font)
        ::DeleteObject(m_font);
    m_font = font;
    setClientSize(scaled(window::kClientWidth, dpi), scaled(window::kClientHeight, dpi));
}

void MainWindow::setClientSize(int width, int height)
{
    const SIZE outer = outerSize(width, height, kWindowStyle, kWindowExStyle, m_dpi);
    // Stored before the window is resized: SetWindowPos may send WM_GETMINMAXINFO, whose handler
    // would otherwise hold the window to the previous size.
    m_size = outer;
    ::SetWindowPos(m_window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Where the frame is not drawn at the window's DPI, its real size decides.
    RECT client = {};
    ::GetClientRect(m_window, &client);
    if (client.right == width && client.bottom == height)
        return;
    // Adds what the client area lacks to the outer size: if 800 was wanted and 790 came out, the
    // window grows by 10. Again m_size changes before the window does.
    m_size = {outer.cx + width - client.right, outer.cy + height - client.bottom};
    ::SetWindowPos(m_window, nullptr, 0, 0, m_size.cx, m_size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::centre()
{
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(m_window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT frame = {};
    ::GetWindowRect(m_window, &frame);
    const RECT& work = monitor.rcWork;
    // Half of the free space goes on each side of the work area, which leaves out the taskbar. A
    // window 800 wide in a work area from 0 to 1920 starts at 560. If the window is larger than
    // the work area, the offset turns negative.
    const int left = work.left + (work.right - work.left - (frame.right - frame.left)) / 2;
    const int top = work.top + (work.bottom - work.top - (frame.bottom - frame.top)) / 2;
    ::SetWindowPos(m_window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Shows the form's initial state through the same methods the form calls for later changes, so the
// controls are filled in one way only.
void MainWindow::showState()
{
    checklist::setCount(listControl(List::Catalogue), m_form.count(List::Catalogue));
    chosenEntriesChanged();
    summaryChanged(Summary::Checked);
    summaryChanged(Summary::Chosen);
    for (const auto field : {Field::Filter, Field::Executable, Field::Configuration})
        fieldTextSet(field);
    logChanged();
}

LRESULT CALLBACK MainWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // lpCreateParams is the this pointer the constructor gave to CreateWindowExW. m_window is
        // set at once because handleMessage() already needs it for the messages that follow during
        // creation.
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_window = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, such as the first WM_GETMINMAXINFO, arrive before WM_NCCREATE has stored the
    // pointer. They get the default handling, as do those after WM_NCDESTROY has reset it.
    if (!self)
        return ::DefWindowProcW(window, message, wParam, lParam);
    return self->handleMessage(message, wParam, lParam);
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: command(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY:
        // The result must go back to the list, which acts on it, for instance in custom drawing.
        return notify(*reinterpret_cast<NMHDR*>(lParam));
    case WM_GETOBJECT:
        if (m_accessibility) {
            if (const auto answer = m_accessibility->objectRequested(m_window, wParam, lParam))
                return *answer;
        }
        break;
    case WM_CTLCOLORSTATIC:
        // A read-only edit is grey by default; the log reads as a page.
        if (reinterpret_cast<HWND>(lParam) == control(ControlId::Log)) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
            // A system colour brush belongs to the system, so it may be returned at each request
            // and is not deleted.
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_SETFOCUS:
        // Back to the control that had the focus, as a dialog does.
        if (m_lastFocus && ::IsChild(m_window, m_lastFocus))
            ::SetFocus(m_lastFocus);
        else
            ::SetFocus(::GetNextDlgTabItem(m_window, nullptr, FALSE));
        return 0;
    // The focus is noted as the window is deactivated. On activation the default handling gives
    // the focus to the window itself, and WM_SETFOCUS above passes it on.
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(m_window, focus))
                m_lastFocus = focus;
        }
        break;
    case WM_DPICHANGED: {
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        // The size comes from the layout at the new DPI; of the suggested rectangle just the
        // position is used.
        applyDpi(LOWORD(wParam));
        ::SetWindowPos(m_window, nullptr, suggested.left, suggested.top, 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_GETMINMAXINFO:
        // Fixed size, even where it exceeds the screen at a high DPI.
        if (m_size.cx > 0) {
            auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
            limits.ptMinTrackSize = limits.ptMaxTrackSize = {m_size.cx, m_size.cy};
            return 0;
        }
        break;
    // The system uses the low four bits of wParam for itself, so they are masked off: 0xF032
    // counts as SC_MAXIMIZE, 0xF030, too.
    case WM_SYSCOMMAND:
        // The window has no maximize button; nor may anything else maximize it.
        if ((wParam & 0xFFF0) == SC_MAXIMIZE)
            return 0;
        break;
    case WM_CLOSE:
        // The form is closed while the window and its controls still exist. DestroyWindow then
        // leads to WM_NCDESTROY, which ends the message loop by clearing m_window.
        m_form.close();
        ::DestroyWindow(m_window);
        return 0;
    // Agreeing is not yet the end, as another program may still refuse. Saving waits for
    // WM_ENDSESSION, where a wParam of zero means that the session goes on.
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
        // The process may end on return, without a WM_CLOSE: save as at close.
        if (wParam)
            m_form.save();
        return 0;
    case background::kDoneMessage:
        background::finish(lParam);
        return 0;
    case WM_NCDESTROY:
        // Needs the handle, so it comes before m_window is cleared. Resetting the user data keeps
        // later messages away from this object, which may be gone by then.
        background::dropPending(m_window);
        ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        m_window = nullptr;
        m_tooltip = nullptr;
        m_controls = {};
        return 0;
    }
    return ::DefWindowProcW(m_window, message, wParam, lParam);
}

void MainWindow::command(int id, int code)
{
    // BN_CLICKED is zero, the code that the dialog manager's IDOK and IDCANCEL carry as well.
    // Their ids, 1 and 2, lie below kFirstControlId, so controlOf() finds nothing and Enter and
    // Escape do nothing here.
    if (code == BN_CLICKED) {
        if (const auto button = controlOf(id)) {
            // A control without a click action gives a null handler.
            if (const window::Handler handler = window::clickHandler(*button))
                (m_form.*handler)();
        }
        return;
    }
    // EN_CHANGE also comes when the program itself sets an edit's text. Without the m_settingText
    // check that text would return to the form as if typed.
    if (code != EN_CHANGE || m_settingText)
        return;
    const auto edit = controlOf(id);
    const auto field = edit ? window::fieldOf(*edit) : std::nullopt;
    if (!field)
        return;
    std::string text = utf8(windowText(::GetDlgItem(m_window, id)));
    if (*field == Field::Filter)
        m_form.filterTyped(std::move(text));
    else
        m_form.pathEdited(*field, std::move(text));
}

HWND MainWindow::control(ControlId id) const
{
    return m_controls[window::indexOf(id)];
}

HWND MainWindow::listControl(List list) const
{
    return control(window::listControl(list));
}

HWND MainWindow::fieldControl(Field field) const
{
    return control(window::fieldControl(field));
}

std::optional<List> MainWindow::listOf(HWND candidate) const
{
    // Before creation and after WM_NCDESTROY the entries of m_controls are null, so a null
    // candidate would otherwise pass for the catalogue.
    if (!candidate)
        return std::nullopt;
    if (candidate == control(ControlId::Catalogue))
        return List::Catalogue;
    if (candidate == control(ControlId::Chosen))
        return List::Chosen;
    return std::nullopt;
}

int runUntilClosed(MainWindow& window)
{
    MSG message = {};
    // Dispatching a message may close the window, so isOpen() is asked before each wait. No
    // WM_QUIT is needed to leave the loop.
    while (window.isOpen()) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW has three outcomes: 0 for WM_QUIT, whose wParam is the exit code, -1 for an
        // error, which gives 1, and anything else for a message to handle.
        if (got == 0 || got == -1)
            return got == 0 ? static_cast<int>(message.wParam) : 1;
        if (!window.translate(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return 0;
}

} // namespace win32
