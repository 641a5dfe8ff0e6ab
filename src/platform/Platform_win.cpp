#include "platform/Platform.h"

#include "platform/FileRules.h"
#include "platform/SystemMessage.h"
#include "platform/TemporaryName.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::wstring wideFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string utf8FromWide(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

Failure systemFailure(const fs::path& path, DWORD error)
{
    return Failure{utf8FromPath(path) + ": " + systemMessage(error)};
}

// Closes a handle on every path out of a function.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Returns false, with the error in GetLastError, when closing failed.
    bool close() { return ::CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE)) != 0; }
    void reset()
    {
        if (valid())
            ::CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE));
    }

private:
    HANDLE m_handle;
};

bool writeAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// A symbolic link is replaced at the file it leads to, so the link survives.
// Any other path is used as given.
fs::path resolveLink(const fs::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    const Handle target(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.valid())
        return path;
    std::wstring resolved(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(target.get(), resolved.data(),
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

// Only a file on a disk is read or written: a pipe or a device (CON, NUL,
// COM1) would block or never end.
std::optional<Failure> checkOnDisk(const fs::path& given, HANDLE file)
{
    switch (::GetFileType(file)) {
    case FILE_TYPE_DISK:
        return std::nullopt;
    case FILE_TYPE_PIPE:
        return rules::notRegular(utf8FromPath(given), "a named pipe");
    case FILE_TYPE_CHAR:
        return rules::notRegular(utf8FromPath(given), "a character device");
    default:
        return rules::notRegular(utf8FromPath(given), "a special file");
    }
}

// A rename would succeed over a read-only file, and so would opening it for
// writing where the system lets an administrator through: the attribute is
// the user's "do not change", so it is checked first. `links` is the number
// of names the file has.
std::optional<Failure> checkWritable(const fs::path& given, const fs::path& target, bool& exists, DWORD& links)
{
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        return systemFailure(given, error);
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return systemFailure(given, ERROR_ACCESS_DENIED);
    // Opening for writing, without truncating, finds folders, missing rights
    // and programs that hold the file against writers.
    const Handle probe(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.valid())
        return systemFailure(given, ::GetLastError());
    if (auto failure = checkOnDisk(given, probe.get()))
        return failure;
    BY_HANDLE_FILE_INFORMATION information {};
    links = ::GetFileInformationByHandle(probe.get(), &information) ? information.nNumberOfLinks : 1;
    return std::nullopt;
}

// A new file beside the target, named as ours (TemporaryName.h) so that one a
// crash left is removed at the next write. Opened unshared: while we write
// it, no other copy of the program can remove it.
Handle createTemporary(const fs::path& target, fs::path& temporary, DWORD& error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target.parent_path() / temporaryNameFor(target.filename());
        Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
            nullptr));
        if (file.valid())
            return file;
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS)
            break;
    }
    return Handle(INVALID_HANDLE_VALUE);
}

// What a crash or kill of an earlier write left beside the target. One that
// another copy of the program is still writing is open unshared and stays.
void removeStaleTemporaries(const fs::path& target)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(L".");
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && isTemporaryNameOf(found.cFileName, target.filename()))
            ::DeleteFileW((folder / found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// What a user may have set on the file and expects to stay: the rename
// takes the temporary's attributes, so they are carried over first.
bool copyAttributes(const fs::path& target, const fs::path& temporary)
{
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
        | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & kKept))
        return true;
    return ::SetFileAttributesW(temporary.c_str(), attributes & kKept) != 0;
}

// Writes the content through a small buffer; returns the error that stopped
// it, or ERROR_SUCCESS.
DWORD writeContent(HANDLE file, const Content& content)
{
    DWORD error = ERROR_SUCCESS;
    ContentWriter writer([file, &error](std::string_view bytes) {
        if (writeAll(file, bytes))
            return true;
        error = ::GetLastError();
        return false;
    });
    content(writer);
    return writer.finish() ? ERROR_SUCCESS : error;
}

// Fills the temporary, flushes it to disk and renames it over the target.
// MoveFileExW rather than ReplaceFileW: the latter, failing, may leave a
// file of its own beside the target (Wine's does). Returns the error that
// stopped it, or ERROR_SUCCESS.
DWORD writeAndMove(Handle& file, const fs::path& temporary, const fs::path& target, bool exists,
    const Content& content)
{
    if (const DWORD error = writeContent(file.get(), content); error != ERROR_SUCCESS)
        return error;
    if (!::FlushFileBuffers(file.get()) || !file.close())
        return ::GetLastError();
    if (exists && !copyAttributes(target, temporary))
        return ::GetLastError();
    if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return ::GetLastError();
    return ERROR_SUCCESS;
}

// The rest of an open file on a disk, from where it stands.
Expected<std::string> readOpen(HANDLE file, const fs::path& given, std::uint64_t maxSize = rules::kMaxFileSize)
{
    std::string bytes;
    LARGE_INTEGER size {};
    if (::GetFileSizeEx(file, &size)) {
        if (static_cast<std::uint64_t>(size.QuadPart) > maxSize)
            return rules::tooLarge(utf8FromPath(given), maxSize);
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr))
            return systemFailure(given, ::GetLastError());
        if (count == 0)
            return bytes;
        // The file may grow while it is read.
        if (bytes.size() + count > maxSize)
            return rules::tooLarge(utf8FromPath(given), maxSize);
        bytes.append(buffer.data(), count);
    }
}

