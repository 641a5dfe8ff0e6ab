#include "relays/GeoipLocation.h"

#include "platform/Platform.h"

#include <algorithm>
#include <string_view>

namespace relays {

namespace {

constexpr std::string_view kOption = "GeoIPFile";

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view skipSpace(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Tor's option names match without regard to case.
bool isOption(std::string_view word)
{
    return std::equal(word.begin(), word.end(), kOption.begin(), kOption.end(),
        [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

int digitValue(char c, int base)
{
    int value = 16;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// `count` digits of `base` at the start of `text`, consumed; -1 if not there.
int takeDigits(std::string_view& text, std::size_t count, int base)
{
    if (text.size() < count)
        return -1;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            return -1;
        value = value * base + digit;
    }
    text.remove_prefix(count);
    return value;
}

// One escape after a backslash: \\ \" \' \n \r \t \xHH \ooo.
std::optional<char> takeEscape(std::string_view& text)
{
    if (text.empty())
        return std::nullopt;
    const char c = text.front();
    int value = -1;
    if (c == 'x') {
        text.remove_prefix(1);
        value = takeDigits(text, 2, 16);
    } else if (c >= '0' && c <= '7') {
        value = takeDigits(text, 3, 8);
    } else {
        text.remove_prefix(1);
        constexpr std::string_view kFrom = "\\\"'nrt", kTo = "\\\"'\n\r\t";
        const auto at = kFrom.find(c);
        value = at == std::string_view::npos ? -1 : static_cast<unsigned char>(kTo[at]);
    }
    if (value < 0 || value > 255)
        return std::nullopt;
    return static_cast<char>(value);
}

// A quoted value; nullopt when unterminated, badly escaped or followed by
// anything but blanks or a comment, since Tor refuses such a line.
std::optional<std::string> quotedValue(std::string_view text)
{
    std::string value;
    text.remove_prefix(1);
    while (!text.empty() && text.front() != '"') {
        const char c = text.front();
        text.remove_prefix(1);
        if (c != '\\') {
            value += c;
            continue;
        }
        const auto escaped = takeEscape(text);
        if (!escaped)
            return std::nullopt;
        value += *escaped;
    }
    if (text.empty())
        return std::nullopt;
    text = skipSpace(text.substr(1));
    if (!text.empty() && text.front() != '#')
        return std::nullopt;
    return value;
}

std::string plainValue(std::string_view text)
{
    text = text.substr(0, text.find('#'));
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::optional<std::string> optionValue(std::string_view line)
{
    line = skipSpace(line);
    const auto wordEnd = std::find_if(line.begin(), line.end(), isSpace);
    if (!isOption(std::string_view(line.begin(), wordEnd)))
        return std::nullopt;
    const auto text = skipSpace(std::string_view(wordEnd, line.end()));
    auto value = !text.empty() && text.front() == '"' ? quotedValue(text) : plainValue(text);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

// torrc's lines end at LF only now; a lone CR still ends a value here,
// which keeps such a value free of CRs, as Tor drops them.
void readLine(std::string_view line, std::optional<std::string>& found)
{
    for (std::size_t start = 0; start <= line.size();) {
        const auto cr = std::min(line.find('\r', start), line.size());
        if (auto value = optionValue(line.substr(start, cr - start)))
            found = std::move(value);
        start = cr + 1;
    }
}

bool isUtf16(std::string_view bytes)
{
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// Tor Browser's torrc is a few hundred bytes: one of several MiB is not its,
// and the read that looks for the option, asked for by no click, stops there.
constexpr std::uint64_t kMaxTorrcSize = std::uint64_t(4) << 20;

} // namespace

std::optional<std::string> geoipFileOption(const torrc::TorrcText& text)
{
    // Tor cannot read a UTF-16 torrc at all, so such a file names nothing.
    if (text.encoding == torrc::Encoding::Utf16LE || text.encoding == torrc::Encoding::Utf16BE)
        return std::nullopt;
    std::optional<std::string> found;
    for (const auto line : text.lines)
        readLine(line, found);
    return found;
}

std::optional<std::string> geoipFileOptionIn(const std::filesystem::path& torrcPath)
{
    const auto bytes = platform::readFile(torrcPath, kMaxTorrcSize);
    if (!bytes || isUtf16(bytes.value()))
        return std::nullopt;
    // One line at a time, as views: nothing is kept for each line.
    std::string_view text = bytes.value();
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::optional<std::string> found;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = std::min(text.find('\n', start), text.size());
        readLine(text.substr(start, end - start), found);
        start = end + 1;
    }
    return found;
}

std::vector<std::filesystem::path> geoipCandidates(const std::filesystem::path& torrcPath,
    const std::optional<std::string>& geoipFileOption, const std::filesystem::path& systemFile)
{
    const auto dataFolder = torrcPath.parent_path();
    std::vector<std::filesystem::path> candidates;
    // Tor Browser writes the whole path; a relative one is taken from the
    // data folder as the likeliest place.
    if (geoipFileOption)
        candidates.push_back(dataFolder / platform::pathFromUtf8(*geoipFileOption));
    // Names converted as every other text: a narrow path would bring the C++
    // library's locale conversions into the Windows program.
    const auto geoip = platform::pathFromUtf8("geoip");
    candidates.push_back(dataFolder / geoip);
    candidates.push_back(dataFolder.parent_path().parent_path() / platform::pathFromUtf8("Tor") / geoip);
    if (!systemFile.empty())
        candidates.push_back(systemFile);
    return candidates;
}

std::filesystem::path systemGeoipFile()
{
#ifdef __linux__
    return "/usr/share/tor/geoip"; // Debian's tor-geoipdb, and Tor's own default there
#else
    return {};
#endif
}

} // namespace relays
