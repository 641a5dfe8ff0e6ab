#include "torrc/ExitNodes.h"
#include "torrc/TorrcText.h"

#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testing_support::fixture;
using testing_support::hex;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

const std::vector<std::string> kGermanyNetherlands = {"DE = Germany", "NL = Netherlands"};

// Reads, edits and writes a real file, as Start does; returns the new bytes.
std::string rewrite(std::string_view input, const std::vector<std::string>& chosen, std::string* value = nullptr)
{
    TempDir dir;
    const auto path = dir / "torrc";
    writeBytes(path, input);
    auto text = torrc::readTorrc(path);
    EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.failure().text);
    if (!text.ok())
        return {};
    const std::string edited = torrc::editExitNodes(text.value(), chosen);
    if (value)
        *value = edited;
    EXPECT_FALSE(torrc::writeTorrc(path, text.value()).has_value());
    EXPECT_EQ(dir.listing(), "torrc");
    return readBytes(path);
}

// Every encoding, line-end style and final line end gives the same result.
using EncodingCase = std::tuple<std::string, std::string, std::string>;

class TorrcEncodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(TorrcEncodings, RewriteKeepsEncodingAndEndsEveryLineWithCrLf)
{
    const auto& [encoding, style, final] = GetParam();
    const std::string input = fixture("torrc/encodings/" + encoding + "-" + style + "-" + final + ".torrc");

    std::string value;
    EXPECT_EQ(hex(rewrite(input, kGermanyNetherlands, &value)),
        hex(fixture("torrc/encodings/" + encoding + "-DE-NL.expected")));
    EXPECT_EQ(value, "{DE},{NL}");

    EXPECT_EQ(hex(rewrite(input, {}, &value)), hex(fixture("torrc/encodings/" + encoding + "-none.expected")));
    EXPECT_EQ(value, "");
}

INSTANTIATE_TEST_SUITE_P(AllStyles, TorrcEncodings,
    testing::Combine(testing::Values("ansi", "utf8", "utf16le", "utf16be"),
        testing::Values("lf", "cr", "crlf", "mixed"), testing::Values("final", "open")),
    [](const auto& info) {
        return std::get<0>(info.param) + "_" + std::get<1>(info.param) + "_" + std::get<2>(info.param);
    });

TEST(TorrcEdit, FindsTheFirstExitNodesLineByItsFirstNineCharacters)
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
    const Case cases[] = {
        {"replaces line five", "a\nb\nc\nd\nExitNodes {US}\nf\n", kGermanyNetherlands,
            "a\r\nb\r\nc\r\nd\r\nExitNodes {DE},{NL}\r\nf\r\n", "{DE},{NL}"},
        {"appends when there is none", "SocksPort 9150\n", germany, "SocksPort 9150\r\nExitNodes {DE}\r\n", "{DE}"},
        {"lower case is not the option", "exitnodes {us}\n", germany, "exitnodes {us}\r\nExitNodes {DE}\r\n", "{DE}"},
        {"indented and commented lines stay", " ExitNodes {US}\n#ExitNodes {US}\n", germany,
            " ExitNodes {US}\r\n#ExitNodes {US}\r\nExitNodes {DE}\r\n", "{DE}"},
        {"only the first of two", "ExitNodes {US}\nExitNodes {CA}\n", germany,
            "ExitNodes {DE}\r\nExitNodes {CA}\r\n", "{DE}"},
        {"the bare option counts", "x\nExitNodes\n", germany, "x\r\nExitNodes {DE}\r\n", "{DE}"},
        {"a longer word counts", "ExitNodesX {US}\nExitNodes {CA}\n", germany,
            "ExitNodes {DE}\r\nExitNodes {CA}\r\n", "{DE}"},
        {"empty file", "", sweden, "ExitNodes {SE}\r\n", "{SE}"},
        {"nothing chosen empties the line", "a\nExitNodes {US}\nExitNodes {CA}\nb", {},
            "a\r\n\r\nExitNodes {CA}\r\nb\r\n", ""},
        {"nothing chosen, no line: only line ends change", "a\rb\n\nc", {}, "a\r\nb\r\n\r\nc\r\n", ""},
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
    for (const std::string name : {"cp932", "invalid-utf8", "lone-surrogate"}) {
        EXPECT_EQ(hex(rewrite(fixture("torrc/lossless/" + name + ".torrc"), kGermanyNetherlands)),
            hex(fixture("torrc/lossless/" + name + "-DE-NL.expected")))
            << name;
    }
}

TEST(TorrcRead, RefusesWhatIsNotText)
{
    struct Case {
        std::string bytes;
        std::string reason;
    };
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
    auto original = std::make_unique<torrc::TorrcText>(
        torrc::parseTorrc("# first\r\nExitNodes {US}\nSocksPort 9150").value());
    torrc::TorrcText copy = *original;
    torrc::editExitNodes(*original, kGermanyNetherlands);
    const std::string edited = torrc::serializeTorrc(*original);
    torrc::editExitNodes(copy, {"SE = Sweden"});
    original.reset();

    EXPECT_EQ(torrc::serializeTorrc(copy), "# first\r\nExitNodes {SE}\r\nSocksPort 9150\r\n");
    EXPECT_EQ(edited, "# first\r\nExitNodes {DE},{NL}\r\nSocksPort 9150\r\n");
}
