#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torrc {

// Where a Tor Browser keeps its pieces, found from the torrc it reads:
// <root>/Browser/TorBrowser/Data/Tor/torrc.
struct TorBrowserLayout {
    std::filesystem::path browserFolder; // <root>/Browser, Tor's working folder
    std::filesystem::path torProgram;    // Browser/TorBrowser/Tor/tor (tor.exe on Windows)
    std::filesystem::path torLibraries;  // the folder Tor's own libraries are in
    std::filesystem::path defaults;      // torrc-defaults, beside torrc
    std::filesystem::path dataFolder;    // torrc's folder
};

// The layout around `torrc` when it sits where a Tor Browser keeps it (the
// folder names compared without regard to ASCII case, as Windows does);
// nullopt for a torrc anywhere else. Nothing is looked up on disk.
std::optional<TorBrowserLayout> torBrowserLayoutOf(const std::filesystem::path& torrc);

// Where Tor Browser is installed when nothing else says: Program Files on
// Windows; elsewhere the folder its archive unpacks to, in the home folder.
#ifdef _WIN32
inline constexpr std::string_view kUsualInstallFolder = "C:\\Program Files\\Tor Browser";
#else
inline constexpr std::string_view kUsualInstallFolder = "tor-browser";
#endif

// The Browser folder of the Tor Browser installed in `installFolder`, and
// torrc's folder in it, as text in the system's separators.
std::string browserFolderIn(std::string_view installFolder);
std::string dataFolderIn(std::string_view installFolder);

// The consensus Tor caches in its data folder, torrc's.
std::filesystem::path consensusFile(const std::filesystem::path& dataFolder);

// Where Tor Browser keeps Tor's geoip file, from torrc's folder, in the
// order to try them: that folder (up to version 15), then
// Browser/TorBrowser/Tor (since: two folders up, then Tor).
std::vector<std::filesystem::path> geoipPlaces(const std::filesystem::path& dataFolder);

} // namespace torrc
