/*
 * Turns text into a plain form for comparison in one pass over its UTF-8 bytes. ASCII is
 * lower-cased directly, while a two-byte character is decoded and handed to foldTwoByte, which
 * tries combining accents, then ligatures, then the letter table. Whatever these do not cover is
 * copied byte for byte, malformed input included.
 */
#include "window/SearchFolding.h"

#include "text/Ascii.h"

#include <array>

namespace window {

namespace {

// Plain letters for U+00C0 to U+017F; '?' has none of one letter.
constexpr std::string_view kPlainLetters = "aaaaaa?ceeeeiiiidnooooo?ouuuuy??"
                                           "aaaaaa?ceeeeiiiidnooooo?ouuuuy?y"
                                           "aaaaaaccccccccdd"
                                           "ddeeeeeeeeeegggg"
                                           "gggghhhhiiiiiiii"
                                           "ii??jjkkklllllll"
                                           "lllnnnnnnnnnoooo"
                                           "oo??rrrrrrssssss"
                                           "ssttttttuuuuuuuu"
                                           "uuuuwwyyyzzzzzzs";
constexpr char32_t kFirstAccented = 0xC0;

std::string_view ligature(char32_t letter)
{
    switch (letter) {
    case 0xC6:
    case 0xE6: return "ae";
    case 0xDE:
    case 0xFE: return "th";
    case 0xDF: return "ss";
    case 0x132:
    case 0x133: return "ij";
    case 0x152:
    case 0x153: return "oe";
    default: return {};
    }
}

bool isCombiningAccent(char32_t letter)
{
    return letter >= 0x300 && letter <= 0x36F;
}

// Appends what one two-byte character folds to; false: it is kept as it is.
bool foldTwoByte(char32_t letter, std::string& folded)
{
    // Tested before the range check, since U+0300 lies past the table's end at U+017F and would
    // otherwise be kept. Returning true with nothing appended is what drops the accent.
    if (isCombiningAccent(letter))
        return true;
    if (letter < kFirstAccented || letter - kFirstAccented >= kPlainLetters.size())
        return false;
    // Ligatures stand as '?' in the table, so they must be tried before it or they would be kept
    // unfolded.
    if (const auto pair = ligature(letter); !pair.empty()) {
        folded += pair;
        return true;
    }
    const char plain = kPlainLetters[letter - kFirstAccented];
    if (plain == '?')
        return false;
    folded += plain;
    return true;
}

} // namespace

std::string foldForSearch(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            folded += text::lowerAscii(text[at]);
            continue;
        }
        const bool twoBytes = (byte & 0xE0) == 0xC0 && at + 1 < text.size()
            && (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80;
        if (twoBytes) {
            // For example, é is C3 A9: 3 << 6 | 0x29 gives 0xE9, entry 41 of the table, which is
            // 'e'.
            const char32_t letter = (char32_t(byte & 0x1F) << 6) | (static_cast<unsigned char>(text[at + 1]) & 0x3F);
            if (foldTwoByte(letter, folded)) {
                ++at;
                continue;
            }
        }
        // A two-byte character that foldTwoByte refused passes here twice, since its second byte
        // matches neither branch above.
        folded += text[at];
    }
    return folded;
}

} // namespace window
