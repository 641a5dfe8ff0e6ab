#pragma once

// Windows only.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {

// A system DLL loaded from the system folder alone, never from the
// program's folder or the current one; null when it cannot be.
HMODULE loadSystemLibrary(const wchar_t* name);

// A function of a system DLL, loaded on first use: DLLs the window needs only
// once the user acts cost nothing at start.
template <typename Function>
Function systemFunction(const wchar_t* library, const char* name)
{
    const HMODULE module = loadSystemLibrary(library);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

} // namespace platform
