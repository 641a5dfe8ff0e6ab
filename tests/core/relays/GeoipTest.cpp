#include "relays/Consensus.h"
#include "relays/Geoip.h"

#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using relays::GeoipTable;

// EXPECT and not ASSERT: gtest's ASSERT macros return without a value, so they cannot stand in a
// function that returns a number.
std::uint32_t address(std::string_view text)
{
    std::uint32_t ipv4 = 0;
    EXPECT_TRUE(relays::parseIpv4(text, ipv4)) << text;
    return ipv4;
}

TEST(Geoip, FindsTheRangeOfAnAddress)
{
    const auto table = GeoipTable::parse(testing_support::fixture("relays/geoip"));
    ASSERT_TRUE(table.ok()) << table.failure().text;
    EXPECT_EQ(table.value().size(), 6u);
    struct Case {
        std::string_view address;
        std::string_view country;
    };
    // Both ends of a range belong to it, so the cases sit on first and last addresses and one step
    // outside them.
    const Case cases[] = {
        {"0.0.0.0", "??"},     // below the first range
        {"0.255.255.255", "??"},
        {"1.0.0.0", "AU"},     // first address of the first range
        {"1.0.0.255", "AU"},   // its last
        {"1.0.1.0", "CN"},     // the next range starts right after
        {"1.0.3.255", "CN"},
        {"1.0.4.0", "??"},     // a gap between ranges
        {"1.0.4.255", "??"},
        {"1.0.5.0", "JP"},
        {"10.20.30.40", "??"}, // a range Tor knows no country for
        {"185.220.101.128", "DE"},
        {"255.255.255.254", "NL"}, // last address of the last range
        {"255.255.255.255", "??"}, // above it
    };
    for (const auto& [text, country] : cases)
        EXPECT_EQ(table.value().countryOf(address(text)), country) << text;
}

TEST(Geoip, TakesRangesInAnyOrderAndCodesInAnyCase)
{
    // Blanks around a line and CRLF ends are dropped, codes come back in upper case, and a digit
    // may be part of a code. 150 is found in 100 to 199 although that range is written after 200
    // to 299, and 300,300 is a range of one address.
    const auto table = GeoipTable::parse("  # indented comment\r\n"
                                         "\r\n"
                                         "200,299,de\r\n"
                                         "\t100,199,A1 \r\n"
                                         "300,300,Nl\r\n");
    ASSERT_TRUE(table.ok()) << table.failure().text;
    EXPECT_EQ(table.value().countryOf(150), "A1");
    EXPECT_EQ(table.value().countryOf(299), "DE");
    EXPECT_EQ(table.value().countryOf(300), "NL");
    EXPECT_EQ(table.value().countryOf(301), "??");
}

TEST(Geoip, RefusesWhatIsNotTorsTable)
{
    const std::string whole = testing_support::fixture("relays/geoip");
    struct Case {
        std::string name;
        std::string bytes;
        std::string_view reason;
    };
    const Case cases[] = {
        {"empty", "", "no range"},
        {"comments only", "# nothing here\n\n", "no range"},
        {"cut short inside a line", whole.substr(0, whole.size() - 5), "ends inside a line"},
        {"the IPv6 file", "2001:db8::,2001:db8::ffff,DE\n", "line 1 is not a range"},
        {"dotted addresses", "1.0.0.0,1.0.0.255,AU\n", "line 1 is not a range"},
        {"three-letter code", "1,2,DEU\n", "line 1 is not a range"},
        {"one-letter code", "1,2,D\n", "line 1 is not a range"},
        {"code with a symbol", "1,2,D-\n", "line 1 is not a range"},
        {"missing field", "# x\n1,2\n", "line 2 is not a range"},
        {"negative", "-1,2,DE\n", "line 1 is not a range"},
        {"beyond 32 bits", "1,4294967296,DE\n", "line 1 is not a range"},
        {"space inside", "1, 2,DE\n", "line 1 is not a range"},
        {"quoted form", "\"1\",\"2\",\"DE\"\n", "line 1 is not a range"},
        {"binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\n", 10), "line 1 is not a range"},
        {"backwards", "1,2,DE\n9,3,NL\n", "line 2 holds a range that ends before it starts"},
        {"overlap", "1,5,DE\n5,9,NL\n", "overlap"},
        {"overlap out of order", "10,20,DE\n1,10,NL\n", "overlap"},
    };
    for (const auto& [name, bytes, reason] : cases) {
        const auto table = GeoipTable::parse(bytes);
        ASSERT_FALSE(table.ok()) << name;
        EXPECT_NE(table.failure().text.find(reason), std::string::npos) << name << ": " << table.failure().text;
    }
}

// Debian's tor-geoipdb: a real table of some 400,000 ranges, checked against
// a plain reading of its lines.
TEST(Geoip, ReadsDebiansRealFile)
{
    const std::filesystem::path path = "/usr/share/tor/geoip";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is missing: it comes with Debian's tor-geoipdb package";
    const std::string bytes = testing_support::readBytes(path);
    const auto table = GeoipTable::parse(bytes);
    ASSERT_TRUE(table.ok()) << table.failure().text;

    struct Line {
        std::uint32_t low, high;
        std::string country;
    };
    std::vector<Line> lines;
    std::size_t at = 0;
    // This needs a line feed after the last line: without one, end would be npos and at would wrap
    // to 0. The assertion on the table comes first, and parse refuses text that ends inside a
    // line.
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        const std::string_view line(bytes.data() + at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const auto first = line.find(','), second = line.find(',', first + 1);
        Line parsed;
        std::from_chars(line.data(), line.data() + first, parsed.low);
        std::from_chars(line.data() + first + 1, line.data() + second, parsed.high);
        parsed.country = line.substr(second + 1);
        lines.push_back(parsed);
    }
    // A floor, so that the comparison cannot pass on a nearly empty file.
    ASSERT_GT(lines.size(), 100000u);
    EXPECT_EQ(table.value().size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); i += 97) {
        const auto& line = lines[i];
        EXPECT_EQ(table.value().countryOf(line.low), line.country) << line.low;
        EXPECT_EQ(table.value().countryOf(line.high), line.country) << line.high;
        // The last line has no successor, so the index is tested first. Looking at the next line
        // of the file takes its lines to be sorted by address.
        const bool gapAfter = i + 1 == lines.size() || lines[i + 1].low != line.high + 1;
        if (gapAfter && line.high != 0xFFFFFFFFu) {
            EXPECT_EQ(table.value().countryOf(line.high + 1), "??") << line.high + 1;
        }
    }
}

} // namespace
