#pragma once

#include <string>
#include <string_view>

// The filter's lower-casing: linguistic rules of one locale, fixed at start.
namespace win32 {

// The locale of this thread as the program starts; "en-US" when the system
// reports none.
std::wstring startupLocaleName();

// `text` (UTF-8) lower-cased by the linguistic casing rules of `locale`.
std::string lowerCase(const std::wstring& locale, std::string_view text);

} // namespace win32
