#pragma once

#include <string>
#include <string_view>

// How a path the user typed becomes the name Windows is given. Pure text
// rules, so that they are tested on every system; only Windows uses them.
namespace platform::windows_path {

// Explorer's "Copy as path" puts double quotes around the path. No Windows
// name can hold one, so one pair around the whole text is not part of it.
inline std::string_view withoutQuotes(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// Below this length every call takes a path as it is.
inline constexpr std::size_t kShortLimit = 260;

// A full path too long for the classic calls, in the form that lifts the
// limit: "\\?\C:\..." or "\\?\UNC\server\share\...". That form is taken
// literally, so it gets backslashes only. `full` has no "." or ".." left
// (GetFullPathNameW gives that); a relative path, a short one and one in
// a device or long form already stay as they are.
inline std::wstring longForm(std::wstring_view full)
{
    if (full.size() < kShortLimit)
        return std::wstring(full);
    std::wstring path(full);
    for (auto& c : path)
        if (c == L'/')
            c = L'\\';
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\"))
        return std::wstring(full);
    const auto isLetter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
    if (path.size() >= 3 && isLetter(path[0]) && path[1] == L':' && path[2] == L'\\')
        return L"\\\\?\\" + path;
    if (path.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + path.substr(2);
    return std::wstring(full);
}

} // namespace platform::windows_path
