#include "settings/IniDocument.h"

#include "text/LineReader.h"

#include <algorithm>

namespace settings {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

// Control characters and the space: what hand editors leave around text.
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view trimStart(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view trimEnd(std::string_view text)
{
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view trim(std::string_view text)
{
    return trimEnd(trimStart(text));
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::optional<std::string_view> sectionHeader(std::string_view line)
{
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    return trim(line.substr(1, line.size() - 2));
}

// The first element whose name matches, for const and non-const callers.
template <typename Container>
auto findNamed(Container& container, std::string_view name) -> decltype(&*container.begin())
{
    const auto found = std::find_if(container.begin(), container.end(),
        [name](const auto& element) { return sameName(element.name, name); });
    return found == container.end() ? nullptr : &*found;
}

} // namespace

IniDocument IniDocument::parse(std::string_view bytes)
{
    if (bytes.starts_with(kByteOrderMark))
        bytes.remove_prefix(kByteOrderMark.size());

    IniDocument document;
    Section* current = nullptr;
    text::LineReader reader(bytes);
    while (const auto read = reader.next()) {
        const auto line = trim(*read);
        if (line.empty() || line.front() == ';')
            continue;
        if (const auto name = sectionHeader(line))
            current = &document.sectionNamed(*name);
        else if (current)
            document.addLine(*current, line);
    }
    return document;
}

void IniDocument::addLine(Section& section, std::string_view line)
{
    const auto separator = line.find('=');
    if (separator == std::string_view::npos) {
        section.keys.push_back({std::string(line), {}, true});
        return;
    }
    section.keys.push_back({std::string(trimEnd(line.substr(0, separator))),
        std::string(trimStart(line.substr(separator + 1))), false});
}

std::string IniDocument::serialize() const
{
    std::string bytes(kByteOrderMark);
    for (const auto& section : m_sections) {
        bytes += '[' + section.name + ']';
        bytes += kLineEnd;
        for (const auto& key : section.keys) {
            bytes += key.bare ? key.name : key.name + '=' + key.value;
            bytes += kLineEnd;
        }
        bytes += kLineEnd;
    }
    return bytes;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    const auto* found = findSection(section);
    const auto* entry = found ? findNamed(found->keys, key) : nullptr;
    if (!entry)
        return std::nullopt;
    return entry->value;
}

std::string IniDocument::value(std::string_view section, std::string_view key,
    const std::string& fallback) const
{
    return value(section, key).value_or(fallback);
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    auto& keys = sectionNamed(section).keys;
    auto* entry = findNamed(keys, key);
    if (!entry) {
        keys.push_back({std::string(key), std::string(value), false});
        return;
    }
    entry->value = value;
    entry->bare = false;
}

IniDocument::Section* IniDocument::findSection(std::string_view name)
{
    return findNamed(m_sections, name);
}

const IniDocument::Section* IniDocument::findSection(std::string_view name) const
{
    return findNamed(m_sections, name);
}

// A section named again continues the first one of that name.
IniDocument::Section& IniDocument::sectionNamed(std::string_view name)
{
    if (auto* found = findSection(name))
        return *found;
    m_sections.push_back({std::string(name), {}});
    return m_sections.back();
}

} // namespace settings
