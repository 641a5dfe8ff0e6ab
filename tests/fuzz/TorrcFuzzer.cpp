// Any bytes as torrc, with any chosen countries. Reading either refuses the
// file with a reason and leaves it alone, or Start's read, edit and write
// leaves Tor reading the choice as the only ExitNodes and every other option
// as before, changing no line but the one it owns and the ones it comments
// out, and giving back every other unit for unit.
#include "FuzzCheck.h"

#include "catalogue/Catalogue.h"
#include "torrc/ExitNodes.h"
#include "torrc/TorrcOptions.h"
#include "torrc/TorrcText.h"

#include "support/Bytes.h"
#include "support/TempDir.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

bool isLf(std::uint32_t unit)
{
    return unit == '\n';
}

std::string exitNodeValue(const std::vector<std::string>& chosen)
{
    std::string value;
    for (const auto& entry : chosen)
        value += (value.empty() ? "{" : ",{") + entry.substr(0, 2) + "}";
    return value;
}

// The lines hold the whole text but its line ends: an LF, with the CR right
// before it if there is one. A lone CR is no line end.
void checkLines(const std::vector<std::uint32_t>& text, const torrc::TorrcText& read, const Layout& layout)
{
    std::vector<std::uint32_t> withoutEnds;
    std::size_t ends = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isLf(text[i]))
            ++ends;
        else if (!(text[i] == '\r' && i + 1 < text.size() && isLf(text[i + 1])))
            withoutEnds.push_back(text[i]);
    }
    const bool openLastLine = !text.empty() && !isLf(text.back());
    check(read.lines.size() == ends + (openLastLine ? 1 : 0), "one line per LF");

    std::vector<std::uint32_t> joined;
    for (const auto& line : read.lines) {
        check(line.size() % layout.unitSize == 0, "lines hold whole code units");
        for (auto unit : unitsOf(line, layout)) {
            check(!isLf(unit), "no line holds an LF");
            joined.push_back(unit);
        }
    }
    check(joined == withoutEnds, "reading loses no code unit");
}

using KeyAndValue = std::pair<std::string, std::string>;

// What Tor reads of every option but ExitNodes, and of the owned line.
std::vector<KeyAndValue> othersThanExitNodes(const torrc::TorrcText& text, std::size_t skipLine)
{
    std::vector<KeyAndValue> others;
    for (const auto& option : torrc::readOptions(text).options) {
        if (option.firstLine != skipLine && torrc::listChange(option.key, "ExitNodes") == torrc::ListChange::None)
            others.emplace_back(option.key, option.value);
    }
    return others;
}

void checkEdit(const torrc::TorrcText& before, const torrc::TorrcText& after,
    const std::vector<std::string>& chosen, const std::string& value, const Layout& layout)
{
    check(value == exitNodeValue(chosen), "the exit-node value is {code},{code}... in the chosen order");
    const std::string keyword = inUnits("ExitNodes", layout);
    const std::string line = inUnits("ExitNodes " + value, layout);
    const std::string hash = inUnits("#", layout);

    // Each line read is kept, commented out, or is the one line owned.
    check(after.lines.size() >= before.lines.size() && after.lines.size() <= before.lines.size() + 2,
        "at most an empty line and the exit-node line are added");
    std::size_t owned = before.lines.size();
    for (std::size_t i = 0; i < before.lines.size(); ++i) {
        if (after.lines[i] == before.lines[i] || after.lines[i] == hash + std::string(before.lines[i]))
            continue;
        check(owned == before.lines.size(), "only one line takes the new value");
        check(before.lines[i].compare(0, keyword.size(), keyword) == 0, "the owned line started with ExitNodes");
        check(after.lines[i] == (chosen.empty() ? std::string() : line), "the owned line holds the exit-node line");
        owned = i;
    }
    if (after.lines.size() > before.lines.size()) {
        check(owned == before.lines.size() && !chosen.empty(), "a line is added only when none is owned");
        check(after.lines.back() == line, "the added line is the exit-node line");
        check(after.lines.size() == before.lines.size() + 1 || after.lines[before.lines.size()].empty(),
            "only an empty line goes before it");
    }

    // As Tor reads it: the choice is the only ExitNodes, the rest unchanged.
    std::size_t exitNodes = 0;
    for (const auto& read : torrc::readOptions(after).options) {
        if (torrc::listChange(read.key, "ExitNodes") != torrc::ListChange::None) {
            ++exitNodes;
            check(read.key == "ExitNodes" && read.value == value, "Tor reads the choice as ExitNodes");
        }
    }
    check(exitNodes == (chosen.empty() ? 0 : 1), "Tor reads ExitNodes once, or not at all with nothing chosen");
    check(othersThanExitNodes(after, owned) == othersThanExitNodes(before, owned), "every other option reads as before");

    // The line rule owns the first line that starts with "ExitNodes", also
    // one Tor reads as another, unknown option ("ExitNodesX {US}"). Tor
    // refuses a file that holds one, and a second Start may own the next.
    const auto options = torrc::readOptions(after).options;
    const bool unknownLookalike = std::any_of(options.begin(), options.end(), [&](const auto& option) {
        return option.key != "ExitNodes" && after.lines[option.firstLine].starts_with(keyword);
    });
    if (!unknownLookalike) {
        torrc::TorrcText again = after;
        torrc::editExitNodes(again, chosen);
        check(again.lines == after.lines, "a second Start with the same choice changes nothing");
    }
}

std::string expectedFile(const torrc::TorrcText& text, const Layout& layout)
{
    std::string bytes(layout.mark);
    for (const auto& line : text.lines) {
        bytes += line;
        bytes += inUnits("\r\n", layout);
    }
    return bytes + std::string(text.unread);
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
