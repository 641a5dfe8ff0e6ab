#include "platform/FilePrimitives.h"
#include "platform/LinkWalk.h"
#include "platform/SystemMessage.h"
#include "platform/TemporaryName.h"
#include "platform/WideText.h"
#include "platform/WindowsPath.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/WindowsApi.h"
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

namespace platform::files {

namespace fs = std::filesystem;

namespace {

Error lastError()
{
    return Error{static_cast<std::uint32_t>(::GetLastError())};
}

fs::path pathOf(const Place& place)
{
    return place.folderPath / place.name;
}

std::string sidText(PSID sid)
{
    LPSTR text = nullptr;
    if (!::ConvertSidToStringSidA(sid, &text))
        return {};
    std::string result(text);
    ::LocalFree(text);
    return result;
}

} // namespace

Owner runningUser()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const File held = fileOf(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    return Owner{0, sidText(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid)};
}

Owner ownerOf(const fs::path& link)
{
    const File file = fileOf(
        ::CreateFileW(systemName(link).c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid())
        return {};
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(handleOf(file), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
            &descriptor)
        != ERROR_SUCCESS)
        return {};
    std::string text = sidText(owner);
    ::LocalFree(descriptor);
    return Owner{0, std::move(text)};
}

namespace {

fs::path fullPath(const fs::path& given)
{
    const std::wstring name = systemName(given);
    DWORD length = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    if (length == 0 || (length = ::GetFullPathNameW(name.c_str(), length, full.data(), nullptr)) == 0
        || length >= full.size())
        return given;
    full.resize(length);
    return full;
}

// The reparse data of a junction or a symbolic link, laid out as the DDK's
// REPARSE_DATA_BUFFER, which MinGW's windows.h lacks: a header, then the
// names' offsets and lengths in bytes (from the start of the names, which
// follow a symbolic link's flags).
struct ReparseHeader {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
};
constexpr std::size_t kMountPointNamesAt = sizeof(ReparseHeader);
constexpr std::size_t kSymbolicLinkNamesAt = sizeof(ReparseHeader) + sizeof(DWORD);

// The system's answers for the walk over a path (LinkWalk.h).
class SystemEntries : public link_walk::Entries {
public:
    explicit SystemEntries(TrustsOwner trusts) : m_trusts(trusts) {}

