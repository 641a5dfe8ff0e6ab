#pragma once

#include <array>
#include <string>
#include <string_view>

// How a path the user typed becomes the name Windows is given, and what it
// names. Pure text rules, so that they are tested on every system; only
// Windows uses them. The standard library's reading of roots is not used:
// MinGW's takes \\host for a name without a root.
// Each rule takes narrow or wide text alike, as a std::string_view or a
// std::wstring_view.
namespace platform::windows_path {

// What the start of a path names, as the system reads it.
enum class Root {
    Relative, // "Tor\torrc": the current folder
    DriveCurrent, // "C:torrc": the current folder of drive C
    RootOfCurrent, // "\Tor\torrc": the root of the current drive
    Drive, // "C:\Tor\torrc", also as "\\?\C:\" and "\??\C:\"
    Network, // "\\host\share\...", also as "\\?\UNC\" and "\??\UNC\"
    Device, // "\\.\...", "\\?\GLOBALROOT\...", any other "\\?\" or "\??\" form
};

template <typename Char>
constexpr bool isSeparator(Char c)
{
    return c == Char('\\') || c == Char('/');
}

namespace detail {

template <typename Char>
constexpr Char folded(Char c)
{
    return c >= Char('a') && c <= Char('z') ? Char(c - Char('a') + Char('A')) : c;
}

// Case-insensitive for ASCII letters, as the system compares these names.
template <typename Char>
constexpr bool sameName(std::basic_string_view<Char> text, std::string_view name)
{
    if (text.size() != name.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (folded(text[i]) != Char(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

template <typename Char>
constexpr bool startsWithName(std::basic_string_view<Char> text, std::string_view name)
{
    return text.size() >= name.size() && sameName(text.substr(0, name.size()), name)
        && (text.size() == name.size() || isSeparator(text[name.size()]));
}

template <typename Char>
constexpr bool isDriveRoot(std::basic_string_view<Char> text)
{
    const Char letter = folded(text.empty() ? Char(0) : text[0]);
    return text.size() >= 2 && letter >= Char('A') && letter <= Char('Z') && text[1] == Char(':')
        && (text.size() == 2 || isSeparator(text[2]));
}

} // namespace detail

// The kind of root `path` starts with. The system takes what follows
// "\\?\" and "\??\" literally, so that rest alone decides.
template <typename Char>
constexpr Root rootOf(std::basic_string_view<Char> path)
{
    using detail::isDriveRoot;
    using detail::startsWithName;
    const auto at = [&](std::size_t i) { return i < path.size() ? path[i] : Char(0); };
    const bool literal
        = isSeparator(at(0)) && (isSeparator(at(1)) || at(1) == Char('?')) && at(2) == Char('?') && isSeparator(at(3));
    if (literal) {
        const auto rest = path.substr(4);
        if (isDriveRoot(rest))
            return Root::Drive;
        return startsWithName(rest, "UNC") ? Root::Network : Root::Device;
    }
    if (isSeparator(at(0)) && isSeparator(at(1)))
        return (at(2) == Char('.') || at(2) == Char('?')) && (isSeparator(at(3)) || at(3) == Char(0)) ? Root::Device
                                                                                                      : Root::Network;
    if (isSeparator(at(0)))
        return Root::RootOfCurrent;
    if (at(1) == Char(':') && detail::folded(at(0)) >= Char('A') && detail::folded(at(0)) <= Char('Z'))
        return isSeparator(at(2)) ? Root::Drive : Root::DriveCurrent;
    return Root::Relative;
}

// Whether one component of a path is a name the system keeps for a device,
// whatever follows it after a dot and whatever dots and blanks end it:
// "COM1", "nul.txt", "CON .conf", "aux...".
template <typename Char>
constexpr bool isDeviceName(std::basic_string_view<Char> component)
{
    auto name = component.substr(0, component.find(Char('.')));
    while (!name.empty() && name.back() == Char(' '))
        name.remove_suffix(1);
    constexpr std::array<std::string_view, 6> fixed = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const auto device : fixed)
        if (detail::sameName(name, device))
            return true;
    if (name.size() == 4 && name[3] >= Char('1') && name[3] <= Char('9'))
        return detail::sameName(name.substr(0, 3), "COM") || detail::sameName(name.substr(0, 3), "LPT");
    return false;
}

// Whether any component of `path` is a device name.
template <typename Char>
constexpr bool holdsDeviceName(std::basic_string_view<Char> path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        if (isDeviceName(path.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

// A pipe, a console, a port or any other device, in any form the system
// opens: never a file to read or a program to start.
template <typename Char>
constexpr bool namesDevice(std::basic_string_view<Char> path)
{
    return rootOf(path) == Root::Device || holdsDeviceName(path);
}

// Another machine's file, or a device: opening a share's file would
// authenticate to its host, unasked, with the user's credentials.
template <typename Char>
constexpr bool namesNetworkOrDevice(std::basic_string_view<Char> path)
{
    return rootOf(path) == Root::Network || namesDevice(path);
}

// A path that names the same file whatever the current folder and drive.
template <typename Char>
constexpr bool isFullPath(std::basic_string_view<Char> path)
{
    const Root root = rootOf(path);
    return root == Root::Drive || root == Root::Network || root == Root::Device;
}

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
