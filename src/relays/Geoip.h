#pragma once

#include "platform/Failure.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace relays {

// Tor's table of IPv4 ranges and the country each belongs to.
class GeoipTable {
public:
    // Lines "INTIPLOW,INTIPHIGH,CC" (addresses as decimal numbers), with "#"
    // comments and blank lines. Fails, with the reason, for any other line,
    // for ranges that overlap, for bytes that end inside a line (a file cut
    // short) and for a table without a range.
    static platform::Expected<GeoipTable> parse(std::string_view bytes);

    // The upper-case code of the range holding `ipv4`, or "??" outside
    // every range, as Tor has it.
    std::string_view countryOf(std::uint32_t ipv4) const;

    std::size_t size() const { return m_ranges.size(); }

private:
    struct Range {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::array<char, 2> country{};
    };

    std::vector<Range> m_ranges;
};

} // namespace relays
