#include "torrc/ExitNodes.h"

#include "catalogue/Catalogue.h"
#include "torrc/TorrcOptions.h"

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
    const auto read = readOptions(text);
    // The line to own is found as it always was, case-sensitive from the
    // first column, so that a file edited before keeps its line in place.
    const std::string option = encodeAscii(kOption, text.encoding);
    const OptionLine* owned = nullptr;
    for (const auto& candidate : read.options) {
        if (text.lines[candidate.firstLine].starts_with(option)) {
            owned = &candidate;
            break;
        }
    }
    for (const auto& other : read.options) {
        if (&other == owned)
            commentOut(text, other.firstLine + 1, other.lastLine);
        else if (listChange(other.key, kOption) != ListChange::None)
            commentOut(text, other.firstLine, other.lastLine);
    }

    const std::string value = exitNodeValue(chosenEntries);
    const std::string_view line
        = value.empty() ? std::string_view() : text.keep(encodeAscii(std::string(kOption) + " " + value, text.encoding));
    if (owned) {
        text.lines[owned->firstLine] = line;
    } else if (!value.empty()) {
        const bool lastStaysOpen = read.openAtEnd && listChange(read.options.back().key, kOption) == ListChange::None;
        // An empty line ends a continued value without changing it.
        if (lastStaysOpen)
            text.lines.emplace_back();
        text.lines.push_back(line);
    }
    return value;
}

} // namespace torrc
