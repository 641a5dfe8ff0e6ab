/*
 * Gives a test a small tmpfs of its own that can be filled up or made read-only. mount() first
 * asks mountNamespace() to move the process into a separate mount namespace, which happens once;
 * the result, success or failure, is kept in a static for later calls. Each object then holds a
 * folder with the tmpfs mounted over it. Setup problems come back from mount() as text, while
 * fill() and makeReadOnly() throw.
 */
#include "PrivateTmpfs.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fault_testing {

namespace {

std::string reason(std::string_view what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

bool writeProcFile(const char* path, const std::string& text)
{
    std::ofstream out(path);
    // The text stays in the stream's buffer until the flush, so a write the kernel refuses shows
    // in the state tested below.
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

struct Namespace {
    std::optional<std::string> failure;
    std::string how;
};

// Once per process: mounts made afterwards stay inside it, and mounts of the
// system stay visible. Inside a user namespace the user is root, so how it
// was entered is noted before.
const Namespace& mountNamespace()
{
    static const Namespace entered = []() -> Namespace {
        const auto uid = std::to_string(::geteuid());
        std::string how = "as root in a mount namespace of its own";
        if (::geteuid() == 0) {
            if (::unshare(CLONE_NEWNS) != 0)
                return {reason("unshare(CLONE_NEWNS) as root"), {}};
        } else {
            const auto gid = std::to_string(::getegid());
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return {reason("unshare(CLONE_NEWUSER | CLONE_NEWNS) as user " + uid), {}};
            // Without privileges gid_map is refused until setgroups is denied. "0 1000 1" maps one
            // id: root inside is user 1000 outside.
            if (!writeProcFile("/proc/self/setgroups", "deny") || !writeProcFile("/proc/self/uid_map", "0 " + uid + " 1")
                || !writeProcFile("/proc/self/gid_map", "0 " + gid + " 1"))
                return {reason("mapping user " + uid + " into a user namespace"), {}};
            how = "by user " + uid + " inside a user namespace of its own";
        }
        // Where / is a shared mount, the tmpfs would otherwise propagate back to the system.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0)
            return {reason("making / a slave mount"), {}};
        return {std::nullopt, how};
    }();
    return entered;
}

} // namespace

std::string PrivateTmpfs::how()
{
    return mountNamespace().how;
}

std::variant<std::unique_ptr<PrivateTmpfs>, std::string> PrivateTmpfs::mount(std::size_t bytes)
{
    if (const auto& failure = mountNamespace().failure)
        return *failure;
    std::unique_ptr<PrivateTmpfs> tmpfs(new PrivateTmpfs);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", tmpfs->path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return reason("mount -t tmpfs -o " + options);
    return tmpfs;
}

// Runs before m_folder is destroyed, so the folder is uncovered first. After a failed mount there
// is nothing to detach, and the error is ignored.
PrivateTmpfs::~PrivateTmpfs()
{
    ::umount2(path().c_str(), MNT_DETACH);
}

void PrivateTmpfs::fill() const
{
    const auto filler = path() / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error(reason("creating " + filler.string()));
    const std::string block(4096, 'x');
    ssize_t written;
    while ((written = ::write(fd, block.data(), block.size())) > 0) {
    }
    // Saved because close() may change errno.
    const int error = errno;
    ::close(fd);
    if (written == 0 || error != ENOSPC)
        throw std::runtime_error("filling " + path().string() + " ended with " + std::strerror(error));
}

void PrivateTmpfs::makeReadOnly() const
{
    // A remount replaces the flags, so nosuid and nodev are given again.
    if (::mount(nullptr, path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
        throw std::runtime_error(reason("remounting " + path().string() + " read-only"));
}

} // namespace fault_testing
