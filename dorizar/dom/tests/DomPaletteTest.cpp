/*
 * Checks the ladder's palette by running its functions over small tables of inputs and expected
 * results. The colours are static slots that setDomLightPalette() overwrites in place, so a theme
 * switch in one test is visible to the tests after it, and those that switch end on dark again.
 * The later tests cover colour arithmetic, level names, order quantities, quantiles, the label
 * cache and profiling scopes. The fixture-based ones at the end go through stored settings and
 * paint into small images whose pixels are then read back.
 */
#include "charts/ChartPaint.h"
#include "dom/DomPalette.h"

#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// Pairs a live palette slot with its value in either theme. Because the slot is held as a pointer,
// dereferencing it gives whatever the last switch wrote, and the same row serves both before and
// after a switch.
struct PaletteRow {
    const char* name;
    uint32_t* slot;
    uint32_t dark;
    uint32_t light;
};

// Both columns as documented, so a swapped or mistyped value shows by name.
std::vector<PaletteRow> paletteRows()
{
    // A slot is compared with its documented values through its row here, so a slot added to the
    // palette needs a row too. Values are 0xAARRGGBB, and these are all opaque.
    return {
        {"ladderBg", &DomPalette::ladderBg, 0xff14091au, 0xfff7f3eeu},
        {"profilePanelBg", &DomPalette::profilePanelBg, 0xff160916u, 0xffefe9e1u},
        {"buyMuted", &DomPalette::buyMuted, 0xff215fc4u, 0xffd8e4f7u},
        {"buyStrong", &DomPalette::buyStrong, 0xff3399ffu, 0xff1565d8u},
        {"sellMuted", &DomPalette::sellMuted, 0xff701826u, 0xfff8dce0u},
        {"sellStrong", &DomPalette::sellStrong, 0xffd22a3cu, 0xffc01228u},
        {"bidBarLow", &DomPalette::bidBarLow, 0xff5a6b8au, 0xffd6e3f5u},
        {"askBarLow", &DomPalette::askBarLow, 0xff7f5553u, 0xfff7dad8u},
        {"bidRampLow", &DomPalette::bidRampLow, 0xff142c54u, 0xffd6e3f5u},
        {"bidRampHigh", &DomPalette::bidRampHigh, 0xff2c7ae0u, 0xff1e4e9eu},
        {"bidCap", &DomPalette::bidCap, 0xff5ea8ffu, 0xff123772u},
        {"askRampLow", &DomPalette::askRampLow, 0xff340c08u, 0xfff7dad8u},
        {"askRampHigh", &DomPalette::askRampHigh, 0xffb4221eu, 0xffa81c12u},
        {"askCap", &DomPalette::askCap, 0xffe04a44u, 0xff78100au},
        {"tapeText", &DomPalette::tapeText, 0xffc8c2ccu, 0xff26211du},
        {"priceText", &DomPalette::priceText, 0xff8c8494u, 0xff6b625au},
        {"currentPriceBg", &DomPalette::currentPriceBg, 0xfff2f2f5u, 0xff1c1917u},
        {"currentPriceText", &DomPalette::currentPriceText, 0xff101010u, 0xfffaf8f5u},
        {"border", &DomPalette::border, 0xff241a2cu, 0xffded7ceu},
        {"vwapLabel", &DomPalette::vwapLabel, 0xffc12c7au, 0xffa81e63u},
        {"highlight", &DomPalette::highlight, 0xffe0479eu, 0xffb82e78u},
        {"warnAmber", &DomPalette::warnAmber, 0xffe5c13au, 0xff8a6a00u},
        {"bidColumnBg", &DomPalette::bidColumnBg, 0xff07111du, 0xfff0f4fbu},
        {"askColumnBg", &DomPalette::askColumnBg, 0xff1e0707u, 0xfffdf1efu},
        {"rowBg", &DomPalette::rowBg, 0xff0e0e13u, 0xffffffffu},
        {"rowRule", &DomPalette::rowRule, 0xff06060au, 0xffe8e2dau},
        {"frameBg", &DomPalette::frameBg, 0xff020202u, 0xfffaf8f5u},
        {"gaugeBg", &DomPalette::gaugeBg, 0xff0b0b11u, 0xfff3efeau},
        {"footprintBg", &DomPalette::footprintBg, 0xff0a0a0eu, 0xfff7f3eeu},
        {"bookBg", &DomPalette::bookBg, 0xff0a0a0au, 0xfff5f1ecu},
        {"basketPanelBg", &DomPalette::basketPanelBg, 0xff070509u, 0xfff3efeau},
        {"headerBg", &DomPalette::headerBg, 0xff0a0a0cu, 0xfff7f3eeu},
        {"stripBg", &DomPalette::stripBg, 0xff101016u, 0xfff1eee9u},
        {"accent", &DomPalette::accent, 0xffff6b35u, 0xffc2410cu},
        {"caption", &DomPalette::caption, 0xffa0a5aau, 0xff6b625au},
        {"rule", &DomPalette::rule, 0xff2a2a32u, 0xffd6cec3u},
        {"targetBlue", &DomPalette::targetBlue, 0xff8ac1ffu, 0xff1d4ed8u},
        {"stopRed", &DomPalette::stopRed, 0xffff8a8au, 0xffb91c1cu},
        {"eurexBlue", &DomPalette::eurexBlue, 0xff5b9dffu, 0xff1e40afu},
        {"warning", &DomPalette::warning, 0xfff59e0bu, 0xff92400eu},
        {"pocMarker", &DomPalette::pocMarker, 0xffffe64du, 0xff8a6a00u},
        {"badgeText", &DomPalette::badgeText, 0xffc8ccd2u, 0xff3b3531u},
        {"vwapLine", &DomPalette::vwapLine, 0xff84cc16u, 0xff3f6212u},
        {"pocLine", &DomPalette::pocLine, 0xffff8a00u, 0xffa1580au},
        {"levelsPillBg", &DomPalette::levelsPillBg, 0xff1e1410u, 0xfffdf3e3u},
        {"levelsPillText", &DomPalette::levelsPillText, 0xfff0a84au, 0xff92400eu},
        {"tapeEtchBase", &DomPalette::tapeEtchBase, 0xff06060eu, 0xffefeae4u},
        {"buyBadgeBg", &DomPalette::buyBadgeBg, 0xff0c1c36u, 0xffe3ebf8u},
        {"sellBadgeBg", &DomPalette::sellBadgeBg, 0xff360c0cu, 0xfff9e5e3u},
        {"positionBadgeBg", &DomPalette::positionBadgeBg, 0xff061016u, 0xffece6deu},
        {"bannerBg", &DomPalette::bannerBg, 0xff1a1206u, 0xfffbefd9u},
        {"midLine", &DomPalette::midLine, 0xff383844u, 0xffc9c2b8u},
        {"separator", &DomPalette::separator, 0xff222228u, 0xffded7ceu},
        {"bucketHeatLow", &DomPalette::bucketHeatLow, 0xff750075u, 0xffe9c9e9u},
        {"bucketHeatMid", &DomPalette::bucketHeatMid, 0xffc400bcu, 0xffc957c0u},
        {"bucketHeatHigh", &DomPalette::bucketHeatHigh, 0xffff00f7u, 0xff8b0f86u},
        {"gainText", &DomPalette::gainText, 0xff46a06eu, 0xff15803du},
        {"lossText", &DomPalette::lossText, 0xffcf5c5cu, 0xffb91c1cu},
        {"footerBg", &DomPalette::footerBg, 0xff0c0c10u, 0xffefe9e1u},
        {"lineShadow", &DomPalette::lineShadow, 0xff050507u, 0xfffaf8f5u},
        {"darkText", &DomPalette::darkText, 0xff12110eu, 0xfffaf8f5u},
        {"lastBuyHitNew", &DomPalette::lastBuyHitNew, 0xff9db4dau, 0xff2e4a73u},
        {"lastSellHitNew", &DomPalette::lastSellHitNew, 0xffbe9592u, 0xff8e2f2au},
        {"lastBuyHit", &DomPalette::lastBuyHit, 0xff5a749cu, 0xff7a93bcu},
        {"lastSellHit", &DomPalette::lastSellHit, 0xff7c5b59u, 0xffc08a86u},
    };
}

