/*
 * Tests how Tor's printed answers are turned into a decision on an edit of torrc, with plain
 * strings in place of a running Tor. A config dump is split into name and value pairs; the pairs
 * from before and after the edit are then judged against the chosen exits. When Tor refuses the
 * file instead, its log output is searched for the one message worth showing. Both the judgement
 * and the refusal are strings in which empty means there is nothing to report.
 */
#include "start/TorReading.h"

#include <gtest/gtest.h>

namespace {

using start::TorOption;

// Tor's reading of the old file. A dump after the edit may differ from it in ExitNodes; a
// difference in any other option counts against the edit.
constexpr std::string_view kBefore = "DataDirectory /tb/Data/Tor\nDisableNetwork 1\nExcludeNodes {RU}\nExitNodes {US}\n";

TEST(TorReading, DumpLinesAreNameAndValueInTorsOrder)
{
    // Covers a CR before the line end, which is dropped, an empty line, which gives no option, and
    // a value with a blank in it: only the first blank splits, so "Log notice stdout" becomes Log
    // with "notice stdout".
    const auto options = start::parseDump("DisableNetwork 1\r\nExitNodes {de},{US}\nExitNodes {NL}\n\nLog notice stdout\n");
    const std::vector<TorOption> expected = {
        {"DisableNetwork", "1"}, {"ExitNodes", "{de},{US}"}, {"ExitNodes", "{NL}"}, {"Log", "notice stdout"}};
    EXPECT_EQ(options, expected);
    // The lookup ignores case and joins repeated options with commas in dump order; an option that
    // is not in the dump gives an empty value.
    EXPECT_EQ(start::dumpedValue(options, "exitnodes"), "{de},{US},{NL}");
    EXPECT_EQ(start::dumpedValue(options, "ExcludeNodes"), "");
}

TEST(TorReading, JudgesTheEditByTorsReadingAfterIt)
{
    struct Case {
        const char* name;
        std::string_view after;
        std::string_view chosen;
        bool oldRefused;
        std::string message; // empty: the edit may be written
    };
    // Exits compare as a set in any case, so {nl},{de} equals {DE},{NL}. The wording depends on
    // how the sets differ: {DE},{US} for a choice of {DE} holds all that was chosen and more, so
    // something "adds" exits; {DE} for {DE},{NL} lacks one, so something "changes" them. No
    // ExitNodes at all leaves Tor free to use every country, which is why an emptied choice is
    // reported as "every country". The other options must match in both directions: changed, added
    // and gone are each reported by name.
    const Case cases[] = {
        {"exactly the choice", "DataDirectory /tb/Data/Tor\nDisableNetwork 1\nExcludeNodes {RU}\nExitNodes {DE},{NL}\n",
            "{DE},{NL}", false, ""},
        {"in another case and order", "DataDirectory /tb/Data/Tor\nDisableNetwork 1\nExcludeNodes {RU}\nExitNodes {nl},{de}\n",
            "{DE},{NL}", false, ""},
        {"nothing chosen, nothing read", "DataDirectory /tb/Data/Tor\nDisableNetwork 1\nExcludeNodes {RU}\n", "", false,
            ""},
        {"an include adds exits", "DataDirectory /tb/Data/Tor\nDisableNetwork 1\nExcludeNodes {RU}\nExitNodes {DE},{US}\n",
            "{DE}", false,
            "Tor would use exits in {DE},{US}, not only those chosen; another setting in torrc or a file it includes adds "
            "them"},
        {"exits kept with nothing chosen", "DataDirectory /tb/Data/Tor\nDisableNetwork 1\nExcludeNodes {RU}\nExitNodes {US}\n",
            "", false,
            "Tor would use exits in {US} only, though none are chosen; another setting in torrc or a file it includes sets "
            "them"},
        {"the choice cleared", "DataDirectory /tb/Data/Tor\nDisableNetwork 1\nExcludeNodes {RU}\n", "{DE}", false,
            "Tor would use exits in every country, not only those chosen; another setting in torrc or a file it includes "
            "clears them"},
        {"part of the choice lost", "DataDirectory /tb/Data/Tor\nDisableNetwork 1\nExcludeNodes {RU}\nExitNodes {DE}\n",
            "{DE},{NL}", false,
            "Tor would use exits in {DE}, not those chosen; another setting in torrc or a file it includes changes them"},
        {"another option changed", "DataDirectory /tb/Data/Tor\nDisableNetwork 1\nExcludeNodes {RU},{DE}\nExitNodes {DE}\n",
            "{DE}", false,
            "Tor would read another setting differently after the edit (ExcludeNodes); torrc is left as it was"},
        {"another option added", "DataDirectory /tb/Data/Tor\nDisableNetwork 1\nExcludeNodes {RU}\nExitNodes {DE}\nSocksPort 9150\n",
            "{DE}", false,
            "Tor would read another setting differently after the edit (SocksPort); torrc is left as it was"},
        {"another option gone", "DataDirectory /tb/Data/Tor\nDisableNetwork 1\nExitNodes {DE}\n", "{DE}", false,
            "Tor would read another setting differently after the edit (ExcludeNodes); torrc is left as it was"},
        {"old file refused: only the exits count", "DisableNetwork 1\nExitNodes {DE}\n", "{DE}", true, ""},
        {"old file refused, exits still wrong", "DisableNetwork 1\nExitNodes {DE},{US}\n", "{DE}", true,
            "Tor would use exits in {DE},{US}, not only those chosen; another setting in torrc or a file it includes adds "
            "them"},
    };
    for (const auto& c : cases) {
        // No value means Tor refused the old file, so there is nothing to compare the other
        // options with. The first such case passes although DataDirectory and ExcludeNodes are
        // missing after the edit; the exits are still checked.
        std::optional<std::vector<TorOption>> before;
        if (!c.oldRefused)
            before = start::parseDump(kBefore);
        EXPECT_EQ(start::judgeEdit(before, start::parseDump(c.after), c.chosen), c.message) << c.name;
    }
}

TEST(TorReading, RefusalIsTorsWarningBeforeItsError)
{
    struct Case {
        const char* name;
        std::string_view output;
        std::string refusal;
    };
    // The time and the [warn] or [err] tag are cut off, as is a CR at the end. A warning is
    // preferred to the error because the error may only point back to it ("see warnings above");
    // the remark about running as root is passed over, and a notice is no refusal.
    const Case cases[] = {
        {"warning then error",
            "Dec 16 22:30:43.144 [notice] Read configuration file \"/tb/torrc\".\n"
            "Dec 16 22:30:43.145 [warn] You are running Tor as root. You don't need to, and you probably shouldn't.\n"
            "Dec 16 22:30:43.145 [warn] Failed to parse/validate config: Unknown option 'BogusOption'.  Failing.\r\n"
            "Dec 16 22:30:43.145 [err] Reading config failed--see warnings above.\n",
            "Failed to parse/validate config: Unknown option 'BogusOption'.  Failing."},
        {"error alone", "Dec 16 22:30:43.145 [err] Reading config failed: no such file\n",
            "Reading config failed: no such file"},
        {"warning alone", "Dec 16 22:30:43.145 [warn] Something wrong\nDec 16 22:30:43.145 [warn] Then more\n",
            "Something wrong"},
        {"nothing said", "Dec 16 22:30:43.144 [notice] Tor 0.4.9\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(start::refusalOf(c.output), c.refusal) << c.name;
}

} // namespace
