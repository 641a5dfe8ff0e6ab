#include "platform/FilePrimitives.h"
#include "platform/TemporaryName.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace fs = std::filesystem;

namespace {

Error lastError()
{
    return Error{static_cast<std::uint32_t>(errno)};
}

int fd(const File& file)
{
    return static_cast<int>(file.native());
}

Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISFIFO(mode))
        return Kind::NamedPipe;
    if (S_ISCHR(mode))
        return Kind::CharacterDevice;
    if (S_ISBLK(mode))
        return Kind::BlockDevice;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Special;
}

Info infoOf(const struct stat& status)
{
    Info info;
    info.kind = kindOf(status.st_mode);
    info.size = static_cast<std::uint64_t>(status.st_size);
    info.links = static_cast<std::uint32_t>(status.st_nlink);
    info.device = static_cast<std::uint64_t>(status.st_dev);
    info.index = static_cast<std::uint64_t>(status.st_ino);
    info.owner = status.st_uid;
    info.group = status.st_gid;
    info.mode = status.st_mode & 07777;
    return info;
}

} // namespace

// The file a chain of symbolic links ends at, so that the link survives.
fs::path resolveLinksOf(fs::path path)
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

namespace {

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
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

// A temporary is locked while it is written: the lock tells a later write
// whether its writer still runs.
Error lock(const File& file)
{
    return ::flock(fd(file), LOCK_EX) == 0 ? Error{} : lastError();
}

// For the instant before the rename an unnamed file has a name of ours, like any other.
Error linkUnnamed(const Place& place, Temporary& temporary)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd(temporary.file));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = temporaryNameFor(place.name);
        if (::linkat(AT_FDCWD, self.c_str(), fd(place.folder), name.c_str(), AT_SYMLINK_FOLLOW) != 0
            && (errno == EEXIST
                || ::linkat(fd(temporary.file), "", fd(place.folder), name.c_str(), AT_EMPTY_PATH) != 0)) {
            if (errno == EEXIST)
                continue;
            return lastError();
        }
        temporary.name = name;
        return {};
    }
    return Error{EEXIST};
}

} // namespace

std::string reason(Error error)
{
    return std::strerror(static_cast<int>(error.code));
}

bool isNotFound(Error error)
{
    return error.code == ENOENT || error.code == ENOTDIR;
}

bool isBusy(const Place&, Error)
{
    return false;
}

Error isFolder()
{
    return Error{EISDIR};
}

Owner runningUser()
{
    return Owner{::geteuid(), {}};
}

void closeNative(Native native)
{
    ::close(static_cast<int>(native));
}

