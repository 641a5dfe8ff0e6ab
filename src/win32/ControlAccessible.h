#pragma once

#include "win32/SystemFunctions.h"

#include "platform/WindowsApi.h"

#include "window/Layout.h"

#include <string>

struct IAccessible;

namespace win32 {

// OLE's functions; null where a DLL or function is missing. The window's
// thread joins COM here, as the objects handed out are marshalled through it.
const OleFunctions* ole();

// A label's text, as the description of the control it labels.
std::wstring labelDescription(const window::Control& control, HWND label);

// The system's accessible object of a control, wrapped to report the name
// and description of the layout table and, for a list, its entries; it takes
// over `system`. It holds only window handles: a reader may keep it after
// the window is gone, and then finds nothing. One reference, the caller's.
IAccessible* wrapControl(IAccessible* system, HWND control, const window::Control& definition, HWND label);

} // namespace win32
