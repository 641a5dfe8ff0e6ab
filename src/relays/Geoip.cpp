/*
 * Parses lines of "low,high,country" into a table of address ranges and looks up the country of an
 * address in it. Parsing leaves the ranges sorted by their low end and free of overlaps, and the
 * binary search in countryOf depends on both. Any malformed line fails the whole table, so no
 * partly read one is handed out.
 */
#include "relays/Geoip.h"

#include "text/Ascii.h"
#include "text/LineReader.h"

#include <algorithm>
#include <string>

namespace relays {

namespace {

constexpr std::string_view kUnknown = "??";

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view line)
{
    return text::trim(line, isSpace);
}

// A decimal number up to `separator`, which is consumed with it. A plain
// loop: std::from_chars took a third of the time of reading the table.
bool takeNumber(std::string_view& rest, char separator, std::uint32_t& number)
{
    constexpr std::size_t kMostDigits = 10; // 4294967295
    std::uint64_t value = 0;
    std::size_t at = 0;
    // Reads up to 11 digits, one more than allowed, so that a number too long is noticed; 11
    // digits still fit in 64 bits. 4294967296 has only ten and is refused by its value instead.
    for (; at < rest.size() && at <= kMostDigits && rest[at] >= '0' && rest[at] <= '9'; ++at)
        value = value * 10 + static_cast<std::uint64_t>(rest[at] - '0');
    if (at == 0 || at > kMostDigits || value > 0xFFFFFFFFu || at == rest.size() || rest[at] != separator)
        return false;
    number = static_cast<std::uint32_t>(value);
    rest.remove_prefix(at + 1);
    return true;
}

// Tor's codes are letters, "??" for unknown, and a few with digits ("A1").
bool takeCountry(std::string_view rest, std::array<char, 2>& country)
{
    // Must be exactly what is left of the line, so a further field after the code is refused.
    // Lower case is stored as upper case.
    if (rest.size() != 2)
        return false;
    for (std::size_t i = 0; i < 2; ++i) {
        const char c = text::upperAscii(rest[i]);
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '?'))
            return false;
        country[i] = c;
    }
    return true;
}

platform::Failure atLine(std::size_t number, std::string_view what)
{
    return platform::Failure{"line " + std::to_string(number) + " " + std::string(what)};
}

} // namespace

platform::Expected<GeoipTable> GeoipTable::parse(std::string_view bytes)
{
    // Empty input passes here and fails further down, for holding no range.
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r')
        return platform::Failure{"it ends inside a line, as a file cut short does"};

    GeoipTable table;
    // Tor's lines average 24 bytes or more: one allocation for the table.
    table.m_ranges.reserve(bytes.size() / 24);
    text::LineReader reader(bytes);
    std::size_t number = 0;
    while (const auto read = reader.next()) {
        ++number;
        std::string_view line = trimmed(*read);
        if (line.empty() || line.front() == '#')
            continue;
        Range range;
        if (!takeNumber(line, ',', range.low) || !takeNumber(line, ',', range.high)
            || !takeCountry(line, range.country))
            return atLine(number, "is not a range of IPv4 addresses and a country code");
        if (range.low > range.high)
            return atLine(number, "holds a range that ends before it starts");
        table.m_ranges.push_back(range);
    }
    if (table.m_ranges.empty())
        return platform::Failure{"it holds no range of addresses"};

    const auto byLow = [](const Range& a, const Range& b) { return a.low < b.low; };
    // The check is one linear pass, which spares a file already in order the sort.
    if (!std::is_sorted(table.m_ranges.begin(), table.m_ranges.end(), byLow))
        std::sort(table.m_ranges.begin(), table.m_ranges.end(), byLow);
    // Comparing neighbours is enough once sorted: if each range ends before the next starts, no
    // two further apart can meet. Both ends belong to a range, so 1-10 and 10-20 overlap.
    const auto overlap = std::adjacent_find(table.m_ranges.begin(), table.m_ranges.end(),
        [](const Range& a, const Range& b) { return b.low <= a.high; });
    if (overlap != table.m_ranges.end())
        return platform::Failure{"two of its ranges overlap, the first at " + std::to_string(overlap->low)};
    return table;
}

std::string_view GeoipTable::countryOf(std::uint32_t ipv4) const
{
    // The last range starting at or below the address is the only one that
    // may hold it.
    const auto after = std::upper_bound(m_ranges.begin(), m_ranges.end(), ipv4,
        [](std::uint32_t address, const Range& range) { return address < range.low; });
    // Every range starts above the address, or the table is empty; stepping back from here would
    // leave the vector.
    if (after == m_ranges.begin())
        return kUnknown;
    const Range& range = *(after - 1);
    // The address falls in a gap: with 10-20 and 30-40, address 25 finds 10-20, which ends before
    // it.
    if (ipv4 > range.high)
        return kUnknown;
    // Points into the table's own storage, so the view is valid only as long as the table is.
    return {range.country.data(), range.country.size()};
}

} // namespace relays
