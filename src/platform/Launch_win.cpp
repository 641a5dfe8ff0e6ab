#include "platform/Launch.h"

#include "platform/FileRules.h"
#include "platform/Platform.h"
#include "platform/SystemLibrary.h"
#include "platform/SystemMessage.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

Failure systemFailure(const fs::path& path, DWORD error)
{
    return Failure{isolated(utf8FromPath(path)) + ": " + systemMessage(error)};
}

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// A drive and a root, or two separators and a name: \\server\share, and the
// \\?\ and \\.\ forms.
bool isFullPath(const std::wstring& name)
{
    if (name.size() < 3)
        return false;
    const wchar_t drive = static_cast<wchar_t>(name[0] | 0x20);
    if (drive >= L'a' && drive <= L'z' && name[1] == L':' && isSeparator(name[2]))
        return true;
    return isSeparator(name[0]) && isSeparator(name[1]) && !isSeparator(name[2]);
}

// Any other name would be looked for in App Paths, the current folder and
// PATH, and could start another browser than Tor Browser's.
std::optional<Failure> notAProgram(const fs::path& path)
{
    if (!isFullPath(path.native()))
        return Failure{isolated(utf8FromPath(path))
            + ": not a full path; choose Tor Browser's firefox.exe with the \"...\" button"};
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Failure{isolated(utf8FromPath(path)) + ": is a folder, not a program"};
    return std::nullopt;
}

// ShellExecuteW reports failures with its own codes; each has a system error
// of the same meaning, whose text the system can give.
DWORD errorFromShellResult(INT_PTR result)
{
    switch (result) {
    case 0:
        return ERROR_OUTOFMEMORY;
    case SE_ERR_SHARE:
        return ERROR_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
        return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
        return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND:
        return ERROR_DLL_NOT_FOUND;
    default:
        // SE_ERR_FNF, SE_ERR_PNF, SE_ERR_ACCESSDENIED, SE_ERR_OOM and
        // ERROR_BAD_FORMAT are system error codes already.
        return static_cast<DWORD>(result);
    }
}

} // namespace

std::optional<Failure> openWithShell(const fs::path& path, NativeWindow owner)
{
    if (rules::holdsNul(path))
        return rules::nulInPath();
    if (auto failure = notAProgram(path))
        return failure;
    // The shell's DLLs are loaded on first use: linked, they would slow the
    // window's start by half.
    using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    static const auto shellExecute = systemFunction<ShellExecuteFunction>(L"shell32.dll", "ShellExecuteW");
    if (!shellExecute)
        return systemFailure(path, ERROR_DLL_NOT_FOUND);
    const auto result = reinterpret_cast<INT_PTR>(
        shellExecute(reinterpret_cast<HWND>(owner), L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        return systemFailure(path, errorFromShellResult(result));
    return std::nullopt;
}

} // namespace platform
