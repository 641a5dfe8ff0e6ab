#pragma once

#include <filesystem>
#include <optional>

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

} // namespace torrc
