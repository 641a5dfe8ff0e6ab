#pragma once

#include "window/Layout.h"

#include <cstddef>
#include <optional>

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

// The control of the layout table with this control id, if it is one.
constexpr std::optional<window::ControlId> controlOf(int id)
{
    if (id < kFirstControlId || id >= kFirstControlId + static_cast<int>(window::kControls.size()))
        return std::nullopt;
    return window::kControls[static_cast<std::size_t>(id - kFirstControlId)].id;
}

} // namespace win32
