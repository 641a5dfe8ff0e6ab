#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// A settings file as sections of key/value lines. Only sections and keys
// survive a round trip: comments, blank lines and lines before the first
// section are dropped when the document is written again. Names are matched
// without regard to ASCII case; bytes are kept as they are, never validated.
class IniDocument {
public:
    static IniDocument parse(std::string_view bytes);

    // UTF-8 with a byte-order mark, every line ended by CR LF.
    std::string serialize() const;

    // The first key of that name in the section; nullopt when absent. A bare
    // key (a line without "=") reads as empty.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key,
        const std::string& fallback) const;

    // Gives the first key of that name the value in place, or appends the key
    // to its section, or the section to the document.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Key {
        std::string name;
        std::string value;
        bool bare = false; // written back without "="
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;
    };

    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;
    Section& sectionNamed(std::string_view name);
    void addLine(Section& section, std::string_view line);

    std::vector<Section> m_sections;
};

} // namespace settings
