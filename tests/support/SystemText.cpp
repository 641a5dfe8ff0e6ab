/*
 * Supplies the message text tests expect for a failure. The build picks the Windows or the POSIX
 * set, and on Windows each call also checks at run time for Wine. Where two failures share one
 * system error, one function returns the other's text.
 */
#include "support/SystemText.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace testing_support::system_text {

#ifdef _WIN32

namespace {

// Wine words its messages more briefly than Windows does.
bool runningOnWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function; that of Windows does not.
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

std::string either(const char* windows, const char* wine)
{
    return runningOnWine() ? wine : windows;
}

} // namespace

std::string fileNotFound()
{
    return either("The system cannot find the file specified.", "File not found.");
}

std::string pathNotFound()
{
    return either("The system cannot find the path specified.", "Path not found.");
}

// Windows reports this as an access error, not one of its own.
std::string isAFolder()
{
    return accessDenied();
}

std::string accessDenied()
{
    return either("Access is denied.", "Access denied.");
}

std::string sharingViolation()
{
    return either("The process cannot access the file because it is being used by another process.",
        "Sharing violation.");
}

std::string noAssociation()
{
    return either("No application is associated with the specified file for this operation.",
        "No associated application.");
}

#else

std::string fileNotFound()
{
    return "No such file or directory";
}

// POSIX has one error, ENOENT, for both cases.
std::string pathNotFound()
{
    return fileNotFound();
}

std::string isAFolder()
{
    return "Is a directory";
}

#endif

} // namespace testing_support::system_text
