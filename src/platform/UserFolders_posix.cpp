/*
 * Takes the home folder from the environment, and walks a path component by component with lstat,
 * which looks at a link itself rather than at what it leads to. At the first link the walk starts
 * over on the link's target with the remaining components appended, and one budget of links is
 * shared by the whole recursion, so a cycle of links ends in false.
 */
#include "platform/UserFolders.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

UserFolders userFolders()
{
    UserFolders folders;
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.home = home;
    return folders;
}

namespace {

constexpr int kMostLinks = 40; // as the kernel's own limit on a path

bool trustedFrom(const fs::path& path, int& linksLeft)
{
    fs::path walked;
    for (auto part = path.begin(); part != path.end(); ++part) {
        walked /= *part;
        struct stat status {};
        if (::lstat(walked.c_str(), &status) != 0)
            return true; // nothing there to lead elsewhere
        if (!S_ISLNK(status.st_mode))
            continue;
        if ((status.st_uid != ::geteuid() && status.st_uid != 0) || --linksLeft < 0)
            return false;
        std::error_code failed;
        fs::path target = fs::read_symlink(walked, failed);
        if (failed)
            return false;
        // A relative target counts from the folder that holds the link: /a/b leading to c, with d
        // left over, goes on as /a/c/d.
        if (target.is_relative())
            target = walked.parent_path() / target;
        for (auto rest = std::next(part); rest != path.end(); ++rest)
            target /= *rest;
        return trustedFrom(target, linksLeft);
    }
    return true;
}

} // namespace

bool linksTrusted(const fs::path& path)
{
    int linksLeft = kMostLinks;
    return trustedFrom(path, linksLeft);
}

} // namespace platform
