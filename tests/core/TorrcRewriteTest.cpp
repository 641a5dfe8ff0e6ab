/*
 * Tests the edit of ExitNodes in a torrc from bytes to bytes: the text is parsed, one line is set
 * to the chosen countries, rival lines are commented out, and the result is written or serialized.
 * Most cases go through a real file by way of one helper; those that must pick the Ctrl+Z rule
 * themselves or work on copies stay in memory. Expected results are either fixture files, found by
 * a name built from the test parameters, or strings in the case tables. Bytes are mostly compared
 * as hex, so that line ends, marks and broken characters show in a failure.
 */
#include "torrc/ExitNodes.h"
#include "torrc/TorrcText.h"

#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using testing_support::fixture;
using testing_support::hex;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

// The "code = name" form in which countries are chosen; only the code reaches torrc, as {DE},{NL}.
const std::vector<std::string> kGermanyNetherlands = {"DE = Germany", "NL = Netherlands"};

// Reads, edits and writes a real file, as Start does; returns the new bytes.
std::string rewrite(std::string_view input, const std::vector<std::string>& chosen, std::string* value = nullptr)
{
    TempDir dir;
    const auto path = dir / "torrc";
    writeBytes(path, input);
    // The two-step check below is needed because an ASSERT cannot be used in a function that
    // returns a value; without the early return, value() would be taken from a failed read.
    auto text = torrc::readTorrc(path);
    EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.failure().text);
    if (!text.ok())
        return {};
    // The edit changes the text in place and returns the new ExitNodes value, which is empty when
    // nothing is chosen.
    const std::string edited = torrc::editExitNodes(text.value(), chosen);
    if (value)
        *value = edited;
    EXPECT_FALSE(torrc::writeTorrc(path, text.value()).has_value());
    // Nothing but torrc may remain in the folder, so a write that goes through a temporary file
    // has to clear it away.
    EXPECT_EQ(dir.listing(), "torrc");
    return readBytes(path);
}

// Every encoding, line-end style and final line end: only LF ends a line, so
// a lone CR keeps what follows it in its line.
using EncodingCase = std::tuple<std::string, std::string, std::string>;

// Holds no state of its own; it ties the test below to its parameters.
class TorrcEncodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(TorrcEncodings, RewriteKeepsEncodingAndEndsEveryLineWithCrLf)
{
    const auto& [encoding, style, final] = GetParam();
    // For example, utf8, crlf and open give torrc/encodings/utf8-crlf-open.torrc, with
    // -DE-NL.expected and -none.expected beside it.
    const std::string stem = "torrc/encodings/" + encoding + "-" + style + "-" + final;
    const std::string input = fixture(stem + ".torrc");

    std::string value;
    EXPECT_EQ(hex(rewrite(input, kGermanyNetherlands, &value)), hex(fixture(stem + "-DE-NL.expected")));
    EXPECT_EQ(value, "{DE},{NL}");

    // Starts again from the untouched input, not from the result of the first rewrite, and
    // overwrites the value left by it.
    EXPECT_EQ(hex(rewrite(input, {}, &value)), hex(fixture(stem + "-none.expected")));
    EXPECT_EQ(value, "");
}

// Four encodings, four line-end styles and two endings make 32 cases, each of which needs its
// input and both expected files.
INSTANTIATE_TEST_SUITE_P(AllStyles, TorrcEncodings,
    testing::Combine(testing::Values("ansi", "utf8", "utf16le", "utf16be"),
        testing::Values("lf", "cr", "crlf", "mixed"), testing::Values("final", "open")),
    [](const auto& info) {
        return std::get<0>(info.param) + "_" + std::get<1>(info.param) + "_" + std::get<2>(info.param);
    });

// The shapes in which a plain list of lines and Tor's reading part ways.
class TorReadingShapes : public testing::TestWithParam<const char*> {};

