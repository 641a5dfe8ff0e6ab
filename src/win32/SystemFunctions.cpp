#include "win32/SystemFunctions.h"

#include "platform/SystemLibrary.h"

namespace win32 {
namespace {

template <typename Function>
void find(Function& function, HMODULE module, const char* name)
{
    function = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

} // namespace

const KernelFunctions& kernelFunctions()
{
    static const KernelFunctions functions = [] {
        const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
        KernelFunctions found;
        find(found.setDefaultDllDirectories, kernel32, "SetDefaultDllDirectories");
        return found;
    }();
    return functions;
}

const DpiFunctions& dpiFunctions()
{
    static const DpiFunctions functions = [] {
        const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        DpiFunctions found;
        find(found.getDpiForWindow, user32, "GetDpiForWindow");
        find(found.adjustWindowRectExForDpi, user32, "AdjustWindowRectExForDpi");
        find(found.systemParametersInfoForDpi, user32, "SystemParametersInfoForDpi");
        return found;
    }();
    return functions;
}

const DialogFunctions* dialogFunctions()
{
    static const DialogFunctions* loaded = []() -> const DialogFunctions* {
        static DialogFunctions functions;
        find(functions.getOpenFileName, platform::loadSystemLibrary(L"comdlg32.dll"), "GetOpenFileNameW");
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
        find(functions.coInitializeEx, ole32, "CoInitializeEx");
        find(functions.coCreateInstance, ole32, "CoCreateInstance");
        find(functions.createStdAccessibleObject, oleacc, "CreateStdAccessibleObject");
        find(functions.lresultFromObject, oleacc, "LresultFromObject");
        find(functions.sysAllocString, oleaut32, "SysAllocString");
        const bool complete = functions.coInitializeEx && functions.coCreateInstance
            && functions.createStdAccessibleObject && functions.lresultFromObject && functions.sysAllocString;
        return complete ? &functions : nullptr;
    }();
    return loaded;
}

void loadDllsFromSystemFolderOnly()
{
    if (const auto setDirectories = kernelFunctions().setDefaultDllDirectories) {
        if (setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
            return;
    }
    // Older systems can at least leave the current folder out of the search.
    ::SetDllDirectoryW(L"");
}

} // namespace win32
