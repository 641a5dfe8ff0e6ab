/*
 * Answers screen readers for the window's controls and raises the events they listen for. The
 * first WM_GETOBJECT runs annotate(), which settles m_mode for good: either the names and
 * descriptions are stored with the system, or later requests get a wrapped object from
 * wrapControl(). m_controls and window::kControls share one index, so a handle found in the first
 * leads to its definition in the second. Label changes, announcements and list changes are
 * reported as WinEvents whatever the mode.
 */
#include "win32/Accessibility.h"

#include "win32/ControlAccessible.h"
#include "win32/SystemFunctions.h"
#include "win32/WideText.h"

#include <algorithm>

#include <initguid.h>

#include <commctrl.h>
#include <oleacc.h>

namespace win32 {
namespace {

// UI Automation's live setting, which the system's objects take from an
// annotation: a change of the announcer is read out when the reader is free.
DEFINE_GUID(kLiveSettingProperty, 0xc12bcd8e, 0x2a8e, 0x4950, 0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb);
constexpr LONG kPolite = 1;
// Not in the headers for the Windows 7 this program also runs on.
constexpr DWORD kLiveRegionChanged = 0x8019;
// Long enough for a reader to fetch what was said, then the announcer goes.
constexpr UINT kSpokenFor = 3000;
constexpr UINT_PTR kQuietTimer = 1;

void CALLBACK quiet(HWND announcer, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(announcer, timer);
    ::ShowWindow(announcer, SW_HIDE);
    ::SetWindowTextW(announcer, L"");
}

} // namespace

Accessibility::Accessibility(const Controls& controls, HWND announcer) : m_controls(controls), m_announcer(announcer)
{
    ::ShowWindow(m_announcer, SW_HIDE);
}

std::optional<std::size_t> Accessibility::indexOf(HWND control) const
{
    // A linear search; handles outside the table, such as the window's own or the announcer's,
    // give no index.
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        if (m_controls[i] == control)
            return i;
    }
    return std::nullopt;
}

HWND Accessibility::labelOf(const window::Control& control) const
{
    return control.label ? m_controls[window::indexOf(*control.label)] : nullptr;
}

void Accessibility::annotate()
{
    // Set before anything can fail, so an early return still leaves a settled mode and
    // objectRequested() does not try again.
    m_mode = Mode::Unavailable;
    const OleFunctions* functions = ole();
    if (!functions)
        return;
    IAccPropServices* services = nullptr;
    functions->coCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
        reinterpret_cast<void**>(&services));
    // From here the OLE functions are known to work, so wrapping is the fallback for each later
    // return; Annotated replaces it only at the end.
    m_mode = Mode::Wrapped;
    if (!services)
        return;
    m_services.reset(services);
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        const auto& control = window::kControls[i];
        if (control.accessibleName.empty())
            continue;
        // A system that keeps no annotations (Wine) fails the first.
        if (FAILED(services->SetHwndPropStr(m_controls[i], OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME,
                wide(control.accessibleName).c_str()))) {
            // Without services setDescription() does nothing, and the mode stays Wrapped, so the
            // names come from the wrapped objects instead.
            m_services.reset();
            return;
        }
        setDescription(i);
    }
    VARIANT live = {};
    live.vt = VT_I4;
    live.lVal = kPolite;
    services->SetHwndProp(m_announcer, OBJID_CLIENT, CHILDID_SELF, kLiveSettingProperty, live);
    m_mode = Mode::Annotated;
}

// An empty description clears the property rather than storing an empty text, so an earlier
// annotation does not linger. Without a label, or without working annotations, there is nothing to
// follow.
void Accessibility::setDescription(std::size_t index)
{
    const auto& control = window::kControls[index];
    if (!m_services || !control.label)
        return;
    const std::wstring text = labelDescription(control, labelOf(control));
    if (text.empty())
        m_services->ClearHwndProps(m_controls[index], OBJID_CLIENT, CHILDID_SELF, &PROPID_ACC_DESCRIPTION, 1);
    else
        m_services->SetHwndPropStr(m_controls[index], OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_DESCRIPTION, text.c_str());
}

