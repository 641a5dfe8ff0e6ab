/*
 * Turns a torrc's bytes into lines and back. Parsing picks the encoding from the byte-order mark,
 * stores the bytes in the text and cuts them into views by one splitter for one-byte units and
 * another for UTF-16. Serializing and writing both go through the same walk over mark, lines, line
 * ends and unread rest, so they give the same bytes. The platform functions do the reading and
 * replacing of files, and failures are returned to the caller as they come.
 */
#include "torrc/TorrcText.h"

#include "platform/Platform.h"

#include <cstring>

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
    // A UTF-32 little-endian mark, FF FE 00 00, also starts this way; such a file is then refused
    // for the NUL unit at offset 2.
    if (bytes.starts_with(kUtf16LEMark))
        return Encoding::Utf16LE;
    if (bytes.starts_with(kUtf16BEMark))
        return Encoding::Utf16BE;
    return Encoding::Ansi;
}

// One-byte code units: a NUL anywhere means the file is not text.
std::optional<platform::Failure> splitBytes(std::string_view bytes, std::size_t start,
    std::vector<std::string_view>& lines)
{
    // The offset reported counts from the start of the file, mark included.
    if (const void* nul = std::memchr(bytes.data() + start, '\0', bytes.size() - start))
        return platform::nulInText(static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
    std::size_t at = start;
    while (at < bytes.size()) {
        const void* lf = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) : bytes.size();
        // `end > at` keeps an empty first line from looking at the byte before the text. For
        // "a\r\nb" the LF is at 2, so "a" is cut and the next line starts at 3.
        const bool crlf = lf && end > at && bytes[end - 1] == '\r';
        lines.push_back(bytes.substr(at, end - at - (crlf ? 1 : 0)));
        at = end + 1;
    }
    return std::nullopt;
}

// Needs two bytes at `at`, which the even length checked in splitUtf16 ensures. Surrogates come
// back as two separate units, neither of which can equal NUL, CR or LF.
char32_t unitAt(std::string_view bytes, std::size_t at, bool bigEndian)
{
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? (first << 8) | second : first | (second << 8);
}

std::optional<platform::Failure> splitUtf16(std::string_view bytes, std::size_t start, bool bigEndian,
    std::vector<std::string_view>& lines)
{
    if ((bytes.size() - start) % 2 != 0)
        return platform::notText("its UTF-16 text ends in the middle of a character");
    std::size_t lineStart = start;
    std::size_t at = start;
    while (at < bytes.size()) {
        const char32_t c = unitAt(bytes, at, bigEndian);
        if (c == kNul)
            return platform::nulInText(at);
        // Whole units are compared, not bytes: U+010A is stored as 0A 01 in little-endian order,
        // and a byte search would cut the line there.
        if (c != kLf) {
            at += 2;
            continue;
        }
        const bool crlf = at > lineStart && unitAt(bytes, at - 2, bigEndian) == kCr;
        lines.push_back(bytes.substr(lineStart, at - lineStart - (crlf ? 2 : 0)));
        at += 2;
        lineStart = at;
    }
    if (lineStart < bytes.size())
        lines.push_back(bytes.substr(lineStart));
    return std::nullopt;
}

// The written form, piece by piece: the mark, then each line and its end.
template <typename Write>
void forEachPiece(const TorrcText& text, Write&& write)
{
    // `lineEnd` dies with this call, so `write` must use up a piece before it returns. The last
    // line gets an end too: a file holding just "a" is written as "a\r\n".
    const std::string lineEnd = encodeAscii("\r\n", text.encoding);
    write(markOf(text.encoding));
    for (const auto& line : text.lines) {
        write(line);
        write(std::string_view(lineEnd));
    }
    write(text.unread);
}

} // namespace

bool isUtf16(Encoding encoding)
{
    return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE;
}

std::string_view TorrcText::keep(std::string units)
{
    // Each string has its own heap object, so views into it hold even when the vector grows or the
    // text is moved; a short string kept directly in the vector would move its characters along.
    m_storage.push_back(std::make_shared<const std::string>(std::move(units)));
    return *m_storage.back();
}

std::string encodeAscii(std::string_view ascii, Encoding encoding)
{
    if (!isUtf16(encoding))
        return std::string(ascii);
    std::string units;
    units.reserve(ascii.size() * 2);
    for (char c : ascii) {
        // The braces append two characters, NUL included; a C string would stop at it. CR LF
        // becomes 0D 00 0A 00 in little-endian order, 00 0D 00 0A in big-endian.
        if (encoding == Encoding::Utf16LE)
            units += {c, '\0'};
        else
            units += {'\0', c};
    }
    return units;
}

platform::Expected<TorrcText> parseTorrc(std::string bytes, bool ctrlZEnds)
{
    TorrcText text;
    // Must come before `bytes` is moved into the text's storage on the way to `kept`.
    text.encoding = detectEncoding(bytes);
    const std::size_t start = markOf(text.encoding).size();
    std::string_view kept = text.keep(std::move(bytes));
    if (const auto ctrlZ = kept.find('\x1A', start); ctrlZEnds && !isUtf16(text.encoding) && ctrlZ != kept.npos) {
        // Taken before `kept` is shortened, which would leave nothing to take. As the splitter
        // sees only the shortened part, a NUL after the Ctrl+Z does not refuse the file.
        text.unread = kept.substr(ctrlZ);
        kept = kept.substr(0, ctrlZ);
    }
    auto failure = isUtf16(text.encoding)
        ? splitUtf16(kept, start, text.encoding == Encoding::Utf16BE, text.lines)
        : splitBytes(kept, start, text.lines);
    if (failure)
        return *failure;
    return text;
}

std::string serializeTorrc(const TorrcText& text)
{
    std::size_t size = 0;
    // A first walk only adds up the sizes, so that the second fills the string without
    // reallocating.
    forEachPiece(text, [&size](std::string_view piece) { size += piece.size(); });
    std::string bytes;
    bytes.reserve(size);
    forEachPiece(text, [&bytes](std::string_view piece) { bytes += piece; });
    return bytes;
}

namespace {

// The content refers to `text` rather than copying it, so `text` must outlive each use of it.
platform::Content piecesOf(const TorrcText& text)
{
    // Piece by piece: a large torrc is never held twice in memory.
    return [&text](platform::ContentWriter& writer) {
        forEachPiece(text, [&writer](std::string_view piece) { writer.write(piece); });
    };
}

} // namespace

platform::Expected<TorrcText> readTorrc(const std::filesystem::path& path)
{
    auto bytes = platform::readFileOthersCannotChange(path);
    if (!bytes)
        return bytes.failure();
    return parseTorrc(std::move(bytes.value()));
}

platform::Expected<TorrcToEdit> readTorrcToEdit(const std::filesystem::path& path)
{
    auto file = platform::readToReplace(path, platform::IfMissing::Fail);
    if (!file)
        return file.failure();
    // The bytes move into the text, so the file returned beside it no longer carries them; it
    // serves to say what to replace.
    auto text = parseTorrc(std::move(file.value().bytes));
    if (!text)
        return text.failure();
    return TorrcToEdit{std::move(text.value()), std::move(file.value())};
}

std::optional<platform::Failure> writeTorrc(const std::filesystem::path& path, const TorrcText& text)
{
    return platform::replaceFile(path, piecesOf(text));
}

std::optional<platform::Failure> writeTorrc(const TorrcToEdit& read)
{
    return platform::replaceFile(read.file, piecesOf(read.text));
}

} // namespace torrc
