/*
 * Checks the texts made from an ExitCounts: the tooltip and dimming of a country's entry, and the
 * log line and message shown at the start. The counts are built by hand through countedAt and
 * withState, so no file is read. Entries have the form "DE = Germany", of which the code before
 * the equals sign is looked up.
 */
#include "relays/ExitTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using relays::ExitCounts;
using State = relays::ExitCounts::State;

ExitCounts countedAt(std::string time, std::map<std::string, int, std::less<>> byCountry)
{
    ExitCounts counts;
    counts.state = State::Counted;
    counts.consensusTime = std::move(time);
    counts.byCountry = std::move(byCountry);
    return counts;
}

// Sets nothing but the state, so the time and the counts keep their defaults, as they would when
// no consensus was read.
ExitCounts withState(State state)
{
    ExitCounts counts;
    counts.state = state;
    return counts;
}

TEST(ExitTexts, TooltipTellsTheCountAndTheConsensus)
{
    const auto counts = countedAt("2026-12-15 10:00", {{"DE", 12}, {"NL", 1}});
    struct Case {
        std::string_view entry;
        std::string_view tooltip;
        bool dimmed;
    };
    // PN is not in the map, which counts as no exit relay and dims the entry. The bare "nl" shows
    // that an entry may be a code alone, in lower case.
    const Case cases[] = {
        {"DE = Germany", "12 exit relays in Tor's consensus of 2026-12-15 10:00 UTC", false},
        {"NL = Netherlands", "1 exit relay in Tor's consensus of 2026-12-15 10:00 UTC", false},
        {"PN = Pitcairn", "No exit relay in Tor's consensus of 2026-12-15 10:00 UTC", true},
        {"nl", "1 exit relay in Tor's consensus of 2026-12-15 10:00 UTC", false},
    };
    for (const auto& [entry, tooltip, dimmed] : cases) {
        EXPECT_EQ(relays::entryTooltip(counts, entry), tooltip) << entry;
        EXPECT_EQ(relays::hasNoExit(counts, entry), dimmed) << entry;
    }
}

TEST(ExitTexts, WithoutCountsNothingIsDimmed)
{
    // A country missing from the map means "no exit" only in the Counted state. In these two
    // nothing is known, so no entry is dimmed and no notice is given.
    for (const auto state : {State::NotFound, State::Unreadable}) {
        const auto counts = withState(state);
        EXPECT_EQ(relays::entryTooltip(counts, "PN = Pitcairn"),
            state == State::Unreadable ? "Tor's consensus could not be read" : "");
        EXPECT_FALSE(relays::hasNoExit(counts, "PN = Pitcairn"));
        const auto notice = relays::startNotice(counts, {"PN = Pitcairn", "VA = Holy See"});
        EXPECT_EQ(notice.logLine, "");
        EXPECT_EQ(notice.message, "");
    }
}

TEST(ExitTexts, StartNamesTheChosenCountriesWithoutExit)
{
    const auto counts = countedAt("2026-12-15 10:00", {{"DE", 12}, {"NL", 1}});
    struct Case {
        std::vector<std::string> chosen;
        std::string_view logLine;
        std::string_view message;
    };
    // One chosen country without an exit is enough for the log line, which keeps the order of
    // choice: VA, PN. The message needs all of them to be without one, so DE with its 12 relays
    // holds it back. An empty choice gives neither text.
    const Case cases[] = {
        {{}, "", ""},
        {{"DE = Germany", "NL = Netherlands"}, "", ""},
        {{"PN = Pitcairn", "DE = Germany", "VA = Holy See"},
            "No exit relay in: PN, VA (consensus of 2026-12-15 10:00 UTC)", ""},
        {{"VA = Holy See", "PN = Pitcairn"}, "No exit relay in: VA, PN (consensus of 2026-12-15 10:00 UTC)",
            "None of the chosen countries has an exit relay in Tor's consensus of 2026-12-15 10:00 UTC: "
            "Tor Browser will reach no site with this choice."},
        {{"PN = Pitcairn"}, "No exit relay in: PN (consensus of 2026-12-15 10:00 UTC)",
            "The chosen country has no exit relay in Tor's consensus of 2026-12-15 10:00 UTC: "
            "Tor Browser will reach no site with this choice."},
    };
    for (const auto& [chosen, logLine, message] : cases) {
        const auto notice = relays::startNotice(counts, chosen);
        EXPECT_EQ(notice.logLine, logLine) << testing::PrintToString(chosen);
        EXPECT_EQ(notice.message, message) << testing::PrintToString(chosen);
    }
}

} // namespace
