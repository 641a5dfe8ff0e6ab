// Tor's reading of torrc, piece by piece, without a disk: options and the
// lines they span, option names as Tor resolves them, quoted values, the
// glob matcher of %include, and router-set countries.
#include "torrc/Exclusions.h"
#include "torrc/Glob.h"
#include "torrc/TorrcOptions.h"
#include "torrc/TorrcText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Renders a parse as text, so that a case can state its whole expectation in one string: a row for
// each option with its first and last line counted from 0, its key and its value, then "refused"
// where the value is not well formed. The input must parse, since value() is taken unchecked.
std::string optionsOf(const std::string& bytes)
{
    std::string seen;
    const auto read = torrc::readOptions(torrc::parseTorrc(bytes, false).value());
    for (const auto& option : read.options) {
        seen += std::to_string(option.firstLine) + "-" + std::to_string(option.lastLine) + " [" + option.key + "] ["
            + option.value + "]" + (option.wellFormed ? "" : " refused") + "\n";
    }
    // "open" tells that the text ended inside a continued value, as after "ExitNodes {DE},\" with
    // no line following.
    return seen + (read.openAtEnd ? "open" : "");
}

TEST(TorrcGrammar, OptionsWithTheLinesTheySpan)
{
    struct Case {
        const char* bytes;
        const char* options;
    };
    const Case cases[] = {
        {"ExitNodes {DE}\n", "0-0 [ExitNodes] [{DE}]\n"},
        {"  exit {DE}  # note\n", "0-0 [exit] [{DE}]\n"},
        {"# c\n\nExi {DE},\\\n# inside\n  {NL}\nSocksPort 9150", "2-4 [Exi] [{DE},  {NL}]\n5-5 [SocksPort] [9150]\n"},
        {"ExitNodes {DE},\\", "0-0 [ExitNodes] [{DE},]\nopen"},
        {"+%include \"e\\x78.conf\"\n", "0-0 [+%include] [ex.conf]\n"},
        {"/%include\n", "0-0 [/%include] []\n"},
        {"%include \"a\\\\b\\101\\t\\\"\"\n", "0-0 [%include] [a\\bA\t\"]\n"},
        {"ExcludeExitNodes \"{\\x44E}\" # quoted\n", "0-0 [ExcludeExitNodes] [{DE}]\n"},
        {"%include \"ex.conf\\000more\"\n", "0-0 [%include] [ex.conf]\n"},
        {"Key\r\n\tValue\r\n", "0-0 [Key] []\n1-1 [Value] []\n"},
        // Quoted values Tor refuses the file for: read as far as they go.
        {"GeoIPFile \"/unterminated\n", "0-0 [GeoIPFile] [/unterminated] refused\n"},
        {"GeoIPFile \"/bad\\q\"\n", "0-0 [GeoIPFile] [/badq] refused\n"},
        {"GeoIPFile \"/x\" tail\n", "0-0 [GeoIPFile] [/x] refused\n"},
        {"GeoIPFile \"\\x4\"\n", "0-0 [GeoIPFile] [x4] refused\n"},
        {"GeoIPFile \"\\400\"\n", "0-0 [GeoIPFile] [] refused\n"},
        {"GeoIPFile \"\\X41\\7\" \t# note\n", "0-0 [GeoIPFile] [A\a]\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(optionsOf(c.bytes), c.options) << c.bytes;
}

// Each row as Tor 0.4.9 resolves the key; the interop suite asks Tor itself.
TEST(TorrcGrammar, OptionNamesByTorsPrefixRule)
{
    struct Case {
        const char* key;
        const char* name; // "" for an option not read here, or none
    };
    // A key need not be complete: letter case and a leading + or / are ignored, and a shortened
    // name stands for one option even where several begin that way, so "Ex" is ExcludeExitNodes
    // and it takes "Exi" to reach ExitNodes. A key longer than the name, such as ExitNodesX, is no
    // match.
    const Case cases[] = {
        {"E", ""},
        {"Ex", "ExcludeExitNodes"},
        {"excl", "ExcludeExitNodes"},
        {"ExcludeE", "ExcludeExitNodes"},
        {"ExcludeExitNode", "ExcludeExitNodes"},
        {"EXCLUDEEXITNODES", "ExcludeExitNodes"},
        {"ExcludeN", "ExcludeNodes"},
        {"ExcludeNode", "ExcludeNodes"},
        {"ExcludeS", ""},
        {"Exi", "ExitNodes"},
        {"exitno", "ExitNodes"},
        {"+ExitNod", "ExitNodes"},
        {"/ExitNode", "ExitNodes"},
        {"ExitNodes", "ExitNodes"},
        {"ExitNodesX", ""},
        {"ExitP", ""},
        {"GeoIP", ""},
        {"GeoIPF", "GeoIPFile"},
        {"%include", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(torrc::optionName(c.key), c.name) << c.key;

    // The mark decides what happens to the list, but only if the key resolves to the option asked
    // about: "Ex" changes nothing in ExitNodes because it means ExcludeExitNodes.
    EXPECT_EQ(torrc::listChange("/Exi", "ExitNodes"), torrc::ListChange::Clear);
    EXPECT_EQ(torrc::listChange("+Exi", "ExitNodes"), torrc::ListChange::Add);
    EXPECT_EQ(torrc::listChange("Ex", "ExitNodes"), torrc::ListChange::None);
    EXPECT_TRUE(torrc::isInclude("+%include"));
    EXPECT_TRUE(torrc::isInclude("/%include"));
    // Unlike option names, the include keyword must be in lower case.
    EXPECT_FALSE(torrc::isInclude("%Include"));
}

TEST(TorrcGrammar, GlobMatcher)
{
    struct Case {
        std::string pattern;
        std::string name;
        bool matches;
    };
    // Both ! and ^ negate a class, a ] right after the opening bracket is a member of it, and a
    // bracket that is never closed stands for itself. The whole name must match, so *.conf does
    // not take a.conf.bak.
    const Case cases[] = {
        {"*", "ex.conf", true},
        {"ex[0-9]*.conf", "ex1.conf", true},
        {"ex[0-9]*.conf", "exa.conf", false},
        {"ex[!0-9]", "exa", true},
        {"ex[^a]", "exa", false},
        {"[]x]", "]", true},
        {"e?.conf", "ex.conf", true},
        {"e?.conf", "e.conf", false},
        {"ex\\*", "ex*", true},
        {"ex\\*", "exx", false},
        {"[ab", "[ab", true},
        {"*.conf", "a.conf.bak", false},
        {"*a*b", "xaxxb", true},
        {"", "", true},
        {"a", "", false},
        // Backtracking beyond the last star would take exponential time here.
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", std::string(250, 'a'), false},
        // One stack frame per star would overflow here.
        {std::string(2'000'000, '*') + "b", std::string(250, 'a') + "b", true},
    };
    for (const auto& c : cases) {
        // Pattern and name are cut to 40 characters in the failure message, since one pattern is
        // two million characters long.
        EXPECT_EQ(torrc::globMatches<char>(c.pattern, c.name, {}), c.matches)
            << c.pattern.substr(0, 40) << " against " << c.name.substr(0, 40);
    }
    // The rules of Windows' matcher: no classes, no escapes, any case.
    const torrc::GlobRules windows{false, false, true};
    EXPECT_TRUE(torrc::globMatches<char>("EX[1].CONF", "ex[1].conf", windows));
    EXPECT_FALSE(torrc::globMatches<char>("ex[1].conf", "ex1.conf", windows));

    // A class or an escaped star does not make a path a glob here, even though the matcher
    // understands both. Under the Windows rules a backslash escapes nothing, so the star after it
    // counts.
    EXPECT_TRUE(torrc::holdsGlob<char>("/a/*/b", {}));
    EXPECT_FALSE(torrc::holdsGlob<char>("/a/ex[0-9].conf", {}));
    EXPECT_FALSE(torrc::holdsGlob<char>("/a/ex\\*", {}));
    EXPECT_TRUE(torrc::holdsGlob<char>("/a/ex\\*", windows));
}

TEST(TorrcGrammar, ExclusionsByTorsRouterSetRule)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> lines;
        const char* logLine;
    };
    const std::vector<std::string> chosen = {"DE = Germany", "NL = Netherlands", "US = United States"};
    // Entries are split at commas and need both braces: text after the closing brace is ignored,
    // as in {DE}x, but {D}, DE} and {NLx name no country. Lines take effect in order, so
    // /ExcludeNode wipes the {DE} read before it. Countries excluded by the same option share one
    // note in the log line.
    const Case cases[] = {
        {{{"Ex", "{DE}"}, {"ExcludeN", "{NL}"}}, "Excluded by torrc: DE (ExcludeExitNodes), NL (ExcludeNodes)"},
        {{{"ExcludeExitNodes", "{DE}x,{NL}}"}}, "Excluded by torrc: DE, NL (ExcludeExitNodes)"},
        {{{"ExcludeExitNodes", " {de} ,\t{US}\r"}}, "Excluded by torrc: DE, US (ExcludeExitNodes)"},
        {{{"ExcludeExitNodes", "{D},DE},{NLx"}}, ""},
        {{{"ExcludeNodes", "{DE}"}, {"/ExcludeNode", ""}, {"ExcludeS", "{NL}"}}, ""},
        {{{"+Excl", "{US}"}, {"ExitNodes", "{NL}"}}, "Excluded by torrc: US (ExcludeExitNodes)"},
    };
    for (const auto& c : cases) {
        torrc::Exclusions exclusions;
        for (const auto& [key, value] : c.lines)
            exclusions.read(key, value);
        EXPECT_EQ(exclusions.logLine(chosen), c.logLine) << c.lines.front().first << " " << c.lines.front().second;
    }

    // The two options count together: DE falls to one and NL to the other, so a choice of just
    // these two has no exit left. With US also chosen one remains, and an empty choice is not
    // reported as excluded.
    torrc::Exclusions exclusions;
    exclusions.read("Ex", "{DE}x");
    exclusions.read("ExcludeN", "{nl}");
    EXPECT_TRUE(exclusions.excludesAll({"DE = Germany", "NL = Netherlands"}));
    EXPECT_FALSE(exclusions.excludesAll(chosen));
    EXPECT_FALSE(exclusions.excludesAll({}));
}

} // namespace

namespace {

// The matcher at the edges of its elements: both ends of a range, a star
// that takes nothing at the end of the name, and escapes undone in a part
// that needs no listing.
TEST(TorrcGrammar, GlobMatcherAtItsEdges)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"ex[0-9]", "ex0", true},
        {"ex[0-9]", "ex9", true},
        {"ex[!0-9]", "ex9", false},
        {"ex*", "ex", true},
        {"ex**", "ex", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(torrc::globMatches<char>(c.pattern, c.name, {}), c.matches) << c.pattern << " against " << c.name;

    // An escaped n is a plain n here, not a line break, and a backslash with nothing after it
    // stays. Under the Windows rules the part comes back as it was.
    EXPECT_EQ(torrc::unescapedPart<char>("co\\nf\\*\\", {}), "conf*\\");
    EXPECT_EQ(torrc::unescapedPart<char>("co\\nf", {false, false, true}), "co\\nf");
}

} // namespace
