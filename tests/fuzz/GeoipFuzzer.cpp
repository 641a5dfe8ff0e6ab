// Any bytes as Tor's geoip file, and as a torrc naming one. Reading the
// table either refuses the bytes with a reason, or finds each range's
// country at both of its ends and "??" just outside it where no range is.
#include "FuzzCheck.h"

#include "relays/Geoip.h"
#include "relays/GeoipLocation.h"
#include "torrc/TorrcText.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz_support::check;

struct Range {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::string country;
};

// Worked out here on its own, for input the table accepted: each line that
// is not blank or a comment is "low,high,cc" within blanks.
std::vector<Range> rangesOf(std::string_view bytes)
{
    std::vector<Range> ranges;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        line = line.substr(first, line.find_last_not_of(" \t") + 1 - first);
        const auto comma = line.find(','), second = line.find(',', comma + 1);
        Range range;
        std::from_chars(line.data(), line.data() + comma, range.low);
        std::from_chars(line.data() + comma + 1, line.data() + second, range.high);
        for (char c : line.substr(second + 1))
            range.country += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        ranges.push_back(range);
    }
    return ranges;
}

void checkTable(std::string_view bytes)
{
    const auto table = relays::GeoipTable::parse(bytes);
    if (!table.ok()) {
        check(!table.failure().text.empty(), "a refused table comes with a reason");
        return;
    }
    auto ranges = rangesOf(bytes);
    check(table.value().size() == ranges.size() && !ranges.empty(), "one range per line that is not a comment");
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.low < b.low; });
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const auto& range = ranges[i];
        check(range.low <= range.high, "no range ends before it starts");
        check(i == 0 || ranges[i - 1].high < range.low, "no two ranges overlap");
        check(table.value().countryOf(range.low) == range.country, "a range's first address is in its country");
        check(table.value().countryOf(range.high) == range.country, "a range's last address is in its country");
        const bool gapBefore = range.low > 0 && (i == 0 || ranges[i - 1].high != range.low - 1);
        if (gapBefore)
            check(table.value().countryOf(range.low - 1) == "??", "an address in no range is ??");
        const bool gapAfter
            = range.high < 0xFFFFFFFFu && (i + 1 == ranges.size() || ranges[i + 1].low != range.high + 1);
        if (gapAfter)
            check(table.value().countryOf(range.high + 1) == "??", "an address in no range is ??");
    }
}

void checkOption(std::string_view bytes)
{
    const auto text = torrc::parseTorrc(std::string(bytes));
    if (!text.ok())
        return;
    const auto value = relays::geoipFileOption(text.value());
    if (!value)
        return;
    check(!value->empty(), "an empty value names no file");
    // Without quotes, continued lines or CRs (which Tor drops) the value is
    // text of the file.
    if (bytes.find_first_of("\"\\\r") == std::string_view::npos) {
        check(bytes.find(*value) != std::string_view::npos, "an unquoted value is taken as written");
        check(value->find_first_of("#\r\n") == std::string::npos, "an unquoted value ends at a comment or line end");
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        check(!blank(value->front()) && !blank(value->back()), "an unquoted value has no blank ends");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkTable(bytes);
    checkOption(bytes);
    return 0;
}
