#include "torrc/TorrcOptions.h"

#include "text/Ascii.h"

#include <algorithm>

namespace torrc {

namespace {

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
    return text::trimStart(text, isBlank);
}

void trimEnd(std::string& text)
{
    text.resize(text::trimEnd(text, isBlank).size());
}

int octalDigit(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One escape after a backslash at `at`; returns where the next character
// starts. An escape Tor does not know, or an octal one past 255, for which
// it refuses the line, is read as the character itself or its low byte, and
// clears `wellFormed`.
std::size_t unescapeAt(std::string_view quoted, std::size_t at, std::string& value, bool& wellFormed)
{
    const char c = at + 1 < quoted.size() ? quoted[at + 1] : '\\';
    switch (c) {
    case 'n': value += '\n'; return at + 2;
    case 'r': value += '\r'; return at + 2;
    case 't': value += '\t'; return at + 2;
    case '\\':
    case '\'':
    case '"': value += c; return at + 2;
    case 'x':
    case 'X':
        if (at + 3 < quoted.size() && hexDigit(quoted[at + 2]) >= 0 && hexDigit(quoted[at + 3]) >= 0) {
            value += static_cast<char>(hexDigit(quoted[at + 2]) * 16 + hexDigit(quoted[at + 3]));
            return at + 4;
        }
        break;
    default:
        if (octalDigit(c) >= 0) {
            int code = 0;
            std::size_t end = at + 1;
            while (end < quoted.size() && end < at + 4 && octalDigit(quoted[end]) >= 0)
                code = code * 8 + octalDigit(quoted[end++]);
            wellFormed = wellFormed && code <= 0xFF;
            value += static_cast<char>(code & 0xFF);
            return end;
        }
    }
    wellFormed = false;
    value += c;
    return at + 2;
}

} // namespace

QuotedValue unquoteValue(std::string_view quoted)
{
    QuotedValue read;
    std::size_t at = 1;
    while (at < quoted.size() && quoted[at] != '"') {
        if (quoted[at] == '\\') {
            at = unescapeAt(quoted, at, read.value, read.wellFormed);
        } else {
            read.value += quoted[at];
            ++at;
        }
    }
    // Past the closing quote Tor takes blanks and a comment, nothing else.
    std::string_view rest = at < quoted.size() ? quoted.substr(at + 1) : std::string_view();
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    read.wellFormed = read.wellFormed && at < quoted.size() && (rest.empty() || rest.front() == '#');
    // Tor holds values as C strings: an escaped NUL ends one.
    if (const auto nul = read.value.find('\0'); nul != std::string::npos)
        read.value.resize(nul);
    return read;
}

namespace {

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
    option.wellFormed = true;
    if (!rest.empty() && rest.front() == '"') {
        auto quoted = unquoteValue(rest);
        option.value = std::move(quoted.value);
        option.wellFormed = quoted.wellFormed;
        return false;
    }
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        option.value.assign(rest.substr(0, hash));
        return false;
    }
    return continueValue(rest, option.value);
}

// Tor takes any prefix of an option's name, in any case, as the first of
// its options (sorted by name) that starts with it. For the options read
// here, the shortest prefix that reaches each: "E" is another option, and
// so is "ExcludeS". Tor 0.4.9's table.
struct KnownOption {
    std::string_view name;
    std::size_t shortestPrefix;
};
constexpr KnownOption kKnownOptions[] = {
    {"ExcludeExitNodes", 2}, // "Ex" sorts it before ExcludeNodes and ExitNodes
    {"ExcludeNodes", 8}, // "ExcludeN"
    {"ExitNodes", 3}, // "Exi"
    {"GeoIPFile", 6}, // "GeoIPF"; "GeoIP" is GeoIPExcludeUnknown
};

} // namespace

bool forEachOptionInText(const TorrcText& text, const std::function<void(const OptionLine&)>& visit)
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
    read.openAtEnd = forEachOptionInText(text, [&read](const OptionLine& option) { read.options.push_back(option); });
    return read;
}

std::string_view optionName(std::string_view key)
{
    if (key.starts_with('+') || key.starts_with('/'))
        key.remove_prefix(1);
    for (const auto& known : kKnownOptions) {
        if (key.size() >= known.shortestPrefix && text::startsWithIgnoringAsciiCase(known.name, key))
            return known.name;
    }
    return {};
}

bool isInclude(std::string_view key)
{
    if (key.starts_with('+') || key.starts_with('/'))
        key.remove_prefix(1);
    return key == "%include";
}

ListChange listChange(std::string_view key, std::string_view name)
{
    if (optionName(key) != name)
        return ListChange::None;
    return key.starts_with('/') ? ListChange::Clear : ListChange::Add;
}

} // namespace torrc
