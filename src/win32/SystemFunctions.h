#pragma once

#include "platform/WindowsApi.h"

#include <commdlg.h>
#include <oleauto.h>

// Every Win32 function the window looks up at run time instead of linking
// it: each is missing from some Windows the program runs on, or lives in a
// DLL loaded only once the user or a screen reader asks for it. DLLs come
// from the system folder alone, so that one planted beside Quellmark.exe
// never runs.
namespace win32 {

// kernel32, since Windows 8 (and Windows 7 with update KB2533623).
struct KernelFunctions {
    BOOL(WINAPI* setDefaultDllDirectories)(DWORD) = nullptr;
};

// user32, since Windows 10 version 1607; the system's one DPI applies without them.
struct DpiFunctions {
    UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
    BOOL(WINAPI* adjustWindowRectExForDpi)(LPRECT, DWORD, BOOL, DWORD, UINT) = nullptr;
    BOOL(WINAPI* systemParametersInfoForDpi)(UINT, UINT, PVOID, UINT, UINT) = nullptr;
};

// comdlg32, loaded when a file dialog first opens: at start it would bring
// the shell's DLLs with it.
struct DialogFunctions {
    BOOL(WINAPI* getOpenFileName)(LPOPENFILENAMEW) = nullptr;
};

// ole32, oleacc and oleaut32, for the accessible objects of the controls.
struct OleFunctions {
    HRESULT(WINAPI* coInitializeEx)(LPVOID, DWORD) = nullptr;
    HRESULT(WINAPI* coCreateInstance)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*) = nullptr;
    HRESULT(WINAPI* createStdAccessibleObject)(HWND, LONG, REFIID, void**) = nullptr;
    LRESULT(WINAPI* lresultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
    BSTR(WINAPI* sysAllocString)(const OLECHAR*) = nullptr;
};

const KernelFunctions& kernelFunctions();
const DpiFunctions& dpiFunctions();
// Each loads its DLLs on the first call; null when one of them or a function
// is missing.
const DialogFunctions* dialogFunctions();
const OleFunctions* oleFunctions();

// From here on, a DLL loaded by name (ours, or one the file dialog or the
// shell loads) is taken from the system folder only, never from the
// program's folder or the current one. First thing in wWinMain.
void loadDllsFromSystemFolderOnly();

} // namespace win32
