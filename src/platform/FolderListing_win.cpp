/*
 * Answers the same questions through Win32 handles and find calls. What a path leads to is read
 * from an opened handle, by pathKind for its kind and by fileIdentity for its identity. A listing
 * takes the kind from the find data and opens only entries that are reparse points. Error codes
 * are saved before a handle is closed, since closing may replace them.
 */
#include "platform/FolderListing.h"

#include "platform/Platform.h"
#include "platform/SystemMessage.h"
#include "platform/FilePrimitives.h"

#include <string>

#include "platform/WindowsApi.h"

namespace platform {

namespace {

Failure failureAt(const std::filesystem::path& path, DWORD error)
{
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return Failure{isolated(utf8FromPath(path)) + ": " + systemMessage(error), missing};
}

PathKind kindOf(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return PathKind::Other;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Folder : PathKind::File;
}

// Opened for its attributes only, links followed, folders too.
HANDLE openForIdentity(const std::filesystem::path& path)
{
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, and follows links because
    // FILE_FLAG_OPEN_REPARSE_POINT is not given. The caller closes the handle.
    return ::CreateFileW(files::systemName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

PathKind pathKind(const std::filesystem::path& path)
{
    // A link's own attributes say nothing of its target: the target is opened.
    const HANDLE handle = openForIdentity(path);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing : PathKind::Other;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return known ? kindOf(info.dwFileAttributes) : PathKind::Other;
}

Expected<std::vector<FolderEntry>> listFolder(const std::filesystem::path& folder)
{
    WIN32_FIND_DATAW found{};
    const HANDLE listing = ::FindFirstFileW(files::systemName(folder / L"*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return failureAt(folder, ::GetLastError());
    std::vector<FolderEntry> entries;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // A link whose target is gone is still listed, with kind Missing and link true.
        entries.push_back(
            {std::filesystem::path(name), link ? pathKind(folder / name) : kindOf(found.dwFileAttributes), link});
    } while (::FindNextFileW(listing, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(listing);
    // FindNextFileW also returns zero at the normal end, with ERROR_NO_MORE_FILES; after any other
    // error the entries gathered so far are dropped.
    if (error != ERROR_NO_MORE_FILES)
        return failureAt(folder, error);
    return entries;
}

Expected<FileIdentity> fileIdentity(const std::filesystem::path& path)
{
    const HANDLE handle = openForIdentity(path);
    if (handle == INVALID_HANDLE_VALUE)
        return failureAt(path, ::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (!known)
        return failureAt(path, error);
    // The high half is widened before the shift, as a DWORD has only 32 bits: high 1 and low 2
    // give 0x100000002.
    return FileIdentity{info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace platform
