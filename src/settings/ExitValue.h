#pragma once

#include <string>
#include <string_view>
#include <vector>

// The "Exit" setting: the chosen countries as codes joined by "|".
namespace settings {

// The items of an Exit value. Besides "|", blanks (codes 1 to 32) separate
// items; double quotes enclose one item ("" inside them is one quote); a NUL
// ends the value. Empty items are kept: the caller decides what they mean.
std::vector<std::string> splitExitItems(std::string_view value);

// Catalogue entries for the two-character items that name a known code
// (case-sensitive), in the value's order, repeats included; an item that
// starts with ";" and all after it are a comment. The views are of
// the catalogue itself, which lives as long as the program.
std::vector<std::string_view> chosenEntriesFromExit(std::string_view value);

// The items, as written, that name no catalogue entry, empty ones left out;
// from an item that starts with ";" on, the rest is taken for a comment.
std::vector<std::string> unreadExitItems(std::string_view value);

// The Exit value for catalogue entries: their codes joined by "|".
std::string exitValue(const std::vector<std::string>& chosenEntries);

} // namespace settings