bool seek(HANDLE file, std::uint64_t offset)
{
    LARGE_INTEGER to {};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

void putBack(HANDLE file, std::string_view old)
{
    (void)!(seek(file, 0) && writeAll(file, old) && seek(file, old.size()) && ::SetEndOfFile(file)
        && ::FlushFileBuffers(file));
}

// Overwrites the file itself, which keeps its other names (hard links), its
// owner and its access rights. A failed write puts the old bytes back; a
// crash during it can leave the file part new, part old (see
// docs/RELIABILITY.md).
std::optional<Failure> rewriteInPlace(const fs::path& given, const fs::path& target, const Content& content)
{
    const Handle file(::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return systemFailure(given, ::GetLastError());
    if (auto failure = checkOnDisk(given, file.get()))
        return failure;
    const auto old = readOpen(file.get(), given);
    if (!old)
        return old.failure();
    const std::uint64_t size = ContentWriter::countBytes(content);
    // Room for the new content is taken first: a full disk then stops the
    // write before any byte has changed.
    FILE_ALLOCATION_INFO allocation {};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (size > old.value().size()
        && !::SetFileInformationByHandle(file.get(), FileAllocationInfo, &allocation, sizeof allocation)
        && ::GetLastError() == ERROR_DISK_FULL)
        return systemFailure(given, ERROR_DISK_FULL);
    DWORD error = ERROR_SUCCESS;
    try {
        if (!seek(file.get(), 0))
            error = ::GetLastError();
        else if (error = writeContent(file.get(), content); error == ERROR_SUCCESS
                 && !(seek(file.get(), size) && ::SetEndOfFile(file.get()) && ::FlushFileBuffers(file.get())))
            error = ::GetLastError();
    } catch (...) {
        putBack(file.get(), old.value());
        throw;
    }
    if (error == ERROR_SUCCESS)
        return std::nullopt;
    putBack(file.get(), old.value());
    return systemFailure(given, error);
}

std::optional<Failure> replaceResolved(const fs::path& given, const fs::path& target, const Content& content)
{
    bool exists = false;
    DWORD links = 1;
    if (auto failure = checkWritable(given, target, exists, links))
        return failure;
    // A rename would leave the file's other names with the old content.
    if (exists && links > 1)
        return rewriteInPlace(given, target, content);

    fs::path temporary;
    DWORD error = ERROR_SUCCESS;
    Handle file = createTemporary(target, temporary, error);
    if (!file.valid()) {
        if (exists)
            return rewriteInPlace(given, target, content);
        return Failure{"cannot create a file beside " + utf8FromPath(given) + ": " + systemMessage(error)};
    }
    try {
        error = writeAndMove(file, temporary, target, exists, content);
    } catch (...) {
        file.reset();
        ::DeleteFileW(temporary.c_str());
        throw;
    }
    if (error != ERROR_SUCCESS) {
        file.reset();
        ::DeleteFileW(temporary.c_str());
        return systemFailure(given, error);
    }
    removeStaleTemporaries(target);
    return std::nullopt;
}

Failure failureOf(const fs::path& given, const std::exception& exception)
{
    if (dynamic_cast<const std::bad_alloc*>(&exception))
        return systemFailure(given, ERROR_NOT_ENOUGH_MEMORY);
    return Failure{utf8FromPath(given) + ": " + exception.what()};
}

} // namespace

fs::path linkTarget(const fs::path& path)
{
    return resolveLink(path);
}

// std::filesystem would take narrow text in the ANSI code page, which cannot
// hold every name: the conversion is made here, UTF-8 to UTF-16 and back.
fs::path pathFromUtf8(const std::string& text)
{
    return fs::path(wideFromUtf8(text));
}

std::string utf8FromPath(const fs::path& path)
{
    return utf8FromWide(path.native());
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
        const Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file.valid()) {
            const DWORD error = ::GetLastError();
            auto failure = systemFailure(path, error);
            failure.notFound = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
            return failure;
        }
        if (auto failure = checkOnDisk(path, file.get()))
            return *failure;
        return readOpen(file.get(), path, maxSize);
    } catch (const std::exception& exception) {
        return failureOf(path, exception);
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
        return replaceResolved(path, resolveLink(path), content);
    } catch (const std::exception& exception) {
        return failureOf(path, exception);
    }
}

LockState probeLock(const fs::path& lockFile)
{
    // Tor locks the first byte of the file; reading it is enough to try the
    // same lock, and sharing everything keeps Tor and others unaffected.
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const Handle file(
        ::CreateFileW(lockFile.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? LockState::Free : LockState::Unknown;
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return LockState::Unknown;
    OVERLAPPED firstByte {};
    if (::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &firstByte)) {
        ::UnlockFileEx(file.get(), 0, 1, 0, &firstByte);
        return LockState::Free;
    }
    return ::GetLastError() == ERROR_LOCK_VIOLATION ? LockState::Held : LockState::Unknown;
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
