// The blueprint's palette switch, legal-form split, jurisdiction codes and reveal phase.
#include "panels/fundamentals/CorporateBlueprintPalette.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Checks the switch between the dark and light palettes and the pure helpers for names, places and
// the reveal. `corporateBlueprintPalette` changes a shared set of colours that
// `corporateBlueprintColors` reads back, so the calls in the first test depend on their order and
// it ends on dark again. The other tests only compare return values with tables or worked numbers.
TEST(CorporateBlueprintPaletteTest, LightAndDarkSwapAndTheDarkStartValuesComeBackExactly)
{
    const CorporateBlueprintColors start;
    // Dark is already in force here, so a switch that swapped on every call would wrongly bring in
    // the light values.
    corporateBlueprintPalette(false);
    EXPECT_EQ(corporateBlueprintColors(), start) << "a first dark call changes nothing";
    corporateBlueprintPalette(true);
    EXPECT_EQ(corporateBlueprintColors().surface1, QColor(0xf3, 0xef, 0xea));
    EXPECT_EQ(corporateBlueprintColors().shadow3, QColor(0, 0, 0, 38));
    EXPECT_EQ(corporateBlueprintColors().mentionsAccent, QColor(0x15, 0x6e, 0x44));
    // A second round trip shows that neither set of colours is lost or mixed by swapping.
    corporateBlueprintPalette(false);
    corporateBlueprintPalette(true);
    EXPECT_EQ(corporateBlueprintColors().leiAccent, QColor(0x6e, 0x34, 0x9e));
    corporateBlueprintPalette(false);
    EXPECT_EQ(corporateBlueprintColors(), start);
    EXPECT_EQ(start.shadow1, QColor(0, 0, 0, 130));
    EXPECT_EQ(start.identityAccent, QColor(0x96, 0x9b, 0xa5));
}

TEST(CorporateBlueprintPaletteTest, LegalFormsSplitOffTheLongestMatchingSuffix)
{
    struct Case {
        const char* name;
        const char* stem;
        const char* form;
    };
    // "Pte. Ltd." wins over the shorter "Ltd.", and the comma before "LLC" goes with the split.
    // The form comes back in its listed spelling, so "CORPORATION" gives "Corporation". No blank
    // is needed before it, as "XYLLC" shows, but the one-letter stems of "XAG" and "XLLC" are not
    // split off.
    const Case cases[] = {
        {"Apple Inc.", "Apple", "Inc."},
        {"Foo Inc", "Foo", "Inc"},
        {"Acme Holdings, LLC", "Acme Holdings", "LLC"},
        {"Foo Pte. Ltd.", "Foo", "Pte. Ltd."},
        {"Foo LLP", "Foo", "LLP"},
        {"Foo s.a.r.l.", "Foo", "S.a.r.l."},
        {"FOO CORPORATION", "FOO", "Corporation"},
        {"XAG", "XAG", ""},
        {"XLLC", "XLLC", ""},
        {"XYLLC", "XY", "LLC"},
        {"", "", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto [stem, form] = splitLegalForm(QString::fromUtf8(row.name));
        EXPECT_EQ(stem, QString::fromUtf8(row.stem));
        EXPECT_EQ(form, QString::fromUtf8(row.form));
    }
}

TEST(CorporateBlueprintPaletteTest, JurisdictionNamesGiveTheirCodesElseTheirFirstThreeLetters)
{
    // Case does not matter for a known name, but blanks do: "Delaware " misses the lookup and
    // falls back to "DEL". The fallback is the first three letters in capitals, so "Germany" gives
    // "GER".
    const std::pair<const char*, const char*> cases[] = {
        {"delaware", "DE"},  {"CAYMAN ISLANDS", "KY"}, {"Germany", "GER"}, {"Canada", "CAN"},
        {"Korea", "KR"},     {"South Korea", "KR"},    {"England and Wales", "UK"},
        {"Cyprus", "CYP"},   {"Delaware ", "DEL"},     {"UK", "UK"},       {"", ""},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(jurisdictionCode(QString::fromUtf8(name)), QString::fromLatin1(code)) << name;
}

TEST(CorporateBlueprintPaletteTest, RevealPhaseIsLinearClampedAndWholeOnceDone)
{
    // The phase is elapsed time minus start, divided by duration: (500 - 400) / 200 = 0.5. A start
    // at 600 gives -0.5, held at 0, and (500 - 0) / 100 = 5 is held at 1.
    const dense::RevealState running{500.0, 1420.0, false};
    EXPECT_DOUBLE_EQ(revealPhase(running, 400.0, 200.0), 0.5);
    EXPECT_DOUBLE_EQ(revealPhase(running, 600.0, 200.0), 0.0) << "not started";
    EXPECT_DOUBLE_EQ(revealPhase(running, 0.0, 100.0), 1.0);
    EXPECT_DOUBLE_EQ(revealPhase(running, 499.5, 0.0), 0.5) << "a zero duration divides by 1";
    // By the times alone this would be 0, since the start lies at 9000; the done flag overrides
    // them.
    const dense::RevealState done{0.0, 1420.0, true};
    EXPECT_DOUBLE_EQ(revealPhase(done, 9000.0, 10.0), 1.0);
}

} // namespace
} // namespace veltrane
