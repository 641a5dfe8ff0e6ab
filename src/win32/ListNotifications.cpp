// The lists' requests and reports: each row's text, check, tip and colour are
// asked of the form as the list draws it.
#include "win32/MainWindow.h"

#include "win32/CheckList.h"

namespace win32 {

// Senders other than the two lists get 0. Each list structure begins with an NMHDR, so the code in
// the header decides which larger structure the reference may be cast to.
LRESULT MainWindow::notify(NMHDR& header)
{
    const auto list = listOf(header.hwndFrom);
    if (!list)
        return 0;
    switch (header.code) {
    case LVN_GETDISPINFOW: {
        auto& request = reinterpret_cast<NMLVDISPINFOW&>(header);
        const int row = request.item.iItem;
        // The row must lie within the form's current count: with three entries, rows 0 to 2 are
        // described, while -1 and 3 leave the request as it came.
        if (row >= 0 && static_cast<std::size_t>(row) < m_form.count(*list)) {
            const auto index = static_cast<std::size_t>(row);
            checklist::describe(request, m_form.entry(*list, index), m_form.checked(*list, index));
        }
        return 0;
    }
    case LVN_ODFINDITEMW: return findEntry(*list, reinterpret_cast<NMLVFINDITEMW&>(header));
    case LVN_ITEMCHANGED:
        if (m_accessibility)
            m_accessibility->entryChanged(reinterpret_cast<NMLISTVIEW&>(header));
        return 0;
    case LVN_GETINFOTIPW: {
        auto& request = reinterpret_cast<NMLVGETINFOTIPW&>(header);
        if (request.iItem >= 0 && static_cast<std::size_t>(request.iItem) < m_form.count(*list))
            checklist::infoTip(request, m_form.tooltip(*list, static_cast<std::size_t>(request.iItem)));
        return 0;
    }
    case NM_CUSTOMDRAW: {
        auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
        const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
        // dwItemSpec names a row only at the item stages, so the stage is tested first, and the
        // count check keeps m_form.dimmed() from being asked about a row that does not exist.
        const bool dimmed
            = draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && row < m_form.count(*list) && m_form.dimmed(*list, row);
        return checklist::customDraw(draw, dimmed);
    }
    }
    return 0;
}

} // namespace win32