// Four steps from the weakest to the strongest depth. In all four ramps the last step equals the
// matching RampHigh slot, here bidRampHigh at 0xff2c7ae0. The dark ramps get brighter step by step
// and the light ones darker, so strong depth stands out from either background.
constexpr std::array<uint32_t, 4> kDarkBidRamp{0xff1a3a6eu, 0xff20509au, 0xff2666c4u, 0xff2c7ae0u};
constexpr std::array<uint32_t, 4> kDarkAskRamp{0xff4e100cu, 0xff701612u, 0xff921c18u, 0xffb4221eu};
constexpr std::array<uint32_t, 4> kLightBidRamp{0xff7c9acau, 0xff5d81bcu, 0xff3d67adu, 0xff1e4e9eu};
constexpr std::array<uint32_t, 4> kLightAskRamp{0xffd07d77u, 0xffc35d55u, 0xffb53d34u, 0xffa81c12u};

// The column comes in as an argument instead of being taken from domPaletteIsLight(), so a wrong
// flag cannot hide wrong colours. EXPECT rather than ASSERT lets one run list every slot that
// differs.
void expectPaletteColumn(bool light)
{
    for (const PaletteRow& row : paletteRows()) {
        EXPECT_EQ(*row.slot, light ? row.light : row.dark) << row.name << (light ? " (light)" : " (dark)");
    }
    // The ramps are arrays and do not fit the table's uint32_t pointers, hence the separate
    // comparison.
    EXPECT_EQ(DomPalette::bidDepthRamp, light ? kLightBidRamp : kDarkBidRamp);
    EXPECT_EQ(DomPalette::askDepthRamp, light ? kLightAskRamp : kDarkAskRamp);
}

