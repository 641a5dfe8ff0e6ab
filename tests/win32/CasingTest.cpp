// The lists' type-ahead lower-cases by the linguistic rules of the user's
// locale, fixed when the program starts; the filter folds ASCII alike in
// every locale.

#include "NativeWindow.h"

#include "win32/Casing.h"
#include "win32/WideText.h"

#include <cstdlib>

namespace native_test {
namespace {

TEST(LocaleCasing, FollowsTheRulesOfTheGivenLocale)
{
    struct Case {
        const wchar_t* locale;
        const char* text;
        const char* lowered;
    };
    const Case cases[] = {
        {L"en-US", "FJ = FIJI", "fj = fiji"},
        {L"tr-TR", "FJ = FIJI", "fj = f\xC4\xB1j\xC4\xB1"},           // dotless ı
        {L"tr-TR", "\xC4\xB0stanbul", "istanbul"},                      // İ to i
        {L"en-US", "\xC3\x85LAND \xC3\x96", "\xC3\xA5land \xC3\xB6"},   // Å, Ö
        {L"de-DE", "STRA\xC3\x9F" "E", "stra\xC3\x9F" "e"},             // ß stays
        {L"en-US", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::lowerCase(c.locale, c.text), c.lowered) << c.text;
}

class Casing : public NativeWindow {};

// Run once in the test prefix's own locale and once with LC_ALL=tr_TR.UTF-8,
// where "I" lowers to a dotless "ı": the catalogue's ASCII must not.
TEST_F(Casing, FilterFoldsAsciiAlikeInEveryLocale)
{
    const char* expected = std::getenv("QUELLMARK_EXPECTED_LOCALE");
    const std::wstring locale = win32::startupLocaleName();
    if (expected) {
        ASSERT_EQ(win32::utf8(locale), expected);
    }
    createWindow();
    for (const char* typed : {"FIJI", "fiji", "Fiji"}) {
        w.click("clearChoice");
        w.type("filter", typed);
        EXPECT_EQ(w.selectedEntry("catalogue"), "FJ = Fiji") << typed;
    }
}

} // namespace
} // namespace native_test
