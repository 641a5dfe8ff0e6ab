#include "torrc/TorrcText.h"

#include "platform/Platform.h"

namespace torrc {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

constexpr char32_t kNul = 0;
constexpr char32_t kCr = '\r';
constexpr char32_t kLf = '\n';

std::string_view markOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return kUtf8Mark;
    case Encoding::Utf16LE: return kUtf16LEMark;
    case Encoding::Utf16BE: return kUtf16BEMark;
    case Encoding::Ansi: break;
    }
    return {};
}

Encoding detectEncoding(std::string_view bytes)
{
    if (bytes.starts_with(kUtf8Mark))
        return Encoding::Utf8;
    if (bytes.starts_with(kUtf16LEMark))
        return Encoding::Utf16LE;
    if (bytes.starts_with(kUtf16BEMark))
        return Encoding::Utf16BE;
    return Encoding::Ansi;
}

std::size_t unitSize(Encoding encoding)
{
    return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE ? 2 : 1;
}

char32_t unitAt(std::string_view bytes, std::size_t at, Encoding encoding)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    switch (encoding) {
    case Encoding::Utf16LE: return byte(at) | (byte(at + 1) << 8);
    case Encoding::Utf16BE: return (byte(at) << 8) | byte(at + 1);
    default: return byte(at);
    }
}

platform::Failure notText(std::string detail)
{
    return platform::Failure{"the file is not a text file: " + std::move(detail)};
}

} // namespace

std::string encodeAscii(std::string_view ascii, Encoding encoding)
{
    if (unitSize(encoding) == 1)
        return std::string(ascii);
    std::string units;
    units.reserve(ascii.size() * 2);
    for (char c : ascii) {
        if (encoding == Encoding::Utf16LE)
            units += {c, '\0'};
        else
            units += {'\0', c};
    }
    return units;
}

platform::Expected<TorrcText> parseTorrc(std::string_view bytes)
{
    TorrcText text;
    text.encoding = detectEncoding(bytes);
    const std::size_t start = markOf(text.encoding).size();
    const std::size_t unit = unitSize(text.encoding);
    if ((bytes.size() - start) % unit != 0)
        return notText("its UTF-16 text ends in the middle of a character");

    std::size_t lineStart = start;
    std::size_t at = start;
    while (at < bytes.size()) {
        const char32_t c = unitAt(bytes, at, text.encoding);
        if (c == kNul)
            return notText("it holds a NUL character at byte " + std::to_string(at));
        if (c != kCr && c != kLf) {
            at += unit;
            continue;
        }
        text.lines.emplace_back(bytes.substr(lineStart, at - lineStart));
        at += unit;
        if (c == kCr && at < bytes.size() && unitAt(bytes, at, text.encoding) == kLf)
            at += unit;
        lineStart = at;
    }
    if (lineStart < bytes.size())
        text.lines.emplace_back(bytes.substr(lineStart));
    return text;
}

std::string serializeTorrc(const TorrcText& text)
{
    const std::string lineEnd = encodeAscii("\r\n", text.encoding);
    std::size_t size = markOf(text.encoding).size();
    for (const auto& line : text.lines)
        size += line.size() + lineEnd.size();

    std::string bytes;
    bytes.reserve(size);
    bytes += markOf(text.encoding);
    for (const auto& line : text.lines) {
        bytes += line;
        bytes += lineEnd;
    }
    return bytes;
}

platform::Expected<TorrcText> readTorrc(const std::filesystem::path& path)
{
    auto bytes = platform::readFile(path);
    if (!bytes)
        return bytes.failure();
    return parseTorrc(bytes.value());
}

std::optional<platform::Failure> writeTorrc(const std::filesystem::path& path, const TorrcText& text)
{
    return platform::replaceFile(path, serializeTorrc(text));
}

} // namespace torrc
