// The native window's own make-up: controls, places, styles, fonts, DPI.
// What it does, the keyboard's Tab order too, is in the shared behaviour cases.

#include "NativeWindow.h"

#include "win32/Controls.h"
#include "win32/Dpi.h"
#include "win32/WideText.h"

#include <cstdlib>
#include <string>
#include <utility>

#include <commctrl.h>

namespace native_test {
namespace {

class Window : public NativeWindow {};

// One control and what the window must show for it. The places at both scales are written out, so
// a rounding mistake in the window's own scaling cannot be repeated here.
struct Expected {
    const char* name;
    const wchar_t* className;
    RECT place; // left, top, right, bottom at 96 DPI
    // At 144 DPI, worked out by hand: each of left, top, width and height
    // times 1.5, a half rounded up.
    RECT placeAt144;
    const char* text; // a label's or button's text, an edit's prompt
    // The tooltip's text; an empty one means that the tooltip must have nothing for this control.
    const char* hint;
};

// Sizes are scaled, not right and bottom edges, and the two can differ. clearLog is 11 high from
// top 11: at 144 DPI both become 16.5, rounded to 17, so its bottom is 17 + 17 = 34, where scaling
// the bottom edge 22 would give 33.
const Expected kExpected[] = {
    {"checkedSummary", L"Static", {8, 6, 257, 23}, {12, 9, 386, 35}, "Select: 0", ""},
    {"catalogue", L"SysListView32", {8, 24, 257, 273}, {12, 36, 386, 410}, "", ""},
    {"filter", L"Edit", {8, 275, 257, 297}, {12, 413, 386, 446}, "Filter", ""},
    {"addChecked", L"Button", {264, 24, 289, 129}, {396, 36, 434, 194}, ">", "Move right"},
    {"removeChecked", L"Button", {264, 136, 289, 241}, {396, 204, 434, 362}, "<", "Move left"},
    {"clearChoice", L"Button", {264, 248, 289, 297}, {396, 372, 434, 446}, "-", "Clear nodes"},
    {"chosenCount", L"Static", {296, 6, 361, 23}, {444, 9, 542, 35}, "Nodes: 0", ""},
    {"chosen", L"SysListView32", {296, 24, 545, 297}, {444, 36, 818, 446}, "", ""},
    {"logTitle", L"Static", {552, 6, 577, 23}, {828, 9, 866, 35}, "Log", ""},
    {"clearLog", L"Button", {776, 11, 801, 22}, {1164, 17, 1202, 34}, "-", "Clear log"},
    {"log", L"Edit", {552, 24, 801, 297}, {828, 36, 1202, 446}, "", ""},
    {"executable", L"Edit", {8, 304, 513, 326}, {12, 456, 770, 489}, "Path to firefox.exe", ""},
    {"browseExecutable", L"Button", {520, 304, 545, 326}, {780, 456, 818, 489}, "...", "Browse for firefox.exe"},
    {"configuration", L"Edit", {8, 333, 513, 355}, {12, 500, 770, 533}, "Path to torrc", ""},
    {"browseConfiguration", L"Button", {520, 333, 545, 355}, {780, 500, 818, 533}, "...", "Browse for torrc"},
    {"start", L"Button", {552, 304, 801, 355}, {828, 456, 1202, 533}, "Start", ""},
};

// Each label sits above the list it names, at the list's left edge.
const std::pair<const char*, const char*> kLabelsAbove[] = {
    {"checkedSummary", "catalogue"}, {"chosenCount", "chosen"}, {"logTitle", "log"}};

// The client area at the DPIs the tests run at.
SIZE expectedClient(UINT dpi)
{
    // The outermost right and bottom edges of the table plus the margin: 801 + 8 and 355 + 8. At
    // 144 DPI it is 1202 + 12 and 533 + 12. A control moved outwards in the table needs these
    // numbers changed too.
    if (dpi == 96)
        return {809, 363};
    if (dpi == 144)
        return {1214, 545};
    // ADD_FAILURE records the failure but does not leave the function, so a value must still be
    // returned.
    ADD_FAILURE() << "no expected layout at " << dpi << " DPI";
    return {};
}

RECT expectedPlace(const Expected& control, UINT dpi)
{
    if (dpi == 96)
        return control.place;
    if (dpi == 144)
        return control.placeAt144;
    ADD_FAILURE() << "no expected layout at " << dpi << " DPI";
    return {};
}

// Places are compared as text, so that a failure prints both in a readable form: {8, 24, 257, 273}
// becomes "8,24 249x249".
std::string describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x"
        + std::to_string(r.bottom - r.top);
}

std::wstring className(HWND control)
{
    wchar_t name[64] = {};
    ::GetClassNameW(control, name, 64);
    return name;
}

// The buffer starts zeroed, so an edit that has no prompt gives an empty string.
std::string cueBanner(HWND edit)
{
    wchar_t prompt[128] = {};
    ::SendMessageW(edit, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(prompt), 128);
    return win32::utf8(prompt);
}

// A tooltip is a top-level window owned by the main one, not its child, so it is looked for among
// the thread's windows by class and owner. This works only on the thread that created the window.
// Null when there is none.
HWND tooltipOf(HWND owner)
{
    struct Search {
        HWND owner;
        HWND found;
    } search = {owner, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), [](HWND candidate, LPARAM context) -> BOOL {
        // The lambda captures nothing, as it must to become a plain callback pointer, so the
        // search travels through the context parameter.
        auto& s = *reinterpret_cast<Search*>(context);
        if (className(candidate) == TOOLTIPS_CLASSW && ::GetWindow(candidate, GW_OWNER) == s.owner) {
            s.found = candidate;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The tooltip knows a tool by the pair of owner window and id, and the id asked for here is the
// control's handle. A control registered in another way, or not at all, leaves the zeroed buffer
// as it is and gives an empty string.
std::string hintOf(HWND tooltip, HWND owner, HWND control)
{
    wchar_t text[128] = {};
    TOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    ::SendMessageW(tooltip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
    return win32::utf8(text);
}

// The font handle stays the control's own and must not be deleted here. A control that was never
// given a font returns null, which leaves the structure zeroed and its face name empty.
LOGFONTW fontOf(HWND control)
{
    LOGFONTW font = {};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font), &font);
    return font;
}

// What holds at any scale: every control inside the client area, none
// overlapping another, each label above its list.
void expectSoundLayout(const Win32Driver& w, HWND main)
{
    RECT client = {};
    ::GetClientRect(main, &client);
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        const RECT place = w.clientRect(kExpected[i].name);
        // A place wholly inside the client area is its own intersection with it; one that sticks
        // out is clipped and no longer equal.
        RECT inside = {};
        ::IntersectRect(&inside, &place, &client);
        EXPECT_TRUE(::EqualRect(&inside, &place)) << kExpected[i].name << " " << describe(place);
        // Starting after i compares each pair once and no control with itself.
        for (std::size_t j = i + 1; j < std::size(kExpected); ++j) {
            const RECT other = w.clientRect(kExpected[j].name);
            RECT overlap = {};
            // Right and bottom edges do not belong to a rectangle, so controls that merely touch
            // do not overlap.
            EXPECT_FALSE(::IntersectRect(&overlap, &place, &other))
                << kExpected[i].name << " overlaps " << kExpected[j].name << " at " << describe(overlap);
        }
    }
    for (const auto& [label, list] : kLabelsAbove) {
        const RECT above = w.clientRect(label);
        const RECT below = w.clientRect(list);
        EXPECT_LE(above.bottom, below.top) << label;
        EXPECT_EQ(above.left, below.left) << label;
    }
}

// Whether the list has the row's place to paint again: the tests read the
// lists' state, but a user sees only what is drawn.
bool markedForRepaint(HWND list, int row)
{
    RECT bounds = {};
    ListView_GetItemRect(list, row, &bounds, LVIR_BOUNDS);
    // GetUpdateRgn fills a region that already exists, so an empty one is made first; it must be
    // deleted after use.
    HRGN update = ::CreateRectRgn(0, 0, 0, 0);
    ::GetUpdateRgn(list, update, FALSE);
    // Any overlap with the row counts, in the list's client coordinates. Once the list has
    // painted, its update region is empty, so this must be asked before a paint message is
    // handled.
    const bool marked = ::RectInRegion(update, &bounds);
    ::DeleteObject(update);
    return marked;
}

// The DPI the test machine is set to, 96 when the variable is missing. A value that is not a
// number becomes 0, which no window has, so the comparison with it fails.
UINT expectedDpi()
{
    const char* dpi = std::getenv("QUELLMARK_EXPECTED_DPI");
    return dpi ? static_cast<UINT>(std::atoi(dpi)) : 96;
}

TEST_F(Window, HasEveryControlAtItsPlaceWithItsTextPromptAndHint)
{
    HWND main = createWindow();
    wchar_t name[64] = {};
    ::GetClassNameW(main, name, 64);
    EXPECT_EQ(std::wstring(name), win32::kWindowClass);
    wchar_t caption[64] = {};
    ::GetWindowTextW(main, caption, 64);
    EXPECT_EQ(std::wstring(caption), L"Quellmark");

    const UINT dpi = win32::windowDpi(main);
    // Stops here on a wrong DPI: otherwise each control's place would be reported as wrong as
    // well.
    ASSERT_EQ(dpi, expectedDpi());
    RECT client = {};
    ::GetClientRect(main, &client);
    EXPECT_EQ(client.right, expectedClient(dpi).cx);
    EXPECT_EQ(client.bottom, expectedClient(dpi).cy);
    expectSoundLayout(w, main);

    HWND tooltip = tooltipOf(main);
    ASSERT_NE(tooltip, nullptr);
    for (const auto& c : kExpected) {
        HWND child = w.control(c.name);
        ASSERT_NE(child, nullptr) << c.name;
        EXPECT_EQ(::GetParent(child), main) << c.name;
        EXPECT_EQ(className(child), c.className) << c.name;
        EXPECT_EQ(describe(w.clientRect(c.name)), describe(expectedPlace(c, dpi))) << c.name;
        EXPECT_EQ(hintOf(tooltip, main, child), c.hint) << c.name;
        // An edit starts empty and shows its prompt, which is not its text. The log is an edit
        // without a prompt, so it is compared by its text like labels and buttons. The lists have
        // no text of their own to compare.
        if (className(child) == L"Edit" && std::string_view(c.name) != "log") {
            EXPECT_EQ(cueBanner(child), c.text) << c.name;
            EXPECT_EQ(w.text(c.name), "") << c.name;
        } else if (className(child) != L"SysListView32") {
            EXPECT_EQ(w.text(c.name), c.text) << c.name;
        }
    }
}

TEST_F(Window, IsCentredAndCanBeMinimisedButNotResizedOrMaximised)
{
    HWND main = createWindow();
    const LONG_PTR style = ::GetWindowLongPtrW(main, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);

    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT frame = {};
    ::GetWindowRect(main, &frame);
    const RECT& work = monitor.rcWork;
    // The margins on opposite sides may differ by 1, since an odd number of spare pixels cannot be
    // halved. They are measured in the work area, which leaves out the taskbar.
    EXPECT_NEAR(frame.left - work.left, work.right - frame.right, 1);
    EXPECT_NEAR(frame.top - work.top, work.bottom - frame.bottom, 1);

    ::SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    w.pump();
    EXPECT_TRUE(::IsIconic(main));
    ::SendMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    ::SendMessageW(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    // The restore command came first because a minimised window does not count as zoomed: without
    // it the check below would pass whatever the maximise command did.
    w.pump();
    EXPECT_FALSE(::IsZoomed(main));
}

TEST_F(Window, EveryControlUsesTheSystemsMessageFont)
{
    createWindow();
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    // The structure's size must be set before the call, and a failed call would leave an empty
    // font to compare with.
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    for (const auto& c : kExpected) {
        const LOGFONTW font = fontOf(w.control(c.name));
        EXPECT_EQ(std::wstring(font.lfFaceName), metrics.lfMessageFont.lfFaceName) << c.name;
        // The system's metrics are at its own DPI, which the window starts at.
        EXPECT_EQ(font.lfHeight, metrics.lfMessageFont.lfHeight) << c.name;
    }
}

TEST_F(Window, MovedToAMonitorOfAnotherDpiItIsLaidOutAgainAtThatScale)
{
    HWND main = createWindow();
    const UINT before = win32::windowDpi(main);
    // Read before the DPI changes, since the window may replace its fonts while handling the
    // message.
    const LONG heightBefore = fontOf(w.control("start")).lfHeight;
    // 96 becomes 144, the other scale the tables have places for.
    const UINT after = before * 3 / 2;
    // Larger than the layout needs at the new scale. The checks below want its left and top taken
    // over, 40 and 30, but the client area at the size the controls need and not stretched to 1400
    // by 700.
    RECT suggested = {40, 30, 40 + 1400, 30 + 700};
    ::SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(after, after), reinterpret_cast<LPARAM>(&suggested));
    w.pump();

    for (const auto& c : kExpected)
        EXPECT_EQ(describe(w.clientRect(c.name)), describe(expectedPlace(c, after))) << c.name;
    RECT client = {};
    ::GetClientRect(main, &client);
    EXPECT_EQ(client.right, expectedClient(after).cx);
    EXPECT_EQ(client.bottom, expectedClient(after).cy);
    expectSoundLayout(w, main);
    RECT frame = {};
    ::GetWindowRect(main, &frame);
    EXPECT_EQ(frame.left, 40);
    EXPECT_EQ(frame.top, 30);
    // Font heights are whole numbers, usually negative, and the division drops a half: -15 gives
    // -22 where rounding may give -23. Hence the tolerance of 1.
    EXPECT_NEAR(fontOf(w.control("start")).lfHeight, heightBefore * 3 / 2, 1);
}

TEST_F(Window, TheLogCannotBeTypedInto)
{
    createWindow();
    HWND log = w.control("log");
    EXPECT_TRUE(::GetWindowLongPtrW(log, GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(::GetWindowLongPtrW(log, GWL_STYLE) & ES_MULTILINE);
    // The style bits alone do not show that keys are refused, so text is typed as a user would.
    w.type("log", "typed");
    EXPECT_EQ(w.text("log"), "");
}

TEST_F(Window, ListsAreVirtualListsWithCheckBoxes)
{
    createWindow();
    for (const char* name : {"catalogue", "chosen"}) {
        HWND list = w.control(name);
        EXPECT_TRUE(::GetWindowLongPtrW(list, GWL_STYLE) & LVS_OWNERDATA) << name;
        EXPECT_TRUE(ListView_GetExtendedListViewStyle(list) & LVS_EX_CHECKBOXES) << name;
    }
}

// A virtual list keeps no check states: it draws a changed check, or a row
// dimmed once the counts arrive, only when told to. The keys and the counts
// are sent straight to the window, which paints nothing meanwhile.
TEST_F(Window, ChangedChecksAndArrivingCountsMarkTheirRowsForRepainting)
{
    createWindow();
    // Leaves one country in the chosen list, so that it has a row 0 to repaint, and then moves the
    // catalogue's focus to the row Space will act on.
    w.clickCheck("catalogue", "AD = Andorra");
    w.click("addChecked");
    w.press("catalogue", VK_DOWN);
    HWND catalogue = w.control("catalogue");
    HWND chosen = w.control("chosen");
    const int row = ListView_GetNextItem(catalogue, -1, LVNI_FOCUSED);
    ASSERT_GE(row, 0);

    ::ValidateRect(catalogue, nullptr);
    ::SendMessageW(catalogue, WM_KEYDOWN, VK_SPACE, 0);
    // Without a changed check no repaint would be due, and the next line would prove nothing.
    // Validating the list beforehand emptied its update region, so what is marked now comes from
    // the Space key.
    ASSERT_EQ(w.checkedEntries("catalogue").size(), 1u);
    EXPECT_TRUE(markedForRepaint(catalogue, row)) << "a checked row";

    // Space left a row of the catalogue marked, so both lists are emptied of pending repaints
    // before the counts are announced.
    for (HWND list : {catalogue, chosen})
        ::ValidateRect(list, nullptr);
    // Called directly, with no file read: what matters is that the notice alone marks the rows of
    // both lists.
    w.window().relayCountsChanged();
    EXPECT_TRUE(markedForRepaint(catalogue, 0)) << "the countries, when the counts arrive";
    EXPECT_TRUE(markedForRepaint(chosen, 0)) << "the chosen countries, when the counts arrive";
}

} // namespace
} // namespace native_test
