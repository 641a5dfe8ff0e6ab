// The native window as a screen reader reads it: through MSAA, from outside
// the window's code, as AccessibleObjectFromWindow hands it out.
#include "NativeWindow.h"

#include <algorithm>
#include <functional>

#include <initguid.h>

#include <oleacc.h>

namespace native_test {
namespace {

// A reference that releases what it holds.
template <typename Interface>
struct Held {
    Interface* pointer = nullptr;
    ~Held()
    {
        if (pointer)
            pointer->Release();
    }
    Interface* operator->() const { return pointer; }
    void** out() { return reinterpret_cast<void**>(&pointer); }
};

VARIANT childId(LONG id)
{
    VARIANT child = {};
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// What MSAA says of one object beyond its name and description, which
// are behaviour cases.
struct Seen {
    LONG role = 0;
    LONG state = 0;
};

Seen seen(IAccessible& object, LONG child)
{
    Seen what;
    VARIANT value = {};
    if (object.get_accRole(childId(child), &value) == S_OK && value.vt == VT_I4)
        what.role = value.lVal;
    value = {};
    if (object.get_accState(childId(child), &value) == S_OK && value.vt == VT_I4)
        what.state = value.lVal;
    return what;
}

class Accessibility : public NativeWindow {
protected:
    void SetUp() override { ::CoInitialize(nullptr); }
    void TearDown() override
    {
        w.close();
        ::CoUninitialize();
    }

    void choose(const std::vector<std::string>& chosen)
    {
        for (const auto& entry : chosen)
            w.clickCheck("catalogue", entry);
        w.click("addChecked");
    }

    // Closes the window and forgets what it saved: each case starts anew.
    void closeAfresh()
    {
        w.close();
        std::filesystem::remove(dir / "Quellmark.ini");
    }

    // The row of the entry, counting from 1 as MSAA does.
    LONG childOf(std::string_view list, std::string_view entry)
    {
        const auto entries = w.entries(list);
        const auto found = std::find(entries.begin(), entries.end(), entry);
        return found == entries.end() ? -1 : static_cast<LONG>(found - entries.begin()) + 1;
    }
};

TEST_F(Accessibility, RolesAndCheckStatesOfEveryControl)
{
    createWindow();
    choose({"DE = Germany", "NL = Netherlands"});
    w.clickCheck("catalogue", "AD = Andorra");
    w.clickCheck("chosen", "DE = Germany");

    constexpr LONG kAnyRole = -1; // the system's own, which differs between systems
    struct Case {
        const char* control;
        const char* entry; // nullptr: the control itself
        LONG role;
        bool checked;
    };
    const Case cases[] = {
        {"checkedSummary", nullptr, kAnyRole, false},
        {"catalogue", nullptr, ROLE_SYSTEM_LIST, false},
        {"catalogue", "AD = Andorra", ROLE_SYSTEM_LISTITEM, true},
        {"catalogue", "AE = United Arab Emirates", ROLE_SYSTEM_LISTITEM, false},
        {"filter", nullptr, ROLE_SYSTEM_TEXT, false},
        {"addChecked", nullptr, ROLE_SYSTEM_PUSHBUTTON, false},
        {"removeChecked", nullptr, ROLE_SYSTEM_PUSHBUTTON, false},
        {"clearChoice", nullptr, ROLE_SYSTEM_PUSHBUTTON, false},
        {"chosenCount", nullptr, kAnyRole, false},
        {"chosen", nullptr, ROLE_SYSTEM_LIST, false},
        {"chosen", "DE = Germany", ROLE_SYSTEM_LISTITEM, true},
        {"chosen", "NL = Netherlands", ROLE_SYSTEM_LISTITEM, false},
        {"logTitle", nullptr, kAnyRole, false},
        {"clearLog", nullptr, ROLE_SYSTEM_PUSHBUTTON, false},
        {"log", nullptr, ROLE_SYSTEM_TEXT, false},
        {"executable", nullptr, ROLE_SYSTEM_TEXT, false},
        {"browseExecutable", nullptr, ROLE_SYSTEM_PUSHBUTTON, false},
        {"configuration", nullptr, ROLE_SYSTEM_TEXT, false},
        {"browseConfiguration", nullptr, ROLE_SYSTEM_PUSHBUTTON, false},
        {"start", nullptr, ROLE_SYSTEM_PUSHBUTTON, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + (c.entry ? c.entry : ""));
        Held<IAccessible> object;
        ASSERT_EQ(::AccessibleObjectFromWindow(w.control(c.control), OBJID_CLIENT, IID_IAccessible, object.out()), S_OK);
        const LONG child = c.entry ? childOf(c.control, c.entry) : CHILDID_SELF;
        ASSERT_GT(child, -1);
        const Seen what = seen(*object.pointer, child);
        if (c.role != kAnyRole) {
            EXPECT_EQ(what.role, c.role);
        }
        EXPECT_EQ((what.state & STATE_SYSTEM_CHECKED) != 0, c.checked);
    }
    // Every entry of a list is a child of it.
    Held<IAccessible> left;
    ASSERT_EQ(::AccessibleObjectFromWindow(w.control("catalogue"), OBJID_CLIENT, IID_IAccessible, left.out()), S_OK);
    LONG count = 0;
    EXPECT_EQ(left->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 248);
}

// What the window raised, read back as a screen reader reads it: out of
// context, after the fact. A sentinel event, raised after an action, marks
// the end of what the action raised, since out-of-context events arrive in
// order: a late event cannot pass for none.
struct Raised {
    DWORD event;
    HWND source;
    LONG child;
};
std::vector<Raised> raised;
constexpr DWORD kSentinelEvent = EVENT_OBJECT_HELPCHANGE;
constexpr LONG kSentinelChild = 0x5e47;
bool sentinelSeen = false;

void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND source, LONG object, LONG child, DWORD, DWORD)
{
    if (event == kSentinelEvent) {
        sentinelSeen = sentinelSeen || child == kSentinelChild;
        return;
    }
    if (object != OBJID_CLIENT)
        return;
    raised.push_back({event, source, child});
}

class Events {
public:
    Events()
        : m_hook(::SetWinEventHook(EVENT_OBJECT_FOCUS, kSentinelEvent, nullptr, onEvent, ::GetCurrentProcessId(), 0,
              WINEVENT_OUTOFCONTEXT))
    {
    }
    ~Events() { ::UnhookWinEvent(m_hook); }
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;
    bool hooked() const { return m_hook != nullptr; }

