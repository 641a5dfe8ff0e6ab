#pragma once

#include "platform/Failure.h"
#include "platform/Platform.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The few file operations the read and replace policy (ReplaceFile.cpp)
// needs from the system, one implementation per system (Files_posix.cpp,
// Files_win.cpp). They decide nothing: every choice is the policy's, so
// that it is made once for both systems.
namespace platform::files {

// A system error code (errno, or a Windows error); 0 is none.
struct Error {
    std::uint32_t code = 0;
    explicit operator bool() const { return code != 0; }
    bool operator==(const Error&) const = default;
};

// Refusals of our own, beside the system's codes (which never take these).
inline constexpr Error kLinkOfAnotherUser{0xE0000001u};
inline constexpr Error kReplacedMeanwhile{0xE0000002u};
inline constexpr Error kInUse{0xE0000003u};
inline constexpr Error kReplacedWhileRead{0xE0000004u};
// Another user could put another file in the place of ours: `Place::refused`
// names the folder or file that allows it.
inline constexpr Error kFolderOthersMayWrite{0xE0000005u};
inline constexpr Error kFolderOfAnotherUser{0xE0000006u};
inline constexpr Error kNamesInSharedFolder{0xE0000007u};
inline constexpr Error kFileOthersMayWrite{0xE0000008u};
inline constexpr Error kFileOfAnotherUser{0xE0000009u};

// The system's own words for an error, in the user's language.
std::string reason(Error error);
// "<name>: <reason>", for the system's errors and ours alike.
Failure describe(const std::string& name, Error error);
bool isNotFound(Error error);
// What opening a folder as a file is reported as.
Error isFolder();

#ifdef _WIN32
// The name a system call is given for `path`: a long full path in the form
// that lifts the 260-character limit, anything else as it is.
std::wstring systemName(const std::filesystem::path& path);
#endif

// A descriptor or a handle, closed when it goes.
using Native = std::intptr_t;
inline constexpr Native kNoFile = -1;
void closeNative(Native native);

class File {
public:
    File() = default;
    explicit File(Native native) : m_native(native) {}
    ~File() { reset(); }
    File(File&& other) noexcept : m_native(std::exchange(other.m_native, kNoFile)) {}
    File& operator=(File&& other) noexcept
    {
        reset();
        m_native = std::exchange(other.m_native, kNoFile);
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool valid() const { return m_native != kNoFile; }
    Native native() const { return m_native; }
    Native release() { return std::exchange(m_native, kNoFile); }
    void reset()
    {
        if (valid())
            closeNative(std::exchange(m_native, kNoFile));
    }

private:
    Native m_native = kNoFile;
};

#ifdef _WIN32
// A HANDLE (a void*) as a File holds it, and back.
inline void* handleOf(const File& file)
{
    return reinterpret_cast<void*>(file.native());
}
inline File fileOf(void* handle)
{
    return File(reinterpret_cast<Native>(handle));
}
#endif

enum class Kind { Regular, Folder, NamedPipe, CharacterDevice, BlockDevice, Socket, Special };

struct Info {
    Kind kind = Kind::Regular;
    std::uint64_t size = 0;
    std::uint32_t links = 1;
    // Which file it is: equal for two opens of one file, and only then.
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    std::uint64_t indexHigh = 0; // Windows: the upper half of a 128-bit id
    // POSIX: owner, group and mode; Windows: the attributes a user sets.
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0;
    // Opened for writing, and open as a rewrite in place needs it: it may
    // be rewritten through this very open.
    bool reusable = false;
};

inline bool sameFile(const Info& a, const Info& b)
{
    return a.device == b.device && a.index == b.index && a.indexHigh == b.indexHigh;
}

// Where the file to read or replace is: its folder, held open where the
// system allows, and its name in that folder. `shown` is the path as the
// user gave it, which failures name.
struct Place {
    std::string shown;
    std::filesystem::path folderPath;
    std::filesystem::path name;
    File folder;
    // What a refusal of the swap rule is about, as shown.
    std::string refused;
};

// Who owns a file or a link: POSIX its user id; Windows its owner's SID as
// text, "" where it could not be read.
struct Owner {
    std::uint32_t id = 0;
    std::string sid;
};

// The user this program runs as, in the same form.
Owner runningUser();

// The policy's rule (ReplaceFile.cpp): whether what `owner` owns is trusted
// like the running user's own. The primitives report owners and ask it.
using TrustsOwner = bool (*)(const Owner& owner);

// Who may write a folder or file, as the system reports it: the facts the
// policy's swap rule (SwapRule.cpp) judges. POSIX only.
struct Permissions {
    Owner owner;
    Kind kind = Kind::Regular;
    std::uint32_t links = 1;
    bool writableByAll = false;
    bool writableByGroup = false;
    // Its group holds its owner alone, as most systems make one for each
    // user; asked of the user database only where `writableByGroup` is set.
    bool groupOfOwnerAlone = false;
    // A folder whose entries only their owners (and the folder's) may rename.
    bool sticky = false;
};

// The policy's rule for each step of locate()'s walk: whether a user other
// than the running one and root could rename or replace `entry` (null where
// it is missing) in `folder`; `last` is the file itself. The refusal names
// the entry where `aboutEntry` is set, else the folder.
struct Refusal {
    Error error;
    bool aboutEntry = false;
};
using SwapRule = Refusal (*)(const Permissions& folder, const Permissions* entry, bool last);

// The policy's rules that locate() applies on its walk.
struct WalkRules {
    TrustsOwner trusts;
    SwapRule swappable; // asked under Trust::NotSwappable only
};

// How far a path is trusted. A link whose owner `trusts` refuses is never
// followed, wherever it is on the path. `NotSwappable` also refuses a path on which a
// user other than the running one and root could rename or replace an entry
// (POSIX only: on Windows every signed-in user may write folders made under
// a drive's root, which would refuse common installs).
enum class Trust { NoForeignLinks, NotSwappable };

Error locate(const std::filesystem::path& given, Place& place, Trust trust, const WalkRules& rules);
// Who may write `info`, an open file or a folder; nothing on Windows, where
// others' write access is no refusal (see Trust).
std::optional<Permissions> permissionsOf(const Info& info);
#ifdef _WIN32
// The owner of the link (or any file) at `link` itself, not of what it leads to.
Owner ownerOf(const std::filesystem::path& link);
#endif
// Windows: another program has the file open in a way that stops this
// access or a rename over it; never elsewhere, where opens do not exclude.
bool isBusy(const Place& place, Error error);
// What the name in `place` refers to now, a link not followed.
Error identify(const Place& place, Info& info);
// The file a chain of symbolic links ends at; any other path as given.
std::filesystem::path resolveLinksOf(std::filesystem::path path);

enum class Access { Read, Write, ReadWrite };

// Opens the file named by `place` without waiting (a pipe nobody writes
// never blocks) and describes it. A file that is not regular may come back
// open or not; `info.kind` says what it is.
Error openExisting(const Place& place, Access access, File& file, Info& info);

// Up to `size` bytes at the file's current position; 0 read is its end.
Error read(const File& file, char* buffer, std::size_t size, std::size_t& count);
Error writeAll(const File& file, std::string_view bytes);
Error rewind(const File& file);
Error truncate(const File& file, std::uint64_t size);
Error flush(const File& file);
// Takes room for `size` bytes without changing the content; no error where
// the system cannot.
Error reserve(const File& file, std::uint64_t size);

// What a file beside the target is while it is written.
struct Temporary {
    File file;
    // Empty while it has no name (an unnamed file) or once it is renamed.
    std::filesystem::path name;
};

Error createTemporary(const Place& place, Temporary& temporary);
// Gives the temporary what the replaced file had (owner, group, rights or
// attributes), or for a new file what the system gives new files. A failure
// means a rename would take something from the file.
Error keepOwner(const Temporary& temporary, const Info& original);
Error setRights(const Temporary& temporary, const Info* original);
// Puts the written, flushed temporary in the target's place. May be tried
// again after a failure.
Error commit(const Place& place, Temporary& temporary, const Info* original);
// Removes the temporary after a failure.
void discard(const Place& place, Temporary& temporary);
void syncFolder(const Place& place);

// The names in the target's folder, and the removal of one of ours that a
// crash or kill left: never one that a running write still holds.
std::vector<std::filesystem::path> namesInFolder(const Place& place);
void removeIfStale(const Place& place, const std::filesystem::path& name);

} // namespace platform::files
