/*
 * Turns the text of a consensus into its valid-after time and a list of relays in one pass over
 * the lines. Each line is dispatched on its first word: an r line appends a relay, an s line sets
 * flags on the relay appended last, and lines with other keywords are passed over. The order of
 * lines therefore matters, and the parse succeeds only on reaching the footer with a time already
 * read. The first malformed line that is looked at ends it with a failure.
 */
#include "relays/Consensus.h"

#include "text/Ascii.h"
#include "text/LineReader.h"

#include <array>
#include <cstddef>

namespace relays {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// Splits a line into words the way Tor's tokenizer does: at spaces and tabs.
class Words {
public:
    explicit Words(std::string_view line) : m_rest(line) {}

    // Returns false at the end of the line and then leaves `word` as it was. Runs of blanks count
    // as one separator, so no word is ever empty.
    bool next(std::string_view& word)
    {
        std::size_t at = 0;
        while (at < m_rest.size() && isSpace(m_rest[at]))
            ++at;
        if (at == m_rest.size())
            return false;
        std::size_t end = at;
        while (end < m_rest.size() && !isSpace(m_rest[end]))
            ++end;
        word = m_rest.substr(at, end - at);
        m_rest.remove_prefix(end);
        return true;
    }

private:
    std::string_view m_rest;
};

std::string_view keywordOf(std::string_view line)
{
    // Stays empty for a blank line, which then matches no keyword in parseConsensus.
    std::string_view keyword;
    Words(line).next(keyword);
    return keyword;
}

// What follows the keyword, without blanks around it.
std::string_view valueOf(std::string_view line)
{
    std::size_t at = 0;
    while (at < line.size() && isSpace(line[at]))
        ++at;
    while (at < line.size() && !isSpace(line[at]))
        ++at;
    return text::trim(line.substr(at), isSpace);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number of `digits` digits at `at`, or -1.
int numberAt(std::string_view text, std::size_t at, std::size_t digits)
{
    // Does not check the length itself: `at + digits` must lie within `text`, which minuteOf
    // ensures by comparing the whole shape first.
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (!isDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "YYYY-MM-DD HH:MM:SS" to "YYYY-MM-DD HH:MM"; empty when malformed.
std::string minuteOf(std::string_view time)
{
    constexpr std::string_view kShape = "0000-00-00 00:00:00";
    if (time.size() != kShape.size())
        return {};
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] == '0' ? !isDigit(time[i]) : time[i] != kShape[i])
            return {};
    }
    const int month = numberAt(time, 5, 2);
    const int day = numberAt(time, 8, 2);
    // Second 60 is let through for a leap second. The day is checked against 31 only, whatever the
    // month.
    if (month < 1 || month > 12 || day < 1 || day > 31 || numberAt(time, 11, 2) > 23
        || numberAt(time, 14, 2) > 59 || numberAt(time, 17, 2) > 60)
        return {};
    return std::string(time.substr(0, 16));
}

platform::Failure atLine(std::size_t number, std::string_view what)
{
    return platform::Failure{"line " + std::to_string(number) + " " + std::string(what)};
}

// "r" nickname identity [digest] date time address ORPort DirPort: the
// publication time holds a space, so the address is third from the end.
bool parseRelayLine(std::string_view line, Relay& relay)
{
    constexpr std::size_t kLeastWords = 8;
    // A ring of the last three words, so that the optional digest need not be recognised. With 8
    // words the address is word 5, counted from 0, and sits in slot (8 - 3) % 3 = 2; with a digest
    // there are 9 words and it is word 6, in slot 0.
    std::array<std::string_view, 3> lastThree;
    std::size_t count = 0;
    Words words(line);
    for (std::string_view word; words.next(word); ++count)
        lastThree[count % 3] = word;
    if (count < kLeastWords)
        return false;
    relay = Relay{};
    return parseIpv4(lastThree[(count - 3) % 3], relay.ipv4);
}

void parseFlags(std::string_view line, Relay& relay)
{
    Words words(line);
    for (std::string_view flag; words.next(flag);) {
        if (flag == "Exit")
            relay.exit = true;
        else if (flag == "BadExit")
            relay.badExit = true;
    }
}

} // namespace

bool parseIpv4(std::string_view text, std::uint32_t& ipv4)
{
    std::uint32_t value = 0;
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (at == text.size() || text[at++] != '.'))
            return false;
        std::size_t digits = 0;
        std::uint32_t number = 0;
        // Stops after three digits, so a fourth one is met where a dot or the end of the text is
        // required, and fails there.
        while (at < text.size() && isDigit(text[at]) && digits < 3) {
            number = number * 10 + static_cast<std::uint32_t>(text[at++] - '0');
            ++digits;
        }
        if (digits == 0 || number > 255)
            return false;
        value = value << 8 | number;
    }
    if (at != text.size())
        return false;
    ipv4 = value;
    return true;
}

platform::Expected<Consensus> parseConsensus(std::string_view bytes)
{
    text::LineReader reader(bytes);
    const auto first = reader.next();
    // Input without a first line becomes an empty header, which fails the check below like any
    // foreign file.
    Words header(first.value_or(std::string_view()));
    std::string_view keyword, version;
    if (!header.next(keyword) || keyword != "network-status-version" || !header.next(version) || version != "3")
        return platform::Failure{"it does not start as a consensus of Tor's"};

    Consensus consensus;
    std::size_t number = 1;
    while (const auto line = reader.next()) {
        ++number;
        const auto word = keywordOf(*line);
        if (word == "r") {
            // The relay is added before it is parsed; a failure returns at once, so the
            // half-filled entry never reaches the caller.
            if (!parseRelayLine(*line, consensus.relays.emplace_back()))
                return atLine(number, "is not a relay's r line");
        } else if (word == "s") {
            if (consensus.relays.empty())
                return atLine(number, "gives flags before any relay");
            parseFlags(valueOf(*line), consensus.relays.back());
        } else if (word == "valid-after") {
            // An empty time doubles as "not seen yet", which holds because a malformed one, also
            // empty, ends the parse below.
            if (!consensus.validAfter.empty())
                return atLine(number, "gives a second valid-after time");
            if (!consensus.relays.empty())
                return atLine(number, "gives the valid-after time after a relay");
            consensus.validAfter = minuteOf(valueOf(*line));
            if (consensus.validAfter.empty())
                return atLine(number, "holds a malformed valid-after time");
        } else if (word == "directory-footer") {
            if (consensus.validAfter.empty())
                return platform::Failure{"it has no valid-after time"};
            return consensus;
        }
    }
    return platform::Failure{"it ends before the footer after its last relay"};
}

} // namespace relays
