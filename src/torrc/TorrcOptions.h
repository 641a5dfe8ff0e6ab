#pragma once

#include "torrc/TorrcText.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torrc {

// One option as Tor reads it, with the physical lines it spans: a value
// continued by trailing backslashes runs over several.
struct OptionLine {
    std::size_t firstLine = 0;
    std::size_t lastLine = 0;
    std::string key;   // as written, a leading '+' or '/' included
    std::string value; // joined, without the comments inside it
    // False where Tor refuses the line: a quoted value unterminated, with an
    // escape Tor does not know, or followed by more than a comment.
    bool wellFormed = true;
};

struct TorrcOptions {
    std::vector<OptionLine> options;
    // The last option's value runs on past the last line: a line added
    // after it would be read as part of that value.
    bool openAtEnd = false;
};

// Calls `visit` for each option of `text` in file order, once its last line
// is known, cut as Tor cuts them: Tor drops every
// CR, skips blanks and comment lines, ends a key at a blank or '#', and joins
// a line ending in a backslash to the next one. Inside such a joined value a
// comment runs to the line end and the next line joins as well, and an empty
// line ends the value. A quoted value never continues. Code units beyond
// ASCII take no part, so UTF-16 text is read by the same rules. The option
// passed is reused between calls. Returns whether the last option's value
// runs on past the last line.
bool forEachOptionInText(const TorrcText& text, const std::function<void(const OptionLine&)>& visit);

// All options at once, for files of a few lines.
TorrcOptions readOptions(const TorrcText& text);

// A quoted value as Tor reads it: up to the closing quote, with the C
// escapes Tor undoes (\n, \r, \t, \xHH, up to three octal digits, \\,
// \' and \"); an escaped NUL ends the value, as it ends Tor's. Where Tor
// refuses the line (no closing quote, an escape it does not know, an octal
// one past 255, more than blanks and a comment after the quote), the value
// is read as far as it goes and `wellFormed` is false.
struct QuotedValue {
    std::string value;
    bool wellFormed = true;
};
QuotedValue unquoteValue(std::string_view quoted);

// The option Tor reads a line with `key` as, for the options read here
// (ExitNodes, ExcludeNodes, ExcludeExitNodes, GeoIPFile): the full name,
// written as any case-insensitive prefix Tor resolves to it, after an
// optional '+' or '/'. Empty for any other key.
std::string_view optionName(std::string_view key);

// Whether the line is an %include, which Tor knows only in that case, after
// an optional '+' or '/'.
bool isInclude(std::string_view key);

// What a line with `key` does to Tor's list option `name`: '/' clears it,
// anything else adds to it.
enum class ListChange { None, Add, Clear };
ListChange listChange(std::string_view key, std::string_view name);

} // namespace torrc
