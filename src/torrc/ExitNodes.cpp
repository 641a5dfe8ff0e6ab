#include "torrc/ExitNodes.h"

#include "catalogue/Catalogue.h"

#include <algorithm>

namespace torrc {

namespace {

constexpr std::string_view kOption = "ExitNodes";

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
    // Case-sensitive and from the first column: Tor would also accept other
    // spellings, but those lines are the user's and stay as they are.
    const std::string option = encodeAscii(kOption, text.encoding);
    const auto existing = std::find_if(text.lines.begin(), text.lines.end(),
        [&option](std::string_view line) { return line.starts_with(option); });

    const std::string value = exitNodeValue(chosenEntries);
    if (value.empty()) {
        if (existing != text.lines.end())
            *existing = {};
        return value;
    }
    const std::string_view line = text.keep(encodeAscii(std::string(kOption) + " " + value, text.encoding));
    if (existing != text.lines.end())
        *existing = line;
    else
        text.lines.push_back(line);
    return value;
}

} // namespace torrc
