/*
 * Feeds consensus texts to parseConsensus and checks the time, addresses and flags it reads, or
 * the reason it gives for a refusal. The texts are a stored fixture, whole or cut short, or are
 * put together by consensus() from a head, relay lines and a foot. Each result is asked for ok()
 * before its value is used. The last test turns to parseIpv4 and to what it leaves in its output
 * argument on failure.
 */
#include "relays/Consensus.h"

#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using relays::parseConsensus;

constexpr std::string_view kHead = "network-status-version 3 microdesc\n"
                                   "vote-status consensus\n"
                                   "valid-after 2026-12-15 10:00:00\n"
                                   "known-flags BadExit Exit Fast Guard Running Stable Valid\n";
constexpr std::string_view kRelay = "r Relay AAAAAAAAAAAAAAAAAAAAAAAAAAA 2026-12-15 09:12:40 192.0.2.1 9001 0\n"
                                    "s Exit Running Valid\n";
constexpr std::string_view kFoot = "directory-footer\n"
                                   "bandwidth-weights Wbd=0\n";

// A caller's own head replaces kHead whole, so it has to bring its own version and valid-after
// lines. The foot is added in any case, which is why the texts without a footer are cut from the
// fixture instead.
std::string consensus(std::string_view relays, std::string_view head = kHead)
{
    return std::string(head) + std::string(relays) + std::string(kFoot);
}

TEST(Consensus, ReadsTimeAddressesAndFlagsOfTheFixture)
{
    const auto read = parseConsensus(testing_support::fixture("relays/cached-microdesc-consensus"));
    ASSERT_TRUE(read.ok()) << read.failure().text;
    EXPECT_EQ(read.value().validAfter, "2026-12-15 10:00");
    const auto& relays = read.value().relays;
    ASSERT_EQ(relays.size(), 9u);
    // 185.220.101.7, its IPv6 "a" line passed over; the flags of its "s" line.
    EXPECT_EQ(relays[0].ipv4, 0xB9DC6507u);
    EXPECT_TRUE(relays[0].exit);
    EXPECT_FALSE(relays[0].badExit);
    // A relay with BadExit keeps its Exit flag here: leaving such relays out is the business of
    // countExits.
    EXPECT_TRUE(relays[2].exit && relays[2].badExit);
    EXPECT_FALSE(relays[4].exit);
    EXPECT_FALSE(relays[5].exit || relays[5].badExit) << "a relay without an s line has no flag";
}

TEST(Consensus, TakesTheAddressThirdFromTheEnd)
{
    struct Case {
        std::string_view line;
        std::uint32_t ipv4;
    };
    const Case cases[] = {
        {"r A AAAA 2026-12-15 09:12:40 192.0.2.1 9001 0", 0xC0000201u},
        // The full flavour has a digest before the date.
        {"r A AAAA BBBB 2026-12-15 09:12:40 0.0.0.0 443 80", 0u},
        {"r\tA AAAA  2026-12-15 09:12:40\t255.255.255.255 9001 0  ", 0xFFFFFFFFu},
    };
    for (const auto& [line, ipv4] : cases) {
        const auto read = parseConsensus(consensus(std::string(line) + "\n"));
        ASSERT_TRUE(read.ok()) << line << ": " << read.failure().text;
        ASSERT_EQ(read.value().relays.size(), 1u);
        EXPECT_EQ(read.value().relays[0].ipv4, ipv4) << line;
    }
}

TEST(Consensus, ReadsWordsWithinAnyBlanks)
{
    const auto read = parseConsensus(
        consensus("r A AAAA 2026-12-15 09:12:40 192.0.2.1 9001 0\r\n\t s  BadExit\tExit \r\n",
            "network-status-version 3\r\n  valid-after\t2026-12-15 10:00:00 \r\n"));
    ASSERT_TRUE(read.ok()) << read.failure().text;
    EXPECT_EQ(read.value().validAfter, "2026-12-15 10:00");
    ASSERT_EQ(read.value().relays.size(), 1u);
    EXPECT_TRUE(read.value().relays[0].exit && read.value().relays[0].badExit);
}

TEST(Consensus, RefusesWhatIsNotAWholeConsensus)
{
    const std::string whole = testing_support::fixture("relays/cached-microdesc-consensus");
    struct Case {
        std::string name;
        std::string bytes;
        std::string_view reason;
    };
    const Case cases[] = {
        {"empty", "", "does not start as a consensus"},
        {"another document", "@type bridge-network-status 1.2\n" + consensus(kRelay), "does not start as a consensus"},
        {"version 2", consensus(kRelay, "network-status-version 2\nvalid-after 2026-12-15 10:00:00\n"),
            "does not start as a consensus"},
        {"cut short before the footer", whole.substr(0, whole.find("directory-footer")), "ends before the footer"},
        {"cut short inside a relay", whole.substr(0, whole.size() / 2), "ends before the footer"},
        {"no valid-after", consensus(kRelay, "network-status-version 3 microdesc\n"), "no valid-after time"},
        {"malformed valid-after", consensus(kRelay, "network-status-version 3\nvalid-after 2026-13-15 10:00:00\n"),
            "line 2 holds a malformed valid-after time"},
        {"valid-after without seconds", consensus(kRelay, "network-status-version 3\nvalid-after 2026-12-15 10:00\n"),
            "line 2 holds a malformed valid-after time"},
        {"second valid-after", consensus(std::string("valid-after 2026-12-15 11:00:00\n") + std::string(kRelay)),
            "line 5 gives a second valid-after time"},
        {"address out of range", consensus("r A AAAA 2026-12-15 09:12:40 192.0.2.256 9001 0\n"),
            "line 5 is not a relay's r line"},
        {"address with three parts", consensus("r A AAAA 2026-12-15 09:12:40 192.0.2 9001 0\n"),
            "line 5 is not a relay's r line"},
        {"IPv6 in place of IPv4", consensus("r A AAAA 2026-12-15 09:12:40 2001:db8::1 9001 0\n"),
            "line 5 is not a relay's r line"},
        {"too few fields", consensus("r A 2026-12-15 09:12:40 192.0.2.1 9001 0\n"), "line 5 is not a relay's r line"},
        {"flags before any relay", consensus("s Exit Running\n"), "line 5 gives flags before any relay"},
    };
    for (const auto& [name, bytes, reason] : cases) {
        const auto read = parseConsensus(bytes);
        ASSERT_FALSE(read.ok()) << name;
        EXPECT_NE(read.failure().text.find(reason), std::string::npos) << name << ": " << read.failure().text;
    }
}

TEST(Consensus, ReadsIpv4AsTorWritesIt)
{
    struct Case {
        std::string_view text;
        bool ok;
        std::uint32_t ipv4;
    };
    const Case cases[] = {
        {"1.2.3.4", true, 0x01020304u},
        {"255.255.255.255", true, 0xFFFFFFFFu},
        {"0.0.0.0", true, 0u},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1.2.3.256", false, 0},
        {"1.2.3.1000", false, 0},
        {"1..3.4", false, 0},
        {"1.2.3.4 ", false, 0},
        {"-1.2.3.4", false, 0},
        {"", false, 0},
    };
    for (const auto& [text, ok, ipv4] : cases) {
        // 7 is the expected address of no case, so it shows both mistakes: a success that writes
        // nothing, and a failure that overwrites the caller's value.
        std::uint32_t read = 7;
        EXPECT_EQ(relays::parseIpv4(text, read), ok) << text;
        EXPECT_EQ(read, ok ? ipv4 : 7u) << text;
    }
}

} // namespace
