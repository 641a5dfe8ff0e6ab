#include "settings/IniDocument.h"

#include "text/Ascii.h"
#include "text/LineReader.h"

#include <algorithm>
#include <utility>

namespace settings {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLf = "\n";
constexpr std::string_view kCr = "\r";

// Control characters and the space: what hand editors leave around text.
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view trimStart(std::string_view text)
{
    return text::trimStart(text, isBlank);
}

std::string_view trimEnd(std::string_view text)
{
    return text::trimEnd(text, isBlank);
}

std::string_view trim(std::string_view text)
{
    return text::trim(text, isBlank);
}

bool sameName(std::string_view a, std::string_view b)
{
    return text::equalIgnoringAsciiCase(a, b);
}

// "[name]", or "[name] ; note" as Windows' own profile functions read it.
std::optional<std::string_view> sectionHeader(std::string_view line)
{
    if (line.size() < 2 || line.front() != '[')
        return std::nullopt;
    if (line.back() == ']')
        return trim(line.substr(1, line.size() - 2));
    const auto close = line.find(']');
    if (close == std::string_view::npos || !trimStart(line.substr(close + 1)).starts_with(';'))
        return std::nullopt;
    return trim(line.substr(1, close - 1));
}

// The end that follows `line`, a view into `bytes` as the line reader gave it.
std::string_view lineEndAfter(std::string_view bytes, std::string_view line)
{
    const auto rest = bytes.substr(static_cast<std::size_t>(line.data() - bytes.data()) + line.size());
    if (rest.starts_with(kCrLf))
        return kCrLf;
    if (rest.starts_with(kLf))
        return kLf;
    if (rest.starts_with(kCr))
        return kCr;
    return {};
}

} // namespace

IniDocument IniDocument::parse(std::string_view bytes)
{
    IniDocument document;
    if (bytes.starts_with(kByteOrderMark))
        bytes.remove_prefix(kByteOrderMark.size());
    else if (!bytes.empty())
        document.m_mark = {};

    // The lines are kept in one text, without their ends.
    document.m_text.reserve(bytes.size());
    bool lineEndSeen = false;
    std::size_t current = kNoSection;
    ::text::LineReader reader(bytes);
    while (const auto read = reader.next()) {
        Line line{{document.m_text.size(), read->size()}, lineEndAfter(bytes, *read), Kind::Other, kNoSection, {}, {}};
        document.m_text += *read;
        if (!lineEndSeen && !line.end.empty()) {
            // Lines we add end as the file's own do.
            document.m_lineEnd = line.end;
            lineEndSeen = true;
        }
        const auto trimmed = trim(*read);
        const auto spanOf = [&](std::string_view part) {
            return Span{line.text.begin + static_cast<std::size_t>(part.data() - read->data()), part.size()};
        };
        if (trimmed.empty() || trimmed.front() == ';') {
            // Blank lines and comments are only kept.
        } else if (const auto name = sectionHeader(trimmed)) {
            current = document.sectionNamed(*name);
            line.kind = Kind::Header;
        } else if (current != kNoSection) {
            line.kind = Kind::Key;
            const auto separator = trimmed.find('=');
            line.name = spanOf(trimEnd(trimmed.substr(0, separator)));
            if (separator != std::string_view::npos)
                line.value = spanOf(trimStart(trimmed.substr(separator + 1)));
        }
        line.section = current;
        document.m_lines.push_back(line);
    }
    return document;
}

std::string IniDocument::serialize() const
{
    std::size_t size = m_mark.size();
    for (const auto& line : m_lines)
        size += line.text.size + line.end.size();
    std::string bytes;
    bytes.reserve(size);
    bytes += m_mark;
    for (const auto& line : m_lines) {
        bytes += text(line.text);
        bytes += line.end;
    }
    return bytes;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    const auto found = findSection(section);
    const auto line = found ? findKey(*found, key) : std::nullopt;
    if (!line)
        return std::nullopt;
    return std::string(text(m_lines[*line].value));
}

std::string IniDocument::value(std::string_view section, std::string_view key,
    const std::string& fallback) const
{
    return value(section, key).value_or(fallback);
}

std::optional<std::size_t> IniDocument::lineNumber(std::string_view section, std::string_view key) const
{
    const auto found = findSection(section);
    const auto line = found ? findKey(*found, key) : std::nullopt;
    if (!line)
        return std::nullopt;
    return *line + 1;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    const auto found = findSection(section);
    const std::size_t index = found ? *found : addSection(section);
    if (const auto at = findKey(index, key)) {
        auto& line = m_lines[*at];
        if (text(line.value) == value)
            return;
        const std::string name(text(line.name));
        const auto end = line.end;
        line = keyLine(index, name, value);
        line.end = end;
        return;
    }
    // After the section's last key, so that the blank lines and comments that
    // lead to the next section stay before it; in a section without keys,
    // after its header and the comments under it.
    std::size_t anchor = 0;
    bool keySeen = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto& line = m_lines[i];
        if (line.section != index)
            continue;
        if (line.kind == Kind::Key) {
            anchor = i;
            keySeen = true;
        } else if (!keySeen && !trim(text(line.text)).empty()) {
            anchor = i;
        }
    }
    insertAfter(anchor, keyLine(index, key, value));
}

// A line "name=value" at the end of m_text, ended as the file's lines are.
IniDocument::Line IniDocument::keyLine(std::size_t section, std::string_view name, std::string_view value)
{
    const std::size_t begin = m_text.size();
    m_text.append(name).append(1, '=').append(value);
    return {{begin, m_text.size() - begin}, m_lineEnd, Kind::Key, section, {begin, name.size()},
        {begin + name.size() + 1, value.size()}};
}

std::optional<std::size_t> IniDocument::findSection(std::string_view name) const
{
    const auto found = std::find_if(m_sections.begin(), m_sections.end(),
        [name](const std::string& section) { return sameName(section, name); });
    if (found == m_sections.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - m_sections.begin());
}

// A section named again continues the first one of that name.
std::size_t IniDocument::sectionNamed(std::string_view name)
{
    if (const auto found = findSection(name))
        return *found;
    m_sections.emplace_back(name);
    return m_sections.size() - 1;
}

std::optional<std::size_t> IniDocument::findKey(std::size_t section, std::string_view key) const
{
    const auto found = std::find_if(m_lines.begin(), m_lines.end(), [&](const Line& line) {
        return line.kind == Kind::Key && line.section == section && sameName(text(line.name), key);
    });
    if (found == m_lines.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - m_lines.begin());
}

// At the end, as a section is written from scratch: its header, and an empty
// line after the keys to come.
std::size_t IniDocument::addSection(std::string_view name)
{
    if (!m_lines.empty() && m_lines.back().end.empty())
        m_lines.back().end = m_lineEnd;
    const std::size_t index = sectionNamed(name);
    const std::size_t begin = m_text.size();
    m_text.append(1, '[').append(name).append(1, ']');
    m_lines.push_back({{begin, m_text.size() - begin}, m_lineEnd, Kind::Header, index, {}, {}});
    m_lines.push_back({{}, m_lineEnd, Kind::Other, index, {}, {}});
    return index;
}

void IniDocument::insertAfter(std::size_t at, Line line)
{
    // A last line without an end must get one, or the new line would join it.
    if (m_lines[at].end.empty())
        m_lines[at].end = m_lineEnd;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(line));
}

} // namespace settings
