#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torrc {

// How the system's glob reads a pattern: on POSIX, with '[...]' classes and
// backslash escapes, case-sensitive; on Windows, '*' and '?' only, without
// regard to ASCII case.
struct GlobRules {
    bool classes = true;
    bool escapes = true;
    bool ignoreCase = false;
};

#ifdef _WIN32
inline constexpr GlobRules kSystemGlob = {false, false, true};
#else
inline constexpr GlobRules kSystemGlob = {};
#endif

// Whether one name matches one part of a pattern: '*' any run, '?' any one
// character, '[...]' one of a class ('!' or '^' first negates it, "a-z" is a
// range, a ']' first is itself), '\' takes the next character as it is. A
// '[' without its ']' is itself. Leading dots are the caller's concern.
//
// No recursion and no backtracking beyond the last '*': time grows with the
// product of the two lengths at worst, whatever the pattern.
template <typename Char>
bool globMatches(std::basic_string_view<Char> pattern, std::basic_string_view<Char> name,
    GlobRules rules = kSystemGlob);

// Whether a text holds an unescaped '*' or '?': Tor globs only those.
template <typename Char>
bool holdsGlob(std::basic_string_view<Char> text, GlobRules rules = kSystemGlob);

// Whether one part of a path needs a listing of its folder: it holds '*',
// '?' or, with classes, '['.
template <typename Char>
bool isGlobPart(std::basic_string_view<Char> part, GlobRules rules = kSystemGlob);

// The part with its escapes undone, for a part that needs no listing.
template <typename Char>
std::basic_string<Char> unescapedPart(std::basic_string_view<Char> part, GlobRules rules = kSystemGlob);

} // namespace torrc
