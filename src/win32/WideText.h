#pragma once

#include <string>
#include <string_view>

// The one place where the window's UTF-8 meets Win32's UTF-16.
namespace win32 {

// Invalid UTF-8 shows as U+FFFD.
std::wstring wide(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string utf8(std::wstring_view text);

} // namespace win32
