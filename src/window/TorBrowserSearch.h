#pragma once

#include "platform/UserFolders.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Finding Tor Browser where it is usually unpacked or installed.
namespace window {

// What the window's two boxes take from one Tor Browser.
struct TorBrowserFiles {
    std::string executable;
    std::string configuration;
};

// The places a Tor Browser folder usually is on this system, for these
// user folders; places of folders the system does not name are left out.
std::vector<std::filesystem::path> usualTorBrowserPlaces(const platform::UserFolders& folders);

// The browser and torrc of the Tor Browser in `folder`: one holding
// Browser/firefox(.exe) or Browser/start-tor-browser, and
// Browser/TorBrowser/Data/Tor/torrc. Nullopt for any other folder, and for
// one reached through a link of another user.
std::optional<TorBrowserFiles> torBrowserIn(const std::filesystem::path& folder);

// The Tor Browser folder that `file` sits in as its browser or its torrc;
// nullopt for a file anywhere else. Nothing is looked up on disk.
std::optional<std::filesystem::path> torBrowserHolding(const std::filesystem::path& file);

} // namespace window
