/*
 * Matches file names against glob patterns one character at a time, for narrow and, on Windows,
 * wide strings. The matcher handles '*' itself and hands each other pattern element to a helper,
 * which in turn uses the two class helpers for '[...]'. The remaining functions decide beforehand
 * whether a text or one path part is a pattern at all, and turn a plain part back into a literal
 * name. Nothing is kept between calls: what counts as special comes from the rules passed in.
 */
#include "torrc/Glob.h"

#include "text/Ascii.h"

#include <filesystem>
#include <string>

namespace torrc {

namespace {

template <typename Char>
Char folded(Char c, const GlobRules& rules)
{
    return rules.ignoreCase ? text::lowerAscii(c) : c;
}

// The end of the class opening at `open`, past its ']'; `open` itself when
// it has none.
template <typename Char>
std::size_t classEnd(std::basic_string_view<Char> pattern, std::size_t open)
{
    // The negation mark is skipped first, then a ']' right after it, which is a member and not the
    // end. So "[]a]" ends after its second ']', while "[]" has no end and gives back `open`.
    std::size_t at = open + 1;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^'))
        ++at;
    if (at < pattern.size() && pattern[at] == ']')
        ++at;
    while (at < pattern.size() && pattern[at] != ']')
        ++at;
    return at < pattern.size() ? at + 1 : open;
}

template <typename Char>
bool inClass(std::basic_string_view<Char> pattern, std::size_t open, std::size_t end, Char c, const GlobRules& rules)
{
    // Needs an `end` that classEnd() returned and that differs from `open`; only then is there a
    // character after the '[' to look at.
    std::size_t at = open + 1;
    const bool negated = pattern[at] == '!' || pattern[at] == '^';
    at += negated ? 1 : 0;
    bool found = false;
    const std::size_t last = end - 1; // the closing ']'
    for (bool first = true; at < last; first = false) {
        const Char low = pattern[at];
        if (low == ']' && !first)
            break;
        // A '-' makes a range only with a character on both sides before the closing ']'. In
        // "[a-]" `last` is 3 and `at` + 2 is 3 too, so 'a' and '-' are two plain members.
        if (at + 2 < last && pattern[at + 1] == '-') {
            found = found
                || (folded(c, rules) >= folded(low, rules) && folded(c, rules) <= folded(pattern[at + 2], rules));
            at += 3;
        } else {
            found = found || folded(c, rules) == folded(low, rules);
            ++at;
        }
    }
    return found != negated;
}

// Whether the single-character element at `at` takes `c`; `next` is set past it.
template <typename Char>
bool elementTakes(std::basic_string_view<Char> pattern, std::size_t at, Char c, const GlobRules& rules,
    std::size_t& next)
{
    const Char p = pattern[at];
    if (p == '?') {
        next = at + 1;
        return true;
    }
    // Without a closing ']' this falls through to the end, where '[' is compared as an ordinary
    // character.
    if (p == '[' && rules.classes) {
        if (const std::size_t end = classEnd(pattern, at); end != at) {
            next = end;
            return inClass(pattern, at, end, c, rules);
        }
    }
    if (p == '\\' && rules.escapes && at + 1 < pattern.size()) {
        next = at + 2;
        return folded(pattern[at + 1], rules) == folded(c, rules);
    }
    next = at + 1;
    return folded(p, rules) == folded(c, rules);
}

} // namespace

template <typename Char>
bool globMatches(std::basic_string_view<Char> pattern, std::basic_string_view<Char> name, GlobRules rules)
{
    constexpr std::size_t kNone = std::basic_string_view<Char>::npos;
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t afterStar = kNone; // where the pattern goes on after the last '*'
    std::size_t starTook = 0; // how much of the name that '*' takes so far
    while (n < name.size()) {
        std::size_t next = 0;
        if (p < pattern.size() && pattern[p] == '*') {
            afterStar = ++p;
            starTook = n;
        } else if (p < pattern.size() && elementTakes(pattern, p, name[n], rules, next)) {
            p = next;
            ++n;
        } else if (afterStar != kNone) {
            // On a mismatch the last '*' takes one more character and the rest is tried again.
            // With "a*bc" and "abbc" the star first takes nothing, 'c' fails on the second 'b',
            // then the star takes the first 'b' and "bc" fits. Earlier stars need no retry, as the
            // last one can take whatever they would have.
            p = afterStar;
            n = ++starTook;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which may take nothing, can be left over in the pattern.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

template <typename Char>
bool holdsGlob(std::basic_string_view<Char> text, GlobRules rules)
{
    // A '[' does not count here, so a path whose only special character is '[' is no pattern.
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool escaped = rules.escapes && at > 0 && text[at - 1] == '\\';
        if ((text[at] == '*' || text[at] == '?') && !escaped)
            return true;
    }
    return false;
}

template <typename Char>
bool isGlobPart(std::basic_string_view<Char> part, GlobRules rules)
{
    for (std::size_t at = 0; at < part.size(); ++at) {
        if (part[at] == '\\' && rules.escapes) {
            // Together with the loop's own step this passes over the backslash and the character
            // it escapes.
            ++at;
            continue;
        }
        if (part[at] == '*' || part[at] == '?' || (part[at] == '[' && rules.classes))
            return true;
    }
    return false;
}

template <typename Char>
std::basic_string<Char> unescapedPart(std::basic_string_view<Char> part, GlobRules rules)
{
    std::basic_string<Char> plain;
    for (std::size_t at = 0; at < part.size(); ++at) {
        // A backslash at the very end escapes nothing and is kept.
        if (part[at] == '\\' && rules.escapes && at + 1 < part.size())
            ++at;
        plain += part[at];
    }
    return plain;
}

// The templates are defined in this source file, so other files can link only to the character
// types instantiated here; a new type needs its own four lines.
template bool globMatches<char>(std::string_view, std::string_view, GlobRules);
template bool holdsGlob<char>(std::string_view, GlobRules);
template bool isGlobPart<char>(std::string_view, GlobRules);
template std::string unescapedPart<char>(std::string_view, GlobRules);
#ifdef _WIN32
template bool globMatches<wchar_t>(std::wstring_view, std::wstring_view, GlobRules);
template bool holdsGlob<wchar_t>(std::wstring_view, GlobRules);
template bool isGlobPart<wchar_t>(std::wstring_view, GlobRules);
template std::wstring unescapedPart<wchar_t>(std::wstring_view, GlobRules);
#endif

} // namespace torrc