// The first call in the process asks for dark: the start values must survive it and
// stay the saved set through later switches.
TEST(DomPaletteTest, ThemeSwitchesRestoreTheDarkColumnExactly)
{
    // Read before this test switches anything, so it sees the slots' start values, or dark as an
    // earlier test left it.
    expectPaletteColumn(false);
    setDomLightPalette(false);
    expectPaletteColumn(false);
    EXPECT_FALSE(domPaletteIsLight());

    setDomLightPalette(true);
    expectPaletteColumn(true);
    EXPECT_TRUE(domPaletteIsLight());
    // Switching to light while light is already active must not save the current colours as the
    // dark set. If it did, the return to dark below would bring back light values.
    setDomLightPalette(true);
    expectPaletteColumn(true);

    setDomLightPalette(false);
    expectPaletteColumn(false);
    // A second round trip straight after the first shows that restoring dark did not use up or
    // alter the saved set.
    setDomLightPalette(true);
    setDomLightPalette(false);
    expectPaletteColumn(false);
}

// The shade runs from 0.3 for an empty bar to 1.0 for a full one, and the active palette picks the
// curve. At half depth dark gives 0.3 + 0.7 * 0.25 = 0.475 and light gives 0.3 + 0.7 * 0.5 = 0.65.
TEST(DomPaletteTest, DepthBarShadeFollowsTheActivePalette)
{
    struct Case {
        const char* name;
        bool light;
        double r;
        double expected;
    };
    // The row with -2 also fixes the order of steps in the dark curve: clamping has to come before
    // squaring, since (-2)² = 4 would otherwise count as a full bar. NaN gets past ordinary range
    // comparisons, so it has a row of its own.
    const Case cases[] = {
        {"dark squares the ratio", false, 0.5, 0.3 + 0.7 * 0.25},
        {"light is linear", true, 0.5, 0.3 + 0.35},
        {"below zero clamps", false, -2, 0.3},
        {"above one clamps", true, 3, 1.0},
        {"NaN counts as empty", false, std::numeric_limits<double>::quiet_NaN(), 0.3},
    };
    for (const Case& c : cases) {
        setDomLightPalette(c.light);
        EXPECT_DOUBLE_EQ(depthBarShade(c.r), c.expected) << c.name;
    }
    // The palette outlives the test, and others expect to start from dark.
    setDomLightPalette(false);
}