TEST_P(TorReadingShapes, RewriteLeavesTorReadingOnlyTheChoice)
{
    const std::string stem = std::string("torrc/tor-reading/") + GetParam();
    const std::string input = fixture(stem + ".torrc");
    // Each shape is run with a choice and without one, because the owned line is filled in the
    // first case and emptied in the second, while other ExitNodes lines must be silenced in both.
    EXPECT_EQ(hex(rewrite(input, {"DE = Germany"})), hex(fixture(stem + "-DE.expected")));
    EXPECT_EQ(hex(rewrite(input, {})), hex(fixture(stem + "-none.expected")));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TorReadingShapes,
    testing::Values("continued-line", "lower-case", "indented", "second-line", "second-lower-case",
        "lone-cr-in-comment", "abbreviations"),
    [](const auto& info) {
        // A test name may hold only letters, digits and underscores, so the dashes of the file
        // stem are replaced.
        std::string name = info.param;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// The owned line is the first option line that begins with exactly "ExitNodes", with no blank
// before it and in this case; even ExitNodesX qualifies. It is rewritten where it stands, and if
// there is none a line is added at the end. Every other line that Tor would resolve to ExitNodes
// gets a # in front, so that the choice is the only one left. With nothing chosen the owned line
// becomes an empty line, and none is added.
TEST(TorrcEdit, OwnsTheFirstExitNodesLineAndCommentsOutEveryOtherOne)
{
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> chosen;
        std::string output;
        std::string value;
    };
    const std::vector<std::string> sweden = {"SE = Sweden"};
    const std::vector<std::string> germany = {"DE = Germany"};
    // Continued values need the most care. In "ExitNodes {US},\" followed by " {RU}", replacing
    // only the first line would leave {RU} behind as an option of its own, so the rest is
    // commented out too. An empty line ends such a value, so it becomes # while the {RU} after it
    // is already a separate option and stays. After "SocksPort 9150 \" at the end of the file, an
    // added ExitNodes line would be swallowed as part of that value; an empty line goes in first
    // to close it.
    const Case cases[] = {
        {"replaces line five", "a\nb\nc\nd\nExitNodes {US}\nf\n", kGermanyNetherlands,
            "a\r\nb\r\nc\r\nd\r\nExitNodes {DE},{NL}\r\nf\r\n", "{DE},{NL}"},
        {"appends when there is none", "SocksPort 9150\n", germany, "SocksPort 9150\r\nExitNodes {DE}\r\n", "{DE}"},
        {"a commented line stays", "#ExitNodes {US}\n", germany, "#ExitNodes {US}\r\nExitNodes {DE}\r\n", "{DE}"},
        {"the bare option counts", "x\nExitNodes\n", germany, "x\r\nExitNodes {DE}\r\n", "{DE}"},
        {"a longer word counts", "ExitNodesX {US}\nExitNodes {CA}\n", germany,
            "ExitNodes {DE}\r\n#ExitNodes {CA}\r\n", "{DE}"},
        {"Tor's singular spelling and its + and / forms", "ExitNode {US}\n+exitnodes {CA}\n/EXITNODES\n", germany,
            "#ExitNode {US}\r\n#+exitnodes {CA}\r\n#/EXITNODES\r\nExitNodes {DE}\r\n", "{DE}"},
        {"blanks and CRs before the key", "\t\v\fexitnodes {US}\n\rExitNodes {CA}\n", germany,
            "#\t\v\fexitnodes {US}\r\n#\rExitNodes {CA}\r\nExitNodes {DE}\r\n", "{DE}"},
        {"a key ends at #", "exitnodes#{US}\n", germany, "#exitnodes#{US}\r\nExitNodes {DE}\r\n", "{DE}"},
        {"other options and look-alikes stay", "ExcludeExitNodes {US}\nexitnodesx {US}\nSocksPort 9150 # ExitNodes\n",
            germany, "ExcludeExitNodes {US}\r\nexitnodesx {US}\r\nSocksPort 9150 # ExitNodes\r\nExitNodes {DE}\r\n",
            "{DE}"},
        {"a continued line is commented out whole, comment lines inside it too",
            "x\nexitnodes {US},\\\n# note\n {RU} # and\n {CA}\nExitNodes {FR}\n", germany,
            "x\r\n#exitnodes {US},\\\r\n## note\r\n# {RU} # and\r\n# {CA}\r\nExitNodes {DE}\r\n", "{DE}"},
        {"the owned line takes its continuation with it", "ExitNodes {US},\\\r\n {RU}\r\nSocksPort 1\r\n", {},
            "\r\n# {RU}\r\nSocksPort 1\r\n", ""},
        {"an empty line ends a continued value", "ExitNodes {US},\\\n\n {RU}\n", germany,
            "ExitNodes {DE}\r\n#\r\n {RU}\r\n", "{DE}"},
        {"a quoted value does not continue", "ExitNodes \"{US}\\\"\nexitnodes {RU}\n", germany,
            "ExitNodes {DE}\r\n#exitnodes {RU}\r\n", "{DE}"},
        {"an ExitNodes line inside another value is that value", "SocksPort 9150 \\\nExitNodes {US}\nx\n", germany,
            "SocksPort 9150 \\\r\nExitNodes {US}\r\nx\r\nExitNodes {DE}\r\n", "{DE}"},
        {"a value left open at the end is closed before the new line", "SocksPort 9150 \\\n", germany,
            "SocksPort 9150 \\\r\n\r\nExitNodes {DE}\r\n", "{DE}"},
        {"a comment in a value left open", "SocksPort 9150 \\\n9151 # note", germany,
            "SocksPort 9150 \\\r\n9151 # note\r\n\r\nExitNodes {DE}\r\n", "{DE}"},
        {"an open ExitNodes value needs no closing once commented", "exitnodes {US},\\\n", germany,
            "#exitnodes {US},\\\r\nExitNodes {DE}\r\n", "{DE}"},
        {"a lone CR is no line end", "a\rExitNodes {US}\nExitNodes {CA}\r\r\n", germany,
            "a\rExitNodes {US}\r\nExitNodes {DE}\r\n", "{DE}"},
        {"empty file", "", sweden, "ExitNodes {SE}\r\n", "{SE}"},
        {"nothing chosen empties the line", "a\nExitNodes {US}\nExitNodes {CA}\nb", {},
            "a\r\n\r\n#ExitNodes {CA}\r\nb\r\n", ""},
        {"nothing chosen, no line: only line ends change", "a\rb\n\nc", {}, "a\rb\r\n\r\nc\r\n", ""},
        {"nothing chosen, empty file", "", {}, "", ""},
        {"a final line break makes no extra line", "a\r\n\r\n", {}, "a\r\n\r\n", ""},
        {"a mark alone is an empty UTF-8 file", "\xEF\xBB\xBF", sweden, "\xEF\xBB\xBF" "ExitNodes {SE}\r\n", "{SE}"},
        {"three chosen, in the order given", "", {"DE = Germany", "NL = Netherlands", "SE = Sweden"},
            "ExitNodes {DE},{NL},{SE}\r\n", "{DE},{NL},{SE}"},
    };
    for (const auto& c : cases) {
        std::string value;
        EXPECT_EQ(hex(rewrite(c.input, c.chosen, &value)), hex(c.output)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

// Lines the program never meant to touch come back unit for unit, even where
// no decoder would give them back unchanged.
TEST(TorrcEdit, KeepsLinesNoDecoderWouldRoundTrip)
{
    // A lone surrogate, for instance, is half of a UTF-16 pair, and a decoder would replace it or
    // fail. Such lines can only survive if they are carried over as the units that were read.
    for (const std::string name : {"cp932", "invalid-utf8", "lone-surrogate"}) {
        EXPECT_EQ(hex(rewrite(fixture("torrc/lossless/" + name + ".torrc"), kGermanyNetherlands)),
            hex(fixture("torrc/lossless/" + name + "-DE-NL.expected")))
            << name;
    }
}

// Tor for Windows stops reading at the first Ctrl+Z; elsewhere it is an
// ordinary byte. Either way the bytes from it on come back as they were read.
TEST(TorrcEdit, CtrlZEndsWhatTorForWindowsReads)
{
    const std::string input = fixture("torrc/tor-reading/ctrl-z.torrc");
    // The rule is passed to the parser, so both readings are tested on every system.
    for (const bool ctrlZEnds : {true, false}) {
        const std::string stem = "torrc/tor-reading/ctrl-z-";
        const std::string kind = ctrlZEnds ? ".windows.expected" : ".expected";
        for (const auto& [chosen, name] : {std::pair(std::vector<std::string>{"DE = Germany"}, "DE"),
                 std::pair(std::vector<std::string>{}, "none")}) {
            // Parsed anew for each choice, because the edit changes the text and a second edit
            // would start from the first one's result.
            auto text = torrc::parseTorrc(input, ctrlZEnds);
            ASSERT_TRUE(text.ok());
            torrc::editExitNodes(text.value(), chosen);
            EXPECT_EQ(hex(torrc::serializeTorrc(text.value())), hex(fixture(stem + name + kind))) << name << kind;
        }
    }
    // What the file on disk becomes under this system's rule.
    const std::string kind = torrc::kCtrlZEndsText ? ".windows.expected" : ".expected";
    EXPECT_EQ(hex(rewrite(input, {"DE = Germany"})), hex(fixture("torrc/tor-reading/ctrl-z-DE" + kind)));
}

TEST(TorrcRead, RefusesWhatIsNotText)
{
    struct Case {
        std::string bytes;
        std::string reason;
    };
    // Lengths are given because a string built from a bare literal would stop at the first NUL.
    // Offsets count from the start of the file, mark included: "ExitNodes {US}" and its line end
    // fill bytes 0 to 14, so the NUL is at 15. In UTF-16 only a whole zero unit is a NUL, not the
    // zero half of an a, and an odd byte at the end is half a character. The mark is split from
    // the a after it, which \x would otherwise take as another hex digit.
    const Case cases[] = {
        {std::string("ExitNodes {US}\n\0rest", 20), "NUL character at byte 15"},
        {std::string("\0", 1), "NUL character at byte 0"},
        {std::string("\xEF\xBB\xBF" "a\0", 5), "NUL character at byte 4"},
        {std::string("\xFF\xFE" "a\0\0\0", 6), "NUL character at byte 4"},
        {std::string("\xFE\xFF\0a\0\0", 6), "NUL character at byte 4"},
        {std::string("\xFF\xFE" "a\0b", 5), "ends in the middle of a character"},
    };
    for (const auto& c : cases) {
        const auto text = torrc::parseTorrc(c.bytes);
        // Stops here if the text was accepted, since there would be no failure to look at below.
        ASSERT_FALSE(text.ok()) << hex(c.bytes);
        EXPECT_NE(text.failure().text.find(c.reason), std::string::npos) << text.failure().text;
        EXPECT_NE(text.failure().text.find("not a text file"), std::string::npos) << text.failure().text;
    }
}

} // namespace

// Lines are views into the bytes read; an edited copy must not depend on the
// text it was copied from, nor the text on its copy.
TEST(TorrcText, CopiesOutliveEachOther)
{
    // Held by pointer so that the original can be destroyed while its copy is still in use.
    auto original = std::make_unique<torrc::TorrcText>(
        torrc::parseTorrc("# first\r\nExitNodes {US}\nexitnodes {CA}\nSocksPort 9150").value());
    torrc::TorrcText copy = *original;
    torrc::editExitNodes(*original, kGermanyNetherlands);
    const std::string edited = torrc::serializeTorrc(*original);
    // The copy was made before the first edit, so it must still find {US} and not the {DE},{NL}
    // written into the original.
    torrc::editExitNodes(copy, {"SE = Sweden"});
    // Freed before the copy is serialized: lines that still pointed into the original's bytes
    // would now be read from released memory.
    original.reset();

    // The first line already ended in CR LF and does not get a second CR, while the last line,
    // which had no line end, receives one.
    EXPECT_EQ(torrc::serializeTorrc(copy), "# first\r\nExitNodes {SE}\r\n#exitnodes {CA}\r\nSocksPort 9150\r\n");
    EXPECT_EQ(edited, "# first\r\nExitNodes {DE},{NL}\r\n#exitnodes {CA}\r\nSocksPort 9150\r\n");
}

namespace {

// Under Windows' rule too, a UTF-16 file is read whole: a 0x1A byte there is
// half of a character ('К' is 1A 04), not a Ctrl+Z.
TEST(TorrcEdit, CtrlZEndsNoUtf16Text)
{
    // Builds little-endian UTF-16: the mark FF FE, then the low byte of each unit before the high
    // one, which puts the 1A of the Cyrillic letter first.
    const auto utf16 = [](std::u16string_view text) {
        std::string bytes = "\xFF\xFE";
        for (const char16_t c : text)
            bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        return bytes;
    };
    // The letter stands in a comment before ExitNodes: if reading stopped at its 1A byte, the {US}
    // line would never be found and would come back unedited.
    auto text = torrc::parseTorrc(utf16(u"# \u041A\nExitNodes {US}\n"), true);
    ASSERT_TRUE(text.ok());
    torrc::editExitNodes(text.value(), {"DE = Germany"});
    EXPECT_EQ(hex(torrc::serializeTorrc(text.value())), hex(utf16(u"# \u041A\r\nExitNodes {DE}\r\n")));
}

} // namespace
