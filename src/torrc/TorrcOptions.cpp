#include "torrc/TorrcOptions.h"

#include <algorithm>

namespace torrc {

namespace {

bool isUtf16(Encoding encoding)
{
    return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE;
}

// The line as Tor's parser sees it: CRs gone, and every code unit beyond
// ASCII one byte that means nothing to the grammar. Most lines need no
// copy; those that do are made in `buffer`.
std::string_view asTorSeesIt(std::string_view line, Encoding encoding, std::string& buffer)
{
    if (!isUtf16(encoding) && line.find('\r') == std::string_view::npos)
        return line;
    const std::size_t unit = isUtf16(encoding) ? 2 : 1;
    buffer.clear();
    for (std::size_t at = 0; at + unit <= line.size(); at += unit) {
        auto c = static_cast<unsigned char>(line[at]);
        if (unit == 2) {
            const auto low = static_cast<unsigned char>(encoding == Encoding::Utf16LE ? line[at] : line[at + 1]);
            const auto high = static_cast<unsigned char>(encoding == Encoding::Utf16LE ? line[at + 1] : line[at]);
            c = high == 0 && low < 0x80 ? low : 0x80;
        }
        if (c != '\r')
            buffer += static_cast<char>(c);
    }
    return buffer;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view skipBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

void trimEnd(std::string& text)
{
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
}

// A quoted value, with the common escapes undone. Tor refuses a file whose
// quoting is broken, so a rough reading of one does no harm.
void unquote(std::string_view quoted, std::string& value)
{
    for (std::size_t at = 1; at < quoted.size() && quoted[at] != '"'; ++at) {
        if (quoted[at] == '\\' && at + 1 < quoted.size())
            ++at;
        value += quoted[at];
    }
}

// Adds what `rest` gives to a continued value; true when the next line
// joins too. A comment inside the value runs to the line end and takes the
// line break with it.
bool continueValue(std::string_view rest, std::string& value)
{
    if (rest.empty())
        return false;
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        value += rest.substr(0, hash);
        return true;
    }
    if (rest.back() == '\\') {
        value += rest.substr(0, rest.size() - 1);
        return true;
    }
    value += rest;
    return false;
}

// The first line of an option; true when its value continues. Before the
// value has continued, '#' ends it.
bool startOption(std::string_view rest, OptionLine& option)
{
    std::size_t keyEnd = 0;
    while (keyEnd < rest.size() && !isBlank(rest[keyEnd]) && rest[keyEnd] != '#'
        && !(rest[keyEnd] == '\\' && keyEnd + 1 == rest.size()))
        ++keyEnd;
    option.key.assign(rest.substr(0, keyEnd));
    option.value.clear();
    rest.remove_prefix(keyEnd);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '"') {
        unquote(rest, option.value);
        return false;
    }
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        option.value.assign(rest.substr(0, hash));
        return false;
    }
    return continueValue(rest, option.value);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

bool forEachOptionIn(const TorrcText& text, const std::function<void(const OptionLine&)>& visit)
{
    OptionLine option;
    bool open = false; // an option is read and not yet visited
    bool continuing = false;
    std::string buffer;
    const auto finish = [&] {
        trimEnd(option.value);
        visit(option);
        open = false;
    };
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const std::string_view line = asTorSeesIt(text.lines[i], text.encoding, buffer);
        if (continuing) {
            option.lastLine = i;
            continuing = continueValue(line, option.value);
        } else {
            const std::string_view rest = skipBlanks(line);
            if (rest.empty() || rest.front() == '#')
                continue;
            option.firstLine = option.lastLine = i;
            continuing = startOption(rest, option);
            open = true;
        }
        if (!continuing)
            finish();
    }
    if (open)
        finish();
    return continuing;
}

TorrcOptions readOptions(const TorrcText& text)
{
    TorrcOptions read;
    read.openAtEnd = forEachOptionIn(text, [&read](const OptionLine& option) { read.options.push_back(option); });
    return read;
}

ListChange listChange(std::string_view key, std::string_view name)
{
    ListChange change = ListChange::Add;
    if (key.starts_with('+') || key.starts_with('/')) {
        change = key.front() == '/' ? ListChange::Clear : ListChange::Add;
        key.remove_prefix(1);
    }
    const bool named = equalsIgnoringCase(key, name)
        || (name.ends_with('s') && equalsIgnoringCase(key, name.substr(0, name.size() - 1)));
    return named ? change : ListChange::None;
}

} // namespace torrc