// The actual values and the slots they are compared with are both read while the table is built,
// under the palette active at that moment. The text rows are named for the dark column, where
// darkText is 0xff12110e and tapeText 0xffc8c2cc; in the light column darkText is the pale one.
TEST(DomPaletteTest, ColourArithmetic)
{
    struct Case {
        const char* name;
        uint32_t actual;
        uint32_t expected;
    };
    // Midpoint: 255 * 0.5 = 127.5 rounds to 128, which is 0x80. Downwards: 0xc8 is 200, and 200 -
    // 0.45 * 200 = 110, which is 0x6e. For a grey the luma equals the channel value, so 0x8d (141)
    // and 0x8c (140) sit on either side of the text threshold.
    const Case cases[] = {
        {"withAlpha replaces the alpha byte", withAlpha(0x80123456u, 0x40), 0x40123456u},
        {"withAlpha opaque", withAlpha(0x00abcdefu, 255), 0xffabcdefu},
        {"lerp midpoint rounds half away", lerpColor(0xff000000u, 0xff0000ffu, 0.5), 0xff000080u},
        {"lerp start", lerpColor(0x10203040u, 0xffffffffu, 0), 0xff203040u},
        {"lerp end, alpha forced opaque", lerpColor(0xff000000u, 0x00ff8000u, 1), 0xffff8000u},
        {"lerp t below 0 clamps", lerpColor(0xff102030u, 0xfff0f0f0u, -1), 0xff102030u},
        {"lerp t above 1 clamps", lerpColor(0xff102030u, 0xfff0f0f0u, 7), 0xfff0f0f0u},
        {"lerp downwards", lerpColor(0xffc8c8c8u, 0xff000000u, 0.45), 0xff6e6e6eu},
        {"white background takes dark text", contrastTextColor(0xffffffffu), DomPalette::darkText},
        {"blue background takes light text", contrastTextColor(0xff0000ffu), DomPalette::tapeText},
        {"luma 141 is light", contrastTextColor(0xff8d8d8du), DomPalette::darkText},
        {"luma 140 is dark", contrastTextColor(0xff8c8c8cu), DomPalette::tapeText},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.name;
    }
}

TEST(DomPaletteTest, GammaLevelNamesAndColours)
{
    struct Case {
        int type;
        const char* name;
        uint32_t dark;
        uint32_t light;
    };
    // Types 0 to 8 have names of their own. Type 9, a negative type and a far too large one all
    // end in the same "GEX" fallback, so an unknown type still gets a label and a colour. The two
    // expected-move levels share their colours and differ by name alone.
    const Case cases[] = {
        {0, "Call Wall", 0xffff4040u, 0xffb91c1cu},   {1, "Put Wall", 0xff40ff80u, 0xff15803du},
        {2, "Gamma Flip", 0xffffa040u, 0xffb45309u},  {3, "Max Pain", 0xffd060d0u, 0xffa21cafu},
        {4, "Vol Trigger", 0xffffd040u, 0xff854d0eu}, {5, "Exp Move +", 0xff6fbfb8u, 0xff0f766eu},
        {6, "Exp Move -", 0xff6fbfb8u, 0xff0f766eu},  {7, "Vanna", 0xffb08ae0u, 0xff6d28d9u},
        {8, "Charm", 0xffd9b36bu, 0xff92400eu},       {9, "GEX", 0xff9aa0aau, 0xff5c6270u},
        {-1, "GEX", 0xff9aa0aau, 0xff5c6270u},        {1000, "GEX", 0xff9aa0aau, 0xff5c6270u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gexLevelName(c.type).toStdString(), c.name) << c.type;
        // Both themes have their own function here, so the colours can be checked without
        // switching the palette.
        EXPECT_EQ(gexLevelColorDark(c.type), c.dark) << c.type;
        EXPECT_EQ(gexLevelColorLight(c.type), c.light) << c.type;
    }
}

