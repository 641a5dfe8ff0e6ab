// What Tor accepts and refuses in the lines around the exit-node option,
// measured on the Tor that the test command installs. The table in
// docs/RELIABILITY.md is this table.
#include "TorReader.h"

#include "support/Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// One row of the table: the bytes of a torrc and what Tor should answer in both of its modes.
struct Reading {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A std::string rather than a char pointer, because the UTF-16 row contains zero bytes. That
    // row also needs its `s` suffix: without it the string would end at the first zero, after
    // three bytes.
    std::string torrc;
    // Sets both expectations: the verdict of --verify-config and an exit status of 0 or 1 from the
    // dump.
    bool valid;
    // Compared only in rows marked valid, and with Tor's own joining: lines for {DE} and {CA} come
    // back as the single line "ExitNodes {DE},{CA}".
    std::string dumpedExitNodes; // "" = no such line
    // Looked for in accepted rows too, as Tor may skip a line with a warning and still call the
    // file valid.
    std::string says;            // part of Tor's output; "" = nothing asked
};

// Some literals are split after the byte order mark because a hex escape takes in every hex digit
// that follows, and the E of ExitNodes is one. In the lone_cr_line_ends row no "\n" occurs, so Tor
// takes the whole file as one comment and lists no ExitNodes.
const Reading kReadings[] = {
    {"lf_line_ends", "# c\nExitNodes {DE},{NL}\n", true, "ExitNodes {DE},{NL}", ""},
    {"crlf_line_ends", "# c\r\nExitNodes {DE},{NL}\r\n", true, "ExitNodes {DE},{NL}", ""},
    {"lone_cr_line_ends", "# c\rExitNodes {DE}\r", true, "", ""},
    {"utf8_mark_before_a_comment", "\xEF\xBB\xBF# c\r\nExitNodes {DE}\r\n", false, "",
        "Unknown option '\xEF\xBB\xBF'"},
    {"utf8_mark_before_an_option", "\xEF\xBB\xBF" "ExitNodes {DE}\r\n", false, "",
        "Unknown option '\xEF\xBB\xBF" "ExitNodes'"},
    {"utf16le_with_mark", "\xFF\xFE" "E\0x\0i\0t\0N\0o\0d\0e\0s\0 \0{\0D\0E\0}\0\r\0\n\0"s, false, "",
        "Unknown option"},
    {"emptied_exit_node_line", "# c\r\n\r\nStrictNodes 1\r\n", true, "", ""},
    {"option_without_value", "ExitNodes\r\n", true, "", "Linelist option 'ExitNodes' has no value. Skipping."},
    {"lower_case_codes", "ExitNodes {de},{nl}\r\n", true, "ExitNodes {de},{nl}", ""},
    {"codes_without_braces", "ExitNodes DE,NL\r\n", true, "ExitNodes DE,NL", ""},
    {"blank_after_comma", "ExitNodes {DE}, {NL}\r\n", true, "ExitNodes {DE},{NL}", ""},
    {"unknown_country", "ExitNodes {ZZ}\r\n", true, "ExitNodes {ZZ}", ""},
    {"three_letter_code", "ExitNodes {DEU}\r\n", false, "", "Entry '{DEU}' in ExitNodes is malformed"},
    {"misspelt_option", "ExitNodesX {DE}\r\n", false, "", "Unknown option 'ExitNodesX'"},
    {"second_exit_node_line", "ExitNodes {DE}\r\nExitNodes {CA}\r\n", true, "ExitNodes {DE},{CA}", ""},
    {"lower_case_option_beside_ours", "exitnodes {us}\r\nExitNodes {DE}\r\n", true, "ExitNodes {us},{DE}", ""},
    {"indented_option_beside_ours", " ExitNodes {FR}\r\nExitNodes {DE}\r\n", true, "ExitNodes {FR},{DE}", ""},
    {"commented_option", "#ExitNodes {GB}\r\nExitNodes {DE}\r\n", true, "ExitNodes {DE}", ""},
    // The grammar the rewrite follows.
    {"continued_line", "ExitNodes {US},\\\n  {RU}\n", true, "ExitNodes {US},{RU}", ""},
    {"continued_line_crlf", "ExitNodes {US},\\\r\n  {RU}\r\n", true, "ExitNodes {US},{RU}", ""},
    {"only_the_first_line_of_a_continued_one", "ExitNodes {DE}\r\n  {RU}\r\n", false, "", "Unknown option '{RU}'"},
    {"comment_line_inside_a_continued_value", "ExitNodes {US},\\\n# note\n {RU}\n", true, "ExitNodes {US},{RU}", ""},
    {"comment_inside_a_continued_value_joins_the_next_line", "ExitNodes {US},\\\n{RU}, # note\n{FR}\n", true,
        "ExitNodes {US},{RU},{FR}", ""},
    {"empty_line_ends_a_continued_value", "ExitNodes {US},\\\n\n{RU}\n", false, "",
        "Entry '\\' in ExitNodes is malformed"},
    {"commented_continued_line", "#ExitNodes {US},\\\n#  {RU}\nExitNodes {DE}\n", true, "ExitNodes {DE}", ""},
    {"lone_cr_inside_a_key_is_dropped", "Exit\rNodes {DE}\n", true, "ExitNodes {DE}", ""},
    {"lone_cr_in_a_comment_hides_the_rest", "# old \rExcludeExitNodes {DE}\nExitNodes {DE}\n", true, "ExitNodes {DE}",
        ""},
    {"blanks_before_the_key", "\t\v\f \rExitNodes {DE}\n", true, "ExitNodes {DE}", ""},
    {"singular_spelling", "exitnode {de}\n", true, "ExitNodes {de}", ""},
    {"plus_adds", "ExitNodes {DE}\n+ExitNodes {RU}\n", true, "ExitNodes {DE},{RU}", ""},
    {"slash_clears", "ExitNodes {DE}\n/ExitNodes\n", true, "", ""},
    {"quoted_value", "ExitNodes \"{DE},{NL}\" # note\n", true, "ExitNodes {DE},{NL}", ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `Reading`. Failures then show the row's name instead of its raw bytes.
void PrintTo(const Reading& reading, std::ostream* out)
{
    *out << reading.name;
}

class WhatTorMakesOf : public testing::TestWithParam<Reading> {};

// Puts the same file to Tor twice, first for its verdict and then for its listing, in a temporary
// folder made for this row alone.
TEST_P(WhatTorMakesOf, ThisTorrc)
{
    const auto& reading = GetParam();
    const auto tor = interop::findTor();
    // Must end the test here, since `*tor` below needs a value.
    ASSERT_TRUE(tor) << "Tor is not installed; scripts/install-deps.sh test installs it";
    testing_support::TempDir dir;
    const interop::TorReader reader(*tor, dir.path());
    testing_support::writeBytes(dir / "torrc", reading.torrc);

    const auto check = reader.verify(dir / "torrc");
    EXPECT_EQ(check.saysValid(), reading.valid) << check.transcript();
    if (!reading.says.empty()) {
        EXPECT_NE(check.transcript().find(reading.says), std::string::npos) << check.transcript();
    }
    const auto dump = reader.dumpShort(dir / "torrc");
    // Expecting exactly 1 for a refused file means that a Tor killed by a signal, reported as 128
    // or more, fails the row as well.
    EXPECT_EQ(dump.exitStatus, reading.valid ? 0 : 1) << dump.transcript();
    if (reading.valid) {
        EXPECT_EQ(interop::splitDump(dump.output, "ExitNodes").option, reading.dumpedExitNodes);
    }
}

// Without this function GoogleTest would number the rows. With it a single one can be picked by
// name, as in Readings/WhatTorMakesOf.ThisTorrc/plus_adds.
INSTANTIATE_TEST_SUITE_P(Readings, WhatTorMakesOf, testing::ValuesIn(kReadings),
    [](const testing::TestParamInfo<Reading>& info) { return std::string(info.param.name); });

} // namespace
