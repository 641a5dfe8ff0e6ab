#include "relays/NetworkPath.h"

#include "platform/Platform.h"

namespace relays {

namespace {

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool isDriveRoot(std::string_view rest)
{
    const char drive = static_cast<char>(rest.empty() ? 0 : rest[0] | 0x20);
    return rest.size() >= 2 && drive >= 'a' && drive <= 'z' && rest[1] == ':'
        && (rest.size() == 2 || isSeparator(rest[2]));
}

} // namespace

bool namesNetworkOrDevice(std::string_view path)
{
    if (path.size() < 2)
        return false;
    // \??\ is the system's own prefix, which the file functions also take.
    const bool ntPrefix = path.size() >= 4 && isSeparator(path[0]) && path[1] == '?' && path[2] == '?'
        && isSeparator(path[3]);
    if (!ntPrefix && !(isSeparator(path[0]) && isSeparator(path[1])))
        return false;
    const bool longLocal = path.size() >= 4 && (ntPrefix || path[2] == '?') && isSeparator(path[3]);
    return !(longLocal && isDriveRoot(path.substr(4)));
}

bool mayReadInBackground(const std::filesystem::path& path)
{
#ifdef _WIN32
    return !namesNetworkOrDevice(platform::utf8FromPath(path));
#else
    (void)path;
    return true;
#endif
}

} // namespace relays
