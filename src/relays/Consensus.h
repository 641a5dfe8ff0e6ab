#pragma once

#include "platform/Failure.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace relays {

// What a consensus says of one relay that matters for leaving the network:
// its IPv4 address (Tor's country of a relay comes from that alone) and two
// of its flags.
struct Relay {
    std::uint32_t ipv4 = 0;
    bool exit = false;
    bool badExit = false;
};

struct Consensus {
    // "2026-12-15 10:00": the valid-after time, which is UTC.
    std::string validAfter;
    std::vector<Relay> relays;
};

// A network-status consensus as Tor caches it (the microdescriptor flavour
// or the full one). Fails, with the reason, for bytes that are not one, that
// hold a malformed relay, or that end before the footer after the last relay.
platform::Expected<Consensus> parseConsensus(std::string_view bytes);

// "a.b.c.d" with four decimal parts of at most 255, as one number.
bool parseIpv4(std::string_view text, std::uint32_t& ipv4);

} // namespace relays