std::optional<LRESULT> Accessibility::objectRequested(HWND target, WPARAM flags, LPARAM objectId)
{
    if (m_mode == Mode::Unasked)
        annotate();
    // OBJID_CLIENT is -4. In a 64-bit LPARAM it may arrive as 0x00000000FFFFFFFC, which is not -4
    // as a whole; cutting it to 32 bits before making it signed gives -4 however it was extended.
    if (m_mode != Mode::Wrapped || static_cast<LONG>(static_cast<DWORD>(objectId)) != OBJID_CLIENT)
        return std::nullopt;
    const auto index = indexOf(target);
    if (!index || window::kControls[*index].accessibleName.empty())
        return std::nullopt;
    // Not null here: Wrapped is set only after ole() returned its functions, and ole() keeps its
    // first result.
    const OleFunctions* functions = ole();
    IAccessible* system = nullptr;
    if (FAILED(functions->createStdAccessibleObject(target, OBJID_CLIENT, IID_IAccessible,
            reinterpret_cast<void**>(&system))))
        return std::nullopt;
    const auto& control = window::kControls[*index];
    IAccessible* wrapped = wrapControl(system, target, control, labelOf(control));
    const LRESULT answer = functions->lresultFromObject(IID_IAccessible, flags, wrapped);
    // The answer holds its own reference for the reader, so the one wrapControl() handed out is
    // given back here.
    wrapped->Release();
    return answer;
}

// Finds the controls that name this label in the layout table. The annotation is renewed before
// the event goes out, so a reader that asks at once gets the new text. In Wrapped mode
// setDescription() does nothing, as the wrapped object reads the label when asked.
void Accessibility::labelChanged(HWND label)
{
    const auto labelIndex = indexOf(label);
    if (!labelIndex)
        return;
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        if (window::kControls[i].label != window::kControls[*labelIndex].id)
            continue;
        setDescription(i);
        ::NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, m_controls[i], OBJID_CLIENT, CHILDID_SELF);
    }
}

// The text is set and the announcer shown before the event, so the reader finds both when it
// looks. Setting the timer under the same id restarts it: a second announcement after 2 seconds
// stays until second 5, not 3.
void Accessibility::announce(const std::wstring& text)
{
    ::SetWindowTextW(m_announcer, text.c_str());
    ::ShowWindow(m_announcer, SW_SHOWNA);
    ::NotifyWinEvent(kLiveRegionChanged, m_announcer, OBJID_CLIENT, CHILDID_SELF);
    ::SetTimer(m_announcer, kQuietTimer, kSpokenFor, quiet);
}

void Accessibility::checksChanged(HWND list, std::vector<bool> checks, bool reset)
{
    // A list not yet seen showed no checks.
    auto& shown = m_shownChecks.try_emplace(list, checks.size(), false).first->second;
    if (!reset) {
        // Rows present on just one side are not compared. With {0,1,0} shown and {0,0,0,1} now,
        // only row 1 differs within the first three rows, and it is reported as child 2, since
        // children count from 1.
        const std::size_t common = std::min(shown.size(), checks.size());
        for (std::size_t row = 0; row < common; ++row) {
            if (shown[row] != checks[row])
                ::NotifyWinEvent(EVENT_OBJECT_STATECHANGE, list, OBJID_CLIENT, static_cast<LONG>(row) + 1);
        }
    }
    shown = std::move(checks);
}

void Accessibility::entryChanged(const NMLISTVIEW& change)
{
    if (change.iItem < 0 || !(change.uChanged & LVIF_STATE))
        return;
    // Only bits that were off before count: going from selected to selected and focused gains
    // focus alone, so the selection is not told twice.
    const UINT gained = change.uNewState & ~change.uOldState;
    const LONG child = change.iItem + 1;
    if ((gained & LVIS_FOCUSED) && ::GetFocus() == change.hdr.hwndFrom)
        ::NotifyWinEvent(EVENT_OBJECT_FOCUS, change.hdr.hwndFrom, OBJID_CLIENT, child);
    if (gained & LVIS_SELECTED)
        ::NotifyWinEvent(EVENT_OBJECT_SELECTION, change.hdr.hwndFrom, OBJID_CLIENT, child);
}

void Accessibility::ServicesRelease::operator()(IAccPropServices* services) const
{
    services->Release();
}

} // namespace win32
