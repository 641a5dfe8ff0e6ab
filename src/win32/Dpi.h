#pragma once

#include "platform/WindowsApi.h"

// Device-independent pixels to the pixels of one window's monitor. The calls
// that take a DPI are looked up at run time: older systems lack them, and
// then the system's one DPI applies.
namespace win32 {

inline constexpr UINT kBaseDpi = USER_DEFAULT_SCREEN_DPI;

UINT windowDpi(HWND window);

inline int scaled(int dips, UINT dpi)
{
    return ::MulDiv(dips, static_cast<int>(dpi), static_cast<int>(kBaseDpi));
}

// The outer size of a window whose client area is width x height pixels.
SIZE outerSize(int width, int height, DWORD style, DWORD exStyle, UINT dpi);

// The system's message font at that DPI; the caller deletes it.
HFONT createMessageFont(UINT dpi);

} // namespace win32
