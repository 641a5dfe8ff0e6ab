/*
 * Checks what a screen reader is given: the announcements that follow user actions, and the names
 * and labels in the layout table. Each announcement case opens a new form, prepares it, empties
 * the view's record and runs one action, so that the record holds just what this action said. The
 * layout cases open no form; they compare window::kControls with tables written out here. A
 * control added, renamed or tied to another label therefore needs its row here changed as well.
 */
#include "LayerFixture.h"

#include "support/Bytes.h"
#include "window/Layout.h"

#include "platform/Platform.h"

#include <algorithm>
#include <functional>

namespace {

using window::ControlKind;
using window::Field;
using window::List;
using Strings = std::vector<std::string>;

class Announcements : public window_test::LayerFixture {
protected:
    // Gives the fixture a form from the start; the test opens a new one for each case.
    void SetUp() override { open(); }
};

// What a screen reader is told after each user action, from a fresh window
// with AD and DE chosen; what the setup itself said is not counted.
TEST_F(Announcements, FollowTheUsersActionsWithTheirOutcome)
{
    const auto torrc = dir / "torrc";
    // An action that must stay silent has an empty list in said, which is compared as strictly as
    // the others.
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<void()> action;
        Strings said;
    };
    // Gives both paths Start needs, as if the user had edited them. The torrc named here is the
    // one the loop writes.
    const auto paths = [&](std::string executable) {
        form->pathEdited(Field::Executable, std::move(executable));
        form->pathEdited(Field::Configuration, platform::utf8FromPath(torrc));
    };
    // The lambdas reach the form through the fixture when they are called, so they act on the form
    // opened for their own case, not on the one that existed when this table was built. Setting a
    // check to the state it already has is silent, while adding or removing with nothing checked
    // still tells the unchanged count, 2.
    const Case cases[] = {
        {"check", [] {}, [&] { click(List::Catalogue, "NL = Netherlands"); }, {"NL = Netherlands checked"}},
        {"uncheck", [&] { click(List::Catalogue, "NL = Netherlands"); },
            [&] { click(List::Catalogue, "NL = Netherlands"); }, {"NL = Netherlands not checked"}},
        {"check in the chosen list", [] {}, [&] { click(List::Chosen, "DE = Germany"); }, {"DE = Germany checked"}},
        {"check set to what it is", [] {}, [&] { form->setChecked(List::Catalogue, 0, false); }, {}},
        {"add checked", [&] { click(List::Catalogue, "NL = Netherlands"); }, [&] { form->addChecked(); }, {"Nodes: 3"}},
        {"add checked, nothing checked", [] {}, [&] { form->addChecked(); }, {"Nodes: 2"}},
        {"remove checked", [&] { click(List::Chosen, "AD = Andorra"); }, [&] { form->removeChecked(); }, {"Nodes: 1"}},
        {"remove checked, nothing checked", [] {}, [&] { form->removeChecked(); }, {"Nodes: 2"}},
        {"clear nodes", [] {}, [&] { form->clearChoice(); }, {"Nodes: 0"}},
        {"start", [&] { paths("/opt/browser"); }, [&] { form->start(); },
            {"Nodes: {AD},{DE}. Not checked by Tor: no Tor program beside torrc"}},
        // Every line Start logs is heard: the log never has focus.
        {"start, excluded by torrc",
            [&] {
                // Replaces the text the loop has just written. AD and DE are both chosen but only
                // DE is excluded, so only DE may be named.
                testing_support::writeBytes(torrc, "ExitNodes {US}\nExcludeExitNodes {DE}\n");
                paths("/opt/browser");
            },
            [&] { form->start(); },
            {"Nodes: {AD},{DE}. Not checked by Tor: no Tor program beside torrc. Excluded by torrc: DE "
             "(ExcludeExitNodes)"}},
        // A failed Start shows its message box, which the screen reader reads.
        {"start without a path", [&] { paths(""); }, [&] { form->start(); }, {}},
        {"start, browser fails",
            [&] {
                paths("/opt/browser");
                // The failure stays in the shell until the loop resets it for the next case.
                shell->failure = platform::Failure{"no such program"};
            },
            [&] { form->start(); }, {}},
        {"filter, browse, clear log", [&] { view.fileAnswers = {"/opt/picked"}; },
            [&] {
                // Four actions share this case, so an announcement from one of them is enough to
                // fail it.
                form->filterTyped("ger");
                form->searchAgain();
                form->browseExecutable();
                form->clearLog();
            },
            {}},
    };
    for (const auto& c : cases) {
        // Written anew for each case, because the case with the exclusion leaves another text
        // behind.
        testing_support::writeBytes(torrc, "ExitNodes {US}\n");
        open();
        addToChosen({"AD = Andorra", "DE = Germany"});
        shell->failure.reset();
        c.setup();
        // Must stand between setup and action: choosing the countries and the setup's own clicks
        // are announced too.
        view.announcements.clear();
        c.action();
        EXPECT_EQ(view.announcements, c.said) << c.name;
    }
}

