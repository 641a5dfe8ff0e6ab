#pragma once

#include "platform/WindowsApi.h"

#include <string>

namespace win32 {

// The text a window or control holds now.
std::wstring windowText(HWND window);

} // namespace win32
