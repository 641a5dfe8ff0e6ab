/*
 * Tables of small INI texts pin how IniDocument parses, looks up, changes and writes back a file.
 * Each reading case runs through two tests: one looks up keys, the other serializes the untouched
 * document and expects the input's own bytes. The setting cases go parse, setValue, serialize and
 * compare the whole result, so a change to any other line shows. Bytes are compared as hex, where
 * line ends and control characters stay visible.
 */
#include "settings/IniDocument.h"

#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;
using settings::IniDocument;
using testing_support::hex;

// The UTF-8 byte order mark.
constexpr std::string_view kMark = "\xEF\xBB\xBF";

std::string caseName(const auto& info)
{
    return std::string(info.param.name);
}

// What each line of a file reads as.
struct Read {
    std::string_view section;
    std::string_view key;
    std::optional<std::string_view> value; // nullopt: not read as that key
};

struct ReadCase {
    std::string_view name;
    std::string_view input;
    std::vector<Read> reads;
};

class IniReading : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReading, FollowsTheReadingRules)
{
    const auto document = IniDocument::parse(GetParam().input);
    for (const auto& read : GetParam().reads) {
        const auto value = document.value(read.section, read.key);
        // An absent key (nullopt) and a key with an empty value are different answers, so the
        // optionals are compared whole.
        EXPECT_EQ(value, read.value ? std::optional<std::string>(*read.value) : std::nullopt)
            << '[' << read.section << "] " << read.key;
    }
}

// Nothing set, nothing changed: a file a user wrote by hand is not tidied up.
TEST_P(IniReading, WritesBackWhatWasReadByteForByte)
{
    const auto input = GetParam().input;
    // An empty input is the exception: it is written as a lone mark, the start of a new file. Text
    // that came without a mark stays without one.
    EXPECT_EQ(hex(IniDocument::parse(input).serialize()), hex(input.empty() ? kMark : input));
}

// CRLF, LF and CR each end a line, even mixed in one file. In BlanksTrimmed the value keeps \x1F
// although it would be trimmed at an end: \x7F is not a blank and stands behind it. Names ignore
// case, so [ a ] continues [A], and of k and K the first counts. A header may be followed by a
// comment but by no other text: "[B] x" is a bare key of section A with an empty value. Lines
// before the first header belong to no section, not even to one with an empty name.
INSTANTIATE_TEST_SUITE_P(Rules, IniReading,
    testing::Values(ReadCase{"Empty", "", {{"A", "k", std::nullopt}}},
        ReadCase{"OnlyMark", "\xEF\xBB\xBF", {{"A", "k", std::nullopt}}},
        ReadCase{"MarkSkipped", "\xEF\xBB\xBF[A]\r\nk=v\r\n", {{"A", "k", "v"}}},
        ReadCase{"LineFeedsNoMarkNoFinalEnd", "[A]\nk=v\nl=w", {{"A", "k", "v"}, {"A", "l", "w"}}},
        ReadCase{"CarriageReturns", "[A]\rk=v\rl=w\r", {{"A", "k", "v"}, {"A", "l", "w"}}},
        ReadCase{"MixedLineEnds", "[A]\r\nk=v\nl=w\rm=x\n\r", {{"A", "k", "v"}, {"A", "l", "w"}, {"A", "m", "x"}}},
        ReadCase{"BlanksTrimmed", " \t[ A \t]\x01\r\n\t k \t= \t v w \x1F\x7F \r\n", {{"A", "k", "v w \x1F\x7F"}}},
        ReadCase{"NulTrimmedAtEnds", "[A]\r\n\0k=v\0\0\r\n"sv, {{"A", "k", "v"}}},
        ReadCase{"SplitAtFirstEquals", "[A]\r\nk = a = b\r\n", {{"A", "k", "a = b"}}},
        ReadCase{"EmptyKeyAndValue", "[A]\r\n=\r\nk=\r\n", {{"A", "", ""}, {"A", "k", ""}}},
        ReadCase{"CommentsAndBlankLinesSkipped", "[A]\r\n; note\r\n\r\n \t;k=v\r\n   \r\nk=v\r\n",
            {{"A", "; note", std::nullopt}, {"A", ";k", std::nullopt}, {"A", "k", "v"}}},
        ReadCase{"SemicolonLaterIsText", "[A]\r\nk=v ; w\r\n", {{"A", "k", "v ; w"}}},
        ReadCase{"LinesBeforeFirstSectionIgnored", "k=v\r\nbare\r\n]\r\n[A]\r\nl=w\r\n",
            {{"A", "k", std::nullopt}, {"A", "bare", std::nullopt}, {"", "k", std::nullopt}, {"A", "l", "w"}}},
        ReadCase{"RepeatedSectionContinues", "[A]\r\nk=1\r\n[B]\r\nm=3\r\n[ a ]\r\nl=2\r\n",
            {{"A", "k", "1"}, {"A", "l", "2"}, {"B", "m", "3"}, {"B", "l", std::nullopt}}},
        ReadCase{"RepeatedKeysFirstCounts", "[A]\r\nk=1\r\nK=2\r\n", {{"A", "k", "1"}}},
        ReadCase{"BareKeyIsEmpty", "[A]\r\n  bare key \t\r\nk=v\r\n", {{"A", "bare key", ""}, {"A", "k", "v"}}},
        ReadCase{"UnclosedBracketsAreKeys", "[A]\r\n[B\r\nB]\r\n[\r\n",
            {{"A", "[B", ""}, {"A", "B]", ""}, {"A", "[", ""}, {"B", "B]", std::nullopt}}},
        ReadCase{"EmptySectionName", "[ ]\r\nk=v\r\n", {{"", "k", "v"}}},
        ReadCase{"CommentAfterHeader", "[A] ; mine\r\nk=v\r\n[B]\t;\r\nl=w\r\n", {{"A", "k", "v"}, {"B", "l", "w"}}},
        ReadCase{"TextAfterHeaderIsAKey", "[A]\r\n[B] x\r\nk=v\r\n", {{"A", "[B] x", ""}, {"A", "k", "v"}}},
        ReadCase{"BytesKeptUnvalidated", "[\xC3\x9C]\r\nk=\xFF\xC3\x28\r\n", {{"\xC3\x9C", "k", "\xFF\xC3\x28"}}}),
    [](const auto& info) { return caseName(info); });

