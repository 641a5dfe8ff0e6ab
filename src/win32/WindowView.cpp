// What the window draws of the shared behaviour's reports (window::View).
#include "win32/MainWindow.h"

#include "win32/CheckList.h"
#include "win32/WideText.h"

#include "window/Bindings.h"

#include <windowsx.h>

namespace win32 {

using window::ControlId;
using window::Field;
using window::List;
using window::Summary;

// A change notice for this text comes before SetWindowTextW returns, so it finds m_settingText
// true.
void MainWindow::setWindowText(HWND edit, const std::string& text)
{
    // The edit reports this as a change like any other.
    m_settingText = true;
    ::SetWindowTextW(edit, wide(text).c_str());
    m_settingText = false;
}

void MainWindow::checksChanged(List list, std::size_t first, std::size_t last)
{
    checklist::redraw(listControl(list), first, last);
    if (m_accessibility)
        m_accessibility->checksChanged(listControl(list), checks(list));
}

// Rows came or went, so the list gets its new count instead of a redraw of some rows, and
// accessibility gets the checks of the new rows.
void MainWindow::chosenEntriesChanged()
{
    checklist::setCount(listControl(List::Chosen), m_form.count(List::Chosen));
    if (m_accessibility)
        m_accessibility->checksChanged(listControl(List::Chosen), checks(List::Chosen), true);
}

// A copy of the form's checks, one for each row in row order; the form stays their owner.
std::vector<bool> MainWindow::checks(List list) const
{
    std::vector<bool> all(m_form.count(list));
    for (std::size_t row = 0; row < all.size(); ++row)
        all[row] = m_form.checked(list, row);
    return all;
}

void MainWindow::summaryChanged(Summary summary)
{
    // The form has stored the new text before it reports, so it is read back from there.
    HWND target = control(window::summaryControl(summary));
    ::SetWindowTextW(target, wide(m_form.summaryText(summary)).c_str());
    if (m_accessibility)
        m_accessibility->labelChanged(target);
}

void MainWindow::catalogueSelectionChanged(std::optional<std::size_t> row)
{
    checklist::select(listControl(List::Catalogue), row);
}

void MainWindow::fieldTextSet(Field field)
{
    setWindowText(fieldControl(field), m_form.fieldText(field));
}

void MainWindow::logChanged()
{
    std::string text;
    // A Windows edit breaks lines at CR LF. The break goes between lines: "a" and "b" give
    // "a\r\nb", with none at the end.
    for (const auto& line : m_form.logLines()) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    HWND log = control(ControlId::Log);
    setWindowText(log, text);
    // The newest line in view.
    const int end = ::GetWindowTextLengthW(log);
    // Done after the text is set, since setting it puts the caret back at the start. Equal ends
    // select nothing and just move the caret.
    Edit_SetSel(log, end, end);
    Edit_ScrollCaret(log);
}

void MainWindow::focusField(Field field, bool selectAll)
{
    HWND target = fieldControl(field);
    ::SetFocus(target);
    // From 0 to -1 is the edit control's way of selecting the whole text.
    if (selectAll)
        Edit_SetSel(target, 0, -1);
}

void MainWindow::relayCountsChanged()
{
    // Counts affect how the rows of both lists look, while the rows themselves stay.
    for (const auto list : {List::Catalogue, List::Chosen}) {
        // An empty list is skipped: count - 1 would wrap round to a huge row number.
        if (const std::size_t count = m_form.count(list))
            checklist::redraw(listControl(list), 0, count - 1);
    }
}

void MainWindow::announce(const std::string& text)
{
    // Without the accessibility object there is nobody to tell, and the text is dropped.
    if (m_accessibility)
        m_accessibility->announce(wide(text));
}

void MainWindow::showMessage(const std::string& text)
{
    // The main window is the owner, so it is blocked while the system's message box is open.
    m_prompts.showMessage(m_window, text);
}

std::string MainWindow::chooseFile(const window::FileRequest& request)
{
    return m_prompts.chooseFile(m_window, request);
}

} // namespace win32
