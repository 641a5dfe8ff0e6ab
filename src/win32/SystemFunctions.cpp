#include "win32/SystemFunctions.h"

#include <string>

namespace win32 {
namespace {

template <typename Function>
void find(Function& function, HMODULE module, const char* name)
{
    function = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// The search flag is unknown to a Windows 7 without its 2011 update, which
// then takes the full name in the system folder instead.
HMODULE loadSystemLibrary(const wchar_t* name)
{
    if (HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
        return module;
    if (::GetLastError() != ERROR_INVALID_PARAMETER)
        return nullptr;
    std::wstring path(MAX_PATH, L'\0');
    const UINT length = ::GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
    if (length == 0 || length >= path.size())
        return nullptr;
    path.resize(length);
    return ::LoadLibraryExW((path + L'\\' + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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

const OleFunctions* oleFunctions()
{
    static const OleFunctions* loaded = []() -> const OleFunctions* {
        static OleFunctions functions;
        const HMODULE ole32 = loadSystemLibrary(L"ole32.dll");
        const HMODULE oleacc = loadSystemLibrary(L"oleacc.dll");
        const HMODULE oleaut32 = loadSystemLibrary(L"oleaut32.dll");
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