    // Everything raised so far has arrived.
    static void settle(Win32Driver& w)
    {
        sentinelSeen = false;
        ::NotifyWinEvent(kSentinelEvent, w.window().handle(), OBJID_CLIENT, kSentinelChild);
        for (int i = 0; i < 1000 && !sentinelSeen; ++i) {
            w.pump();
            ::Sleep(5);
        }
        ASSERT_TRUE(sentinelSeen);
    }

private:
    HWINEVENTHOOK m_hook;
};

// The entries of `list` (counted from 1) that `event` was raised for.
std::vector<LONG> childrenRaised(DWORD event, HWND list)
{
    std::vector<LONG> children;
    for (const auto& what : raised) {
        if (what.event == event && what.source == list)
            children.push_back(what.child);
    }
    return children;
}

// A virtual list cannot know that a check changed: the window tells of
// exactly the entries that changed. And the current entry is told as it moves.
TEST_F(Accessibility, TheEntriesThatChangedAndTheCurrentEntryAreRaised)
{
    Events events;
    ASSERT_TRUE(events.hooked());
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* list;
        DWORD event;
        std::vector<LONG> children;
    };
    const Case cases[] = {
        {"a click on a check", [&] { w.clickCheck("catalogue", "AE = United Arab Emirates"); }, "catalogue",
            EVENT_OBJECT_STATECHANGE, {2}},
        {"Space, twice",
            [&] {
                w.spaceOn("catalogue", "AE = United Arab Emirates");
                w.spaceOn("catalogue", "AE = United Arab Emirates");
            },
            "catalogue", EVENT_OBJECT_STATECHANGE, {2, 2}},
        // The first and the last: not the 246 between, which a reader would queue.
        {"add checked, first and last checked",
            [&] {
                w.clickCheck("catalogue", "AD = Andorra");
                w.clickCheck("catalogue", "ZW = Zimbabwe");
                Events::settle(w);
                raised.clear();
                w.click("addChecked");
            },
            "catalogue", EVENT_OBJECT_STATECHANGE, {1, 248}},
        {"clear nodes, first and last checked",
            [&] {
                w.clickCheck("catalogue", "AD = Andorra");
                w.clickCheck("catalogue", "ZW = Zimbabwe");
                Events::settle(w);
                raised.clear();
                w.click("clearChoice");
            },
            "catalogue", EVENT_OBJECT_STATECHANGE, {1, 248}},
        // New entries in the chosen list are taken as they are: no check changed.
        {"add checked, nothing checked in the chosen list",
            [&] {
                w.clickCheck("catalogue", "SE = Sweden");
                Events::settle(w);
                raised.clear();
                w.click("addChecked");
            },
            "chosen", EVENT_OBJECT_STATECHANGE, {}},
        {"arrow down",
            [&] {
                w.press("start", VK_TAB);
                Events::settle(w);
                raised.clear();
                w.press("catalogue", VK_DOWN);
            },
            "catalogue", EVENT_OBJECT_FOCUS, {2}},
        {"end",
            [&] {
                w.press("start", VK_TAB);
                Events::settle(w);
                raised.clear();
                w.press("catalogue", VK_END);
            },
            "catalogue", EVENT_OBJECT_SELECTION, {248}},
    };
    for (const auto& c : cases) {
        createWindow();
        choose({"DE = Germany", "NL = Netherlands"});
        Events::settle(w);
        raised.clear();
        c.action();
        Events::settle(w);
        auto children = childrenRaised(c.event, w.control(c.list));
        // The list itself may raise some of these too; each entry counts once
        // per action of the user.
        if (c.event != EVENT_OBJECT_STATECHANGE)
            children.erase(std::unique(children.begin(), children.end()), children.end());
        EXPECT_EQ(children, c.children) << c.name;
        closeAfresh();
    }
}

// Nothing to meet while moving through the window: the announcer is hidden
// and empty but while it speaks.
TEST_F(Accessibility, TheAnnouncerIsHiddenAndEmptyButWhileItSpeaks)
{
    createWindow();
    HWND window = w.window().handle();
    // The one child that is not a control of the layout.
    HWND announcer = nullptr;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) == 0)
            announcer = child;
    }
    ASSERT_NE(announcer, nullptr);
    EXPECT_FALSE(::IsWindowVisible(announcer));
    EXPECT_EQ(::GetWindowTextLengthW(announcer), 0);
    w.clickCheck("catalogue", "SE = Sweden");
    EXPECT_TRUE(::IsWindowVisible(announcer));
    // Gone again once a reader has had the time to read it.
    for (int i = 0; i < 1000 && ::IsWindowVisible(announcer); ++i) {
        w.pump();
        ::Sleep(10);
    }
    EXPECT_FALSE(::IsWindowVisible(announcer));
    EXPECT_EQ(::GetWindowTextLengthW(announcer), 0);
}

} // namespace
} // namespace native_test
