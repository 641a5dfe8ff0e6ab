/*
 * Pins how the text of an Exit value becomes catalogue entries and how entries become text again.
 * splitExitItems cuts the text into items, chosenEntriesFromExit keeps those that are known codes,
 * unreadExitItems names what was not understood, and exitValue joins codes with bars. The last
 * test sends the whole catalogue through both directions.
 */
#include "settings/ExitValue.h"

#include "catalogue/Catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;

struct SplitCase {
    std::string_view name;
    std::string_view value;
    std::vector<std::string> items;
};

class ExitItems : public testing::TestWithParam<SplitCase> {};

TEST_P(ExitItems, AreSplitAtBarsAndBlanks)
{
    EXPECT_EQ(settings::splitExitItems(GetParam().value), GetParam().items);
}

// Blanks beside a bar belong to it, so " DE | NL" has no empty item, while "||" holds one. A bar
// at the very end adds an empty item, but not when a blank follows it. \x01 is a blank and \xFF is
// text, so bytes must not be compared as signed numbers. The sv suffix keeps what stands behind
// the NUL in the input.
INSTANTIATE_TEST_SUITE_P(Values, ExitItems, testing::Values(
    SplitCase{"Empty", "", {}},
    SplitCase{"OnlyBlanks", " \t\r\n\x01", {}},
    SplitCase{"One", "DE", {"DE"}},
    SplitCase{"Bars", "DE|NL|SE", {"DE", "NL", "SE"}},
    SplitCase{"BlanksAroundBars", " DE |\tNL\x01| SE ", {"DE", "NL", "SE"}},
    SplitCase{"BlanksSeparate", "DE NL\tSE\r\nAT", {"DE", "NL", "SE", "AT"}},
    SplitCase{"EmptyBetweenBars", "DE||NL", {"DE", "", "NL"}},
    SplitCase{"EmptyBetweenBlankedBars", "DE | | NL", {"DE", "", "NL"}},
    SplitCase{"LeadingBar", "|DE", {"", "DE"}},
    SplitCase{"TrailingBar", "DE|", {"DE", ""}},
    SplitCase{"TrailingBarThenBlank", "DE| ", {"DE"}},
    SplitCase{"OnlyBar", "|", {"", ""}},
    SplitCase{"Quoted", "\"DE\"|\"NL\"", {"DE", "NL"}},
    SplitCase{"QuotedBlankAndBar", "\"D E|N\"|SE", {"D E|N", "SE"}},
    SplitCase{"DoubledQuote", "\"D\"\"E\"", {"D\"E"}},
    SplitCase{"EmptyQuoted", "\"\"|DE", {"", "DE"}},
    SplitCase{"UnterminatedQuote", "\"DE|NL ", {"DE|NL "}},
    SplitCase{"TextAfterClosingQuote", "\"DE\"NL", {"DE", "NL"}},
    SplitCase{"QuoteInsidePlainItem", "D\"E", {"D\"E"}},
    SplitCase{"NulEndsValue", "DE|NL\0|SE"sv, {"DE", "NL"}},
    SplitCase{"HighBytesAreText", "\xC3\x9C\xC3\x9C|\xFF", {"\xC3\x9C\xC3\x9C", "\xFF"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExitEntries, AreKnownTwoCharacterCodesInOrderWithRepeats)
{
    // XX is unknown, D and DEU have the wrong length, de the wrong case. NL is a known code but
    // stands behind a semicolon that starts a comment.
    const std::vector<std::string_view> expected = {"SE = Sweden", "DE = Germany", "DE = Germany"};
    EXPECT_EQ(settings::chosenEntriesFromExit("SE|XX|D|DEU|de|\"DE\" DE| ; NL"), expected);
}

TEST(ExitEntries, UnreadItemsAreNamedAsWritten)
{
    struct Case {
        std::string_view value;
        std::vector<std::string> unread;
    };
    // Quotes make DE|NL one item, reported with its quotes; empty items are not reported. A
    // semicolon starts a comment at the start of an item, but in "DE; x" it belongs to the item
    // before it.
    const Case cases[] = {
        {"DE|NL", {}},
        {"de|nl", {"de", "nl"}},
        {"\"DE|NL\"", {"\"DE|NL\""}},
        {"\"DE\" XX||D DEU", {"XX", "D", "DEU"}},
        {"DE ; germany, nl", {}},
        {"DE; x", {"DE;", "x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings::unreadExitItems(c.value), c.unread) << c.value;
}

TEST(ExitValue, JoinsCodesWithBars)
{
    EXPECT_EQ(settings::exitValue({}), "");
    EXPECT_EQ(settings::exitValue({"DE = Germany"}), "DE");
    EXPECT_EQ(settings::exitValue({"DE = Germany", "NL = Netherlands", "SE = Sweden"}), "DE|NL|SE");
}

TEST(ExitValue, ReadsBackAsEveryCatalogueEntry)
{
    const auto& all = catalogue::entries();
    const std::vector<std::string> entries(all.begin(), all.end());
    // This holds as long as each catalogue code leads back to its own entry.
    EXPECT_EQ(settings::chosenEntriesFromExit(settings::exitValue(entries)),
        std::vector<std::string_view>(all.begin(), all.end()));
}

} // namespace
