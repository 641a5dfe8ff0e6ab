/*
 * Answers DPI questions for one window, trying the calls that take a DPI first and falling back to
 * those that know only the system's. The newer calls are fetched through dpiFunctions() at each
 * use, and a null pointer there selects the fallback. systemDpi() serves both windowDpi() and the
 * font fallback, which has to rescale what the system reports.
 */
#include "win32/Dpi.h"

#include "win32/SystemFunctions.h"

namespace win32 {
namespace {

UINT systemDpi()
{
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

} // namespace

UINT windowDpi(HWND window)
{
    const auto getDpiForWindow = dpiFunctions().getDpiForWindow;
    if (getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(window))
            return dpi;
    }
    return systemDpi();
}

SIZE outerSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi)
{
    const auto adjustForDpi = dpiFunctions().adjustWindowRectExForDpi;
    RECT rect = {0, 0, width, height};
    if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, dpi))
        ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    // The frame pushes left and top below zero, so the size is a difference: edges at -8 and 808
    // give 816.
    return {rect.right - rect.left, rect.bottom - rect.top};
}

HFONT createMessageFont(UINT dpi)
{
    const auto parametersForDpi = dpiFunctions().systemParametersInfoForDpi;
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (parametersForDpi && parametersForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi))
        return ::CreateFontIndirectW(&metrics.lfMessageFont);
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    // The system's metrics are for its own DPI.
    metrics.lfMessageFont.lfHeight
        = ::MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi()));
    // By now an lfHeight of -12 at a system DPI of 96 has become -18 for a DPI of 144.
    return ::CreateFontIndirectW(&metrics.lfMessageFont);
}

} // namespace win32
