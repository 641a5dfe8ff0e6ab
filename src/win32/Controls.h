#pragma once

#include "window/Layout.h"

#include <cstddef>
#include <string_view>

// How the native window and its controls are found from outside: tests (and
// accessibility tools) look for the class name and the control ids.
namespace win32 {

inline constexpr wchar_t kWindowClass[] = L"QuellmarkWindow";

// Each control of the layout table has the id kFirstControlId + its index in
// window::kControls. Ids stay clear of IDOK and IDCANCEL, which the dialog
// manager sends for Enter and Escape.
inline constexpr int kFirstControlId = 1000;

constexpr int controlId(std::size_t index)
{
    return kFirstControlId + static_cast<int>(index);
}

// The id of the control of that name, or 0 for none.
constexpr int controlId(std::string_view name)
{
    for (std::size_t i = 0; i < window::kControls.size(); ++i) {
        if (window::kControls[i].name == name)
            return controlId(i);
    }
    return 0;
}

} // namespace win32
