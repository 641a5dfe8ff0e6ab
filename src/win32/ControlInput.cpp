// What the window takes from its controls before they do: clicks and Space
// on the lists' check boxes, Enter in the filter, Tab out of the log, and the
// accessible object each control is asked for.
#include "win32/MainWindow.h"

#include "win32/CheckList.h"
#include "win32/Controls.h"

#include <windowsx.h>

namespace win32 {

using window::ControlId;
using window::List;

LRESULT CALLBACK MainWindow::controlProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
    DWORD_PTR self)
{
    if (message == WM_NCDESTROY)
        ::RemoveWindowSubclass(control, controlProcedure, 0);
    return reinterpret_cast<MainWindow*>(self)->handleControlMessage(control, message, wParam, lParam);
}

LRESULT MainWindow::handleControlMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int id = ::GetDlgCtrlID(control);
    if (message == WM_GETOBJECT && m_accessibility) {
        if (const auto answer = m_accessibility->objectRequested(control, wParam, lParam))
            return *answer;
    }
    if (const auto list = listOf(control)) {
        switch (message) {
        case WM_SETFOCUS: {
            const LRESULT result = ::DefSubclassProc(control, message, wParam, lParam);
            // The lists draw no focus rectangle: reached by the keyboard, a
            // list highlights its current entry instead, and shows it.
            if (m_keyboardNavigation)
                checklist::showCurrent(control);
            return result;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A virtual list keeps no check states: a click on a check box is ours.
            if (const auto row = checklist::checkBoxAt(control, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
                ::SetFocus(control);
                toggleCheck(*list, *row);
                return 0;
            }
            break;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) {
                if (const auto row = checklist::focusedRow(control))
                    toggleCheck(*list, *row);
                return 0;
            }
            break;
        case WM_CHAR:
            if (wParam == L' ')
                return 0;
            break;
        }
    } else if (id == controlId(ControlId::Filter)) {
        switch (message) {
        case WM_GETDLGCODE: {
            // Enter belongs to the filter, not to the dialog manager.
            LRESULT code = ::DefSubclassProc(control, message, wParam, lParam);
            const auto* pending = reinterpret_cast<const MSG*>(lParam);
            if (pending && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN)
                code |= DLGC_WANTALLKEYS;
            return code;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN)
                m_form.searchAgain();
            break;
        case WM_CHAR:
            // A one-line edit would only beep at a line break.
            if (wParam == L'\r' || wParam == L'\n')
                return 0;
            break;
        }
    } else if (id == controlId(ControlId::Log) && message == WM_GETDLGCODE) {
        // A multi-line edit keeps Tab for itself; the log is read-only, so
        // Tab moves on to the next control.
        LRESULT code = ::DefSubclassProc(control, message, wParam, lParam);
        const auto* pending = reinterpret_cast<const MSG*>(lParam);
        if (pending && pending->message == WM_KEYDOWN && pending->wParam == VK_TAB)
            code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
        return code;
    }
    return ::DefSubclassProc(control, message, wParam, lParam);
}

void MainWindow::toggleCheck(List list, std::size_t row)
{
    if (row < m_form.count(list))
        m_form.setChecked(list, row, !m_form.checked(list, row));
}

} // namespace win32
