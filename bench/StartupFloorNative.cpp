// The floor of the native window's start-up under Wine: what any window like
// Quellmark's pays to the system. Same size, same manifest (common controls
// 6, per-monitor DPI awareness) and icon, the message font, and one
// owner-data list view with check boxes and 248 rows; none of our own work.
// Built with QUELLMARK_FLOOR_IMPORTS it also imports what Quellmark.exe
// imports beyond that (the shell and the common dialogs), to weigh their
// loading at start.

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00 // the DPI functions of Windows 10; Wine has them
#endif
#include <windows.h>

#include <commctrl.h>
#ifdef QUELLMARK_FLOOR_IMPORTS
#include <commdlg.h>
#include <shellapi.h>
#endif

#include <cwchar>

namespace {

constexpr int kClientWidth = 809;
constexpr int kClientHeight = 363;
constexpr int kRows = 248;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

wchar_t g_row[16];
#ifdef QUELLMARK_FLOOR_IMPORTS
const void* volatile g_imports[2];
#endif

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == LVN_GETDISPINFOW) {
            auto& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
            if (item.mask & LVIF_TEXT) {
                std::swprintf(g_row, 16, L"Row %d", item.iItem);
                item.pszText = g_row;
            }
            if (item.mask & LVIF_STATE) {
                item.state = INDEXTOSTATEIMAGEMASK(1);
                item.stateMask = LVIS_STATEIMAGEMASK;
            }
            return 0;
        }
    }
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
#ifdef QUELLMARK_FLOOR_IMPORTS
    // Taking the addresses makes the loader bind both DLLs at start.
    g_imports[0] = reinterpret_cast<const void*>(&::ShellExecuteW);
    g_imports[1] = reinterpret_cast<const void*>(&::GetOpenFileNameW);
#endif
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"StartupFloor";
    ::RegisterClassExW(&windowClass);

    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"Quellmark", kStyle, CW_USEDEFAULT,
        CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, nullptr);
    const UINT dpi = ::GetDpiForWindow(window);
    RECT frame = {0, 0, ::MulDiv(kClientWidth, dpi, 96), ::MulDiv(kClientHeight, dpi, 96)};
    ::AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi);
    ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi);
    HFONT font = ::CreateFontIndirectW(&metrics.lfMessageFont);

    HWND list = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS
            | LVS_OWNERDATA,
        0, 0,
        ::MulDiv(280, dpi, 96), ::MulDiv(300, dpi, 96), window, nullptr, instance, nullptr);
    ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    constexpr DWORD extended = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP;
    ListView_SetExtendedListViewStyleEx(list, extended, extended);
    ListView_SetCallbackMask(list, LVIS_STATEIMAGEMASK);
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH;
    column.cx = ::MulDiv(260, dpi, 96);
    ListView_InsertColumn(list, 0, &column);
    ListView_SetItemCountEx(list, kRows, LVSICF_NOINVALIDATEALL);

    ::ShowWindow(window, show);
    ::UpdateWindow(window);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::DeleteObject(font);
    return 0;
}