namespace {

// A group that holds only its owner, as most systems make one for each user
// (umask 002 then makes folders group-writable): its write bit lets no one
// else in.
bool privateGroup(uid_t owner, gid_t group)
{
    std::string buffer(16384, '\0');
    struct passwd user {};
    struct passwd* foundUser = nullptr;
    struct group entry {};
    struct group* foundGroup = nullptr;
    if (::getpwuid_r(owner, &user, buffer.data(), buffer.size() / 2, &foundUser) != 0 || !foundUser
        || user.pw_gid != group)
        return false;
    if (::getgrgid_r(group, &entry, buffer.data() + buffer.size() / 2, buffer.size() / 2, &foundGroup) != 0
        || !foundGroup)
        return false;
    const bool noOtherMember
        = !entry.gr_mem[0] || (!entry.gr_mem[1] && std::strcmp(entry.gr_mem[0], user.pw_name) == 0);
    return noOtherMember && std::strcmp(entry.gr_name, user.pw_name) == 0;
}

Permissions permissionsFrom(const Info& info)
{
    Permissions permissions;
    permissions.owner = Owner{info.owner, {}};
    permissions.kind = info.kind;
    permissions.links = info.links;
    permissions.writableByAll = (info.mode & S_IWOTH) != 0;
    permissions.writableByGroup = (info.mode & S_IWGRP) != 0;
    permissions.groupOfOwnerAlone
        = permissions.writableByGroup && privateGroup(static_cast<uid_t>(info.owner), static_cast<gid_t>(info.group));
    permissions.sticky = (info.mode & S_ISVTX) != 0;
    return permissions;
}

// Asks the policy's swap rule about the entry `name` of the folder on the
// way, and names what it refuses.
Error checkSwap(const File& folder, const fs::path& folderPath, const std::string& name, const struct stat* entry,
    bool last, Place& place, SwapRule swappable)
{
    struct stat status {};
    if (::fstat(fd(folder), &status) != 0)
        return lastError();
    const Permissions ofEntry = entry ? permissionsFrom(infoOf(*entry)) : Permissions{};
    const Refusal refusal = swappable(permissionsFrom(infoOf(status)), entry ? &ofEntry : nullptr, last);
    if (refusal.error)
        place.refused = (refusal.aboutEntry ? folderPath / name : folderPath).string();
    return refusal.error;
}

// Each part of the path is opened from the folder before it without
// following links, so a link is followed only after its owner is checked,
// and every folder is the one checked. `parts` is a stack: its end comes first.
void pushParts(const fs::path& path, std::vector<std::string>& parts)
{
    std::vector<std::string> ordered;
    for (const auto& part : path.relative_path())
        ordered.push_back(part.string());
    parts.insert(parts.end(), ordered.rbegin(), ordered.rend());
}

File openRoot(fs::path& currentPath)
{
    currentPath = "/";
    return File(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

Error readLink(const File& link, const struct stat& status, fs::path& target)
{
    std::string text(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 0) + 1, '\0');
    const ssize_t length = ::readlinkat(fd(link), "", text.data(), text.size());
    if (length < 0)
        return lastError();
    if (static_cast<std::size_t>(length) >= text.size())
        return Error{ENAMETOOLONG}; // changed while it was read
    text.resize(static_cast<std::size_t>(length));
    target = text;
    return {};
}

} // namespace

// Follows symbolic links to the file they end at, so that a rename there
// keeps the link. Each link is read through a descriptor of the link itself,
// so the link whose owner is checked is the one followed; a link of another
// user is refused where `rules.trusts` says so. The folder is kept open:
// everything after this happens in the folder found here.
Error locate(const fs::path& given, Place& place, Trust trust, const WalkRules& rules)
{
    place.shown = given.string();
    const fs::path absolute = given.is_absolute() ? given : fs::current_path() / given;
    std::vector<std::string> parts;
    pushParts(absolute, parts);
    fs::path currentPath;
    File current = openRoot(currentPath);
    int links = 0;
    while (current.valid()) {
        const bool last = parts.size() <= 1;
        const std::string name = parts.empty() ? "." : parts.back();
        if (!parts.empty())
            parts.pop_back();
        if (name == "." && !last)
            continue;
        const fs::path entryPath = currentPath / name;
        File entry(::openat(fd(current), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        const bool exists = entry.valid() && ::fstat(fd(entry), &status) == 0;
        if (!exists && !last)
            return lastError();
        if (exists && S_ISLNK(status.st_mode)) {
            if (!rules.trusts(Owner{status.st_uid, {}})) {
                place.shown = entryPath.string();
                return kLinkOfAnotherUser;
            }
            if (++links > 40)
                return Error{ELOOP};
            fs::path target;
            if (const Error error = readLink(entry, status, target))
                return error;
            if (trust == Trust::NotSwappable)
                if (const Error error = checkSwap(current, currentPath, name, &status, false, place, rules.swappable))
                    return error;
            if (last)
                place.shown = (target.is_absolute() ? target : currentPath / target).string();
            pushParts(target, parts);
            if (target.is_absolute())
                current = openRoot(currentPath);
            continue;
        }
        if (trust == Trust::NotSwappable)
            if (const Error error
                = checkSwap(current, currentPath, name, exists ? &status : nullptr, last, place, rules.swappable))
                return error;
        if (last) {
            place.folderPath = currentPath;
            place.name = name;
            place.folder = std::move(current);
            // Anything else that stops us here, a missing file included, is met again by the open that follows.
            return {};
        }
        if (!S_ISDIR(status.st_mode))
            return Error{ENOTDIR};
        current = std::move(entry);
        currentPath = name == ".." ? currentPath.parent_path() : entryPath;
    }
    return lastError();
}

std::optional<Permissions> permissionsOf(const Info& info)
{
    return permissionsFrom(info);
}

Error identify(const Place& place, Info& info)
{
    struct stat status {};
    if (::fstatat(fd(place.folder), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return lastError();
    info = infoOf(status);
    return {};
}

// Only a regular file is read or written: a pipe would block the window
// until someone writes to it, a device never ends. O_NONBLOCK keeps the open
// itself from waiting; it is cleared once the file is known to be regular.
Error openExisting(const Place& place, Access access, File& file, Info& info)
{
    // Links were followed by locate(): one put here since is not.
    constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    const int mode = access == Access::Read ? O_RDONLY : O_RDWR;
    file = File(::openat(fd(place.folder), place.name.c_str(), mode | kFlags));
    info.reusable = access != Access::Read && file.valid();
    // Writing is what a replace needs: a file we may write but not read is
    // still replaced, only never rewritten in place.
    if (!file.valid() && errno == EACCES && access == Access::Write)
        file = File(::openat(fd(place.folder), place.name.c_str(), O_WRONLY | kFlags));
    struct stat status {};
    if (!file.valid()) {
        const Error error = lastError();
        // A socket, or a pipe no one reads, cannot even be opened: say what it is.
        if (error.code == ENXIO && ::fstatat(fd(place.folder), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && !S_ISREG(status.st_mode)) {
            info = infoOf(status);
            return {};
        }
        return error;
    }
    if (::fstat(fd(file), &status) != 0)
        return lastError();
    const bool reusable = info.reusable;
    info = infoOf(status);
    info.reusable = reusable;
    if (info.kind != Kind::Regular)
        return {};
    const int flags = ::fcntl(fd(file), F_GETFL);
    if (flags < 0 || ::fcntl(fd(file), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return lastError();
    return {};
}

Error read(const File& file, char* buffer, std::size_t size, std::size_t& count)
{
    for (;;) {
        const ssize_t got = ::read(fd(file), buffer, size);
        if (got >= 0) {
            count = static_cast<std::size_t>(got);
            return {};
        }
        if (errno != EINTR)
            return lastError();
    }
}

Error writeAll(const File& file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd(file), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Error rewind(const File& file)
{
    return ::lseek(fd(file), 0, SEEK_SET) == 0 ? Error{} : lastError();
}

Error truncate(const File& file, std::uint64_t size)
{
    return ::ftruncate(fd(file), static_cast<off_t>(size)) == 0 ? Error{} : lastError();
}

Error flush(const File& file)
{
    return ::fsync(fd(file)) == 0 ? Error{} : lastError();
}

Error reserve(const File& file, std::uint64_t size)
{
#ifdef FALLOC_FL_KEEP_SIZE
    if (::fallocate(fd(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS)
        return lastError();
#else
    (void)file;
    (void)size;
#endif
    return {};
}

// Unnamed where the file system allows, so that a crash leaves nothing
// behind; otherwise named as ours (TemporaryName.h), so that the next write
// removes what a crash left.
Error createTemporary(const Place& place, Temporary& temporary)
{
#ifdef O_TMPFILE
    if (unnamedFilesCanBeLinked()) {
        temporary.file = File(::openat(fd(place.folder), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (temporary.file.valid())
            return lock(temporary.file);
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = temporaryNameFor(place.name);
        temporary.file = File(::openat(fd(place.folder), name.c_str(),
            O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600));
        if (temporary.file.valid()) {
            temporary.name = name;
            return lock(temporary.file);
        }
        if (errno != EEXIST)
            return lastError();
    }
    return Error{EEXIST};
}

// Gives the temporary file the target's owner and group where we may; where
// we may not, a rename would take the file from its owner.
Error keepOwner(const Temporary& temporary, const Info& original)
{
    struct stat mine {};
    if (::fstat(fd(temporary.file), &mine) != 0)
        return lastError();
    if (mine.st_uid == original.owner && mine.st_gid == original.group)
        return {};
    if (::fchown(fd(temporary.file), mine.st_uid == original.owner ? uid_t(-1) : original.owner,
            mine.st_gid == original.group ? gid_t(-1) : original.group)
        != 0)
        return lastError();
    return {};
}

Error setRights(const Temporary& temporary, const Info* original)
{
    // After fchown, which clears the set-id bits.
    const mode_t mode = original ? static_cast<mode_t>(original->mode) : (0666 & ~currentUmask());
    return ::fchmod(fd(temporary.file), mode) == 0 ? Error{} : lastError();
}

Error commit(const Place& place, Temporary& temporary, const Info*)
{
    if (temporary.name.empty())
        if (const Error error = linkUnnamed(place, temporary))
            return error;
    if (::renameat(fd(place.folder), temporary.name.c_str(), fd(place.folder), place.name.c_str()) != 0)
        return lastError();
    temporary.name.clear();
    return ::close(static_cast<int>(temporary.file.release())) == 0 ? Error{} : lastError();
}

void discard(const Place& place, Temporary& temporary)
{
    if (!temporary.name.empty())
        ::unlinkat(fd(place.folder), temporary.name.c_str(), 0);
    temporary.name.clear();
    temporary.file.reset();
}

void syncFolder(const Place& place)
{
    const File folder(::openat(fd(place.folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(fd(folder));
}

std::vector<fs::path> namesInFolder(const Place& place)
{
    std::vector<fs::path> names;
    const int listed = ::openat(fd(place.folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return names;
    DIR* folder = ::fdopendir(listed);
    if (!folder) {
        ::close(listed);
        return names;
    }
    while (const dirent* entry = ::readdir(folder))
        names.emplace_back(entry->d_name);
    ::closedir(folder);
    return names;
}

// Ours, and no longer written: a running writer holds its lock.
void removeIfStale(const Place& place, const fs::path& name)
{
    const File file(::openat(fd(place.folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (!file.valid() || ::fstat(fd(file), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
        return;
    if (::flock(fd(file), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat named {};
    if (::fstatat(fd(place.folder), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino)
        ::unlinkat(fd(place.folder), name.c_str(), 0);
}

} // namespace platform::files

