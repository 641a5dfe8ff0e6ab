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

// The notice for left rows first..last, named by their entries.
std::string leftChecks(std::string_view first, std::string_view last)
{
    const auto& all = catalogue::entries();
    const auto row = [&](std::string_view entry) { return std::to_string(std::find(all.begin(), all.end(), entry) - all.begin()); };
    return "checks catalogue " + row(first) + '-' + row(last);
}

TEST_F(NodeLists, StartsWithTheCatalogueAndNothingChosen)
{
    ASSERT_EQ(form->count(List::Catalogue), catalogue::kEntryCount);
    for (std::size_t row = 0; row < catalogue::kEntryCount; ++row) {
        EXPECT_EQ(form->entry(List::Catalogue, row), catalogue::entries()[row]);
        EXPECT_FALSE(form->checked(List::Catalogue, row));
        if (row > 0) { // the list's own order is the catalogue's
            EXPECT_LT(entries(List::Catalogue)[row - 1], entries(List::Catalogue)[row]);
        }
    }
    EXPECT_EQ(form->count(List::Chosen), 0u);
    EXPECT_EQ(form->summaryText(Summary::Checked), "Select: 0");
    EXPECT_EQ(form->summaryText(Summary::Chosen), "Nodes: 0");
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
        form->clearChoice();
        view.take();
        for (const auto& entry : c.clicks)
            click(List::Catalogue, entry);
        EXPECT_EQ(form->summaryText(Summary::Checked), c.summary) << c.clicks.size();
        const auto calls = view.take();
        ASSERT_EQ(calls.size(), 2 * c.clicks.size());
        EXPECT_EQ(calls[0].rfind("checks catalogue ", 0), 0u) << calls[0];
        EXPECT_EQ(calls.back(), "summary checked: " + c.summary);
    }
    // A check set to what it already is changes nothing.
    form->setChecked(List::Catalogue, 0, false);
    EXPECT_TRUE(view.take().empty());
}

TEST_F(NodeLists, AddCheckedAddsNewEntriesInOrderAndClearsEveryCheckAtOnce)
{
    struct Case {
        Strings before;
        Strings checked;
        Strings after;
        Strings calls;
    };
    const Case cases[] = {
        {{}, {"NL = Netherlands", "DE = Germany"}, {"DE = Germany", "NL = Netherlands"},
            {"chosen entries", leftChecks("DE = Germany", "NL = Netherlands"), "summary checked: Select: 0", "summary chosen: Nodes: 2"}},
        {{"DE = Germany"}, {"DE = Germany", "AD = Andorra"}, {"AD = Andorra", "DE = Germany"},
            {"chosen entries", leftChecks("AD = Andorra", "DE = Germany"), "summary checked: Select: 0", "summary chosen: Nodes: 2"}},
        {{"DE = Germany"}, {"DE = Germany"}, {"DE = Germany"}, {leftChecks("DE = Germany", "DE = Germany"), "summary checked: Select: 0",
                                                                   "summary chosen: Nodes: 1"}},
        {{"SE = Sweden"}, {}, {"SE = Sweden"}, {"summary chosen: Nodes: 1"}},
    };
    for (const auto& c : cases) {
        form->clearChoice();
        moveRight(c.before);
        for (const auto& entry : c.checked)
            click(List::Catalogue, entry);
        view.take();
        form->addChecked();
        EXPECT_EQ(entries(List::Chosen), c.after);
        EXPECT_EQ(view.take(), c.calls);
        EXPECT_TRUE(checkedEntries(List::Catalogue).empty());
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
        form->clearChoice();
        moveRight(chosen);
        for (const auto& entry : c.checked)
            click(List::Chosen, entry);
        // Checks on the right are theirs alone: the summary does not follow them.
        EXPECT_EQ(form->summaryText(Summary::Checked), "Select: 0");
        form->removeChecked();
        EXPECT_EQ(entries(List::Chosen), c.remaining);
        EXPECT_TRUE(checkedEntries(List::Chosen).empty());
        EXPECT_EQ(form->summaryText(Summary::Chosen), "Nodes: " + std::to_string(c.remaining.size()));
    }
}

TEST_F(NodeLists, ClearChoiceResetsTheChoiceButKeepsPathsAndLog)
{
    const std::string torrc = platform::utf8FromPath(dir / "torrc");
    testing_support::writeBytes(dir / "torrc", "ExitNodes {US}\n");
    moveRight({"DE = Germany", "NL = Netherlands"});
    form->pathEdited(window::Field::Executable, "/opt/browser");
    form->pathEdited(window::Field::Configuration, torrc);
    form->start();
    ASSERT_EQ(form->logLines(), Strings{"Nodes: {DE},{NL}"});
    click(List::Catalogue, "SE = Sweden");
    click(List::Chosen, "DE = Germany");
    form->filterTyped("swe");
    view.take();

    form->clearChoice();

    EXPECT_EQ(view.take(), (Strings{"chosen entries", leftChecks("SE = Sweden", "SE = Sweden"), "summary checked: Select: 0",
                               "selection none", "field Filter: ", "summary checked: Select: 0", "summary chosen: Nodes: 0"}));
    EXPECT_TRUE(entries(List::Chosen).empty());
    EXPECT_TRUE(checkedEntries(List::Catalogue).empty());
    EXPECT_EQ(selected(), "none");
    EXPECT_EQ(form->fieldText(window::Field::Filter), "");
    EXPECT_EQ(form->fieldText(window::Field::Executable), "/opt/browser");
    EXPECT_EQ(form->fieldText(window::Field::Configuration), torrc);
    EXPECT_EQ(form->logLines(), Strings{"Nodes: {DE},{NL}"});
}

} // namespace
