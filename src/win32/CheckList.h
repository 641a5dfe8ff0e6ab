#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/WindowsApi.h"

#include <commctrl.h>

// A list view with a check box on every row, over entries held elsewhere: it
// asks for each row's text and check state as it draws (a virtual list), so
// the shared state is the only copy.
namespace win32::checklist {

HWND create(HWND parent, int id);

void setCount(HWND list, std::size_t count);
void redraw(HWND list, std::size_t first, std::size_t last);
// Selects and shows the row; none: clears the selection and shows the first.
void select(HWND list, std::optional<std::size_t> row);

// Selects and shows the row with the keyboard focus, or else the first.
void showCurrent(HWND list);

// The row whose check box is at this point of the list's client area.
std::optional<std::size_t> checkBoxAt(HWND list, POINT point);
// The row that has the keyboard focus.
std::optional<std::size_t> focusedRow(HWND list);

// Answers the list's request for a row's text and check state.
void describe(NMLVDISPINFOW& request, std::string_view text, bool checked);
// Answers the list's request for the tip of the row under the mouse; an
// empty tip leaves the list's own.
void infoTip(NMLVGETINFOTIPW& request, std::string_view tip);
// Draws rows without the focus rectangle; `dimmed` rows in grey text.
LRESULT customDraw(NMLVCUSTOMDRAW& draw, bool dimmed);

} // namespace win32::checklist
