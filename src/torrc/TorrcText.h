#pragma once

#include "platform/Failure.h"
#include "platform/Platform.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torrc {

// Chosen by the byte-order mark; a file without one is kept as its bytes
// (the system's ANSI code page on Windows, whatever the user's locale is
// elsewhere), never decoded, so that no line is altered by a round trip.
enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

// Tor reads a UTF-16 file as bytes, so it finds no option in one.
bool isUtf16(Encoding encoding);

// torrc as lines, each held in the file's own code units (for UTF-16 the
// unit pairs in the file's byte order), without line ends.
//
// The lines are views: those as read point into the bytes read, so that a
// large file is never copied line by line. Every view points into storage the
// text keeps alive (shared, immutable), so copies of a text stay valid.
struct TorrcText {
    Encoding encoding = Encoding::Ansi;
    std::vector<std::string_view> lines;
    // Where Tor's reading ends at a Ctrl+Z: that character and every byte
    // after it, kept as they were, after the last line.
    std::string_view unread;

    // Keeps `units` for as long as this text or a copy of it lives, and
    // returns a view of them for use as a line.
    std::string_view keep(std::string units);

private:
    std::vector<std::shared_ptr<const std::string>> m_storage;
};

// Plain ASCII text in the code units of `encoding`.
std::string encodeAscii(std::string_view ascii, Encoding encoding);

// Tor for Windows reads torrc in the C library's text mode, which ends at
// the first Ctrl+Z (0x1A); elsewhere that is a byte like any other.
#ifdef _WIN32
inline constexpr bool kCtrlZEndsText = true;
#else
inline constexpr bool kCtrlZEndsText = false;
#endif

// Lines end at LF, as Tor cuts them; a CR right before an LF belongs to the
// line end, any other CR stays in its line. A final line end makes no extra
// line. A NUL
// character, or a UTF-16 file of odd length, is refused: such a file is not
// text, and rewriting it would lose what follows. With `ctrlZEnds`, a
// one-byte text's lines end before its first Ctrl+Z, and the rest is kept
// unread.
platform::Expected<TorrcText> parseTorrc(std::string bytes, bool ctrlZEnds = kCtrlZEndsText);

// The encoding's byte-order mark, then every line followed by CR LF, then
// the unread rest.
std::string serializeTorrc(const TorrcText& text);

// A torrc, or a file it includes, that no other user could swap or change
// (platform::readFileOthersCannotChange).
platform::Expected<TorrcText> readTorrc(const std::filesystem::path& path);
std::optional<platform::Failure> writeTorrc(const std::filesystem::path& path, const TorrcText& text);

// torrc read to be edited and written back: the write replaces the file that
// was read, in the folder it was read from, or nothing.
struct TorrcToEdit {
    TorrcText text;
    platform::FileToReplace file;
};
platform::Expected<TorrcToEdit> readTorrcToEdit(const std::filesystem::path& path);
std::optional<platform::Failure> writeTorrc(const TorrcToEdit& read);

} // namespace torrc
