/*
 * Tests the two lists of the layer: checking entries in the catalogue, adding them to the chosen
 * list, removing them from it and clearing the choice. Steps go in through the fixture's clicks
 * and the form's own methods, and results are mostly read from the fake view's screen, not from
 * the layer. A result that is right in the layer but was not reported therefore fails too, and
 * viewShowsTheLayer compares the rest.
 */
#include "LayerFixture.h"

#include "catalogue/Catalogue.h"
#include "platform/Platform.h"
#include "support/Bytes.h"

#include <algorithm>

namespace {

using window::Summary;
using window::List;
using Strings = std::vector<std::string>;

class NodeLists : public window_test::LayerFixture {
protected:
    void SetUp() override { open(); }
};

TEST_F(NodeLists, StartsWithTheCatalogueAndNothingChosen)
{
    // Stops the test on a mismatch, because the loop uses the same row number for both lists.
    ASSERT_EQ(form->count(List::Catalogue), catalogue::kEntryCount);
    for (std::size_t row = 0; row < catalogue::kEntryCount; ++row) {
        EXPECT_EQ(form->entry(List::Catalogue, row), catalogue::entries()[row]);
        EXPECT_FALSE(form->checked(List::Catalogue, row));
        if (row > 0) { // the list's own order is the catalogue's
            // Strictly less, so this rules out two equal neighbours as well as a wrong order.
            EXPECT_LT(entries(List::Catalogue)[row - 1], entries(List::Catalogue)[row]);
        }
    }
    EXPECT_EQ(form->count(List::Chosen), 0u);
    EXPECT_EQ(form->summaryText(Summary::Checked), "Select: 0");
    EXPECT_EQ(form->summaryText(Summary::Chosen), "Nodes: 0");
    EXPECT_EQ(selected(), "none");
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(NodeLists, EachCheckIsShownWithTheSummaryInListOrder)
{
    struct Case {
        Strings clicks; // a second click clears the check
        Strings shownChecked;
        std::string summary;
    };
    // The clicks are not in list order on purpose: ZW, NL, AD must give "Select: AD, NL, ZW". In
    // the fourth case Germany is clicked twice and only AD is left; in the last nothing is left,
    // and the summary shows 0 instead of codes.
    const Case cases[] = {
        {{"DE = Germany"}, {"DE = Germany"}, "Select: DE"},
        {{"DE = Germany", "AD = Andorra"}, {"AD = Andorra", "DE = Germany"}, "Select: AD, DE"},
        {{"ZW = Zimbabwe", "NL = Netherlands", "AD = Andorra"}, {"AD = Andorra", "NL = Netherlands", "ZW = Zimbabwe"},
            "Select: AD, NL, ZW"},
        {{"DE = Germany", "AD = Andorra", "DE = Germany"}, {"AD = Andorra"}, "Select: AD"},
        {{"DE = Germany", "DE = Germany"}, {}, "Select: 0"},
    };
    for (const auto& c : cases) {
        // Each case has to begin without checks, since a click on an entry still checked would
        // clear it.
        form->clearChoice();
        for (const auto& entry : c.clicks)
            click(List::Catalogue, entry);
        EXPECT_EQ(view.shownChecked(List::Catalogue), c.shownChecked) << c.summary;
        EXPECT_EQ(view.screen.checkedSummary, c.summary);
        EXPECT_TRUE(viewShowsTheLayer()) << c.summary;
    }
    // A check set to what it already is changes nothing.
    click(List::Catalogue, "DE = Germany");
    // The last case left Germany cleared, so the click above has checked it. The copy holds the
    // whole screen, not just the checks.
    const auto shown = view.screen;
    const auto& all = catalogue::entries();
    const auto germany = static_cast<std::size_t>(std::find(all.begin(), all.end(), "DE = Germany") - all.begin());
    // Row 0 is not checked and Germany is, so both calls ask for what is already there. An equal
    // screen shows that nothing was repainted differently, and the comparison with the layer shows
    // that nothing changed unreported.
    form->setChecked(List::Catalogue, 0, false);
    form->setChecked(List::Catalogue, germany, true);
    EXPECT_EQ(view.screen, shown);
    EXPECT_TRUE(viewShowsTheLayer());
}

TEST_F(NodeLists, AddCheckedAddsNewEntriesInOrderAndClearsEveryCheckAtOnce)
{
    struct Case {
        Strings before;
        Strings checked;
        Strings after;
    };
    // The first case checks NL before DE and still expects DE first, so the chosen list has its
    // own order and not that of the clicks. In the second and third cases Germany is already
    // chosen and must not appear twice. The fourth adds with nothing checked, which leaves the
    // list as it was.
    const Case cases[] = {
        {{}, {"NL = Netherlands", "DE = Germany"}, {"DE = Germany", "NL = Netherlands"}},
        {{"DE = Germany"}, {"DE = Germany", "AD = Andorra"}, {"AD = Andorra", "DE = Germany"}},
        {{"DE = Germany"}, {"DE = Germany"}, {"DE = Germany"}},
        {{"SE = Sweden"}, {}, {"SE = Sweden"}},
        // Checks far apart: every row between the first and the last is shown
        // as it is, not only the two ends.
        {{"CH = Switzerland"}, {"AD = Andorra", "CH = Switzerland", "NL = Netherlands", "ZW = Zimbabwe"},
            {"AD = Andorra", "CH = Switzerland", "NL = Netherlands", "ZW = Zimbabwe"}},
    };
    for (const auto& c : cases) {
        form->clearChoice();
        addToChosen(c.before);
        for (const auto& entry : c.checked)
            click(List::Catalogue, entry);
        // Adding the entries of before has cleared their checks again, so just the ones clicked
        // here may be left. If one had stayed checked, the click would have turned it off and the
        // case would test something else.
        ASSERT_EQ(view.shownChecked(List::Catalogue).size(), c.checked.size());
        form->addChecked();
        EXPECT_EQ(view.screen.chosen, c.after);
        EXPECT_TRUE(view.shownChecked(List::Catalogue).empty());
        EXPECT_TRUE(view.shownChecked(List::Chosen).empty());
        EXPECT_EQ(view.screen.checkedSummary, "Select: 0");
        // The count follows the entries in the list, not the number of checks: one entry chosen
        // before plus two checked, one of them the same, gives "Nodes: 2".
        EXPECT_EQ(view.screen.chosenCount, "Nodes: " + std::to_string(c.after.size()));
        EXPECT_TRUE(viewShowsTheLayer()) << c.after.size();
    }
}

TEST_F(NodeLists, RemoveCheckedTakesOutExactlyTheCheckedEntries)
{
    struct Case {
        Strings checked;
        Strings remaining;
    };
    // Written in list order, because the first case compares the screen with it unchanged.
    const Strings chosen = {"AD = Andorra", "DE = Germany", "NL = Netherlands", "SE = Sweden"};
    // Covers no check at all, checks with unchecked rows between them, the last row alone, and
    // every row, which must leave an empty list.
    const Case cases[] = {
        {{}, chosen},
        {{"AD = Andorra", "NL = Netherlands"}, {"DE = Germany", "SE = Sweden"}},
        {{"SE = Sweden"}, {"AD = Andorra", "DE = Germany", "NL = Netherlands"}},
        {chosen, {}},
    };
    for (const auto& c : cases) {
        form->clearChoice();
        addToChosen(chosen);
        for (const auto& entry : c.checked)
            click(List::Chosen, entry);
        // shownChecked goes through the rows from the top, so checked has to be written in list
        // order too.
        EXPECT_EQ(view.shownChecked(List::Chosen), c.checked);
        // Checks in the chosen list are theirs alone: the summary does not follow them.
        EXPECT_EQ(view.screen.checkedSummary, "Select: 0");
        form->removeChecked();
        EXPECT_EQ(view.screen.chosen, c.remaining);
        // The rows that stay move up to new numbers, and none of them may pick up the check of a
        // removed one.
        EXPECT_TRUE(view.shownChecked(List::Chosen).empty());
        EXPECT_EQ(view.screen.chosenCount, "Nodes: " + std::to_string(c.remaining.size()));
        EXPECT_TRUE(viewShowsTheLayer()) << c.remaining.size();
    }
}

TEST_F(NodeLists, ClearChoiceResetsTheChoiceButKeepsPathsAndLog)
{
    const std::string torrc = platform::utf8FromPath(dir / "torrc");
    testing_support::writeBytes(dir / "torrc", "ExitNodes {US}\n");
    addToChosen({"DE = Germany", "NL = Netherlands"});
    type(window::Field::Executable, "/opt/browser");
    type(window::Field::Configuration, torrc);
    form->start();
    // The log must hold these lines before the choice is cleared, or finding them afterwards would
    // prove nothing.
    ASSERT_EQ(view.screen.log, (Strings{"Nodes: {DE},{NL}", "Not checked by Tor: no Tor program beside torrc"}));
    // From here on each part that the clearing resets gets something to lose: a check in both
    // lists, a filter text and a selection.
    click(List::Catalogue, "SE = Sweden");
    click(List::Chosen, "DE = Germany");
    type(window::Field::Filter, "swe");
    ASSERT_EQ(view.screen.selection, form->catalogueSelection());
    // Without a selection at this point, the check for none after the clearing would pass by
    // itself.
    ASSERT_TRUE(view.screen.selection.has_value());

    form->clearChoice();

    EXPECT_TRUE(view.screen.chosen.empty());
    EXPECT_TRUE(view.shownChecked(List::Catalogue).empty());
    EXPECT_EQ(view.screen.selection, std::nullopt);
    EXPECT_EQ(view.screen.filter, "");
    EXPECT_EQ(view.screen.checkedSummary, "Select: 0");
    EXPECT_EQ(view.screen.chosenCount, "Nodes: 0");
    // The paths and the log must come through unchanged, while everything compared above went back
    // to its empty state.
    EXPECT_EQ(view.screen.executable, "/opt/browser");
    EXPECT_EQ(view.screen.configuration, torrc);
    EXPECT_EQ(view.screen.log, (Strings{"Nodes: {DE},{NL}", "Not checked by Tor: no Tor program beside torrc"}));
    EXPECT_TRUE(viewShowsTheLayer());
}

} // namespace