    Kind kindOf(const std::wstring& path) override
    {
        const DWORD attributes = ::GetFileAttributesW(systemName(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return Kind::Missing;
        if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return Kind::Ordinary;
        // Cloud files, deduplicated files and the like are files where they are.
        FILE_ATTRIBUTE_TAG_INFO tag{};
        const File file = openLink(path, FILE_READ_ATTRIBUTES);
        if (file.valid() && ::GetFileInformationByHandleEx(handleOf(file), FileAttributeTagInfo, &tag, sizeof tag)
            && !isLink(tag.ReparseTag))
            return Kind::Ordinary;
        return Kind::Link;
    }

    bool trusted(const std::wstring& link) override { return m_trusts(ownerOf(link)); }

    std::uint32_t targetOf(const std::wstring& link, link_walk::Target& target) override
    {
        const File file = openLink(link, 0);
        if (!file.valid())
            return ::GetLastError();
        std::vector<unsigned char> data(16 * 1024); // MAXIMUM_REPARSE_DATA_BUFFER_SIZE
        DWORD size = 0;
        if (!::DeviceIoControl(handleOf(file), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                static_cast<DWORD>(data.size()), &size, nullptr))
            return ::GetLastError();
        ReparseHeader header{};
        if (size < sizeof header)
            return ERROR_INVALID_REPARSE_DATA;
        std::memcpy(&header, data.data(), sizeof header);
        if (!isLink(header.tag))
            return ERROR_NOT_A_REPARSE_POINT;
        const bool symbolic = header.tag == IO_REPARSE_TAG_SYMLINK;
        const std::size_t names = symbolic ? kSymbolicLinkNamesAt : kMountPointNamesAt;
        const std::size_t start = names + header.substituteOffset;
        if (start + header.substituteLength > size || header.substituteLength % sizeof(wchar_t) != 0)
            return ERROR_INVALID_REPARSE_DATA;
        DWORD flags = 0;
        if (symbolic)
            std::memcpy(&flags, data.data() + sizeof header, sizeof flags);
        target.name.resize(header.substituteLength / sizeof(wchar_t));
        std::memcpy(target.name.data(), data.data() + start, header.substituteLength);
        target.relative = symbolic && (flags & SYMLINK_FLAG_RELATIVE);
        return 0;
    }

private:
    static bool isLink(DWORD tag) { return tag == IO_REPARSE_TAG_MOUNT_POINT || tag == IO_REPARSE_TAG_SYMLINK; }

    static File openLink(const std::wstring& link, DWORD access)
    {
        return fileOf(
            ::CreateFileW(systemName(link).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    }

    TrustsOwner m_trusts;
};

// Each folder on the way and the file itself, and where a trusted link
// leads: a junction or symbolic link whose owner `trusts` refuses is not
// followed. `shown` names it.
Error foreignLinkOn(const fs::path& given, std::string& shown, TrustsOwner trusts)
{
    SystemEntries entries(trusts);
    const link_walk::Outcome outcome = link_walk::walk(fullPath(given).native(), entries);
    switch (outcome.kind) {
    case link_walk::Outcome::Kind::Followed: return {};
    case link_walk::Outcome::Kind::ForeignLink: shown = utf8(outcome.link); return kLinkOfAnotherUser;
    case link_walk::Outcome::Kind::TooManyLinks: return Error{ERROR_CANT_RESOLVE_FILENAME};
    case link_walk::Outcome::Kind::Unreadable: break;
    }
    return Error{outcome.error};
}

// A symbolic link is replaced at the file it leads to, so the link survives.
// Any other path is used as given.
fs::path resolveLink(const fs::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(systemName(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    const File target = fileOf(::CreateFileW(systemName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.valid())
        return path;
    std::wstring resolved(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handleOf(target), resolved.data(),
            static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return path;
        if (length < resolved.size()) {
            resolved.resize(length);
            return resolved;
        }
        resolved.resize(length);
    }
}

bool seek(const File& file, std::uint64_t offset)
{
    LARGE_INTEGER to {};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(handleOf(file), to, nullptr, FILE_BEGIN) != 0;
}

// Only a file on a disk is read or written: a pipe or a device (CON, NUL,
// COM1) would block or never end.
Kind kindOf(HANDLE file)
{
    switch (::GetFileType(file)) {
    case FILE_TYPE_DISK:
        return Kind::Regular;
    case FILE_TYPE_PIPE:
        return Kind::NamedPipe;
    case FILE_TYPE_CHAR:
        return Kind::CharacterDevice;
    default:
        return Kind::Special;
    }
}

// The 128-bit id and 64-bit volume serial where the system gives them: on
// ReFS two files may share the 64-bit index. Where it does not (older
// systems), the index and the 32-bit serial.
void identityOf(const File& file, Info& info)
{
    BY_HANDLE_FILE_INFORMATION information {};
    if (::GetFileInformationByHandle(handleOf(file), &information)) {
        info.links = information.nNumberOfLinks;
        info.device = information.dwVolumeSerialNumber;
        info.index = (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    }
    FILE_ID_INFO id{};
    if (::GetFileInformationByHandleEx(handleOf(file), FileIdInfo, &id, sizeof id)) {
        static_assert(sizeof id.FileId.Identifier == 2 * sizeof info.index);
        info.device = id.VolumeSerialNumber;
        std::memcpy(&info.index, id.FileId.Identifier, sizeof info.index);
        std::memcpy(&info.indexHigh, id.FileId.Identifier + sizeof info.index, sizeof info.indexHigh);
    }
}

} // namespace

std::wstring systemName(const fs::path& path)
{
    const std::wstring& given = path.native();
    if (given.size() < windows_path::kShortLimit)
        return given;
    DWORD length = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return given;
    std::wstring full(length, L'\0');
    length = ::GetFullPathNameW(given.c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return given;
    full.resize(length);
    return windows_path::longForm(full);
}

std::string reason(Error error)
{
    return platform::systemMessage(error.code);
}

bool isNotFound(Error error)
{
    return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND;
}

bool isBusy(const Place& place, Error error)
{
    if (error.code == ERROR_SHARING_VIOLATION || error.code == ERROR_LOCK_VIOLATION)
        return true;
    if (error.code != ERROR_ACCESS_DENIED)
        return false;
    // A rename over a file open without delete sharing is refused as access
    // denied, like a lack of rights: asking for delete access tells them apart.
    const File probe = fileOf(::CreateFileW(systemName(pathOf(place)).c_str(), DELETE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return !probe.valid() && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

Error isFolder()
{
    return Error{ERROR_ACCESS_DENIED};
}

void closeNative(Native native)
{
    ::CloseHandle(reinterpret_cast<HANDLE>(native));
}

fs::path resolveLinksOf(fs::path path)
{
    return resolveLink(path);
}

// Other users' write access is no refusal here (see FilePrimitives.h). A
// file read to be replaced keeps its folder open without delete sharing
// until the replace: no one can rename the folder, or one above it, and put
// another in its place meanwhile.
Error locate(const fs::path& given, Place& place, Trust trust, const WalkRules& rules)
{
    place.shown = utf8(given.native());
    if (const Error error = foreignLinkOn(given, place.shown, rules.trusts))
        return error;
    const fs::path target = resolveLink(given);
    place.folderPath = target.has_parent_path() ? target.parent_path() : fs::path(L".");
    place.name = target.filename();
    // Where it cannot be held (not there, or held for deletion by another
    // program), what follows fails or goes on as it would without it.
    if (trust == Trust::NotSwappable)
        place.folder = fileOf(::CreateFileW(systemName(place.folderPath).c_str(), FILE_LIST_DIRECTORY,
            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return {};
}

std::optional<Permissions> permissionsOf(const Info&)
{
    return std::nullopt;
}

Error openExisting(const Place& place, Access access, File& file, Info& info)
{
    const fs::path path = pathOf(place);
    DWORD rights = GENERIC_READ;
    DWORD sharing = FILE_SHARE_READ;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (access == Access::Read) {
        flags |= FILE_FLAG_SEQUENTIAL_SCAN;
    } else {
        // A rename would succeed over a read-only file, and so would opening
        // it for writing where the system lets an administrator through: the
        // attribute is the user's "do not change", so it is checked first.
        const DWORD attributes = ::GetFileAttributesW(systemName(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return lastError();
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return Error{ERROR_ACCESS_DENIED};
        info.mode = attributes;
        if (access == Access::Write) {
            // Only a probe: others keep every kind of access meanwhile.
            rights = GENERIC_WRITE;
            sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        } else {
            rights = GENERIC_READ | GENERIC_WRITE;
        }
    }
    file = fileOf(::CreateFileW(systemName(path).c_str(), rights, sharing, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!file.valid())
        return lastError();
    info.kind = kindOf(handleOf(file));
    if (info.kind != Kind::Regular)
        return {};
    LARGE_INTEGER size {};
    if (::GetFileSizeEx(handleOf(file), &size))
        info.size = static_cast<std::uint64_t>(size.QuadPart);
    identityOf(file, info);
    // Only a probe: a handle kept open would stop the rename over the file.
    if (access == Access::Write)
        file.reset();
    return {};
}

Error identify(const Place& place, Info& info)
{
    const File file = fileOf(::CreateFileW(systemName(pathOf(place)).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid())
        return lastError();
    identityOf(file, info);
    return {};
}

Error read(const File& file, char* buffer, std::size_t size, std::size_t& count)
{
    DWORD got = 0;
    if (!::ReadFile(handleOf(file), buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &got, nullptr))
        return lastError();
    count = got;
    return {};
}

Error writeAll(const File& file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handleOf(file), bytes.data(), chunk, &written, nullptr))
            return lastError();
        bytes.remove_prefix(written);
    }
    return {};
}

Error rewind(const File& file)
{
    return seek(file, 0) ? Error{} : lastError();
}

Error truncate(const File& file, std::uint64_t size)
{
    return seek(file, size) && ::SetEndOfFile(handleOf(file)) ? Error{} : lastError();
}

Error flush(const File& file)
{
    return ::FlushFileBuffers(handleOf(file)) ? Error{} : lastError();
}

Error reserve(const File& file, std::uint64_t size)
{
    FILE_ALLOCATION_INFO allocation {};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(handleOf(file), FileAllocationInfo, &allocation, sizeof allocation)
        && ::GetLastError() == ERROR_DISK_FULL)
        return Error{ERROR_DISK_FULL};
    return {};
}

// Named as ours (TemporaryName.h) so that one a crash left is removed at the
// next write. Opened unshared: while we write it, no other copy of the
// program can remove it. Open with delete access until it is renamed or
// removed, so that both go through this handle, never through its name.
Error createTemporary(const Place& place, Temporary& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = temporaryNameFor(place.name);
        temporary.file = fileOf(::CreateFileW(systemName(place.folderPath / name).c_str(), GENERIC_WRITE | DELETE, 0,
            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (temporary.file.valid()) {
            temporary.name = name;
            return {};
        }
        const Error error = lastError();
        if (error.code != ERROR_FILE_EXISTS)
            return error;
    }
    return Error{ERROR_FILE_EXISTS};
}

// A file's owner and rights stay with a rename on Windows: they come from the folder.
Error keepOwner(const Temporary&, const Info&)
{
    return {};
}

Error setRights(const Temporary&, const Info*)
{
    return {};
}

// Renamed through the handle it was written through: between the write and
// the rename no other file can take its name and be renamed in its place.
// Not ReplaceFileW: failing, it may leave a file of its own beside the
// target (Wine's does). The name is the target's full one: a rename given
// the folder's handle as its root is refused by Wine.
// The content is on disk already: the caller flushed it.
Error commit(const Place& place, Temporary& temporary, const Info* original)
{
    const HANDLE file = handleOf(temporary.file);
    // What a user may have set on the file and expects to stay: the rename
    // takes the temporary's attributes, so they are carried over first.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
        | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (original && (original->mode & kKept)) {
        FILE_BASIC_INFO basic{}; // times of 0 are left as they are
        basic.FileAttributes = original->mode & kKept;
        if (!::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic))
            return lastError();
    }
    const std::wstring target = systemName(pathOf(place));
    std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) + (target.size() + 1) * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
    if (!::SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())))
        return lastError();
    temporary.name.clear();
    // The new name on disk too, as MoveFileExW's write-through gave; the
    // file is in place whatever this says.
    ::FlushFileBuffers(file);
    temporary.file.reset();
    return {};
}

// Removed through its handle while it is open, so that the name cannot lead
// to another file meanwhile; by name only where that fails.
void discard(const Place& place, Temporary& temporary)
{
    if (temporary.file.valid() && !temporary.name.empty()) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (::SetFileInformationByHandle(handleOf(temporary.file), FileDispositionInfo, &disposition,
                sizeof disposition))
            temporary.name.clear();
    }
    temporary.file.reset();
    if (!temporary.name.empty())
        ::DeleteFileW(systemName(place.folderPath / temporary.name).c_str());
    temporary.name.clear();
}

// Windows has no flush for a folder: commit() flushes the file once more
// after its rename instead.
void syncFolder(const Place&) {}

std::vector<fs::path> namesInFolder(const Place& place)
{
    std::vector<fs::path> names;
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileW(systemName(place.folderPath / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// One that another copy of the program is still writing is open unshared
// and stays.
void removeIfStale(const Place& place, const fs::path& name)
{
    ::DeleteFileW(systemName(place.folderPath / name).c_str());
}

} // namespace platform::files

