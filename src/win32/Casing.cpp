/*
 * Finds the thread's locale name and lower-cases UTF-8 text by way of UTF-16, which the system's
 * mapping function needs. Lengths are passed explicitly, so no terminator is mapped.
 */
#include "win32/Casing.h"

#include "win32/WideText.h"

#include "platform/WindowsApi.h"

namespace win32 {

std::wstring startupLocaleName()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    // The result counts the terminator: 0 is a failure and 1 an empty name.
    if (::LCIDToLocaleName(::GetThreadLocale(), name, LOCALE_NAME_MAX_LENGTH, 0) > 1)
        return name;
    return L"en-US";
}

std::string lowerCase(const std::wstring& locale, std::string_view text)
{
    const std::wstring source = wide(text);
    if (source.empty())
        return {};
    constexpr DWORD flags = LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING;
    const int size = static_cast<int>(source.size());
    // Measures first, as casing may change the length.
    const int length = ::LCMapStringEx(locale.c_str(), flags, source.data(), size, nullptr, 0, nullptr, nullptr, 0);
    if (length <= 0)
        return std::string(text);
    std::wstring lowered(static_cast<std::size_t>(length), L'\0');
    ::LCMapStringEx(locale.c_str(), flags, source.data(), size, lowered.data(), length, nullptr, nullptr, 0);
    return utf8(lowered);
}

} // namespace win32
