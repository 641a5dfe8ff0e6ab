#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// ASCII case and blanks for the formats read here (torrc, INI, Tor's cached
// files, the country list), which are all ASCII where they have keywords:
// no locale takes part. What counts as a blank is each format's own, so the
// trims take it as a predicate.
namespace text {

// Also for wide code units, as in the Windows glob.
template <class Char>
constexpr Char lowerAscii(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

constexpr char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upperAscii(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return upperAscii(c); });
    return upper;
}

inline bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

inline bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

template <class IsBlank>
std::string_view trimStart(std::string_view text, IsBlank isBlank)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

template <class IsBlank>
std::string_view trimEnd(std::string_view text, IsBlank isBlank)
{
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

template <class IsBlank>
std::string_view trim(std::string_view text, IsBlank isBlank)
{
    return trimEnd(trimStart(text, isBlank), isBlank);
}

} // namespace text
