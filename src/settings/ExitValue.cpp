#include "settings/ExitValue.h"

#include "catalogue/Catalogue.h"

namespace settings {

namespace {

bool isSeparatingBlank(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

// Reads items from a value that may hold quotes, blanks and "|" anywhere.
class ItemReader {
public:
    explicit ItemReader(std::string_view value) : m_text(value.substr(0, value.find('\0'))) {}

    std::vector<std::string> items()
    {
        std::vector<std::string> items;
        skipBlanks();
        while (!atEnd()) {
            items.push_back(current() == '"' ? quotedItem() : plainItem());
            skipBlanks();
            if (!atEnd() && current() == '|') {
                // A trailing "|" still announces an item, an empty one.
                if (m_position + 1 == m_text.size())
                    items.emplace_back();
                ++m_position;
                skipBlanks();
            }
        }
        return items;
    }

private:
    bool atEnd() const { return m_position >= m_text.size(); }
    char current() const { return m_text[m_position]; }

    void skipBlanks()
    {
        while (!atEnd() && isSeparatingBlank(current()))
            ++m_position;
    }

    std::string plainItem()
    {
        const auto start = m_position;
        while (!atEnd() && static_cast<unsigned char>(current()) > ' ' && current() != '|')
            ++m_position;
        return std::string(m_text.substr(start, m_position - start));
    }

    // Without a closing quote the item runs to the end of the value.
    std::string quotedItem()
    {
        std::string item;
        ++m_position;
        while (!atEnd()) {
            const char c = m_text[m_position++];
            if (c != '"') {
                item += c;
            } else if (!atEnd() && current() == '"') {
                item += '"';
                ++m_position;
            } else {
                break;
            }
        }
        return item;
    }

    std::string_view m_text;
    std::size_t m_position = 0;
};

} // namespace

std::vector<std::string> splitExitItems(std::string_view value)
{
    return ItemReader(value).items();
}

std::vector<std::string> chosenEntriesFromExit(std::string_view value)
{
    std::vector<std::string> entries;
    for (const auto& item : splitExitItems(value)) {
        if (item.size() != 2)
            continue;
        if (const auto entry = catalogue::entryForCode(item))
            entries.emplace_back(*entry);
    }
    return entries;
}

std::string exitValue(const std::vector<std::string>& chosenEntries)
{
    std::string value;
    for (std::size_t i = 0; i < chosenEntries.size(); ++i) {
        if (i > 0)
            value += '|';
        value += catalogue::countryCode(chosenEntries[i]);
    }
    return value;
}

} // namespace settings
