#pragma once

#include "torrc/TorrcText.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace relays {

// The value of the last GeoIPFile option of `text` (the last one is the one
// Tor uses), read by torrc's grammar; nullopt when no line gives one.
std::optional<std::string> geoipFileOption(const torrc::TorrcText& text);
// The same among all the options Tor reads from the torrc at `torrcPath` and
// the files it includes; nothing when torrc cannot be read or is larger than
// any torrc of Tor Browser (4 MiB). Includes are walked as Start walks them,
// up to the first that cannot be read, and only where mayReadInBackground
// allows.
std::optional<std::string> geoipFileOptionIn(const std::filesystem::path& torrcPath);

// Where Tor's geoip file may be, in the order to try them: the file torrc
// names, then Tor Browser's places for it (torrc::geoipPlaces), then
// `systemFile` unless it is empty.
std::vector<std::filesystem::path> geoipCandidates(const std::filesystem::path& torrcPath,
    const std::optional<std::string>& geoipFileOption, const std::filesystem::path& systemFile);

// The geoip file of the system's own tor package where there is one, for a
// Tor Browser that has none of its own; empty elsewhere.
std::filesystem::path systemGeoipFile();

} // namespace relays
