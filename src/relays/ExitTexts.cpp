/*
 * Words the exit counts for the user: a tooltip for one entry, whether to dim it, and the notice
 * for a whole choice of countries. Entries are reduced to their country code before the lookup,
 * where a country absent from the counts gives 0.
 */
#include "relays/ExitTexts.h"

#include "catalogue/Catalogue.h"

namespace relays {

namespace {

bool counted(const ExitCounts& counts)
{
    return counts.state == ExitCounts::State::Counted;
}

std::string consensusOf(const ExitCounts& counts)
{
    return "Tor's consensus of " + counts.consensusTime + " UTC";
}

} // namespace

std::string entryTooltip(const ExitCounts& counts, std::string_view entry)
{
    if (counts.state == ExitCounts::State::Unreadable)
        return "Tor's consensus could not be read";
    if (!counted(counts))
        return {};
    const int count = counts.count(catalogue::countryCode(entry));
    const std::string in = " in " + consensusOf(counts);
    if (count == 0)
        return "No exit relay" + in;
    if (count == 1)
        return "1 exit relay" + in;
    return std::to_string(count) + " exit relays" + in;
}

bool hasNoExit(const ExitCounts& counts, std::string_view entry)
{
    // False unless counted, so missing or unreadable data never passes for a country without
    // exits; startNotice relies on this to stay empty then.
    return counted(counts) && counts.count(catalogue::countryCode(entry)) == 0;
}

StartNotice startNotice(const ExitCounts& counts, const std::vector<std::string>& chosenEntries)
{
    StartNotice notice;
    std::string without;
    std::size_t withoutCount = 0;
    for (const auto& entry : chosenEntries) {
        if (!hasNoExit(counts, entry))
            continue;
        without += (without.empty() ? "" : ", ") + std::string(catalogue::countryCode(entry));
        ++withoutCount;
    }
    if (withoutCount == 0)
        return notice;
    notice.logLine = "No exit relay in: " + without + " (consensus of " + counts.consensusTime + " UTC)";
    // Two countries chosen and one without exits gives the log line alone; both without gives the
    // message too. An empty choice has already returned above, so 0 == 0 is never compared here.
    if (withoutCount == chosenEntries.size()) {
        notice.message = (chosenEntries.size() == 1 ? "The chosen country has no exit relay in "
                                                    : "None of the chosen countries has an exit relay in ")
            + consensusOf(counts) + ": Tor Browser will reach no site with this choice.";
    }
    return notice;
}

} // namespace relays
