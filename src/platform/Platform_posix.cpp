/*
 * Answers the system's questions through direct POSIX calls, with no state shared between the
 * functions. Path text passes through byte for byte, and a lock is judged by briefly taking it. A
 * failed lookup comes back as an ordinary value, such as Unknown, an empty list or false.
 */
#include "platform/Platform.h"

#include "platform/FilePrimitives.h"
#include "platform/FileRules.h"
#include "platform/FolderListing.h"

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

fs::path pathFromUtf8(const std::string& text)
{
    return fs::path(text);
}

std::string utf8FromPath(const fs::path& path)
{
    return path.string();
}

LockState probeLock(const fs::path& lockFile)
{
    // Tor locks with flock, which fcntl and lockf do not see. Non-blocking,
    // so that a FIFO in the lock's place cannot hang the window.
    const files::File file(::open(lockFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // ENOTDIR means a parent in the path is not a folder, so no lock file can exist there.
    if (!file.valid())
        return errno == ENOENT || errno == ENOTDIR ? LockState::Free : LockState::Unknown;
    const int fd = static_cast<int>(file.native());
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return LockState::Unknown;
    // An exclusive request conflicts with shared holders too, so either kind of flock reads as
    // Held.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return LockState::Free;
    }
    return errno == EWOULDBLOCK ? LockState::Held : LockState::Unknown;
}

std::vector<fs::path> regularFilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    const auto entries = listFolder(folder);
    if (!entries)
        return files;
    for (const auto& entry : entries.value()) {
        if (entry.kind == PathKind::File)
            files.push_back(folder / entry.name);
    }
    return files;
}

bool isFolder(const fs::path& path)
{
    struct stat info {};
    // stat follows links, so a link to a folder counts as one.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void removeFile(const fs::path& path)
{
    ::unlink(path.c_str());
}

fs::path executableFolder()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // "/opt/app/bin/x" gives "/opt/app/bin"; without a readable /proc, the current folder stands
    // in.
    return error ? fs::current_path() : self.parent_path();
}

} // namespace platform
