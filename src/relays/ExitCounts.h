#pragma once

#include "relays/Consensus.h"
#include "relays/Geoip.h"

#include <filesystem>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace relays {

// Tor's consensus and geoip files are a few MB; anything past this is not one
// of them, and is refused before it takes the memory.
inline constexpr std::uint64_t kMaxFileSize = std::uint64_t(64) << 20;

// How many relays of each country may carry traffic out of Tor, by the
// consensus Tor keeps on disk.
struct ExitCounts {
    enum class State {
        NotFound,   // no consensus or no geoip file: nothing to show
        Unreadable, // one of them is cut short, foreign or corrupted
        Counted,
    };

    State state = State::NotFound;
    // "2026-12-15 10:00", UTC, when counted.
    std::string consensusTime;
    // Country code (upper case; "??" for addresses outside every range) to
    // its count; countries without an exit relay are absent.
    std::map<std::string, int, std::less<>> byCountry;
    // When unreadable: which file, and what is wrong with it.
    std::string problem;

    // The count for a country code in any case; 0 when it has none.
    int count(std::string_view code) const;
};

// Relays with the Exit flag and without BadExit, per country of their IPv4
// address, as Tor counts them for ExitNodes.
ExitCounts countExits(const Consensus& consensus, const GeoipTable& geoip);

// Reads the consensus Tor keeps beside torrc (its data folder) and the geoip
// file Tor uses with it, and counts. `systemGeoip` is the last place to look
// for geoip (systemGeoipFile() unless a test gives another). Never throws:
// it runs off the event thread, and any bytes at all may be in those files.
ExitCounts readExitCounts(const std::filesystem::path& torrcPath);
ExitCounts readExitCounts(const std::filesystem::path& torrcPath, const std::filesystem::path& systemGeoip);

} // namespace relays
