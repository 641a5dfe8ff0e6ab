#pragma once

#include <string>
#include <string_view>

// Windows only: the one place where UTF-8 meets Win32's UTF-16, for the
// platform layer and the native window alike.
namespace platform {

// Invalid UTF-8 shows as U+FFFD.
std::wstring wide(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string utf8(std::wstring_view text);

} // namespace platform
