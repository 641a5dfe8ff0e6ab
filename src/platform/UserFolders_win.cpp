#include "platform/UserFolders.h"

#include "platform/SystemLibrary.h"

#include <shlobj.h>

namespace platform {

namespace {

// Loaded on first use, as every shell function: linked, shell32 would slow
// the window's start.
std::filesystem::path shellFolder(int which)
{
    using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    static const auto getFolderPath = systemFunction<GetFolderPath>(L"shell32.dll", "SHGetFolderPathW");
    wchar_t folder[MAX_PATH] = {};
    if (!getFolderPath || getFolderPath(nullptr, which, nullptr, 0, folder) != S_OK)
        return {};
    return std::filesystem::path(folder);
}

} // namespace

UserFolders userFolders()
{
    UserFolders folders;
    folders.desktop = shellFolder(CSIDL_DESKTOPDIRECTORY);
    folders.localAppData = shellFolder(CSIDL_LOCAL_APPDATA);
    folders.programFiles = shellFolder(CSIDL_PROGRAM_FILES);
    return folders;
}

bool linksTrusted(const std::filesystem::path&)
{
    return true;
}

} // namespace platform
