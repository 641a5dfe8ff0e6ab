/*
 * Looks up optional system functions by name, so that the program starts even where some are
 * absent. Each accessor does its lookups once, on the first call, and keeps the result for the
 * rest of the run. The kernel32 and user32 tables come back by reference and may hold null
 * members, to be tested one by one. The dialog and OLE tables come back as a pointer that is null
 * unless the whole table was found.
 */
#include "win32/SystemFunctions.h"

#include "platform/SystemLibrary.h"

namespace win32 {

using platform::findFunction;

const KernelFunctions& kernelFunctions()
{
    static const KernelFunctions functions = [] {
        // kernel32 is mapped into every Win32 process, so a handle lookup is enough and nothing is
        // loaded or released.
        const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
        KernelFunctions found;
        findFunction(found.setDefaultDllDirectories, kernel32, "SetDefaultDllDirectories");
        return found;
    }();
    return functions;
}

const DpiFunctions& dpiFunctions()
{
    static const DpiFunctions functions = [] {
        const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        DpiFunctions found;
        findFunction(found.getDpiForWindow, user32, "GetDpiForWindow");
        findFunction(found.adjustWindowRectExForDpi, user32, "AdjustWindowRectExForDpi");
        findFunction(found.systemParametersInfoForDpi, user32, "SystemParametersInfoForDpi");
        return found;
    }();
    return functions;
}

const DialogFunctions* dialogFunctions()
{
    // A failure is kept like a success: once null, the answer stays null and the DLL is not tried
    // again.
    static const DialogFunctions* loaded = []() -> const DialogFunctions* {
        static DialogFunctions functions;
        findFunction(functions.getOpenFileName, platform::loadSystemLibrary(L"comdlg32.dll"), "GetOpenFileNameW");
        return functions.getOpenFileName ? &functions : nullptr;
    }();
    return loaded;
}

const OleFunctions* oleFunctions()
{
    static const OleFunctions* loaded = []() -> const OleFunctions* {
        static OleFunctions functions;
        const HMODULE ole32 = platform::loadSystemLibrary(L"ole32.dll");
        const HMODULE oleacc = platform::loadSystemLibrary(L"oleacc.dll");
        const HMODULE oleaut32 = platform::loadSystemLibrary(L"oleaut32.dll");
        findFunction(functions.coInitializeEx, ole32, "CoInitializeEx");
        findFunction(functions.coCreateInstance, ole32, "CoCreateInstance");
        findFunction(functions.createStdAccessibleObject, oleacc, "CreateStdAccessibleObject");
        findFunction(functions.lresultFromObject, oleacc, "LresultFromObject");
        findFunction(functions.sysAllocString, oleaut32, "SysAllocString");
        // All or nothing, so that a caller tests one pointer instead of five members.
        const bool complete = functions.coInitializeEx && functions.coCreateInstance
            && functions.createStdAccessibleObject && functions.lresultFromObject && functions.sysAllocString;
        return complete ? &functions : nullptr;
    }();
    return loaded;
}

void loadDllsFromSystemFolderOnly()
{
    // A missing function and a failed call both fall through to the older setting below.
    if (const auto setDirectories = kernelFunctions().setDefaultDllDirectories) {
        if (setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
            return;
    }
    // Older systems can at least leave the current folder out of the search.
    ::SetDllDirectoryW(L"");
}

} // namespace win32
