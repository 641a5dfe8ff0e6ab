#pragma once

#include <filesystem>
#include <string_view>

namespace relays {

// Whether a Windows path names a file on another machine or a device:
// \\server\share, \\?\UNC\..., \\.\..., and their \??\ forms. A local file in
// the long form (\\?\C:\...) is neither. Opening a share's file would
// authenticate to its host, unasked, with the user's credentials.
bool namesNetworkOrDevice(std::string_view windowsPath);

// What the background read may open: on Windows no network or device path;
// elsewhere every path.
bool mayReadInBackground(const std::filesystem::path& path);

} // namespace relays
