#include "platform/Launch.h"

#include "platform/FileRules.h"
#include "platform/Platform.h"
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
    return Failure{utf8FromPath(path) + ": " + systemMessage(error)};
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
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(reinterpret_cast<HWND>(owner), L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        return systemFailure(path, errorFromShellResult(result));
    return std::nullopt;
}

} // namespace platform