struct LookupCase {
    std::string_view name;
    std::string_view section;
    std::string_view key;
    std::optional<std::string_view> value;
};

class IniLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsTheFirstKeyIgnoringCase)
{
    // Exit and exit are the same key with different values, so a lookup that took the last one
    // would give NL. Conf stands in the other section alone, to show that a search stops at the
    // end of its section.
    const auto document = IniDocument::parse(
        "[Quellmark]\r\nExit=DE\r\nexit=NL\r\nbare\r\nEmpty=\r\n[Other]\r\nConf=/o\r\n");
    const auto& param = GetParam();
    const auto value = document.value(param.section, param.key);
    const std::optional<std::string> expected =
        param.value ? std::optional<std::string>(*param.value) : std::nullopt;
    EXPECT_EQ(value, expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, IniLookup, testing::Values(
    LookupCase{"Exact", "Quellmark", "Exit", "DE"},
    LookupCase{"OtherCase", "QUELLMARK", "eXIT", "DE"},
    LookupCase{"BareKeyIsEmpty", "Quellmark", "BARE", ""},
    LookupCase{"EmptyValue", "Quellmark", "Empty", ""},
    LookupCase{"KeyOfAnotherSection", "Quellmark", "Conf", std::nullopt},
    LookupCase{"OtherSection", "other", "conf", "/o"},
    LookupCase{"MissingSection", "Missing", "Exit", std::nullopt},
    LookupCase{"NoPrefixMatch", "Quellmark", "Exi", std::nullopt},
    LookupCase{"NoLongerMatch", "Quellmark", "Exits", std::nullopt}),
    [](const auto& info) { return caseName(info); });

TEST(IniFallback, IsOnlyForAnAbsentKey)
{
    const auto document = IniDocument::parse("[Q]\r\nEmpty=\r\n");
    // The fallback stands in for a missing key or a missing section. A key written with nothing
    // after the equals sign was set to empty, and that choice must win.
    EXPECT_EQ(document.value("Q", "Missing", "fallback"), "fallback");
    EXPECT_EQ(document.value("R", "Empty", "fallback"), "fallback");
    EXPECT_EQ(document.value("Q", "Empty", "fallback"), "");
}

struct SetCase {
    std::string_view name;
    std::string_view input;
    std::string_view section;
    std::string_view key;
    std::string_view value;
    std::string_view written;
};

class IniSetting : public testing::TestWithParam<SetCase> {};

TEST_P(IniSetting, ChangesOnlyTheLineOfTheKey)
{
    const auto& param = GetParam();
    auto document = IniDocument::parse(param.input);
    document.setValue(param.section, param.key, param.value);
    EXPECT_EQ(hex(document.serialize()), hex(param.written));
}

// A changed line keeps the key as the file spells it but loses its blanks: "  k = 1 " becomes
// "k=2". A value equal to the present one leaves the line alone, even a bare key set to empty. A
// new key goes behind the last key of its section, also when the section continues further down;
// without keys it goes behind the comments and before the blank lines. A new section goes to the
// end, with a blank line after it. Added lines take the line end of the file's first line, or CRLF
// in an empty file.
INSTANTIATE_TEST_SUITE_P(Values, IniSetting, testing::Values(
    SetCase{"FromScratch", "", "Quellmark", "Exit", "DE", "\xEF\xBB\xBF[Quellmark]\r\nExit=DE\r\n\r\n"},
    SetCase{"ExistingKeyInPlace", "[q]\r\na=1\r\nEXIT=SE\r\nb=2\r\n", "Q", "Exit", "DE",
        "[q]\r\na=1\r\nEXIT=DE\r\nb=2\r\n"},
    SetCase{"FirstOfRepeatedKeys", "[Q]\r\nk=1\r\nk=2\r\n", "Q", "k", "3", "[Q]\r\nk=3\r\nk=2\r\n"},
    SetCase{"NewKeyEndsItsSection", "[Q]\r\na=1\r\n[R]\r\nb=2\r\n", "Q", "k", "v",
        "[Q]\r\na=1\r\nk=v\r\n[R]\r\nb=2\r\n"},
    SetCase{"NewKeyBeforeTheBlankLinesAfterItsSection", "[Q]\r\na=1\r\n\r\n\r\n[R]\r\n", "Q", "k", "v",
        "[Q]\r\na=1\r\nk=v\r\n\r\n\r\n[R]\r\n"},
    SetCase{"NewKeyAfterTheCommentsOfASectionWithoutKeys", "[Q]\r\n; mine\r\n\r\n[R]\r\n", "Q", "k", "v",
        "[Q]\r\n; mine\r\nk=v\r\n\r\n[R]\r\n"},
    SetCase{"NewKeyAfterTheLastKeyOfAContinuedSection", "[Q]\r\na=1\r\n[R]\r\n[q]\r\nb=2\r\n; end\r\n", "Q", "k",
        "v", "[Q]\r\na=1\r\n[R]\r\n[q]\r\nb=2\r\nk=v\r\n; end\r\n"},
    SetCase{"NewSectionAtTheEnd", "[R]\r\nb=2\r\n", "Q", "k", "v", "[R]\r\nb=2\r\n[Q]\r\nk=v\r\n\r\n"},
    SetCase{"BareKeyGetsValue", "[Q]\r\nk\r\nl\r\n", "Q", "K", "v", "[Q]\r\nk=v\r\nl\r\n"},
    SetCase{"EmptyValue", "[Q]\r\nk=v\r\n", "Q", "k", "", "[Q]\r\nk=\r\n"},
    SetCase{"CommentsBlankLinesAndLinesBeforeTheFirstSectionKept",
        "; top\r\nk=0\r\n\r\n[Q]\r\n; old choice\r\n  k = 1 \r\n\r\n; about R\r\n[R]\r\n;x\r\n", "Q", "k", "2",
        "; top\r\nk=0\r\n\r\n[Q]\r\n; old choice\r\nk=2\r\n\r\n; about R\r\n[R]\r\n;x\r\n"},
    SetCase{"KeyBeforeTheFirstSectionIsNotTheSectionsKey", "k=1\r\n[Q]\r\n", "Q", "k", "2",
        "k=1\r\n[Q]\r\nk=2\r\n"},
    SetCase{"SameValueLeavesTheLineAsWritten", "[Q]\r\n\t k = 1 \r\n", "q", "K", "1", "[Q]\r\n\t k = 1 \r\n"},
    SetCase{"SameEmptyValueLeavesABareKey", "[Q]\r\nk\r\n", "Q", "k", "", "[Q]\r\nk\r\n"},
    SetCase{"MarkKept", "\xEF\xBB\xBF[Q]\r\nk=1\r\n", "Q", "k", "2", "\xEF\xBB\xBF[Q]\r\nk=2\r\n"},
    SetCase{"LineFeedsKeptAndUsed", "[Q]\nk=1\n; c\n", "Q", "l", "v", "[Q]\nk=1\nl=v\n; c\n"},
    SetCase{"CarriageReturnsKeptAndUsed", "[Q]\rk=1\r", "Q", "k", "2", "[Q]\rk=2\r"},
    SetCase{"LineEndOfTheFirstLineUsed", "[R]\nb=2\r\n", "Q", "k", "v", "[R]\nb=2\r\n[Q]\nk=v\n\n"},
    SetCase{"LastLineWithoutEndChanged", "[Q]\r\nk=1", "Q", "k", "2", "[Q]\r\nk=2"},
    SetCase{"LastLineWithoutEndGetsOneBeforeANewKey", "[Q]\r\nk=1", "Q", "l", "v", "[Q]\r\nk=1\r\nl=v\r\n"},
    SetCase{"LastLineWithoutEndGetsOneBeforeANewSection", "[R]\nb=2", "Q", "k", "v", "[R]\nb=2\n[Q]\nk=v\n\n"}),
    [](const auto& info) { return caseName(info); });

} // namespace