// What a screen reader says for each control, written out: a button heard
// as ">" or "..." tells nothing, and a label is read by its own text.
TEST(Layout, NamesEveryControlThatTakesFocusAsItIsHeard)
{
    using window::ControlId;
    // The names are written out instead of taken from the layout, which would only compare it with
    // itself.
    const std::pair<ControlId, std::string_view> heard[] = {
        {ControlId::CheckedSummary, ""},
        {ControlId::Catalogue, "Countries"},
        {ControlId::Filter, "Filter"},
        {ControlId::AddChecked, "Move right"},
        {ControlId::RemoveChecked, "Move left"},
        {ControlId::ClearChoice, "Clear nodes"},
        {ControlId::ChosenCount, ""},
        {ControlId::Chosen, "Exit countries"},
        {ControlId::LogTitle, ""},
        {ControlId::ClearLog, "Clear log"},
        {ControlId::Log, "Log"},
        {ControlId::Executable, "Path to firefox.exe"},
        {ControlId::BrowseExecutable, "Browse for firefox.exe"},
        {ControlId::Configuration, "Path to torrc"},
        {ControlId::BrowseConfiguration, "Browse for torrc"},
        {ControlId::Start, "Start"},
    };
    // The loop below looks at the controls listed here, so the equal count is what catches one
    // added to the layout without a name in this table.
    ASSERT_EQ(std::size(heard), window::kControls.size());
    for (const auto& [id, name] : heard) {
        const auto& control = window::control(id);
        EXPECT_EQ(control.accessibleName, name) << control.name;
        // Holds in both directions: a label with a name of its own fails, and so does any other
        // control without one.
        EXPECT_EQ(name.empty(), control.kind == ControlKind::Label) << control.name;
    }
}

// The loop runs over the layout, not over the ties, so a label given to a control that should have
// none is found too.
TEST(Layout, TiesEachListAndTheLogToTheLabelAboveIt)
{
    using window::ControlId;
    const std::pair<ControlId, ControlId> ties[] = {{ControlId::Catalogue, ControlId::CheckedSummary},
        {ControlId::Chosen, ControlId::ChosenCount}, {ControlId::Log, ControlId::LogTitle}};
    for (const auto& control : window::kControls) {
        const auto tie = std::find_if(std::begin(ties), std::end(ties), [&](const auto& t) { return t.first == control.id; });
        if (tie == std::end(ties)) {
            EXPECT_FALSE(control.label.has_value()) << control.name;
            continue;
        }
        // An assertion that ends the test, since the next line reads the label and may not do so
        // when there is none.
        ASSERT_TRUE(control.label.has_value()) << control.name;
        EXPECT_EQ(*control.label, tie->second) << control.name;
        const auto& label = window::control(tie->second);
        EXPECT_EQ(label.kind, ControlKind::Label);
        // Right above it, starting where it starts, and before it in the
        // tab order, where the native window takes a name from.
        EXPECT_EQ(label.left, control.left) << control.name;
        EXPECT_LE(label.top + label.height, control.top) << control.name;
        EXPECT_LT(window::indexOf(label.id), window::indexOf(control.id)) << control.name;
    }
}

} // namespace
