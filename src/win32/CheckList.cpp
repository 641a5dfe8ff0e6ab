/*
 * Wraps a virtual list view whose rows live with its owner. create() sets it up to ask for text
 * and check state, setCount() tells it how many rows there are, and the owner answers its
 * notifications through describe(), infoTip() and customDraw(). No row content is kept here;
 * selection and focus are read from and written to the control itself.
 */
#include "win32/CheckList.h"

#include "win32/WideText.h"

#include <algorithm>
#include <string>

namespace win32::checklist {
namespace {

// State images are numbered from 1 and sit in bits 12 to 15, so unchecked is 0x1000 and checked
// 0x2000; 0 would show no box.
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kChecked = INDEXTOSTATEIMAGEMASK(2);

} // namespace

HWND create(HWND parent, int id)
{
    constexpr DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL
        | LVS_SHOWSELALWAYS | LVS_OWNERDATA;
    HWND list = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", style, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    constexpr DWORD extended = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP;
    ListView_SetExtendedListViewStyleEx(list, extended, extended);
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH;
    ListView_InsertColumn(list, 0, &column);
    // The check states are ours: the list asks for them with each row.
    ListView_SetCallbackMask(list, LVIS_STATEIMAGEMASK);
    return list;
}

void setCount(HWND list, std::size_t count)
{
    // Keeps the scroll position when the count changes. The repaint below is needed even for an
    // equal count, because the rows behind it may be different ones.
    ListView_SetItemCountEx(list, static_cast<int>(count), LVSICF_NOSCROLL);
    ListView_SetColumnWidth(list, 0, LVSCW_AUTOSIZE_USEHEADER);
    ::InvalidateRect(list, nullptr, FALSE);
}

void redraw(HWND list, std::size_t first, std::size_t last)
{
    ListView_RedrawItems(list, static_cast<int>(first), static_cast<int>(last));
}

void select(HWND list, std::optional<std::size_t> row)
{
    // Index -1 addresses all rows, so the old selection and focus are gone before the new row gets
    // them.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (!row) {
        if (ListView_GetItemCount(list) > 0)
            ListView_EnsureVisible(list, 0, FALSE);
        return;
    }
    const int index = static_cast<int>(*row);
    ListView_SetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetSelectionMark(list, index);
    ListView_EnsureVisible(list, index, FALSE);
}

void showCurrent(HWND list)
{
    if (ListView_GetItemCount(list) == 0)
        return;
    // The focused row is read before select() runs, which clears the focus first.
    select(list, focusedRow(list).value_or(0));
}

std::optional<std::size_t> checkBoxAt(HWND list, POINT point)
{
    LVHITTESTINFO hit = {};
    hit.pt = point;
    const int row = ListView_HitTest(list, &hit);
    // A hit on a row's text also returns its index, so the flag is what tells the box from the
    // rest of the row.
    if (row < 0 || !(hit.flags & LVHT_ONITEMSTATEICON))
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

std::optional<std::size_t> focusedRow(HWND list)
{
    const int row = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    if (row < 0)
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

void describe(NMLVDISPINFOW& request, std::string_view text, bool checked)
{
    LVITEMW& item = request.item;
    if ((item.mask & LVIF_TEXT) && item.cchTextMax > 0) {
        // The list's buffer holds a row as wide as it can show.
        const std::wstring row = wide(text);
        // cchTextMax includes the terminator: with 260, at most 259 characters are copied and the
        // last place stays for the zero.
        const std::size_t length = std::min(row.size(), static_cast<std::size_t>(item.cchTextMax - 1));
        row.copy(item.pszText, length);
        item.pszText[length] = L'\0';
    }
    if (item.mask & LVIF_STATE) {
        // Replaces the image bits alone; the other state bits of the request pass through
        // unchanged.
        item.state = (item.state & ~LVIS_STATEIMAGEMASK) | (checked ? kChecked : kUnchecked);
        item.stateMask |= LVIS_STATEIMAGEMASK;
    }
}

void infoTip(NMLVGETINFOTIPW& request, std::string_view tip)
{
    if (tip.empty() || !request.pszText || request.cchTextMax <= 0)
        return;
    const std::wstring text = wide(tip);
    // Longer tips are cut to fit, with one place kept for the terminator.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(request.cchTextMax - 1));
    text.copy(request.pszText, length);
    request.pszText[length] = L'\0';
}

LRESULT customDraw(NMLVCUSTOMDRAW& draw, bool dimmed)
{
    // Item stages are sent only if this first stage asks for them; otherwise the branch below
    // would not be reached.
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        // Affects just this drawing: the row keeps the keyboard focus, and the list merely paints
        // no rectangle for it.
        draw.nmcd.uItemState &= ~CDIS_FOCUS;
        if (dimmed)
            draw.clrText = ::GetSysColor(COLOR_GRAYTEXT);
    }
    return CDRF_DODEFAULT;
}

} // namespace win32::checklist
