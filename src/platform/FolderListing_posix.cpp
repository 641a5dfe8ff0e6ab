/*
 * Classifies paths, lists folders and identifies files through the POSIX calls. Both pathKind and
 * fileIdentity use stat, so they describe what a link leads to; listFolder passes each entry back
 * through pathKind and notes separately whether the entry itself is a link. Listing and identity
 * errors go through failureAt, while pathKind folds its errors into a PathKind.
 */
#include "platform/FolderListing.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace platform {

namespace {

PathKind kindOf(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return PathKind::File;
    if (S_ISDIR(info.st_mode))
        return PathKind::Folder;
    return PathKind::Other;
}

Failure failureAt(const std::filesystem::path& path, int error)
{
    return Failure{isolated(utf8FromPath(path)) + ": " + std::strerror(error), error == ENOENT || error == ENOTDIR};
}

} // namespace

PathKind pathKind(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
    return kindOf(info);
}

Expected<std::vector<FolderEntry>> listFolder(const std::filesystem::path& folder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return failureAt(folder, errno);
    std::vector<FolderEntry> entries;
    for (;;) {
        // A null from readdir means either the end or an error, and only errno tells them apart.
        // It is cleared every round because pathKind may have left ENOENT there, as after a
        // dangling link.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                return failureAt(folder, errno);
            return entries;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::filesystem::path path = folder / std::string(name);
        struct stat own {};
        // Some file systems leave d_type as DT_UNKNOWN; lstat then looks at the entry itself,
        // where stat would follow it.
        const bool link = entry->d_type == DT_UNKNOWN ? ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)
                                                      : entry->d_type == DT_LNK;
        entries.push_back({std::filesystem::path(std::string(name)), pathKind(path), link});
    }
}

Expected<FileIdentity> fileIdentity(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return failureAt(path, errno);
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace platform
