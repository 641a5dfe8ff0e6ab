/*
 * Turns typed text into a path and words the refusals for paths that cannot be used, judging by
 * the text alone without opening the file. Home folder expansion exists outside Windows only,
 * while the device and network checks exist only on Windows.
 */
#include "platform/TypedPath.h"

#include "platform/Platform.h"
#include "platform/WindowsPath.h"

#include <cstdlib>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
// HOME wins when it is set and not empty, then the user's account entry; empty when neither gives
// a folder.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}
#endif

} // namespace

fs::path typedPath(const std::string& text)
{
#ifndef _WIN32
    if (text.starts_with("~/")) {
        const std::string home = homeFolder();
        // A home folder that is not a full path is not used, and the text stays as typed. One
        // slash is dropped at the join: "/home/me/" with "~/x" gives "/home/me/x", and "/" gives
        // "/x".
        if (home.starts_with('/'))
            return pathFromUtf8((home.ends_with('/') ? home.substr(0, home.size() - 1) : home) + text.substr(1));
    }
#endif
    return pathFromUtf8(text);
}

bool isFullPath(const fs::path& path)
{
#ifdef _WIN32
    return windows_path::isFullPath(std::wstring_view(path.native()));
#else
    return path.native().starts_with('/');
#endif
}

// Starts with a semicolon because it is appended to a reason already given.
std::string chooseInstead(std::string_view pick)
{
    return "; choose Tor Browser's " + std::string(pick) + " with the \"...\" button";
}

std::optional<Failure> unusableTypedPath(const fs::path& path, std::string_view pick)
{
    if (!isFullPath(path))
        return Failure{isolated(utf8FromPath(path)) + ": not a full path" + chooseInstead(pick)};
#ifdef _WIN32
    if (windows_path::namesDevice(std::wstring_view(path.native())))
        return Failure{isolated(utf8FromPath(path)) + ": names a device, not a file" + chooseInstead(pick)};
#endif
    return std::nullopt;
}

std::optional<Failure> unopenedNamedPath(std::string_view text)
{
#ifdef _WIN32
    if (windows_path::rootOf(text) == windows_path::Root::Network)
        return Failure{isolated(text) + ": Quellmark will not open a network path to check it"};
    if (windows_path::namesDevice(text))
        return Failure{isolated(text) + ": names a device, not a file"};
#else
    (void)text;
#endif
    return std::nullopt;
}

} // namespace platform
