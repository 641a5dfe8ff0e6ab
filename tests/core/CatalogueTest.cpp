/*
 * Checks the country catalogue: the shape, order and uniqueness of its entries, and the two ways
 * between an entry and its code. Entries have the form "AD = Andorra"; one test walks the whole
 * list, the others try single codes in each direction.
 */
#include "catalogue/Catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace {

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which a
// non-ASCII byte can be.
std::string lowered(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

TEST(Catalogue, HoldsTheEntriesInCaseInsensitiveOrderWithUniqueCodes)
{
    const auto& entries = catalogue::entries();
    // ASSERT rather than EXPECT, since front() and back() below must not run on an empty list.
    ASSERT_EQ(entries.size(), 248u);
    EXPECT_EQ(entries.front(), "AD = Andorra");
    EXPECT_EQ(entries.back(), "ZW = Zimbabwe");
    std::set<std::string_view> codes;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].substr(2, 3), " = ") << entries[i];
        codes.insert(catalogue::countryCode(entries[i]));
        if (i > 0) {
            // Strictly less, so two entries that differ only in case fail too.
            EXPECT_LT(lowered(entries[i - 1]), lowered(entries[i]));
        }
    }
    EXPECT_EQ(codes.size(), entries.size());
}

TEST(Catalogue, CodeIsTakenByPosition)
{
    EXPECT_EQ(catalogue::countryCode("GB = United Kingdom"), "GB");
    EXPECT_EQ(catalogue::countryCode("XK = Kosovo"), "XK");
}

TEST(Catalogue, LooksUpCodesCaseSensitively)
{
    struct Case {
        std::string code;
        std::optional<std::string_view> entry;
    };
    // Only an exact two-letter match counts: "de", "D" and "DEU" find nothing although "DE" is
    // there.
    const Case cases[] = {
        {"DE", "DE = Germany"},
        {"de", std::nullopt},
        {"CD", "CD = Congo"},
        {"CG", "CG = Republic of the Congo"},
        {"ZW", "ZW = Zimbabwe"},
        {"XX", std::nullopt},
        {"D", std::nullopt},
        {"DEU", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalogue::entryForCode(c.code), c.entry) << c.code;
}

} // namespace
