// Any bytes as torrc, with any chosen countries. Reading either refuses the
// file with a reason and leaves it alone, or Start's read, edit and write
// changes the one line it owns and gives back every other unit for unit.
#include "FuzzCheck.h"

#include "catalogue/Catalogue.h"
#include "torrc/ExitNodes.h"
#include "torrc/TorrcText.h"

#include "support/Bytes.h"
#include "support/TempDir.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz_support::check;
using torrc::Encoding;

// What the code under test is checked against is worked out here on its own,
// from the file's rules, rather than with the helpers it uses itself.
struct Layout {
    Encoding encoding = Encoding::Ansi;
    std::string_view mark;
    std::size_t unitSize = 1;
};

Layout layoutOf(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return {Encoding::Utf8, bytes.substr(0, 3), 1};
    if (bytes.starts_with("\xFF\xFE"))
        return {Encoding::Utf16LE, bytes.substr(0, 2), 2};
    if (bytes.starts_with("\xFE\xFF"))
        return {Encoding::Utf16BE, bytes.substr(0, 2), 2};
    return {};
}

std::vector<std::uint32_t> unitsOf(std::string_view bytes, const Layout& layout)
{
    std::vector<std::uint32_t> units;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    for (std::size_t at = 0; at + layout.unitSize <= bytes.size(); at += layout.unitSize) {
        if (layout.encoding == Encoding::Utf16LE)
            units.push_back(byte(at) | byte(at + 1) << 8);
        else if (layout.encoding == Encoding::Utf16BE)
            units.push_back(byte(at) << 8 | byte(at + 1));
        else
            units.push_back(byte(at));
    }
    return units;
}

std::string inUnits(std::string_view ascii, const Layout& layout)
{
    std::string bytes;
    for (char c : ascii) {
        if (layout.encoding == Encoding::Utf16BE)
            bytes += '\0';
        bytes += c;
        if (layout.encoding == Encoding::Utf16LE)
            bytes += '\0';
    }
    return bytes;
}

bool isBreak(std::uint32_t unit)
{
    return unit == '\r' || unit == '\n';
}

std::string exitNodeValue(const std::vector<std::string>& chosen)
{
    std::string value;
    for (const auto& entry : chosen)
        value += (value.empty() ? "{" : ",{") + entry.substr(0, 2) + "}";
    return value;
}

// The lines hold the whole text but its line breaks, and a break ends each
// line but perhaps the last.
void checkLines(const std::vector<std::uint32_t>& text, const torrc::TorrcText& read, const Layout& layout)
{
    std::vector<std::uint32_t> withoutBreaks;
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isBreak(text[i]))
            withoutBreaks.push_back(text[i]);
        else if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            ++breaks;
    }
    const bool openLastLine = !text.empty() && !isBreak(text.back());
    check(read.lines.size() == breaks + (openLastLine ? 1 : 0), "one line per line break");

    std::vector<std::uint32_t> joined;
    for (const auto& line : read.lines) {
        check(line.size() % layout.unitSize == 0, "lines hold whole code units");
        for (auto unit : unitsOf(line, layout)) {
            check(!isBreak(unit), "no line holds a line break");
            joined.push_back(unit);
        }
    }
    check(joined == withoutBreaks, "reading loses no code unit");
}

void checkEdit(const torrc::TorrcText& before, const torrc::TorrcText& after,
    const std::vector<std::string>& chosen, const std::string& value, const Layout& layout)
{
    check(value == exitNodeValue(chosen), "the exit-node value is {code},{code}... in the chosen order");
    const std::string option = inUnits("ExitNodes", layout);
    std::size_t first = 0;
    while (first < before.lines.size() && before.lines[first].compare(0, option.size(), option) != 0)
        ++first;
    const bool found = first < before.lines.size();

    const std::size_t expectedSize = before.lines.size() + (!found && !chosen.empty() ? 1 : 0);
    check(after.lines.size() == expectedSize, "a line is added only when none is there and something is chosen");
    for (std::size_t i = 0; i < before.lines.size(); ++i) {
        if (i != first)
            check(after.lines[i] == before.lines[i], "every other line stays unit for unit");
    }
    if (!chosen.empty())
        check(after.lines[found ? first : before.lines.size()] == inUnits("ExitNodes " + value, layout),
            "the exit-node line replaces the first ExitNodes line, or comes last");
    else if (found)
        check(after.lines[first].empty(), "with nothing chosen the first ExitNodes line is emptied");
}

std::string expectedFile(const torrc::TorrcText& text, const Layout& layout)
{
    std::string bytes(layout.mark);
    for (const auto& line : text.lines) {
        bytes += line;
        bytes += inUnits("\r\n", layout);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The chosen entries come from the input's last bytes, so that real torrc
    // files serve as seeds as they are.
    FuzzedDataProvider input(data, size);
    std::vector<std::string> chosen(input.ConsumeIntegralInRange<std::size_t>(0, 6));
    for (auto& entry : chosen)
        entry = catalogue::entries()[input.ConsumeIntegralInRange<std::size_t>(0, catalogue::kEntryCount - 1)];
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    static const testing_support::TempDir dir;
    const auto path = dir / "torrc";
    testing_support::writeBytes(path, bytes);

    const Layout layout = layoutOf(bytes);
    const auto text = unitsOf(bytes.substr(layout.mark.size()), layout);
    const bool wholeUnits = (bytes.size() - layout.mark.size()) % layout.unitSize == 0;
    bool holdsNul = false;
    for (auto unit : text)
        holdsNul = holdsNul || unit == 0;

    auto read = torrc::readTorrc(path);
    check(read.ok() == (wholeUnits && !holdsNul), "only a NUL or half a UTF-16 unit makes a file unreadable");
    if (!read.ok()) {
        check(!read.failure().text.empty(), "a refused file comes with a reason");
        check(testing_support::readBytes(path) == bytes, "a refused file is left alone");
        return 0;
    }
    const torrc::TorrcText before = read.value();
    check(before.encoding == layout.encoding, "the byte-order mark decides the encoding");
    checkLines(text, before, layout);

    torrc::TorrcText after = before;
    const std::string value = torrc::editExitNodes(after, chosen);
    checkEdit(before, after, chosen, value, layout);

    check(!torrc::writeTorrc(path, after), "a writable file is written");
    const std::string written = testing_support::readBytes(path);
    check(written == expectedFile(after, layout), "the mark is kept and every line ends in CR LF");
    check(dir.listing() == "torrc", "no temporary file is left");

    const auto again = torrc::parseTorrc(written);
    check(again.ok() && again.value().encoding == before.encoding && again.value().lines == after.lines,
        "reading the written file gives the edited lines");
    return 0;
}
