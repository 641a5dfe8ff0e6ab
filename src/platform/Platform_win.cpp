#include "platform/Platform.h"

#include "platform/FilePrimitives.h"
#include "platform/FileRules.h"
#include "platform/FolderListing.h"
#include "platform/WideText.h"
#include "platform/WindowsPath.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "platform/WindowsApi.h"

namespace platform {

namespace fs = std::filesystem;

// std::filesystem would take narrow text in the ANSI code page, which cannot
// hold every name: the conversion is made here, UTF-8 to UTF-16 and back.
fs::path pathFromUtf8(const std::string& text)
{
    return fs::path(wide(windows_path::withoutQuotes(text)));
}

std::string utf8FromPath(const fs::path& path)
{
    return utf8(path.native());
}

LockState probeLock(const fs::path& lockFile)
{
    // Tor locks the first byte of the file; reading it is enough to try the
    // same lock, and sharing everything keeps Tor and others unaffected.
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const files::File file = files::fileOf(::CreateFileW(files::systemName(lockFile).c_str(), GENERIC_READ, kShareAll,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? LockState::Free : LockState::Unknown;
    }
    if (::GetFileType(files::handleOf(file)) != FILE_TYPE_DISK)
        return LockState::Unknown;
    OVERLAPPED firstByte {};
    if (::LockFileEx(files::handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &firstByte)) {
        ::UnlockFileEx(files::handleOf(file), 0, 1, 0, &firstByte);
        return LockState::Free;
    }
    return ::GetLastError() == ERROR_LOCK_VIOLATION ? LockState::Held : LockState::Unknown;
}

std::vector<fs::path> regularFilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    const auto entries = listFolder(folder);
    if (!entries)
        return files;
    // A reparse point is passed over whatever it leads to, as it always was here.
    for (const auto& entry : entries.value()) {
        if (entry.kind == PathKind::File && !entry.link)
            files.push_back(folder / entry.name);
    }
    return files;
}

bool isFolder(const fs::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(files::systemName(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void removeFile(const fs::path& path)
{
    ::DeleteFileW(files::systemName(path).c_str());
}

fs::path executableFolder()
{
    // Paths may be longer than MAX_PATH; a full buffer means it was cut off.
    std::wstring module(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
        if (length == 0) {
            // Asked of the system, not of std::filesystem, whose file
            // operations would bring a stream library into the program.
            std::wstring folder(::GetCurrentDirectoryW(0, nullptr), L'\0');
            folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
            return fs::path(folder);
        }
        if (length < module.size()) {
            module.resize(length);
            return fs::path(module).parent_path();
        }
        module.resize(module.size() * 2);
    }
}

} // namespace platform
