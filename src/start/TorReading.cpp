/*
 * Turns the text Tor prints into option lists and log messages, and decides whether an edit
 * changed only the exit nodes. A dump goes through parseDump, and judgeEdit then compares the
 * lists from before and after the edit. ExitNodes is checked first against the chosen value, and
 * the remaining options must match one by one. Nothing is kept between calls, and an empty message
 * means the edit is accepted.
 */
#include "start/TorReading.h"

#include "text/Ascii.h"

#include <algorithm>
#include <set>

namespace start {

namespace {

// The lines are views into `text`, so its buffer must outlive them. A final line end adds no empty
// line, while empty lines in between are kept.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Tor for Windows prints its lines in text mode, which adds a CR.
        while (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// The entries of a routerset, compared as Tor compares country codes: in
// any case and order.
std::set<std::string> entriesOf(std::string_view value)
{
    std::set<std::string> entries;
    while (!value.empty()) {
        const auto end = value.find(',');
        std::string entry = text::upperAscii(value.substr(0, end));
        std::erase_if(entry, [](char c) { return c == ' ' || c == '\t'; });
        if (!entry.empty())
            entries.insert(entry);
        value.remove_prefix(end == std::string_view::npos ? value.size() : end + 1);
    }
    return entries;
}

// Both sides are compared as sets, so "{de}, {FR}" equals "{fr},{DE}" and a repeated entry makes
// no difference.
std::string exitsMessage(std::string_view torValue, std::string_view chosenValue)
{
    const auto tor = entriesOf(torValue);
    const auto chosen = entriesOf(chosenValue);
    if (tor == chosen)
        return {};
    const std::string setting = "; another setting in torrc or a file it includes ";
    if (tor.empty())
        return "Tor would use exits in every country, not only those chosen" + setting + "clears them";
    // Must come before std::includes, which is true for an empty `chosen` and would report added
    // exits instead of unwanted ones.
    if (chosen.empty())
        return "Tor would use exits in " + std::string(torValue) + " only, though none are chosen" + setting
            + "sets them";
    // With {DE} chosen, a reading of {DE},{FR} is told as added to, and one of {FR} alone as
    // changed.
    if (std::includes(tor.begin(), tor.end(), chosen.begin(), chosen.end()))
        return "Tor would use exits in " + std::string(torValue) + ", not only those chosen" + setting + "adds them";
    return "Tor would use exits in " + std::string(torValue) + ", not those chosen" + setting + "changes them";
}

std::vector<TorOption> withoutExitNodes(const std::vector<TorOption>& options)
{
    std::vector<TorOption> others;
    std::copy_if(options.begin(), options.end(), std::back_inserter(others),
        [](const TorOption& option) { return !text::equalIgnoringAsciiCase(option.name, "ExitNodes"); });
    return others;
}

// The level tag of a line of Tor's log, as in "Dec 16 22:30:43.145 [warn] text".
std::string_view logText(std::string_view line, std::string_view level)
{
    std::string tag = "[";
    tag.append(level).append("] ");
    const auto at = line.find(tag);
    return at == std::string_view::npos ? std::string_view() : line.substr(at + tag.size());
}

} // namespace

std::vector<TorOption> parseDump(std::string_view dump)
{
    std::vector<TorOption> options;
    for (const auto line : linesOf(dump)) {
        if (line.empty() || line.starts_with('#'))
            continue;
        // Only the first blank splits, so a value keeps its own blanks; a name standing alone gets
        // an empty value.
        const auto blank = line.find(' ');
        options.push_back({std::string(line.substr(0, blank)),
            blank == std::string_view::npos ? std::string() : std::string(line.substr(blank + 1))});
    }
    return options;
}

std::string dumpedValue(const std::vector<TorOption>& options, std::string_view name)
{
    std::string value;
    for (const auto& option : options) {
        if (text::equalIgnoringAsciiCase(option.name, name))
            value += (value.empty() ? "" : ",") + option.value;
    }
    return value;
}

// An error ends the search and yields the latest warning before it: warnings A, B and then an
// error give B. Without any error the result is A, the first warning.
std::string refusalOf(std::string_view verifyOutput)
{
    std::string_view warning;
    std::string_view firstWarning;
    for (const auto line : linesOf(verifyOutput)) {
        if (const auto text = logText(line, "err"); !text.empty())
            return std::string(warning.empty() ? text : warning);
        if (const auto text = logText(line, "warn"); !text.empty()) {
            warning = text;
            if (firstWarning.empty())
                firstWarning = text;
        }
    }
    return std::string(firstWarning);
}

std::string judgeEdit(const std::optional<std::vector<TorOption>>& before, const std::vector<TorOption>& after,
    std::string_view chosenValue)
{
    if (auto message = exitsMessage(dumpedValue(after, "ExitNodes"), chosenValue); !message.empty())
        return message;
    if (!before)
        return {};
    // ExitNodes is meant to differ and was judged above, so it is left out on both sides.
    const auto old = withoutExitNodes(*before);
    const auto now = withoutExitNodes(after);
    // Compares position by position and stops at the end of the shorter list, so a moved option
    // counts as changed too.
    const auto [changed, _] = std::mismatch(old.begin(), old.end(), now.begin(), now.end());
    if (changed == old.end() && now.size() == old.size())
        return {};
    // When `old` ran out first, `now` is longer and its entry at old.size() is the first one
    // added: with 3 old and 4 new options, now[3] is named.
    const auto& name = changed != old.end() ? changed->name : now[old.size()].name;
    return "Tor would read another setting differently after the edit (" + name + "); torrc is left as it was";
}

} // namespace start
