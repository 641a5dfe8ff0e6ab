#include "settings/IniDocument.h"

#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;
using settings::IniDocument;
using testing_support::hex;

constexpr std::string_view kMark = "\xEF\xBB\xBF";

std::string marked(std::string_view body)
{
    return std::string(kMark) + std::string(body);
}

std::string caseName(const auto& info)
{
    return std::string(info.param.name);
}

// Writing back what was read shows exactly what reading kept.
struct ReadCase {
    std::string_view name;
    std::string_view input;
    std::string_view written; // after the byte-order mark
};

class IniReading : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReading, KeepsSectionsAndKeysOnly)
{
    const auto& param = GetParam();
    EXPECT_EQ(hex(IniDocument::parse(param.input).serialize()), hex(marked(param.written)));
}

INSTANTIATE_TEST_SUITE_P(Rules, IniReading, testing::Values(
    ReadCase{"Empty", "", ""},
    ReadCase{"OnlyMark", "\xEF\xBB\xBF", ""},
    ReadCase{"MarkSkipped", "\xEF\xBB\xBF[A]\r\nk=v\r\n", "[A]\r\nk=v\r\n\r\n"},
    ReadCase{"LineFeedsNoMarkNoFinalEnd", "[A]\nk=v\nl=w", "[A]\r\nk=v\r\nl=w\r\n\r\n"},
    ReadCase{"CarriageReturns", "[A]\rk=v\rl=w\r", "[A]\r\nk=v\r\nl=w\r\n\r\n"},
    ReadCase{"MixedLineEnds", "[A]\r\nk=v\nl=w\rm=x\n\r", "[A]\r\nk=v\r\nl=w\r\nm=x\r\n\r\n"},
    ReadCase{"BlanksTrimmed", " \t[ A \t]\x01\r\n\t k \t= \t v w \x1F\x7F \r\n",
        "[A]\r\nk=v w \x1F\x7F\r\n\r\n"},
    ReadCase{"NulTrimmedAtEnds", "[A]\r\n\0k=v\0\0\r\n"sv, "[A]\r\nk=v\r\n\r\n"},
    ReadCase{"SplitAtFirstEquals", "[A]\r\nk = a = b\r\n", "[A]\r\nk=a = b\r\n\r\n"},
    ReadCase{"EmptyKeyAndValue", "[A]\r\n=\r\nk=\r\n", "[A]\r\n=\r\nk=\r\n\r\n"},
    ReadCase{"CommentsAndBlankLinesDropped", "[A]\r\n; note\r\n\r\n \t;k=v\r\n   \r\nk=v\r\n",
        "[A]\r\nk=v\r\n\r\n"},
    ReadCase{"SemicolonLaterIsText", "[A]\r\nk=v ; w\r\n", "[A]\r\nk=v ; w\r\n\r\n"},
    ReadCase{"LinesBeforeFirstSectionIgnored", "k=v\r\nbare\r\n]\r\n[A]\r\nl=w\r\n",
        "[A]\r\nl=w\r\n\r\n"},
    ReadCase{"RepeatedSectionContinues", "[A]\r\nk=1\r\n[B]\r\nm=3\r\n[ a ]\r\nl=2\r\n",
        "[A]\r\nk=1\r\nl=2\r\n\r\n[B]\r\nm=3\r\n\r\n"},
    ReadCase{"RepeatedKeysKept", "[A]\r\nk=1\r\nK=2\r\n", "[A]\r\nk=1\r\nK=2\r\n\r\n"},
    ReadCase{"BareKeyStaysBare", "[A]\r\n  bare key \t\r\nk=v\r\n", "[A]\r\nbare key\r\nk=v\r\n\r\n"},
    ReadCase{"UnclosedBracketsAreKeys", "[A]\r\n[B\r\nB]\r\n[\r\n", "[A]\r\n[B\r\nB]\r\n[\r\n\r\n"},
    ReadCase{"EmptySectionName", "[ ]\r\nk=v\r\n", "[]\r\nk=v\r\n\r\n"},
    ReadCase{"BytesKeptUnvalidated", "[\xC3\x9C]\r\nk=\xFF\xC3\x28\r\n", "[\xC3\x9C]\r\nk=\xFF\xC3\x28\r\n\r\n"}),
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
    std::string_view written; // after the byte-order mark
};

class IniSetting : public testing::TestWithParam<SetCase> {};

TEST_P(IniSetting, KeepsEverythingElseInOrder)
{
    const auto& param = GetParam();
    auto document = IniDocument::parse(param.input);
    document.setValue(param.section, param.key, param.value);
    EXPECT_EQ(hex(document.serialize()), hex(marked(param.written)));
}

INSTANTIATE_TEST_SUITE_P(Values, IniSetting, testing::Values(
    SetCase{"FromScratch", "", "Quellmark", "Exit", "DE", "[Quellmark]\r\nExit=DE\r\n\r\n"},
    SetCase{"ExistingKeyInPlace", "[q]\r\na=1\r\nEXIT=SE\r\nb=2\r\n", "Q", "Exit", "DE",
        "[q]\r\na=1\r\nEXIT=DE\r\nb=2\r\n\r\n"},
    SetCase{"FirstOfRepeatedKeys", "[Q]\r\nk=1\r\nk=2\r\n", "Q", "k", "3", "[Q]\r\nk=3\r\nk=2\r\n\r\n"},
    SetCase{"NewKeyEndsItsSection", "[Q]\r\na=1\r\n[R]\r\nb=2\r\n", "Q", "k", "v",
        "[Q]\r\na=1\r\nk=v\r\n\r\n[R]\r\nb=2\r\n\r\n"},
    SetCase{"NewSectionAtTheEnd", "[R]\r\nb=2\r\n", "Q", "k", "v", "[R]\r\nb=2\r\n\r\n[Q]\r\nk=v\r\n\r\n"},
    SetCase{"BareKeyGetsValue", "[Q]\r\nk\r\nl\r\n", "Q", "K", "v", "[Q]\r\nk=v\r\nl\r\n\r\n"},
    SetCase{"EmptyValue", "[Q]\r\nk=v\r\n", "Q", "k", "", "[Q]\r\nk=\r\n\r\n"}),
    [](const auto& info) { return caseName(info); });

} // namespace
