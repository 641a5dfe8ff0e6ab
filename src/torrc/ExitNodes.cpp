#include "torrc/ExitNodes.h"

#include "catalogue/Catalogue.h"
#include "torrc/TorrcOptions.h"

#include <optional>

namespace torrc {

namespace {

constexpr std::string_view kOption = "ExitNodes";

void commentOut(TorrcText& text, std::size_t first, std::size_t last)
{
    const std::string hash = encodeAscii("#", text.encoding);
    for (std::size_t i = first; i <= last; ++i)
        text.lines[i] = text.keep(hash + std::string(text.lines[i]));
}

} // namespace

std::string exitNodeValue(const std::vector<std::string>& chosenEntries)
{
    std::string value;
    for (const auto& entry : chosenEntries) {
        value += value.empty() ? "{" : ",{";
        value += catalogue::countryCode(entry);
        value += '}';
    }
    return value;
}

std::string editExitNodes(TorrcText& text, const std::vector<std::string>& chosenEntries)
{
    // The line to own is found as it always was, case-sensitive from the
    // first column, so that a file edited before keeps its line in place.
    const std::string option = encodeAscii(kOption, text.encoding);
    std::optional<std::size_t> owned;
    bool lastValueEnded = false;
    const bool openAtEnd = forEachOptionInText(text, [&](const OptionLine& read) {
        const bool owns = !owned && text.lines[read.firstLine].starts_with(option);
        const bool other = !owns && listChange(read.key, kOption) != ListChange::None;
        if (owns)
            owned = read.firstLine;
        if (owns || other)
            commentOut(text, read.firstLine + (owns ? 1 : 0), read.lastLine);
        // Commented out, a value continues nothing.
        lastValueEnded = owns || other;
    });

    const std::string value = exitNodeValue(chosenEntries);
    const std::string_view line
        = value.empty() ? std::string_view() : text.keep(encodeAscii(std::string(kOption) + " " + value, text.encoding));
    if (owned) {
        text.lines[*owned] = line;
    } else if (!value.empty()) {
        // An empty line ends a continued value without changing it.
        if (openAtEnd && !lastValueEnded)
            text.lines.emplace_back();
        text.lines.push_back(line);
    }
    return value;
}

} // namespace torrc
