/*
 * Wraps the system's accessible object of a control and overrides the parts the layout table or a
 * check list knows better. Each call first sorts its child id: the control itself, a list entry,
 * or anything else, which goes on to the system's object. Answers are computed from the live
 * window at each call, so nothing needs refreshing. ole() loads the COM functions that the text
 * answers need, and labelDescription() is shared with the annotation path, so both ways report the
 * same description.
 */
#include "win32/ControlAccessible.h"

#include "win32/WideText.h"
#include "win32/WindowText.h"

#include "window/Bindings.h"

#include <atomic>

#include <commctrl.h>
#include <oleacc.h>

namespace win32 {
namespace {

using window::ControlKind;

// The switch has no default; a value outside the enumerators falls through to the generic client
// role.
LONG roleOf(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Button: return ROLE_SYSTEM_PUSHBUTTON;
    case ControlKind::Edit:
    case ControlKind::Log: return ROLE_SYSTEM_TEXT;
    case ControlKind::CheckList: return ROLE_SYSTEM_LIST;
    case ControlKind::Label: return ROLE_SYSTEM_STATICTEXT;
    }
    return ROLE_SYSTEM_CLIENT;
}

// Hands out a string the caller must free. An empty value is not an error: it gives a null string
// with S_FALSE, the COM way of saying there is nothing to report.
HRESULT text(BSTR* out, const std::wstring& value)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (value.empty())
        return S_FALSE;
    *out = ole()->sysAllocString(value.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT number(VARIANT* out, LONG value)
{
    if (!out)
        return E_POINTER;
    out->vt = VT_I4;
    out->lVal = value;
    return S_OK;
}

// The system's accessible object of a control, reporting the name and
// description of the layout table and, for a list, its entries. It holds
// only window handles: a reader may keep it after the window is gone, and
// then finds nothing.
class ControlAccessible final : public IAccessible {
public:
    // Takes over the caller's reference to `system` without adding one; the destructor releases
    // it. The caller must not release it as well.
    ControlAccessible(IAccessible* system, HWND control, const window::Control& definition, HWND label)
        : m_system(system)
        , m_control(control)
        , m_definition(definition)
        , m_label(label)
    {
    }
    ControlAccessible(const ControlAccessible&) = delete;
    ControlAccessible& operator=(const ControlAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The three interfaces form one inheritance chain, so a single pointer serves for each of
        // them.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // The system's enumeration of a list's children is not of its entries.
        if (isList() && iid == __uuidof(IEnumVARIANT))
            return E_NOINTERFACE;
        // Other interfaces come straight from the system's object, and calls made through them
        // bypass the overrides here.
        return m_system->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        // The count is kept in a local, since members must not be read once the object has deleted
        // itself.
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return m_system->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return m_system->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return m_system->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
        VARIANT* result, EXCEPINFO* exception, UINT* argument) override
    {
        return m_system->Invoke(id, iid, locale, flags, parameters, result, exception, argument);
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return m_system->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override
    {
        // Only a list counts its own children. Its number must agree with entryOf(), which accepts
        // ids from 1 up to this same item count.
        if (!isList())
            return m_system->get_accChildCount(count);
        if (!count)
            return E_POINTER;
        *count = ListView_GetItemCount(m_control);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        if (!entryOf(child))
            return m_system->get_accChild(child, out);
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return S_FALSE; // an entry is a simple element of the list
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        // The control's own name comes from the layout table, an entry's from the list, and an id
        // that is neither goes to the system.
        if (isSelf(child))
            return text(name, wide(m_definition.accessibleName));
        if (const auto row = entryOf(child))
            return text(name, entryText(*row));
        return m_system->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return m_system->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override
    {
        // A control without a label keeps the system's description. Entries have none, so they
        // answer S_FALSE with a null string.
        if (isSelf(child) && m_label)
            return text(out, labelDescription(m_definition, m_label));
        if (entryOf(child))
            return text(out, {});
        return m_system->get_accDescription(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (isSelf(child))
            return number(role, roleOf(m_definition.kind));
        if (entryOf(child))
            return number(role, ROLE_SYSTEM_LISTITEM);
        return m_system->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        // The control's own state, such as disabled or focused, is left to the system; only
        // entries are worked out here.
        if (const auto row = entryOf(child))
            return number(state, entryState(*row));
        return m_system->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return m_system->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return m_system->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return m_system->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
    {
        if (!isList())
            return m_system->get_accFocus(focus);
        if (!focus)
            return E_POINTER;
        // VT_EMPTY with S_FALSE says that nothing in this control has the focus, which holds
        // whenever the keyboard is elsewhere, even if a row is still marked as focused.
        focus->vt = VT_EMPTY;
        if (::GetFocus() != m_control)
            return S_FALSE;
        const int row = ListView_GetNextItem(m_control, -1, LVNI_FOCUSED);
        // Rows count from 0 and children from 1: row 4 is child 5. A focused list without a
        // current row names itself, by CHILDID_SELF.
        return number(focus, row >= 0 ? row + 1 : CHILDID_SELF);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        return m_system->get_accSelection(selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return m_system->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG how, VARIANT child) override { return m_system->accSelect(how, child); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        const auto row = entryOf(child);
        if (!row)
            return m_system->accLocation(left, top, width, height, child);
        if (!left || !top || !width || !height)
            return E_POINTER;
        RECT bounds = {};
        // Fails if the row or the window is gone. The rectangle is in client coordinates, while
        // readers expect screen ones, so both corners are mapped before the size is taken: 10 to
        // 210 across gives a width of 200.
        if (!ListView_GetItemRect(m_control, *row, &bounds, LVIR_BOUNDS))
            return E_FAIL;
        ::MapWindowPoints(m_control, nullptr, reinterpret_cast<POINT*>(&bounds), 2);
        *left = bounds.left;
        *top = bounds.top;
        *width = bounds.right - bounds.left;
        *height = bounds.bottom - bounds.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        return m_system->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override
    {
        return m_system->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return m_system->accDoDefaultAction(child); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return m_system->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return m_system->put_accValue(child, value);
    }

private:
    // Private, so the object can be neither put on the stack nor deleted from outside; Release()
    // is the one way to end it.
    ~ControlAccessible() { m_system->Release(); }

    bool isList() const { return m_definition.kind == ControlKind::CheckList; }
    // The type is checked before the value, as lVal means nothing in a VARIANT of another type.
    static bool isSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

    // The row of a list's entry that `child` names (entries count from 1).
    std::optional<int> entryOf(const VARIANT& child) const
    {
        // With 5 rows, ids 1 to 5 become rows 0 to 4; 0 is the list itself and 6 is refused. A
        // destroyed window reports no items, so each id is then refused. The count is asked anew
        // each time because rows may come and go between a reader's calls.
        if (!isList() || child.vt != VT_I4 || child.lVal < 1 || child.lVal > ListView_GetItemCount(m_control))
            return std::nullopt;
        return static_cast<int>(child.lVal - 1);
    }

    std::wstring entryText(int row) const
    {
        // Zeroed beforehand, so a failed request reads as an empty text. Entries longer than 255
        // characters are cut.
        wchar_t buffer[256] = {};
        ListView_GetItemText(m_control, row, 0, buffer, static_cast<int>(std::size(buffer)));
        return buffer;
    }

    LONG entryState(int row) const
    {
        // The three facts arrive in one value: 0x2003 is image 2 with selected (2) and focused
        // (1), so the entry is ticked and selected, and also focused if the list has the keyboard.
        const UINT item = ListView_GetItemState(m_control, row, LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK);
        LONG state = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
        if (item & LVIS_SELECTED)
            state |= STATE_SYSTEM_SELECTED;
        // A list remembers its current row while another control has the keyboard, so the row's
        // bit alone does not prove focus.
        if ((item & LVIS_FOCUSED) && ::GetFocus() == m_control)
            state |= STATE_SYSTEM_FOCUSED;
        // State image 2 is the ticked box.
        if (((item & LVIS_STATEIMAGEMASK) >> 12) == 2)
            state |= STATE_SYSTEM_CHECKED;
        RECT bounds = {};
        RECT client = {};
        ::GetClientRect(m_control, &client);
        // A row counts as off screen only when it lies wholly outside. In a client area 200 high,
        // a row from 200 to 218 is off screen and one from 190 to 208 is not. If the rectangle
        // cannot be had, the flag stays off.
        if (ListView_GetItemRect(m_control, row, &bounds, LVIR_BOUNDS)
            && (bounds.bottom <= client.top || bounds.top >= client.bottom))
            state |= STATE_SYSTEM_OFFSCREEN;
        return state;
    }

    // Starts at 1 for the creator, who must call Release() once. Atomic, so that counting from
    // several threads stays exact.
    std::atomic<ULONG> m_references = 1;
    IAccessible* m_system;
    HWND m_control;
    // A reference, not a copy: the definition must outlive each object, which readers may hold for
    // long. objectRequested() passes an element of the layout table.
    const window::Control& m_definition;
    HWND m_label;
};

} // namespace

// Loads and joins COM on the first call only; the outcome is kept, a failure too, so later calls
// are cheap and never retry. Code that makes or wraps an object must have had a non-null result
// first, as text() uses it unchecked.
const OleFunctions* ole()
{
    static const OleFunctions* loaded = []() -> const OleFunctions* {
        const OleFunctions* functions = oleFunctions();
        if (!functions)
            return nullptr;
        // Succeeds with S_FALSE if this thread had already joined in the same mode, which
        // SUCCEEDED accepts too.
        const HRESULT joined = functions->coInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Another mode chosen earlier on this thread serves as well.
        return SUCCEEDED(joined) || joined == RPC_E_CHANGED_MODE ? functions : nullptr;
    }();
    return loaded;
}

// Reads the label's present text and lets window::labelDescribes() decide whether it says
// something about the control. No label and an unsuitable text both give an empty string, which
// callers take as no description.
std::wstring labelDescription(const window::Control& control, HWND label)
{
    if (!label)
        return {};
    std::wstring text = windowText(label);
    return window::labelDescribes(control, utf8(text)) ? text : std::wstring();
}

// The result carries one reference that belongs to the caller, and it now owns the reference to
// `system`.
IAccessible* wrapControl(IAccessible* system, HWND control, const window::Control& definition, HWND label)
{
    return new ControlAccessible(system, control, definition, label);
}

} // namespace win32
