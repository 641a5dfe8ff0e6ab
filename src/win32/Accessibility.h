#pragma once

#include "window/Layout.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WindowsApi.h"

#include <commctrl.h>

// What the native window tells screen readers beyond what its controls do:
// the names and descriptions of the layout table, and announcements.
//
// Names and descriptions are given to the system's own accessible objects
// (dynamic annotation), so every control keeps what the system exposes for
// it. Where the system cannot annotate, a control answers WM_GETOBJECT with
// the system's object wrapped to report them, and a list reports its entries
// and their check states itself.
//
// oleacc, ole32 and oleaut32 are loaded only once a screen reader asks: a
// user without one pays nothing for them.
struct IAccPropServices;

namespace win32 {

class Accessibility {
public:
    using Controls = std::array<HWND, window::kControls.size()>;

    // `controls` in the order of the layout table; `announcer` an empty,
    // zero-sized static that carries what is announced. It is hidden but
    // while it speaks, so that a reader moving through the window never
    // meets it, nor an old text on it.
    Accessibility(const Controls& controls, HWND announcer);

    // For WM_GETOBJECT sent to the window or one of its controls: the answer
    // to return, or none to let the control answer as usual.
    std::optional<LRESULT> objectRequested(HWND target, WPARAM flags, LPARAM objectId);
    // The label's text changed: so did the description of the control it labels.
    void labelChanged(HWND label);
    // Has a screen reader say `text`: the announcer takes it as its name and
    // reports a change of its live region.
    void announce(const std::wstring& text);

    // A virtual list cannot know that a check changed, so the entries whose
    // check differs from what `list` last showed are reported here; `checks`
    // are its checks now. New entries (`reset`) are taken as they are.
    void checksChanged(HWND list, std::vector<bool> checks, bool reset = false);
    // The list's own report of an entry's state: its current entry and
    // selection are told as they move.
    void entryChanged(const NMLISTVIEW& change);

private:
    enum class Mode { Unasked, Annotated, Wrapped, Unavailable };

    struct ServicesRelease {
        void operator()(IAccPropServices* services) const;
    };

    void annotate();
    void setDescription(std::size_t index);
    std::optional<std::size_t> indexOf(HWND control) const;
    HWND labelOf(const window::Control& control) const;

    Controls m_controls;
    HWND m_announcer;
    Mode m_mode = Mode::Unasked;
    // Kept while annotations work, to follow the labels' texts.
    std::unique_ptr<IAccPropServices, ServicesRelease> m_services;
    // The checks each list last showed.
    std::map<HWND, std::vector<bool>> m_shownChecks;
};

} // namespace win32
