/*
 * Tests how text typed in the filter moves the catalogue's selection. The text goes to the layer
 * one character at a time, and the tests then look at the selected entry, the calls the view
 * recorded and its announcements. Since both records pile up, a test empties them just before the
 * step it wants to judge.
 */
#include "LayerFixture.h"

namespace {

using window::Field;
using window::List;

class Filter : public window_test::LayerFixture {
protected:
    void SetUp() override { open(); }

    // Typing one character after another, as the view reports each.
    void type(std::string_view text)
    {
        // Appends to the text the layer already holds, so the filter must be empty for the result
        // to equal text. Characters here are bytes: an accented letter in UTF-8 arrives in two
        // steps, the first ending in half a letter.
        for (const char c : text)
            form->filterTyped(form->fieldText(Field::Filter) + c);
    }
};

TEST_F(Filter, SelectsTheFirstEntryContainingTheTextInAnyCase)
{
    struct Case {
        std::string typed;
        std::string entry;
    };
    // The first match in list order wins: "ge" finds Argentina before Germany. Code and name both
    // count, so "ch" finds Switzerland by its code. The literal for Curacao is split because the
    // "a" after the escape would be read as one more hex digit.
    const Case cases[] = {
        {"de", "BD = Bangladesh"},
        {"ge", "AR = Argentina"},
        {"kor", "KP = North Korea"},
        {"congo", "CD = Congo"},
        {" ", "AD = Andorra"},
        {"=", "AD = Andorra"},
        {"CH", "CH = Switzerland"},
        {"ch", "CH = Switzerland"},
        {"zimbabwe", "ZW = Zimbabwe"},
        // Folded alike in every locale, accents as the catalogue's plain letters.
        {"India", "IN = India"},
        {"INDIA", "IN = India"},
        {"iran", "IR = Iran"},
        {"\xC4\xB0ndia", "IN = India"},
        {"R\xC3\xA9union", "RE = Reunion"},
        {"RE\xCC\x81UNION", "RE = Reunion"},
        {"Cura\xC3\xA7"
         "ao",
            "CW = Curacao"},
        {"\xC3\x85"
         "land",
            "AX = Aland"},
        {"\xC3\xA5"
         "LAND",
            "AX = Aland"},
    };
    for (const auto& c : cases) {
        // Empties the filter for the next case, as type adds to what is there; the take after it
        // drops the calls this caused.
        form->clearChoice();
        view.take();
        type(c.typed);
        EXPECT_EQ(selected(), c.entry) << c.typed;
        // Only the last call is compared, because earlier characters may have selected other
        // entries on the way.
        EXPECT_EQ(view.take().back(), "selection " + c.entry) << c.typed;
    }
    EXPECT_TRUE(checkedEntries(List::Catalogue).empty());
    EXPECT_EQ(form->summaryText(window::Summary::Checked), "Select: 0");
}

// A partial match typed on the way is no match of the whole text.
TEST_F(Filter, NoMatchSelectsNothingAndSaysSo)
{
    for (const std::string typed : {"xyz", "C\xC3\xB4te d'Ivoire", "T\xC3\xBCrkiye"}) {
        form->clearChoice();
        type(typed);
        view.take();
        view.announcements.clear();
        // Searches for the whole text with both records empty, so what follows comes from this
        // search alone.
        form->searchAgain();
        EXPECT_EQ(selected(), "none") << typed;
        EXPECT_EQ(view.take(), std::vector<std::string>{"selection none"}) << typed;
        EXPECT_EQ(view.announcements, std::vector<std::string>{"No country matches the filter"}) << typed;
    }
    // An empty filter selects nothing, although every entry would contain an empty text.
    form->filterTyped("");
    EXPECT_EQ(selected(), "none");
    EXPECT_EQ(view.take(), std::vector<std::string>{"selection none"});
}

TEST_F(Filter, SearchAgainSelectsTheFirstMatchOnceMore)
{
    type("de");
    view.take();
    form->searchAgain();
    // The selection is reported again even though the row is the same as before.
    EXPECT_EQ(view.take(), std::vector<std::string>{"selection BD = Bangladesh"});
}

} // namespace
