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
    };
    for (const auto& c : cases) {
        form->clearChoice();
        view.take();
        type(c.typed);
        EXPECT_EQ(selected(), c.entry) << c.typed;
        EXPECT_EQ(view.take().back(), "selection " + c.entry) << c.typed;
    }
    EXPECT_TRUE(checkedEntries(List::Catalogue).empty());
    EXPECT_EQ(form->summaryText(window::Summary::Checked), "Select: 0");
}

TEST_F(Filter, NoMatchKeepsTheSelectionAndAnEmptyFilterClearsIt)
{
    type("kor");
    view.take();
    type("xyz");
    EXPECT_EQ(form->fieldText(Field::Filter), "korxyz");
    EXPECT_EQ(selected(), "KP = North Korea");
    EXPECT_TRUE(view.take().empty());

    form->filterTyped("");
    EXPECT_EQ(selected(), "none");
    EXPECT_EQ(view.take(), std::vector<std::string>{"selection none"});
}

TEST_F(Filter, SearchAgainSelectsTheFirstMatchOnceMore)
{
    type("de");
    view.take();
    form->searchAgain();
    EXPECT_EQ(view.take(), std::vector<std::string>{"selection BD = Bangladesh"});
}

// Each view lowers by its own locale's rules; the layer uses that alone.
TEST_F(Filter, LowersBothSidesWithTheViewsCasing)
{
    std::vector<std::string> lowered;
    auto with = services();
    // Turkish casing: capital I lowers to a dotless i (U+0131).
    with.lower = [&lowered](std::string_view text) {
        std::string out;
        for (const char c : text)
            out += c == 'I' ? std::string("\xC4\xB1") : std::string(1, c >= 'A' && c <= 'Z' ? char(c + 32) : c);
        lowered.emplace_back(text);
        return out;
    };
    open(with);
    form->filterTyped("FIJI");
    EXPECT_EQ(selected(), "none") << "fiji is not fıjı";
    EXPECT_EQ(lowered.back(), "FIJI");
    form->filterTyped("fiji");
    EXPECT_EQ(lowered.size(), 248u + 2u) << "entries are lowered once, the filter at each search";
    EXPECT_EQ(selected(), "FJ = Fiji");
}

} // namespace
