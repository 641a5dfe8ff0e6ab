#pragma once

#include "window/Layout.h"

// How the native window and its controls are found from outside: tests (and
// accessibility tools) look for the class name and the control ids.
namespace win32 {

inline constexpr wchar_t kWindowClass[] = L"QuellmarkWindow";

// Each control of the layout table has the id kFirstControlId + its row. Ids stay clear of IDOK and IDCANCEL, which the dialog
// manager sends for Enter and Escape.
inline constexpr int kFirstControlId = 1000;

constexpr int controlId(window::ControlId id)
{
    return kFirstControlId + static_cast<int>(window::indexOf(id));
}

} // namespace win32
