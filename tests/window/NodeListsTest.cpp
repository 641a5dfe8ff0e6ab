#include "LayerFixture.h"

#include "catalogue/Catalogue.h"

#include <algorithm>

namespace {

using window::Label;
using window::ListBox;
using Strings = std::vector<std::string>;

class NodeLists : public window_test::LayerFixture {
protected:
    void SetUp() override { open(); }
};

// The notice for left rows first..last, named by their entries.
std::string leftChecks(std::string_view first, std::string_view last)
{
    const auto& all = catalogue::entries();
    const auto row = [&](std::string_view entry) { return std::to_string(std::find(all.begin(), all.end(), entry) - all.begin()); };
    return "checks Left " + row(first) + '-' + row(last);
}

TEST_F(NodeLists, StartsWithTheCatalogueAndNothingChosen)
{
    ASSERT_EQ(form->count(ListBox::Left), catalogue::kEntryCount);
    for (std::size_t row = 0; row < catalogue::kEntryCount; ++row) {
        EXPECT_EQ(form->entry(ListBox::Left, row), catalogue::entries()[row]);
        EXPECT_FALSE(form->checked(ListBox::Left, row));
        if (row > 0) { // the list's own order is the catalogue's
            EXPECT_LT(entries(ListBox::Left)[row - 1], entries(ListBox::Left)[row]);
        }
    }
    EXPECT_EQ(form->count(ListBox::Right), 0u);
    EXPECT_EQ(form->labelText(Label::Select), "Select: 0");
    EXPECT_EQ(form->labelText(Label::Nodes), "Nodes: 0");
    EXPECT_EQ(selected(), "none");
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(NodeLists, EachCheckRepaintsItsRowAndSetsTheSummaryInListOrder)
{
    struct Case {
        Strings clicks; // a second click clears the check
        std::string summary;
    };
    const Case cases[] = {
        {{"DE = Germany"}, "Select: DE"},
        {{"DE = Germany", "AD = Andorra"}, "Select: AD, DE"},
        {{"ZW = Zimbabwe", "NL = Netherlands", "AD = Andorra"}, "Select: AD, NL, ZW"},
        {{"DE = Germany", "AD = Andorra", "DE = Germany"}, "Select: AD"},
        {{"DE = Germany", "DE = Germany"}, "Select: 0"},
    };
    for (const auto& c : cases) {
        form->NoneButtonClick();
        view.take();
        for (const auto& entry : c.clicks)
            click(ListBox::Left, entry);
        EXPECT_EQ(form->labelText(Label::Select), c.summary) << c.clicks.size();
        const auto calls = view.take();
        ASSERT_EQ(calls.size(), 2 * c.clicks.size());
        EXPECT_EQ(calls[0].rfind("checks Left ", 0), 0u) << calls[0];
        EXPECT_EQ(calls.back(), "label Select: " + c.summary);
    }
    // A check set to what it already is changes nothing.
    form->setChecked(ListBox::Left, 0, false);
    EXPECT_TRUE(view.take().empty());
}

TEST_F(NodeLists, RightButtonAddsNewEntriesInOrderAndClearsEveryCheckAtOnce)
{
    struct Case {
        Strings before;
        Strings checked;
        Strings after;
        Strings calls;
    };
    const Case cases[] = {
        {{}, {"NL = Netherlands", "DE = Germany"}, {"DE = Germany", "NL = Netherlands"},
            {"right entries", leftChecks("DE = Germany", "NL = Netherlands"), "label Select: Select: 0", "label Nodes: Nodes: 2"}},
        {{"DE = Germany"}, {"DE = Germany", "AD = Andorra"}, {"AD = Andorra", "DE = Germany"},
            {"right entries", leftChecks("AD = Andorra", "DE = Germany"), "label Select: Select: 0", "label Nodes: Nodes: 2"}},
        {{"DE = Germany"}, {"DE = Germany"}, {"DE = Germany"}, {leftChecks("DE = Germany", "DE = Germany"), "label Select: Select: 0",
                                                                   "label Nodes: Nodes: 1"}},
        {{"SE = Sweden"}, {}, {"SE = Sweden"}, {"label Nodes: Nodes: 1"}},
    };
    for (const auto& c : cases) {
        form->NoneButtonClick();
        moveRight(c.before);
        for (const auto& entry : c.checked)
            click(ListBox::Left, entry);
        view.take();
        form->RightButtonClick();
        EXPECT_EQ(entries(ListBox::Right), c.after);
        EXPECT_EQ(view.take(), c.calls);
        EXPECT_TRUE(checkedEntries(ListBox::Left).empty());
    }
}

TEST_F(NodeLists, LeftButtonRemovesExactlyTheCheckedEntries)
{
    struct Case {
        Strings checked;
        Strings remaining;
    };
    const Strings chosen = {"AD = Andorra", "DE = Germany", "NL = Netherlands", "SE = Sweden"};
    const Case cases[] = {
        {{}, chosen},
        {{"AD = Andorra", "NL = Netherlands"}, {"DE = Germany", "SE = Sweden"}},
        {{"SE = Sweden"}, {"AD = Andorra", "DE = Germany", "NL = Netherlands"}},
        {chosen, {}},
    };
    for (const auto& c : cases) {
        form->NoneButtonClick();
        moveRight(chosen);
        for (const auto& entry : c.checked)
            click(ListBox::Right, entry);
        // Checks on the right are theirs alone: the summary does not follow them.
        EXPECT_EQ(form->labelText(Label::Select), "Select: 0");
        form->LeftButtonClick();
        EXPECT_EQ(entries(ListBox::Right), c.remaining);
        EXPECT_TRUE(checkedEntries(ListBox::Right).empty());
        EXPECT_EQ(form->labelText(Label::Nodes), "Nodes: " + std::to_string(c.remaining.size()));
    }
}

TEST_F(NodeLists, NoneButtonResetsTheChoiceButKeepsPathsAndLog)
{
    moveRight({"DE = Germany", "NL = Netherlands"});
    click(ListBox::Left, "SE = Sweden");
    click(ListBox::Right, "DE = Germany");
    form->FilterEditTyping("swe");
    form->editChanged(window::Edit::Executable, "/opt/browser");
    view.take();

    form->NoneButtonClick();

    EXPECT_EQ(view.take(), (Strings{"right entries", leftChecks("SE = Sweden", "SE = Sweden"), "label Select: Select: 0",
                               "selection none", "edit Filter: ", "label Select: Select: 0", "label Nodes: Nodes: 0"}));
    EXPECT_TRUE(entries(ListBox::Right).empty());
    EXPECT_TRUE(checkedEntries(ListBox::Left).empty());
    EXPECT_EQ(selected(), "none");
    EXPECT_EQ(form->editText(window::Edit::Filter), "");
    EXPECT_EQ(form->editText(window::Edit::Executable), "/opt/browser");
}

} // namespace
