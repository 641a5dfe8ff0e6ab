/*
 * Applies Windows path rules to text on every platform, but to background reads only on Windows.
 */
#include "relays/NetworkPath.h"

#include "platform/Platform.h"
#include "platform/WindowsPath.h"

namespace relays {

bool namesNetworkOrDevice(std::string_view path)
{
    return platform::windows_path::namesNetworkOrDevice(path);
}

bool mayReadInBackground(const std::filesystem::path& path)
{
#ifdef _WIN32
    // The native path is already wide here, so nothing is converted.
    return !platform::windows_path::namesNetworkOrDevice(std::wstring_view(path.native()));
#else
    (void)path;
    return true;
#endif
}

} // namespace relays
