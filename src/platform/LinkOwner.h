#pragma once

#include <filesystem>
#include <string_view>

namespace platform::files {

// Whether a Windows link (junction or symbolic link) owned by `owner` may be
// followed by `user`, both SIDs in their text form. The system's own
// accounts could change the file anyway; any other user's link would send
// the write where that user chose. An owner that could not be read is "".
inline bool followsLinkOf(std::string_view owner, std::string_view user)
{
    constexpr std::string_view kTrusted[] = {
        "S-1-5-32-544", // Administrators
        "S-1-5-18", // SYSTEM
        "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", // TrustedInstaller
    };
    if (owner.empty())
        return false;
    if (owner == user)
        return true;
    for (const std::string_view trusted : kTrusted)
        if (owner == trusted)
            return true;
    return false;
}

#ifdef _WIN32
// Whether the link (or any file) at `link` has an owner whose links are followed.
bool followsLinkAt(const std::filesystem::path& link);
#endif

} // namespace platform::files
