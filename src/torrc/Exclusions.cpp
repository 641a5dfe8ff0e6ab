/*
 * Collects the countries that torrc's two exclusion options name and matches them against the
 * chosen entries. Option lines go through read() one at a time, in the order they apply, since a
 * clearing line drops what earlier ones added. The queries then look each chosen country's code up
 * in both lists.
 */
#include "torrc/Exclusions.h"

#include "catalogue/Catalogue.h"
#include "text/Ascii.h"
#include "torrc/TorrcOptions.h"

#include <algorithm>

namespace torrc {

namespace {

// The index of a name here is also its index in m_codes, which is created with two lists; another
// option needs another list there.
constexpr std::string_view kOptions[] = {"ExcludeNodes", "ExcludeExitNodes"};

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\n' || c == '\r'; };
    return text::trim(text, blank);
}

// The countries of a node list as Tor's router sets read them: an entry of
// four or more characters with '{' first and '}' fourth names the country
// between them, in any case, whatever follows.
std::vector<std::string> countriesIn(std::string_view value)
{
    std::vector<std::string> codes;
    while (!value.empty()) {
        const auto comma = value.find(',');
        const auto entry = trimmed(value.substr(0, comma));
        // The size test guards entry[3]. "{de}" and "{de}x" both give DE; "{d}" is passed over.
        if (entry.size() >= 4 && entry[0] == '{' && entry[3] == '}') {
            codes.push_back(text::upperAscii(entry.substr(1, 2)));
        }
        value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
    }
    return codes;
}

} // namespace

void Exclusions::read(std::string_view key, std::string_view value)
{
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        const auto change = listChange(key, kOptions[i]);
        if (change == ListChange::Clear)
            m_codes[i].clear();
        if (change != ListChange::Add)
            continue;
        const auto codes = countriesIn(value);
        // Repeated codes are kept, as the lists are only searched for membership.
        m_codes[i].insert(m_codes[i].end(), codes.begin(), codes.end());
    }
}

bool Exclusions::excludesAll(const std::vector<std::string>& chosenEntries) const
{
    // all_of is true for an empty list, hence the separate test. The two lists count together: DE
    // in one and FR in the other exclude both.
    return !chosenEntries.empty() && std::all_of(chosenEntries.begin(), chosenEntries.end(), [this](const auto& entry) {
        const std::string code(catalogue::countryCode(entry));
        return std::any_of(m_codes.begin(), m_codes.end(),
            [&code](const auto& codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); });
    });
}

std::string Exclusions::logLine(const std::vector<std::string>& chosenEntries) const
{
    // Consecutive countries excluded by the same options share one note.
    std::string line;
    std::string pendingNote;
    for (const auto& entry : chosenEntries) {
        const std::string code(catalogue::countryCode(entry));
        std::string note;
        for (std::size_t i = 0; i < std::size(kOptions); ++i) {
            if (std::find(m_codes[i].begin(), m_codes[i].end(), code) != m_codes[i].end())
                note += (note.empty() ? "" : ", ") + std::string(kOptions[i]);
        }
        if (note.empty())
            continue;
        // A note is written once the next excluded country has a different one; the last is added
        // on return. DE and FR under ExcludeNodes, then US under both, give "DE, FR
        // (ExcludeNodes), US (ExcludeNodes, ExcludeExitNodes)".
        if (!pendingNote.empty() && note != pendingNote)
            line += " (" + pendingNote + ")";
        line += (line.empty() ? "" : ", ") + code;
        pendingNote = note;
    }
    if (line.empty())
        return line;
    return "Excluded by torrc: " + line + " (" + pendingNote + ")";
}

} // namespace torrc
