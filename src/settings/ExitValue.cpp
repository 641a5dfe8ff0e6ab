#include "settings/ExitValue.h"

#include "catalogue/Catalogue.h"

#include <optional>

namespace settings {

namespace {

bool isSeparatingBlank(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

std::size_t skipBlanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && isSeparatingBlank(text[at]))
        ++at;
    return at;
}

std::size_t plainItemEnd(std::string_view text, std::size_t at)
{
    while (at < text.size() && static_cast<unsigned char>(text[at]) > ' ' && text[at] != '|')
        ++at;
    return at;
}

// From the opening quote; without a closing quote the item runs to the end
// of the value. Returns where reading goes on.
std::size_t readQuotedItem(std::string_view text, std::size_t at, std::string& item)
{
    item.clear();
    ++at;
    while (at < text.size()) {
        const char c = text[at++];
        if (c != '"') {
            item += c;
        } else if (at < text.size() && text[at] == '"') {
            item += '"';
            ++at;
        } else {
            break;
        }
    }
    return at;
}

// Hands each item of a value that may hold quotes, blanks and "|" anywhere
// to `take`, as a view, with the text it was read from: only a quoted item is
// first copied, so a long value costs no allocation per item.
template <typename Take>
void forEachItem(std::string_view value, Take&& take)
{
    const std::string_view text = value.substr(0, value.find('\0'));
    std::string quoted;
    std::size_t at = skipBlanks(text, 0);
    while (at < text.size()) {
        const std::size_t start = at;
        if (text[at] == '"') {
            at = readQuotedItem(text, at, quoted);
            take(std::string_view(quoted), text.substr(start, at - start));
        } else {
            at = plainItemEnd(text, at);
            take(text.substr(start, at - start), text.substr(start, at - start));
        }
        at = skipBlanks(text, at);
        if (at < text.size() && text[at] == '|') {
            // A trailing "|" still announces an item, an empty one.
            if (at + 1 == text.size())
                take(std::string_view(), std::string_view());
            at = skipBlanks(text, at + 1);
        }
    }
}

std::optional<std::string_view> entryOf(std::string_view item)
{
    if (item.size() != 2)
        return std::nullopt;
    return catalogue::entryForCode(item);
}

// "DE ; mine": from an item that starts with a semicolon on, the value is
// the user's note, not codes.
bool startsComment(std::string_view written)
{
    return written.starts_with(';');
}

} // namespace

std::vector<std::string> splitExitItems(std::string_view value)
{
    std::vector<std::string> items;
    forEachItem(value, [&items](std::string_view item, std::string_view) { items.emplace_back(item); });
    return items;
}

std::vector<std::string_view> chosenEntriesFromExit(std::string_view value)
{
    std::vector<std::string_view> entries;
    // Three characters an item, as written: one allocation for the lot.
    entries.reserve(value.size() / 3 + 1);
    bool inComment = false;
    forEachItem(value, [&](std::string_view item, std::string_view written) {
        inComment = inComment || startsComment(written);
        if (const auto entry = entryOf(item); entry && !inComment)
            entries.push_back(*entry);
    });
    return entries;
}

std::vector<std::string> unreadExitItems(std::string_view value)
{
    std::vector<std::string> unread;
    bool inComment = false;
    forEachItem(value, [&](std::string_view item, std::string_view written) {
        inComment = inComment || startsComment(written);
        if (!inComment && !written.empty() && !entryOf(item))
            unread.emplace_back(written);
    });
    return unread;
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
