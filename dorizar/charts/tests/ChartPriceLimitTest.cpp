// The price-limit status line: the rule it names by symbol and session, the wording that
// fits, and where its strip starts.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "ui/ArgbColor.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include "PaintedTextCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

// 2026-03-05, a Thursday in US standard time: New York is UTC-5.
constexpr int64_t kLimit0929 = 1772720940000;
// Milliseconds since the Unix epoch: 1772721000000 is 14:30 UTC, so 09:30 in New York. The 09:29
// and 15:59 instants lie 60,000 ms before their partners, which puts one minute on either side of
// both session edges.
constexpr int64_t kLimit0930 = 1772721000000;
constexpr int64_t kLimit1559 = 1772744340000;
constexpr int64_t kLimit1600 = 1772744400000;
// Martin Luther King Jr. Day, 11:00 New York time.
constexpr int64_t kLimitHoliday1100 = 1768838400000;
// Saturday 2026-03-07, 11:00.
constexpr int64_t kLimitSaturday1100 = 1772899200000;

constexpr char kLimitRegularEnd[] = "I don't receive the levels, so I draw none";
constexpr char kLimitOvernightEnd[] = "overnight band differs and I receive neither, so I draw none";

class ChartPriceLimitTest : public ChartOwnerFixture {
protected:
    // The clock is set before the refresh because the wording depends on the time it shows. The
    // result is a reference, not a copy, so read it before asking the same chart for another
    // symbol or time.
    const std::array<QByteArray, 4>& linesFor(ChartCanvasV3& c, const QString& symbol, int64_t atMs)
    {
        clockMs = atMs;
        c.setSymbol(symbol);
        c.refreshPriceLimitLines();
        return c.parts().overlays.priceLimits.lines();
    }

