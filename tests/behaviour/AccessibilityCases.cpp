// What a screen reader is told of the window, written once and run against
// every window: the names and descriptions it reads, and what it announces
// as the user acts.
#include "WindowDriver.h"

#include "platform/Platform.h"
#include "support/Bytes.h"
#include "support/MarkingProgram.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <functional>

namespace behaviour {

namespace {

using Strings = std::vector<std::string>;

class BehaviourAccessibility : public testing::Test {
protected:
    testing_support::TempDir dir;
    std::unique_ptr<WindowDriver> window = makeDriver();

    void choose(const Strings& chosen)
    {
        for (const auto& entry : chosen)
            window->clickCheck("catalogue", entry);
        window->click("addChecked");
    }
};

TEST_F(BehaviourAccessibility, EveryControlAndEntryHasItsNameAndDescription)
{
    window->open(dir.path());
    choose({"DE = Germany", "NL = Netherlands"});
    window->clickCheck("catalogue", "AD = Andorra");
    window->clickCheck("chosen", "DE = Germany");

    struct Case {
        const char* control; // "": the window
        const char* entry;   // "": the control itself
        std::string name, description;
        // A control with a hint may be described by it too, where the
        // toolkit takes hints for descriptions; it is never described
        // otherwise.
        bool hinted;
    };
    const Case cases[] = {
        {"", "", "Quellmark", "", false},
        {"checkedSummary", "", "Select: AD", "", false},
        // A list is named by what it holds and described by its label,
        // which tells its checks or its count.
        {"catalogue", "", "Countries", "Select: AD", false},
        {"catalogue", "AD = Andorra", "AD = Andorra", "", false},
        {"catalogue", "AE = United Arab Emirates", "AE = United Arab Emirates", "", false},
        {"catalogue", "ZW = Zimbabwe", "ZW = Zimbabwe", "", false},
        {"filter", "", "Filter", "Filter", true},
        {"addChecked", "", "Move right", "Move right", true},
        {"removeChecked", "", "Move left", "Move left", true},
        {"clearChoice", "", "Clear nodes", "Clear nodes", true},
        {"chosenCount", "", "Nodes: 2", "", false},
        {"chosen", "", "Exit countries", "Nodes: 2", false},
        {"chosen", "DE = Germany", "DE = Germany", "", false},
        {"chosen", "NL = Netherlands", "NL = Netherlands", "", false},
        {"logTitle", "", "Log", "", false},
        {"clearLog", "", "Clear log", "Clear log", true},
        // Its label only repeats its name: no description.
        {"log", "", "Log", "", false},
        {"executable", "", "Path to firefox.exe", "Path to firefox.exe", true},
        {"browseExecutable", "", "Browse for firefox.exe", "Browse for firefox.exe", true},
        {"configuration", "", "Path to torrc", "Path to torrc", true},
        {"browseConfiguration", "", "Browse for torrc", "Browse for torrc", true},
        {"start", "", "Start", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.entry);
        EXPECT_EQ(window->accessibleName(c.control, c.entry), c.name);
        const std::string description = window->accessibleDescription(c.control, c.entry);
        if (c.hinted && description.empty())
            continue;
        EXPECT_EQ(description, c.description);
    }

    // The descriptions follow the state; the names stay.
    window->clickCheck("catalogue", "AD = Andorra");
    window->clickCheck("catalogue", "ZW = Zimbabwe");
    window->click("removeChecked"); // DE, checked above
    EXPECT_EQ(window->accessibleDescription("catalogue"), "Select: ZW");
    EXPECT_EQ(window->accessibleDescription("chosen"), "Nodes: 1");
    EXPECT_EQ(window->accessibleName("catalogue"), "Countries");
    EXPECT_EQ(window->accessibleName("chosen"), "Exit countries");
    EXPECT_EQ(window->accessibleName("chosenCount"), "Nodes: 1");
    window->close();
}

// A check changed is said with the entry; the buttons of the lists say the
// count of the chosen list; nothing else is said.
TEST_F(BehaviourAccessibility, ChecksAndTheButtonsOfTheListsAreAnnounced)
{
    struct Case {
        const char* name;
        std::function<void(WindowDriver&)> action;
        Strings said;
    };
    const Case cases[] = {
        {"check in the catalogue", [](WindowDriver& w) { w.clickCheck("catalogue", "SE = Sweden"); },
            {"SE = Sweden checked"}},
        {"check in the chosen list", [](WindowDriver& w) { w.clickCheck("chosen", "NL = Netherlands"); },
            {"NL = Netherlands checked"}},
        {"check and uncheck by Space",
            [](WindowDriver& w) {
                w.clickEntry("chosen", "DE = Germany");
                w.press("chosen", WindowDriver::Key::Space);
                w.press("chosen", WindowDriver::Key::Space);
            },
            {"DE = Germany checked", "DE = Germany not checked"}},
        {"add checked",
            [](WindowDriver& w) {
                w.clickCheck("catalogue", "SE = Sweden");
                w.takeAnnouncements();
                w.click("addChecked");
            },
            {"Nodes: 3"}},
        // One count, not the 248 checks that changed, which a screen reader
        // would queue and stall on.
        {"add checked, first and last checked",
            [](WindowDriver& w) {
                w.clickCheck("catalogue", "AD = Andorra");
                w.clickCheck("catalogue", "ZW = Zimbabwe");
                w.takeAnnouncements();
                w.click("addChecked");
            },
            {"Nodes: 4"}},
        {"clear nodes, first and last checked",
            [](WindowDriver& w) {
                w.clickCheck("catalogue", "AD = Andorra");
                w.clickCheck("catalogue", "ZW = Zimbabwe");
                w.takeAnnouncements();
                w.click("clearChoice");
            },
            {"Nodes: 0"}},
        {"remove checked",
            [](WindowDriver& w) {
                w.clickCheck("chosen", "DE = Germany");
                w.takeAnnouncements();
                w.click("removeChecked");
            },
            {"Nodes: 1"}},
        // The same count twice is said twice: the user hears that nothing moved.
        {"add checked twice, nothing checked",
            [](WindowDriver& w) {
                w.click("addChecked");
                w.click("addChecked");
            },
            {"Nodes: 2", "Nodes: 2"}},
        {"remove checked, nothing checked", [](WindowDriver& w) { w.click("removeChecked"); }, {"Nodes: 2"}},
        {"clear nodes", [](WindowDriver& w) { w.click("clearChoice"); }, {"Nodes: 0"}},
        {"moving through a list, typing a path, clearing the log",
            [](WindowDriver& w) {
                w.clickEntry("catalogue", "AD = Andorra");
                w.press("catalogue", WindowDriver::Key::Down);
                w.press("chosen", WindowDriver::Key::End);
                w.type("executable", "/opt/browser");
                w.click("clearLog");
            },
            {}},
    };
    for (const auto& c : cases) {
        testing_support::TempDir folder;
        window->open(folder.path());
        choose({"DE = Germany", "NL = Netherlands"});
        window->takeAnnouncements();
        c.action(*window);
        EXPECT_EQ(window->takeAnnouncements(), c.said) << c.name;
        window->close();
    }
}

// Start says its log line once it worked; a failed Start says nothing, its
// message box speaks for itself.
TEST_F(BehaviourAccessibility, StartIsAnnouncedWithItsLogLineOnlyWhenItWorked)
{
    const auto torrc = dir / "torrc";
    testing_support::writeBytes(torrc, "ExitNodes {US}\n");
    const auto browser = testing_support::makeMarkingBrowser(dir.path());
    window->open(dir.path());
    choose({"DE = Germany", "NL = Netherlands"});
    window->takeAnnouncements();

    window->click("start"); // no paths
    EXPECT_EQ(window->takeMessages().size(), 1u);
    EXPECT_EQ(window->takeAnnouncements(), Strings{});
    EXPECT_EQ(window->logLines(), Strings{});

    window->paste("executable", platform::utf8FromPath(browser));
    window->paste("configuration", platform::utf8FromPath(torrc));
    window->takeAnnouncements();
    window->click("start");
    EXPECT_EQ(window->takeMessages(), Strings{});
    EXPECT_EQ(window->takeAnnouncements(),
        Strings{"Nodes: {DE},{NL}. Not checked by Tor: no Tor program beside torrc"});
    EXPECT_EQ(window->logLines(), (Strings{"Nodes: {DE},{NL}", "Not checked by Tor: no Tor program beside torrc"}));
    EXPECT_TRUE(testing_support::waitForFile(dir / "started", std::chrono::seconds(20)));
    window->close();
}

} // namespace

} // namespace behaviour