TEST(DomPaletteTest, QuantityChoicesAndBracketCycle)
{
    struct QtyCase {
        int cap;
        std::vector<int> expected;
    };
    // The results follow the steps 1, 2, 3, 5, 10 up to the cap, with the cap itself as the last
    // choice. A cap of 7 gives 1, 2, 3, 5, 7, and a cap of 10 does not list 10 twice. Zero and
    // negative caps still offer 1, so the list is not empty.
    const QtyCase qty[] = {
        {3, {1, 2, 3}}, {7, {1, 2, 3, 5, 7}}, {10, {1, 2, 3, 5, 10}}, {0, {1}}, {-5, {1}}, {1, {1}},
        {25, {1, 2, 3, 5, 10, 25}}, {2, {1, 2}},
    };
    for (const QtyCase& c : qty) {
        EXPECT_EQ(quantityChoices(c.cap), c.expected) << "cap " << c.cap;
    }

    // These pairs fit one rule: take the smallest step above the current value, or 0 when there is
    // none. So 5 goes to 8, 33 to 40, and both 40 and 41 wrap to 0. A negative value lands on 0
    // because that is the first step above it.
    const std::pair<int, int> ticks[] = {{0, 2}, {2, 4}, {8, 12}, {32, 40}, {40, 0}, {5, 8},
                                         {1, 2}, {33, 40}, {41, 0}, {-3, 0}};
    for (const auto& [from, to] : ticks) {
        EXPECT_EQ(nextBracketTicks(from), to) << "from " << from;
    }
}

