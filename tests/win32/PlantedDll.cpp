// A DLL someone left beside Quellmark.exe under the name of a system DLL:
// when loaded, it leaves "planted-dll-ran" in its own folder. Plain Win32
// only, so that it loads with no runtime DLL beside it.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[4096] = {};
    const DWORD length = ::GetModuleFileNameW(self, path, 4000);
    DWORD folderEnd = 0;
    for (DWORD i = 0; i < length; ++i) {
        if (path[i] == L'\\' || path[i] == L'/')
            folderEnd = i + 1;
    }
    ::lstrcpyW(path + folderEnd, L"planted-dll-ran");
    const HANDLE marker = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE)
        ::CloseHandle(marker);
    return TRUE;
}
