// Typing on a list: the entry that starts with what was typed, by the casing
// of the locale the program started in.
#include "win32/MainWindow.h"

#include "win32/WideText.h"

namespace win32 {

using window::List;

LRESULT MainWindow::findEntry(List list, const NMLVFINDITEMW& request)
{
    // Typing on a list goes to the first entry from the focused one on that
    // starts with what was typed, as in any list of the system.
    if (!(request.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !request.lvfi.psz)
        return -1;
    const std::string typed = m_lower(utf8(request.lvfi.psz));
    const std::size_t count = m_form.count(list);
    const std::size_t start = request.iStart >= 0 ? static_cast<std::size_t>(request.iStart) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t row = (start + i) % count;
        if (m_lower(m_form.entry(list, row)).starts_with(typed))
            return static_cast<LRESULT>(row);
    }
    return -1;
}

} // namespace win32