TEST(DomPaletteTest, QuantileIgnoresNonPositiveValuesAndFloorsAtOne)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        double q;
        double expected;
    };
    // The rows fit a zero-based index of ceil(n * q) into the sorted positive values, held to the
    // last one. For four values and q 0.5 that is index 2, so 30. In the last row 4 and 8 remain,
    // ceil(0.8) = 1 gives 8; ranking all four values would have given 4. Results below 1 are
    // raised to 1, as is the result for no values.
    const Case cases[] = {
        {"nothing positive", {0, -3}, 0.9, 1},
        {"empty", {}, 0.5, 1},
        {"small value floored", {0.2}, 0.9, 1},
        {"top of three", {5, 1, 3}, 0.9, 5},
        {"rank ceil(n q)", {10, 20, 30, 40}, 0.5, 30},
        {"q zero takes the least", {7, 3, 9}, 0, 3},
        {"non-positive removed before ranking", {-100, 0, 4, 8}, 0.4, 8},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(quantileOf(c.values, c.q), c.expected) << c.name;
    }
    EXPECT_DOUBLE_EQ(quantile90({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 10);
}

TEST(DomPaletteTest, LayerScalesEmptyKeyAndEquality)
{
    // The empty key holds -1 in its scales and signature, where 0 could be a real value, while
    // largestPeak starts at 0.
    const LayerScales empty = LayerScales::empty();
    EXPECT_EQ(empty.bidScale, -1);
    EXPECT_EQ(empty.deltaScale, -1);
    EXPECT_EQ(empty.largestPeak, 0);
    EXPECT_EQ(empty.profileSignature, -1);
    LayerScales other = empty;
    EXPECT_EQ(other, empty);
    other.printsScale = 2;
    EXPECT_NE(other, empty);
    // Back to the empty key first, so that the signature is the one field that differs. Otherwise
    // the changed printsScale would already make the two unequal.
    other = empty;
    other.profileSignature = 7;
    EXPECT_NE(other, empty);
}

TEST(DomPaletteTest, LabelCacheResetsOnlyWhenItsKeyChanges)
{
    LadderLabelCache cache;
    // reset() returns true when it rebuilt the entries and false when the key was unchanged.
    // ASSERT is used because the lines below index into the arrays it sizes.
    ASSERT_TRUE(cache.reset(4, 18.0f, 2, false, 0.25));
    ASSERT_EQ(cache.prices.size(), 4u);
    // NaN compares unequal to every number, so an unfilled entry cannot pass for one that already
    // holds a row's price.
    EXPECT_TRUE(std::isnan(cache.prices[0].price));
    EXPECT_EQ(cache.prices[0].regularWidth, -1);
    EXPECT_EQ(cache.bids.size(), 4u);
    EXPECT_EQ(cache.asks[3].length, 0);

    // Filled entries survive an unchanged key.
    cache.prices[1].price = 101.5;
    cache.bids[2].value = 40;
    EXPECT_FALSE(cache.reset(4, 18.0f, 2, false, 0.25));
    EXPECT_EQ(cache.prices[1].price, 101.5);
    EXPECT_EQ(cache.bids[2].value, 40);

    struct Change {
        const char* name;
        int rows;
        float height;
        int decimals;
        bool n32;
        double tick;
    };
    // The rows build on each other: each differs from the key before it in a single field, so a
    // true result can be put down to that field. Reordering them would break this.
    const Change changes[] = {
        {"rows", 5, 18.0f, 2, false, 0.25},      {"row height", 5, 19.0f, 2, false, 0.25},
        {"decimals", 5, 19.0f, 3, false, 0.25},  {"32nds", 5, 19.0f, 3, true, 0.25},
        {"tick", 5, 19.0f, 3, true, 0.5},
    };
    for (const Change& c : changes) {
        // Plants a real price, so that finding NaN afterwards proves the entries were cleared and
        // not merely left untouched since the last reset.
        cache.prices[0].price = 1;
        EXPECT_TRUE(cache.reset(c.rows, c.height, c.decimals, c.n32, c.tick)) << c.name;
        EXPECT_TRUE(std::isnan(cache.prices[0].price)) << c.name;
    }
    // A negative row count is a changed key like the others and yields empty arrays, not a huge
    // size.
    EXPECT_TRUE(cache.reset(-3, 19.0f, 3, true, 0.5));
    EXPECT_TRUE(cache.prices.empty());
}

TEST(DomPaletteTest, ProfileSectionNames)
{
    const char* expected[] = {"prologue", "body", "overlay", "gutter", "fpband", "rowloop", "tsmeter", "TOTAL"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(domProfileSectionName(i), expected[i]);
    }
    // Out-of-range sections give an empty string and not a null pointer; EXPECT_STREQ tells the
    // two apart.
    EXPECT_STREQ(domProfileSectionName(8), "");
    EXPECT_STREQ(domProfileSectionName(-1), "");
}

TEST(DomPaletteTest, ProfileScopeCountsOnlyWhenProfiling)
{
    // Each scope below sits in its own braces so that it has ended before the counts are read. A
    // null profile and section 99 must both be accepted and count nothing.
    DomFrameProfile profile;
    { ProfileScope scope(&profile, ProfileRowLoop); }
    { ProfileScope scope(nullptr, ProfileRowLoop); }
    { ProfileScope scope(&profile, 99); }
    // The test holds with profiling on or off: the one valid scope counts once when it is on and
    // not at all when it is off.
    const uint64_t expected = domProfilingEnabled() ? 1 : 0;
    EXPECT_EQ(profile.counts[ProfileRowLoop], expected);
    for (int i = 0; i < 8; ++i) {
        if (i != ProfileRowLoop) {
            EXPECT_EQ(profile.counts[std::size_t(i)], 0u);
        }
    }
}

class DomPaletteSettingsTest : public testing_support::DomFixture {};

TEST_F(DomPaletteSettingsTest, MaxOrderQtyReadsTheRiskLimit)
{
    struct Case {
        const char* name;
        QVariant stored;
        int expected;
    };
    // A usable limit is a number of at least 1. Everything else, including text that does not
    // convert, gives the default of 10.
    const Case cases[] = {
        {"nothing stored", QVariant(), 10},
        {"stored limit", QVariant(25), 25},
        {"one is allowed", QVariant(1), 1},
        {"zero falls back", QVariant(0), 10},
        {"negative falls back", QVariant(-4), 10},
        {"text falls back", QVariant(QStringLiteral("lots")), 10},
    };
    for (const Case& c : cases) {
        testing_support::TestSettings settings;
        // An invalid QVariant stands for an absent key, which is removed explicitly so that no
        // earlier value remains.
        if (c.stored.isValid())
            settings.setValue(QStringLiteral("risk/max_order_qty"), c.stored);
        else
            settings.remove(QStringLiteral("risk/max_order_qty"));
        settings.sync();
        EXPECT_EQ(maxOrderQty(), c.expected) << c.name;
    }
}

QImage blankImage()
{
    // A new QImage has undefined pixels, so it is cleared first. On a transparent ground the alpha
    // read back is the alpha that was painted.
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

TEST_F(DomPaletteSettingsTest, SizeHighlightFillsByShareAndFramesTheRect)
{
    QImage image = blankImage();
    {
        QPainter painter(&image);
        // value / scale = 0.5 → fill alpha round(35 + 60) = 95 at full alpha.
        drawSizeHighlight(painter, QRectF(2, 2, 10, 10), 0xff0000ffu, 5, 10, 255);
    }
    EXPECT_EQ(qAlpha(image.pixel(6, 6)), 95);
    // The frame sits on the rect's left edge column (half-pixel inset).
    EXPECT_TRUE(qAlpha(image.pixel(2, 6)) == 255 || qAlpha(image.pixel(3, 6)) == 255);
    // Outside the rect, which ends at 12, so the highlight has not spilled over.
    EXPECT_EQ(qAlpha(image.pixel(15, 15)), 0);

    // A zero scale would make the share a division by zero. The fill falls back to alpha 60
    // instead.
    QImage zeroScale = blankImage();
    {
        QPainter painter(&zeroScale);
        drawSizeHighlight(painter, QRectF(2, 2, 10, 10), 0xff00ff00u, 5, 0, 255);
    }
    EXPECT_EQ(qAlpha(zeroScale.pixel(6, 6)), 60);
}

TEST_F(DomPaletteSettingsTest, BevelBarEdgesOnlyWhenLargeEnough)
{
    QImage image = blankImage();
    {
        QPainter painter(&image);
        drawBevelBar(painter, QRectF(0, 0, 10, 10), 0xff646464u, 0xffffffffu, 255);
        drawBevelBar(painter, QRectF(12, 0, 6, 3), 0xff646464u, 0xffffffffu, 255);
    }
    // The middle keeps the base colour, the top row moves 30% towards the edge colour and the
    // bottom row 45% towards black: 0x64 is 100, so the bottom becomes 55. The 6 by 3 bar stays
    // flat in its first and last row, as edges would leave it hardly any body.
    EXPECT_EQ(image.pixel(5, 5), 0xff646464u);
    EXPECT_EQ(image.pixel(5, 0), lerpColor(0xff646464u, 0xffffffffu, 0.3));
    EXPECT_EQ(image.pixel(5, 9), lerpColor(0xff646464u, 0xff000000u, 0.45));
    EXPECT_EQ(image.pixel(14, 0), 0xff646464u);
    EXPECT_EQ(image.pixel(14, 2), 0xff646464u);
}

} // namespace
} // namespace veltrane
