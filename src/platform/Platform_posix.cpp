#include "platform/Platform.h"

#include "platform/FileRules.h"
#include "platform/TemporaryName.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

Failure systemFailure(const std::string& what, int error)
{
    return Failure{what + ": " + std::strerror(error)};
}

// Closes a descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
        return *this;
    }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file a chain of symbolic links ends at, so that the link survives.
fs::path resolveLinks(fs::path path)
{
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

fs::path folderOf(const fs::path& file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

const char* kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

std::optional<Failure> checkKind(const std::string& name, mode_t mode)
{
    if (S_ISDIR(mode))
        return systemFailure(name, EISDIR);
    if (!S_ISREG(mode))
        return rules::notRegular(name, kindOf(mode));
    return std::nullopt;
}

// Only a regular file is read or written: a pipe would block the window
// until someone writes to it, a device never ends. O_NONBLOCK keeps the open
// itself from waiting; it is cleared once the file is known to be regular.
std::optional<Failure> openRegular(const fs::path& path, int access, FileDescriptor& fd, struct stat& info)
{
    fd = FileDescriptor(::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        const int error = errno;
        // A socket, or a pipe no one reads, cannot even be opened: say what it is.
        struct stat seen {};
        if (error == ENXIO && ::stat(path.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode))
            return checkKind(path.string(), seen.st_mode);
        auto failure = systemFailure(path.string(), error);
        failure.notFound = error == ENOENT || error == ENOTDIR;
        return failure;
    }
    if (::fstat(fd.get(), &info) != 0)
        return systemFailure(path.string(), errno);
    if (auto failure = checkKind(path.string(), info.st_mode))
        return failure;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return systemFailure(path.string(), errno);
    return std::nullopt;
}

// The rest of an open regular file, from where it stands.
Expected<std::string> readOpen(int fd, const std::string& name, const struct stat& info,
    std::uint64_t maxSize = rules::kMaxFileSize)
{
    if (static_cast<std::uint64_t>(info.st_size) > maxSize)
        return rules::tooLarge(name, maxSize);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            return bytes;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return systemFailure(name, errno);
        }
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(count) > maxSize)
            return rules::tooLarge(name, maxSize);
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

// Writes the content through a small buffer; false with errno set on failure.
bool writeContent(int fd, const Content& content)
{
    int error = 0;
    ContentWriter writer([fd, &error](std::string_view bytes) {
        if (writeAll(fd, bytes))
            return true;
        error = errno;
        return false;
    });
    content(writer);
    if (writer.finish())
        return true;
    errno = error;
    return false;
}

// A rename can take no unnamed file, so linking one needs /proc (or, for a
// privileged process, AT_EMPTY_PATH).
bool unnamedFilesCanBeLinked()
{
#ifdef O_TMPFILE
    return ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
#else
    return false;
#endif
}

// A new file beside the target, locked while we write it. Unnamed where the
// file system allows, so that a crash leaves nothing behind; otherwise named
// as ours (TemporaryName.h), so that the next write removes what a crash
// left, and the lock tells that write whether its writer still runs.
class Temporary {
public:
    explicit Temporary(const fs::path& target) : m_folder(folderOf(target)), m_targetName(target.filename()) {}
    ~Temporary()
    {
        if (!m_name.empty())
            ::unlink(m_name.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    // Returns 0, or the error that stopped it.
    int create()
    {
#ifdef O_TMPFILE
        if (unnamedFilesCanBeLinked()) {
            m_fd = FileDescriptor(::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
            if (m_fd.valid())
                return lock();
        }
#endif
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path name = m_folder / temporaryNameFor(m_targetName);
            m_fd = FileDescriptor(::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600));
            if (m_fd.valid()) {
                m_name = name;
                return lock();
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int fd() const { return m_fd.get(); }

    // Closes the written file and puts it in the target's place. Returns 0,
    // or the error that stopped it.
    int moveOver(const fs::path& target)
    {
        if (m_name.empty())
            if (const int error = linkUnnamed())
                return error;
        if (::rename(m_name.c_str(), target.c_str()) != 0)
            return errno;
        m_name.clear();
        return ::close(m_fd.release()) == 0 ? 0 : errno;
    }

private:
    int lock() { return ::flock(m_fd.get(), LOCK_EX) == 0 ? 0 : errno; }

    // For the instant before the rename it has a name of ours, like any other.
    int linkUnnamed()
    {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path name = m_folder / temporaryNameFor(m_targetName);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0
                && (errno == EEXIST || ::linkat(m_fd.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) != 0)) {
                if (errno == EEXIST)
                    continue;
                return errno;
            }
            m_name = name;
            return 0;
        }
        return EEXIST;
    }

    fs::path m_folder;
    fs::path m_targetName;
    FileDescriptor m_fd;
    fs::path m_name; // while a named file exists that is ours to remove
};

// Gives the temporary file the target's owner and group where we may; where
// we may not, a rename would take the file from its owner.
bool keepOwner(int fd, const struct stat& original)
{
    struct stat mine {};
    if (::fstat(fd, &mine) != 0)
        return false;
    if (mine.st_uid == original.st_uid && mine.st_gid == original.st_gid)
        return true;
    return ::fchown(fd, mine.st_uid == original.st_uid ? uid_t(-1) : original.st_uid,
               mine.st_gid == original.st_gid ? gid_t(-1) : original.st_gid)
        == 0;
}

std::optional<Failure> fillTemporary(int fd, const std::string& name, const Content& content,
    const struct stat* original)
{
    // After fchown, which clears the set-id bits.
    const mode_t mode = original ? (original->st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0)
        return systemFailure(name, errno);
    if (!writeContent(fd, content))
        return systemFailure(name, errno);
    if (::fsync(fd) != 0)
        return systemFailure(name, errno);
    return std::nullopt;
}

void syncFolder(const fs::path& folder)
{
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

// Ours, and no longer written: a running writer holds its lock.
void removeIfStale(const fs::path& candidate)
{
    const FileDescriptor fd(::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
        return;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat named {};
    if (::lstat(candidate.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlink(candidate.c_str());
}

// What a crash or kill of an earlier write left beside the target.
void removeStaleTemporaries(const fs::path& target)
{
    const fs::path targetName = target.filename();
    std::error_code error;
    for (fs::directory_iterator it(folderOf(target), error), end; !error && it != end; it.increment(error)) {
        if (isTemporaryNameOf(it->path().filename(), targetName))
            removeIfStale(it->path());
    }
}

void putBack(int fd, std::string_view old)
{
    (void)!(::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, old)
        && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0);
}

// Overwrites the file itself, which keeps its owner, group, rights and every
// other name it has. A failed write puts the old bytes back; a crash during
// it can leave the file part new, part old (see docs/RELIABILITY.md).
std::optional<Failure> rewriteInPlace(const fs::path& target, const Content& content)
{
    const std::string name = target.string();
    FileDescriptor fd;
    struct stat info {};
    if (auto failure = openRegular(target, O_RDWR, fd, info))
        return failure;
    const auto old = readOpen(fd.get(), name, info);
    if (!old)
        return old.failure();
    const std::uint64_t size = ContentWriter::countBytes(content);
#ifdef FALLOC_FL_KEEP_SIZE
    // Room for the new content is taken first: a full disk then stops the
    // write before any byte has changed.
    if (size > old.value().size() && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS)
        return systemFailure(name, errno);
#endif
    int error = 0;
    try {
        if (::lseek(fd.get(), 0, SEEK_SET) != 0 || !writeContent(fd.get(), content)
            || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0 || ::fsync(fd.get()) != 0)
            error = errno;
    } catch (...) {
        putBack(fd.get(), old.value());
        throw;
    }
    if (error == 0)
        return std::nullopt;
    putBack(fd.get(), old.value());
    return systemFailure(name, error);
}

std::optional<Failure> replaceResolved(const fs::path& target, const Content& content)
{
    const std::string name = target.string();
    struct stat info {};
    bool exists = false;
    {
        // Opening for writing, without truncating, is the one test that
        // tells whether we may change the file: a rename would ignore its bits.
        FileDescriptor probe;
        auto failure = openRegular(target, O_WRONLY, probe, info);
        if (failure && !failure->notFound)
            return failure;
        exists = !failure;
    }
    // A rename would leave the file's other names with the old content.
    if (exists && info.st_nlink > 1)
        return rewriteInPlace(target, content);

    Temporary temporary(target);
    if (const int error = temporary.create()) {
        if (exists)
            return rewriteInPlace(target, content);
        return systemFailure("cannot create a file beside " + name, error);
    }
    if (exists && !keepOwner(temporary.fd(), info))
        return rewriteInPlace(target, content);
    // Failures name the user's file: the temporary one is gone when they read it.
    if (auto failure = fillTemporary(temporary.fd(), name, content, exists ? &info : nullptr))
        return failure;
    if (const int error = temporary.moveOver(target))
        return systemFailure(name, error);
    syncFolder(folderOf(target));
    removeStaleTemporaries(target);
    return std::nullopt;
}

// What a failure to allocate is called here, for the user.
Failure failureOf(const std::string& name, const std::exception& exception)
{
    if (dynamic_cast<const std::bad_alloc*>(&exception))
        return systemFailure(name, ENOMEM);
    return Failure{name + ": " + exception.what()};
}

} // namespace

fs::path linkTarget(const fs::path& path)
{
    return resolveLinks(path);
}

fs::path pathFromUtf8(const std::string& text)
{
    return fs::path(text);
}

std::string utf8FromPath(const fs::path& path)
{
    return path.string();
}

Expected<std::string> readFile(const fs::path& path)
{
    return readFile(path, rules::kMaxFileSize);
}

Expected<std::string> readFile(const fs::path& path, std::uint64_t maxSize)
{
    if (rules::holdsNul(path))
        return rules::nulInPath();
    try {
        FileDescriptor fd;
        struct stat info {};
        if (auto failure = openRegular(path, O_RDONLY, fd, info))
            return *failure;
        return readOpen(fd.get(), path.string(), info, maxSize);
    } catch (const std::exception& exception) {
        return failureOf(path.string(), exception);
    }
}

std::optional<Failure> replaceFile(const fs::path& path, std::string_view bytes)
{
    return replaceFile(path, [bytes](ContentWriter& writer) { writer.write(bytes); });
}

std::optional<Failure> replaceFile(const fs::path& path, const Content& content)
{
    if (rules::holdsNul(path))
        return rules::nulInPath();
    try {
        return replaceResolved(resolveLinks(path), content);
    } catch (const std::exception& exception) {
        return failureOf(path.string(), exception);
    }
}

LockState probeLock(const fs::path& lockFile)
{
    // Tor locks with flock, which fcntl and lockf do not see. Non-blocking,
    // so that a FIFO in the lock's place cannot hang the window.
    const FileDescriptor fd(::open(lockFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return errno == ENOENT || errno == ENOTDIR ? LockState::Free : LockState::Unknown;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return LockState::Unknown;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd.get(), LOCK_UN);
        return LockState::Free;
    }
    return errno == EWOULDBLOCK ? LockState::Held : LockState::Unknown;
}

fs::path executableFolder()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

} // namespace platform