    // The line painted alone over the chart's background: the text found at its place.
    static bool paintsLine(ChartCanvasV3& c, const QByteArray& line)
    {
        QImage shot(c.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(QColor::fromRgba(c.parts().look.theme.bg));
        {
            // The painter ends with this block, so drawing is finished before the pixels are read.
            QPainter painter(&shot);
            c.drawPriceLimitLine(painter);
        }
        const float left = stripLeft(c);
        const float bottom = c.parts().plotGeometry.top + c.parts().plotGeometry.height;
        SkFont font;
        // Typeface, size, position and colour must equal what the chart draws with, or the match
        // fails even when the right line is there.
        font.typeface = monoTypeface();
        font.size = 8.0f;
        // Samples the strip's own colour 1 px in from its left edge. The text starts 3 px in, so
        // no glyph covers this pixel, and the match can tell text from strip.
        const QColor strip = shot.pixelColor(int(left) + 1, int(bottom) - 8);
        return testing_support::matchPaintedText(shot, QString::fromUtf8(line), left + 3, bottom - 5, font,
                                                 QColor::fromRgba(withAlpha(c.parts().look.theme.fgDimmed, 0xC8)),
                                                 strip)
            .found();
    }

    // Works out where the strip should start: 2 px right of the gamma ladder when one is shown at
    // position 2, otherwise at the plot's left edge. A ladder that is switched to position 2 but
    // not laid out (kLadderNone) moves nothing.
    static float stripLeft(const ChartCanvasV3& c)
    {
        const PlotOverlayLayout layout = c.computeLayout();
        const bool ladderLeft = layout.ladderMode != kLadderNone && c.parts().overlaySwitches.gammaLadderPos() == 2;
        return ladderLeft ? float(layout.ladderRect.right()) + 2 : c.parts().plotGeometry.left;
    }
};

TEST_F(ChartPriceLimitTest, EquityIndexFuturesNameTheMarketWideRuleAndOthersHaveNone)
{
    struct Case {
        const char* symbol;
        std::array<const char*, 4> lines;
    };
    // Longest to shortest, in the order of lines(). Here the symbol appears in the first wording
    // alone; in the other set it appears in the first two.
    const char* const indexLines[] = {
        "PRICE LIMITS  %1  -7 / -13 / -20% is the published rule \u00B7 set off the cash index, not this contract "
        "\u00B7 I don't receive the levels, so I draw none",
        "PRICE LIMITS  -7 / -13 / -20% rule \u00B7 set off the cash index \u00B7 I don't receive the levels, so I draw "
        "none",
        "PRICE LIMITS  -7 / -13 / -20% rule \u00B7 levels not on this feed - none drawn",
        "NO LIMIT LEVELS",
    };
    const char* const otherLines[] = {
        "PRICE LIMITS  no published rule I can name for %1",
        "PRICE LIMITS  no published rule for %1",
        "PRICE LIMITS  no rule for this symbol",
        "NO LIMIT RULE",
    };
    struct Symbol {
        const char* given;
        const char* upper;
        bool index;
    };
    // Symbols with a letter and digits after the root must be recognised as well as the bare root,
    // and "nq" must come back in capitals. SPY and CL take the other set.
    const std::vector<Symbol> symbols = {
        {"ESZ5", "ESZ5", true}, {"MESH26", "MESH26", true}, {"nq", "NQ", true},
        {"SPY", "SPY", false},  {"CL", "CL", false},
    };
    ChartCanvasV3& c = makeChart();
    for (const Symbol& s : symbols) {
        const auto& lines = linesFor(c, QString::fromLatin1(s.given), kLimit0930);
        for (size_t i = 0; i < lines.size(); ++i) {
            const QString expected = QString::fromUtf8(s.index ? indexLines[i] : otherLines[i]);
            // The symbol is filled in only where %1 occurs, since QString::arg prints a warning
            // when it finds no place marker.
            const QString filled = expected.contains(QLatin1String("%1")) ? expected.arg(QLatin1String(s.upper))
                                                                          : expected;
            EXPECT_EQ(QString::fromUtf8(lines[i]), filled) << s.given << " line " << i + 1;
        }
    }
}

// The regular session includes 09:30 and excludes 16:00. Outside it, and through a holiday or a
// Saturday, the first wording has the overnight ending.
TEST_F(ChartPriceLimitTest, TheFirstWordingFollowsTheRegularSessionOfNewYork)
{
    struct Case {
        const char* name;
        int64_t atMs;
        const char* ending;
    };
    const std::vector<Case> cases = {
        {"09:29", kLimit0929, kLimitOvernightEnd},
        {"09:30", kLimit0930, kLimitRegularEnd},
        {"15:59", kLimit1559, kLimitRegularEnd},
        {"16:00", kLimit1600, kLimitOvernightEnd},
        {"a holiday is overnight all day", kLimitHoliday1100, kLimitOvernightEnd},
        {"a Saturday is closed", kLimitSaturday1100, kLimitOvernightEnd},
    };
    ChartCanvasV3& c = makeChart();
    for (const Case& k : cases) {
        const auto& lines = linesFor(c, QStringLiteral("ES"), k.atMs);
        EXPECT_TRUE(QString::fromUtf8(lines[0]).endsWith(QString::fromUtf8(k.ending))) << k.name;
        EXPECT_TRUE(QString::fromUtf8(lines[1]).endsWith(QString::fromUtf8(kLimitRegularEnd)))
            << k.name << ": the second wording does not depend on the time";
    }
}

TEST_F(ChartPriceLimitTest, TheKeyFollowsLanguageSymbolAndMinute)
{
    ChartCanvasV3& c = makeChart();
    c.refreshPriceLimitLines();
    const uint64_t first = c.parts().overlays.priceLimits.key();
    // Zero means no wording has been built, so it is ruled out before the key is compared with
    // later ones.
    ASSERT_NE(first, 0u);
    // Half a minute stays in the same minute only while the starting clock is in the first half of
    // one.
    clockMs += 30'000;
    c.refreshPriceLimitLines();
    EXPECT_EQ(c.parts().overlays.priceLimits.key(), first) << "same minute";
    setLanguage(QStringLiteral("es"));
    c.refreshPriceLimitLines();
    const uint64_t spanish = c.parts().overlays.priceLimits.key();
    // The language is not set on the chart, so it is put back here. The next refresh then differs
    // from the first in its minute alone.
    setLanguage(QStringLiteral("en"));
    EXPECT_NE(spanish, first) << "a new language rebuilds within the minute";
    clockMs += 60'000;
    c.refreshPriceLimitLines();
    EXPECT_NE(c.parts().overlays.priceLimits.key(), first) << "a new minute";
    c.setPriceLimitsEnabled(true);
    EXPECT_EQ(c.parts().overlays.priceLimits.key(), 0u) << "switching on rebuilds at the next frame";
}

TEST_F(ChartPriceLimitTest, TheLongestWordingThatFitsIsShownRightOfALeftLadder)
{
    struct Case {
        const char* name;
        int width;
        int line;
    };
    const std::vector<Case> cases = {
        {"a wide chart names the rule in full", 1900, 0},
        {"a narrow one falls back to the last wording", 300, 3},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = makeShownRasterChart(QSize(k.width, 400));
        loadBars(BarSeries{});
        settleFrames(c);
        c.setPriceLimitsEnabled(true);
        GexStrike strike;
        // The strike sits midway in the displayed range so that the ladder has a level in view.
        // That range exists only after bars are loaded and frames have run, hence the settleFrames
        // above.
        strike.strike = (c.parts().priceScale.displayLow() + c.parts().priceScale.displayHigh()) / 2;
        strike.netGex = 40;
        strike.callGex = 100;
        strike.putGex = -60;
        c.setGexStrikes({strike});
        settleFrames(c);
        ASSERT_EQ(c.parts().overlaySwitches.gammaLadderPos(), 2) << "docked left";
        ASSERT_NE(c.computeLayout().ladderMode, kLadderNone);
        EXPECT_GT(stripLeft(c), c.parts().plotGeometry.left + 2) << k.name << ": starts right of the ladder";
        const auto lines = c.parts().overlays.priceLimits.lines();
        EXPECT_TRUE(paintsLine(c, lines[size_t(k.line)])) << k.name;
        // On the narrow chart the full wording must also be absent, which shows that the last one
        // replaced it.
        if (k.line > 0) {
            EXPECT_FALSE(paintsLine(c, lines[0])) << k.name;
        }
    }

    ChartCanvasV3& c = makeShownRasterChart(QSize(1900, 400));
    loadBars(BarSeries{});
    c.setPriceLimitsEnabled(true);
    c.setGammaLadderPos(0);
    // Switching the limits on resets the key to 0, so frames must run before lines() holds the
    // wording that is checked below.
    settleFrames(c);
    EXPECT_FLOAT_EQ(stripLeft(c), c.parts().plotGeometry.left) << "a ladder on the right leaves the left edge";
    EXPECT_TRUE(paintsLine(c, c.parts().overlays.priceLimits.lines()[0]));
    c.setPriceLimitsEnabled(false);
    EXPECT_FALSE(paintsLine(c, c.parts().overlays.priceLimits.lines()[0])) << "switched off";
}

} // namespace
} // namespace veltrane
