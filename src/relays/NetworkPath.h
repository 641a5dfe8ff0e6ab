#pragma once

#include <filesystem>
#include <string_view>

namespace relays {

// Whether a Windows path names a file on another machine or a device:
// \\server\share, \\?\UNC\..., \\.\..., \\?\GLOBALROOT\..., their \??\ forms,
// and any component named CON, NUL, COM1 and the like. A local file in the
// long form (\\?\C:\...) is neither.
bool namesNetworkOrDevice(std::string_view windowsPath);

// What the background read may open: on Windows no network or device path;
// elsewhere every path.
bool mayReadInBackground(const std::filesystem::path& path);

} // namespace relays
