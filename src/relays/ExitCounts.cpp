#include "relays/ExitCounts.h"

#include "platform/Platform.h"
#include "relays/GeoipLocation.h"
#include "relays/NetworkPath.h"
#include "text/Ascii.h"
#include "torrc/TorBrowserLayout.h"

#include <exception>
#include <optional>

namespace relays {

namespace {

ExitCounts withState(ExitCounts::State state, std::string problem = {})
{
    ExitCounts counts;
    counts.state = state;
    counts.problem = std::move(problem);
    return counts;
}

// A read failure names its file already; a parse failure does not.
ExitCounts unreadable(const platform::Failure& readFailure)
{
    return withState(ExitCounts::State::Unreadable, readFailure.text);
}

ExitCounts unreadable(const std::filesystem::path& path, const std::string& reason)
{
    return withState(ExitCounts::State::Unreadable, platform::isolated(platform::utf8FromPath(path)) + ": " + reason);
}

// The first candidate that exists, read. One that exists but cannot be read
// is reported rather than passed over for a place Tor does not use.
struct GeoipFile {
    std::filesystem::path path;
    platform::Expected<std::string> bytes = platform::Failure{"no geoip file", true};
};

GeoipFile findGeoip(const std::filesystem::path& torrcPath, const std::filesystem::path& systemGeoip)
{
    GeoipFile file;
    const auto option = geoipFileOptionIn(torrcPath);
    // The file Tor would use is out of reach: another would give wrong counts.
    if (option && !mayReadInBackground(platform::pathFromUtf8(*option)))
        return file;
    for (auto& candidate : geoipCandidates(torrcPath, option, systemGeoip)) {
        if (!mayReadInBackground(candidate))
            break;
        file.bytes = platform::readFile(candidate, kMaxFileSize);
        file.path = std::move(candidate);
        if (file.bytes || !file.bytes.failure().notFound)
            break;
    }
    return file;
}

ExitCounts read(const std::filesystem::path& torrcPath, const std::filesystem::path& systemGeoip)
{
    // Nothing the user pressed asks for these reads: a torrc on a share shows no counts.
    if (!mayReadInBackground(torrcPath))
        return withState(ExitCounts::State::NotFound);
    const auto consensusPath = torrc::consensusFile(torrcPath.parent_path());
    auto consensusBytes = platform::readFile(consensusPath, kMaxFileSize);
    if (!consensusBytes) {
        if (consensusBytes.failure().notFound)
            return withState(ExitCounts::State::NotFound);
        return unreadable(consensusBytes.failure());
    }
    auto geoip = findGeoip(torrcPath, systemGeoip);
    if (!geoip.bytes) {
        if (geoip.bytes.failure().notFound)
            return withState(ExitCounts::State::NotFound);
        return unreadable(geoip.bytes.failure());
    }

    const auto consensus = parseConsensus(consensusBytes.value());
    if (!consensus)
        return unreadable(consensusPath, consensus.failure().text);
    const auto table = GeoipTable::parse(geoip.bytes.value());
    if (!table)
        return unreadable(geoip.path, table.failure().text);
    return countExits(consensus.value(), table.value());
}

} // namespace

int ExitCounts::count(std::string_view code) const
{
    const auto found = byCountry.find(text::upperAscii(code));
    return found == byCountry.end() ? 0 : found->second;
}

ExitCounts countExits(const Consensus& consensus, const GeoipTable& geoip)
{
    ExitCounts counts;
    counts.state = ExitCounts::State::Counted;
    counts.consensusTime = consensus.validAfter;
    for (const auto& relay : consensus.relays) {
        if (!relay.exit || relay.badExit)
            continue;
        const auto country = geoip.countryOf(relay.ipv4);
        auto found = counts.byCountry.find(country);
        if (found == counts.byCountry.end())
            found = counts.byCountry.emplace(std::string(country), 0).first;
        ++found->second;
    }
    return counts;
}

ExitCounts readExitCounts(const std::filesystem::path& torrcPath, const std::filesystem::path& systemGeoip)
{
    try {
        return read(torrcPath, systemGeoip);
    } catch (const std::exception& error) {
        // Only memory can run out here (a huge file in place of Tor's).
        return withState(ExitCounts::State::Unreadable, error.what());
    }
}

} // namespace relays
