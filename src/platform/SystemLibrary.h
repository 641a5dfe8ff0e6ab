#pragma once

// Windows only.
#include "platform/WindowsApi.h"

namespace platform {

// A system DLL loaded from the system folder alone, never from the
// program's folder or the current one; null when it cannot be.
HMODULE loadSystemLibrary(const wchar_t* name);

// Sets `function` to the function `name` of a loaded DLL, looked up at run
// time; null where the DLL (a null `module`) or the function is missing.
template <typename Function>
void findFunction(Function& function, HMODULE module, const char* name)
{
    function = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// A function of a system DLL, loaded on first use: DLLs the window needs only
// once the user acts cost nothing at start.
template <typename Function>
Function systemFunction(const wchar_t* library, const char* name)
{
    Function function = nullptr;
    findFunction(function, loadSystemLibrary(library), name);
    return function;
}

} // namespace platform
