#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// A settings file as its lines. Sections and keys are found by the reading
// rules, but every line is kept as it was read, with its own line end, so
// that setting a value changes the line of that key and nothing else:
// comments, blank lines, lines before the first section and other sections
// go back as the user wrote them. Names are matched without regard to ASCII
// case; bytes are kept as they are, never validated.
class IniDocument {
public:
    static IniDocument parse(std::string_view bytes);

    // The lines as read, with the values set since. A document read from
    // nothing is written as a new file: UTF-8 with a byte-order mark, lines
    // ended by CR LF.
    std::string serialize() const;

    // The first key of that name in the section; nullopt when absent. A bare
    // key (a line without "=") reads as empty.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key,
        const std::string& fallback) const;

    // Where that key's line is in the file as read, counted from 1; nullopt
    // when absent.
    std::optional<std::size_t> lineNumber(std::string_view section, std::string_view key) const;

    // Gives the first key of that name the value on its line, or adds the key
    // after the last key of its section, or the section at the end. A key
    // that holds the value already keeps its line as written.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

private:
    static constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);

    enum class Kind { Other, Header, Key };
    // Offsets into m_text rather than strings of its own: a large file is
    // then one block of memory, not one per line.
    struct Span {
        std::size_t begin = 0;
        std::size_t size = 0;
    };
    struct Line {
        Span text;             // without its end
        std::string_view end;  // CR LF, LF, CR, or nothing after the last line
        Kind kind = Kind::Other;
        std::size_t section = kNoSection; // the section the line belongs to
        Span name;             // of a key, within m_text
        Span value;            // of a key, within m_text
    };

    std::string_view text(Span span) const { return std::string_view(m_text).substr(span.begin, span.size); }
    Line keyLine(std::size_t section, std::string_view name, std::string_view value);
    std::optional<std::size_t> findSection(std::string_view name) const;
    std::size_t sectionNamed(std::string_view name);
    std::optional<std::size_t> findKey(std::size_t section, std::string_view key) const;
    std::size_t addSection(std::string_view name);
    void insertAfter(std::size_t at, Line line);

    // A new file's; parse takes the file's own.
    std::string_view m_mark = "\xEF\xBB\xBF";
    std::string_view m_lineEnd = "\r\n"; // for the lines added
    std::vector<std::string> m_sections; // names as first written
    std::vector<Line> m_lines;
    std::string m_text; // the lines as read, then those changed or added since
};

} // namespace settings
