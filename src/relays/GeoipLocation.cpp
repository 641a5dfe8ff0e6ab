#include "relays/GeoipLocation.h"

#include "platform/Platform.h"
#include "relays/NetworkPath.h"
#include "torrc/IncludedFiles.h"
#include "torrc/TorBrowserLayout.h"
#include "torrc/TorrcOptions.h"

#include <cstdint>
#include <string_view>

namespace relays {

namespace {

constexpr std::string_view kOption = "GeoIPFile";

// Tor Browser's torrc is a few hundred bytes: one of several MiB is not its,
// and the read that looks for the option, asked for by no click, stops there.
constexpr std::uint64_t kMaxTorrcSize = std::uint64_t(4) << 20;

// A GeoIPFile line names the file, unless Tor refuses it or it names
// nothing; one cleared with '/' leaves Tor's default places.
void readOption(const torrc::OptionLine& option, std::optional<std::string>& found)
{
    if (torrc::optionName(option.key) != kOption)
        return;
    if (option.key.starts_with('/'))
        found.reset();
    else if (option.wellFormed && !option.value.empty())
        found = option.value;
}

} // namespace

std::optional<std::string> geoipFileOption(const torrc::TorrcText& text)
{
    std::optional<std::string> found;
    if (!torrc::isUtf16(text.encoding))
        torrc::forEachOptionInText(text, [&found](const torrc::OptionLine& option) { readOption(option, found); });
    return found;
}

std::optional<std::string> geoipFileOptionIn(const std::filesystem::path& torrcPath)
{
    auto bytes = platform::readFile(torrcPath, kMaxTorrcSize);
    if (!bytes)
        return std::nullopt;
    const auto text = torrc::parseTorrc(std::move(bytes.value()));
    if (!text || torrc::isUtf16(text.value().encoding))
        return std::nullopt;
    const auto layout = torrc::torBrowserLayoutOf(torrcPath);
    std::optional<std::string> found;
    // Includes are read as Start reads them, and opened only where this
    // read, asked for by no click, may go. One that cannot be read stops
    // Tor's reading too: what was set before it stands.
    torrc::forEachOptionWithIncludes(
        torrcPath, text.value(), layout ? std::optional(layout->browserFolder) : std::nullopt,
        [&found](const std::filesystem::path&, const torrc::OptionLine& option, bool) {
            readOption(option, found);
            return true;
        },
        {}, mayReadInBackground);
    return found;
}

std::vector<std::filesystem::path> geoipCandidates(const std::filesystem::path& torrcPath,
    const std::optional<std::string>& geoipFileOption, const std::filesystem::path& systemFile)
{
    const auto dataFolder = torrcPath.parent_path();
    std::vector<std::filesystem::path> candidates;
    // Tor Browser writes the whole path; a relative one is taken from the
    // data folder as the likeliest place.
    if (geoipFileOption)
        candidates.push_back(dataFolder / platform::pathFromUtf8(*geoipFileOption));
    for (auto& place : torrc::geoipPlaces(dataFolder))
        candidates.push_back(std::move(place));
    if (!systemFile.empty())
        candidates.push_back(systemFile);
    return candidates;
}

std::filesystem::path systemGeoipFile()
{
#ifdef __linux__
    return "/usr/share/tor/geoip"; // Debian's tor-geoipdb, and Tor's own default there
#else
    return {};
#endif
}

} // namespace relays
