#include "platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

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

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Opening for writing, without truncating, is the one test that tells
// whether we may change the file: a rename over it would ignore its bits.
std::optional<Failure> checkWritable(const fs::path& target, struct stat& info, bool& exists)
{
    exists = ::stat(target.c_str(), &info) == 0;
    if (!exists)
        return errno == ENOENT ? std::nullopt : std::optional(systemFailure(target.string(), errno));
    if (S_ISDIR(info.st_mode))
        return systemFailure(target.string(), EISDIR);
    const FileDescriptor probe(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!probe.valid())
        return systemFailure(target.string(), errno);
    return std::nullopt;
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

std::optional<Failure> writeTemporary(int fd, const std::string& name, const Content& content,
    const struct stat* original)
{
    const mode_t mode = original ? (original->st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0)
        return systemFailure(name, errno);
    // Root rewriting a user's file must not take it over; failing to keep the
    // owner is harmless for anyone else, so it is not an error.
    if (original && ::geteuid() == 0)
        (void)!::fchown(fd, original->st_uid, original->st_gid);
    if (!writeContent(fd, content))
        return systemFailure(name, errno);
    if (::fsync(fd) != 0)
        return systemFailure(name, errno);
    return std::nullopt;
}

void syncFolder(const fs::path& folder)
{
    const FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

} // namespace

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
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        auto failure = systemFailure(path.string(), errno);
        failure.notFound = errno == ENOENT || errno == ENOTDIR;
        return failure;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return systemFailure(path.string(), errno);
    if (S_ISDIR(info.st_mode))
        return systemFailure(path.string(), EISDIR);
    std::string bytes;
    if (S_ISREG(info.st_mode))
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count == 0)
            return bytes;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return systemFailure(path.string(), errno);
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

std::optional<Failure> replaceFile(const fs::path& path, std::string_view bytes)
{
    return replaceFile(path, [bytes](ContentWriter& writer) { writer.write(bytes); });
}

std::optional<Failure> replaceFile(const fs::path& path, const Content& content)
{
    const fs::path target = resolveLinks(path);
    struct stat info {};
    bool exists = false;
    if (auto failure = checkWritable(target, info, exists))
        return failure;

    std::string temporary = target.string() + ".XXXXXX";
    FileDescriptor fd(::mkstemp(temporary.data()));
    if (!fd.valid())
        return systemFailure("cannot create a file beside " + target.string(), errno);

    // Failures name the user's file: the temporary one is gone when they read it.
    auto failure = writeTemporary(fd.get(), target.string(), content, exists ? &info : nullptr);
    if (!failure && ::close(fd.release()) != 0)
        failure = systemFailure(target.string(), errno);
    if (!failure && ::rename(temporary.c_str(), target.c_str()) != 0)
        failure = systemFailure(target.string(), errno);
    if (failure) {
        fd.reset();
        ::unlink(temporary.c_str());
        return failure;
    }
    syncFolder(target.parent_path());
    return std::nullopt;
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

std::optional<Failure> openWithShell(const fs::path& path, NativeWindow)
{
    // Everything the children need is prepared before fork: after it only
    // async-signal-safe calls are allowed in a threaded program.
    std::string file = path.string();
    char* const argv[] = {file.data(), nullptr};
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return systemFailure(file, errno);

    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return systemFailure(file, error);
    }
    if (child == 0) {
        // The middle child starts the program in its own session and leaves
        // at once, so the program is adopted by init and never a zombie.
        ::close(report[0]);
        ::setsid();
        const pid_t program = ::fork();
        if (program == 0) {
            const int null = ::open("/dev/null", O_RDONLY);
            if (null >= 0)
                ::dup2(null, STDIN_FILENO);
            ::execv(argv[0], argv);
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        if (program < 0) {
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t count;
    while ((count = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (count == static_cast<ssize_t>(sizeof error))
        return systemFailure(file, error);
    return std::nullopt;
}

fs::path executableFolder()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

} // namespace platform
