// Any bytes as Tor's cached consensus. Reading either refuses them with a
// reason, or gives a well-formed time and one relay per r line before the
// footer, and counting them gives every exit relay a country.
#include "FuzzCheck.h"

#include "relays/Consensus.h"
#include "relays/ExitCounts.h"
#include "relays/Geoip.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzz_support::check;

// Worked out here on its own: relay lines are those whose first word is "r",
// up to the first line whose first word is "directory-footer".
std::size_t relayLines(std::string_view bytes)
{
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            continue;
        line.remove_prefix(start);
        const auto word = line.substr(0, line.find_first_of(" \t"));
        if (word == "directory-footer")
            break;
        if (word == "r")
            ++count;
    }
    return count;
}

bool timeShaped(std::string_view time)
{
    constexpr std::string_view kShape = "0000-00-00 00:00";
    if (time.size() != kShape.size())
        return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = time[i] >= '0' && time[i] <= '9';
        if (kShape[i] == '0' ? !digit : time[i] != kShape[i])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto read = relays::parseConsensus(bytes);
    if (!read.ok()) {
        check(!read.failure().text.empty(), "a refused consensus comes with a reason");
        return 0;
    }
    const auto& consensus = read.value();
    check(bytes.find("network-status-version") < bytes.find_first_of("\r\n"), "a consensus starts as one");
    check(timeShaped(consensus.validAfter), "the valid-after time is YYYY-MM-DD HH:MM");
    check(consensus.relays.size() == relayLines(bytes), "one relay per r line before the footer");

    static const auto geoip = relays::GeoipTable::parse("0,2147483647,AA\n2147483648,3221225471,BB\n");
    const auto counts = relays::countExits(consensus, geoip.value());
    std::size_t exits = 0;
    for (const auto& relay : consensus.relays)
        exits += relay.exit && !relay.badExit ? 1 : 0;
    std::size_t counted = 0;
    for (const auto& [country, count] : counts.byCountry) {
        check(country == "AA" || country == "BB" || country == "??", "every relay has a country of the table or ??");
        check(count > 0, "only countries with an exit relay are listed");
        counted += static_cast<std::size_t>(count);
    }
    check(counted == exits, "every relay with Exit and without BadExit is counted once");
    return 0;
}
