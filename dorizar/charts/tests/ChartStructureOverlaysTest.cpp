// The session levels, swing structure and support/resistance zone overlays: each painter
// rendered offscreen and read back, and the studies reaching the chart's frame through
// its study list, computed on the build pool with their member state filled afterwards.
#include "ChartOwnerFixture.h"
#include "OverlayPaintProbe.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/WorkspaceBuildService.h"
#include "studies/ChartStudyList.h"
#include "studies/SessionStudies.h"
#include "studies/SwingStudies.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// The structure studies' painter as the chart's own paint sets it up.
ChartStructurePainter structurePainterOf(const ChartCanvasV3& c, const ChartViewport& vp)
{
    // Seven of the painter's eight inputs are given here, so the zone band flag keeps its default.
    // The zone cases below expect a band from this painter and therefore depend on that default
    // drawing one.
    return ChartStructurePainter({vp, c.parts().plotGeometry, c.parts().look.theme,
                                  c.parts().workspaceBuild.loadedBars(), int64_t(c.parts().frameLayout.firstVisibleBar),
                                  c.visibleBarCount(), c.parts().overlays.market.periodLevels()});
}

using testing_support::blendOver;
using testing_support::ChartOwnerFixture;
using testing_support::countColour;
using testing_support::kChartNowMs;
using testing_support::overlayTextWidth;
using testing_support::showsOverlayText;

// Five full periods of the triangle wave. The count matters at the end of the series: the wave
// also peaks at bar 45, but only bars 46 to 49 follow it, one short of the five a pivot needs.
constexpr int kZigZagBars = 50;

// Whether the text shows as the chart draws it at (x, baseline) in the chart typeface over
// the chart background; lines crossing a few of its pixels (a descender on its own level
// line) are allowed.
bool labelShown(const QImage& shot, uint32_t background, const QString& text, float x, float baseline, float size,
                uint32_t argb)
{
    // The text is drawn alone on a plain image of the same size and format, so each pixel that
    // differs from the background there is a glyph pixel whose expected colour is known.
    QImage reference(shot.size(), shot.format());
    reference.fill(QColor::fromRgba(background));
    {
        // The inner scope ends the painter before the reference is read back.
        QPainter painter(&reference);
        SkFont font;
        font.typeface = monoTypeface();
        font.size = size;
        const QByteArray utf8 = text.toUtf8();
        drawSkText(&painter, utf8.constData(), x, baseline, font, QColor::fromRgba(argb));
    }
    // QImage::pixel returns an opaque value for this image, so the background is brought to the
    // same form before comparing.
    const QRgb plain = QColor::fromRgba(background).rgb();
    int glyph = 0;
    int matching = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int px = 0; px < shot.width(); ++px) {
            if (reference.pixel(px, y) == plain)
                continue;
            ++glyph;
            // Only the glyph pixels are compared, so whatever else the shot holds around the text
            // doesn't count against it. The tolerance of 1 absorbs rounding in the blend.
            matching += testing_support::colourNear(shot.pixelColor(px, y), reference.pixelColor(px, y), 1);
        }
    }
    // At least 80 percent of the glyph pixels must match, in whole numbers: 60 pixels need 48. The
    // first condition makes empty text, or text wholly outside the image, fail instead of passing
    // with 0 >= 0.
    return glyph > 0 && matching * 10 >= glyph * 8;
}
constexpr float kLevelTextSize = 8.5f;
constexpr float kSwingTextSize = 9.0f;

// One-minute bars on a triangle wave of period 10 between 100 and 105 (high and low half
// a point out): swing highs at bars 5, 15, 25, 35 and lows at 10, 20, 30, 40 for k = 5.
QByteArray zigZagHistory()
{
    QJsonArray bars;
    // The last bar opens one minute before the fixture's present time, and the others step back
    // from it a minute at a time, so bar 0 opens fifty minutes before it.
    const int64_t lastMs = kChartNowMs - 60000;
    for (int i = 0; i < kZigZagBars; ++i) {
        const int phase = i % 10;
        // Rises for five bars and falls for five: bar 3 closes at 103, bar 5 at 105, bar 7 at 103
        // and bar 10 at 100 again.
        const double c = 100.0 + (phase < 5 ? phase : 10 - phase);
        const int64_t ms = lastMs - int64_t(kZigZagBars - 1 - i) * 60000;
        // The history carries its times in seconds, while the rest of this function counts in
        // milliseconds.
        bars.append(QJsonObject{{"time", double(ms / 1000)}, {"open", c}, {"high", c + 0.5}, {"low", c - 0.5},
                                {"close", c}, {"volume", 100.0}});
    }
    return QJsonDocument(QJsonObject{{"ohlc", bars}}).toJson(QJsonDocument::Compact);
}

class ChartStructureOverlaysTest : public ChartOwnerFixture {
protected:
    // Gives a chart that has loaded the zigzag bars and painted them. The timeframe is set first
    // because the store key is built from it: history ingested under another key would not be the
    // chart's own. The bar count uses EXPECT, since a fatal ASSERT can't be used in a function
    // that returns a value.
    ChartCanvasV3& zigZagChart()
    {
        ChartCanvasV3& c = makeShownRasterChart(QSize(1000, 500));
        c.setTimeframe(QStringLiteral("1m"));
        SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                                zigZagHistory());
        settle();
        settleFrames(c);
        EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), kZigZagBars);
        return c;
    }

    // Runs one paint callback on an image of the chart's size filled with the theme background.
    // Nothing else of the chart is on it, so an expected colour can be worked out by blending a
    // translucent colour over that background.
    template <typename Paint>
    static QImage paint(const ChartCanvasV3& c, Paint paintOver)
    {
        QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        QPainter painter(&image);
        paintOver(painter);
        return image;
    }

    static float left(const ChartCanvasV3& c) { return c.parts().plotGeometry.left; }
    static float right(const ChartCanvasV3& c) { return c.parts().plotGeometry.left + c.parts().plotGeometry.width; }
    static float top(const ChartCanvasV3& c) { return c.parts().plotGeometry.top; }
    static float bottom(const ChartCanvasV3& c) { return c.parts().plotGeometry.top + c.parts().plotGeometry.height; }

    // Pixels of one row in `argb` over the background (dashes leave gaps).
    static int rowPixels(const QImage& image, const ChartCanvasV3& c, float lineY, uint32_t argb)
    {
        // Takes the half-pixel y that lineY returns: 200.5 selects row 200, and the counted
        // rectangle is that single row between the plot's left and right edges.
        const int row = int(std::floor(lineY));
        return countColour(image, blendOver(c.parts().look.theme.bg, argb), left(c), float(row), right(c),
                           float(row + 1), 2);
    }

    // The centre of the pixel row on which a level is stroked. A price at y 123.4 gives 123.5, so
    // a line one pixel wide fills row 123 exactly and keeps its full colour, where an unrounded y
    // would spread it over two rows.
    static float lineY(const ChartViewport& vp, double price) { return std::round(vp.priceToY(price)) + 0.5f; }
};

// -- session levels --

studies::SessionLevelsStudy sessionLevels()
{
    // Prior day, today's open and London are marked valid; the remaining groups are left unset.
    // Neighbouring prices are at least one point apart, about 11 px in the 80 to 120 view, so
    // labels stay at their usual height and the cases can compute the baseline from the price
    // alone.
    studies::SessionLevelsStudy s;
    s.fillDefaults();
    s.priorValid = true;
    s.priorHigh = 110;
    s.priorLow = 90;
    s.priorClose = 95;
    s.todayOpenValid = true;
    s.todayOpen = 101;
    s.londonValid = true;
    s.londonHigh = 108;
    s.londonLow = 92;
    s.londonOpen = 104;
    return s;
}

TEST_F(ChartStructureOverlaysTest, PriorDayLevelsAreLabelledAtTheRightEdgeAndTheOthersAtFiftyEightPercent)
{
    ChartCanvasV3& c = zigZagChart();
    const ChartTheme& theme = c.parts().look.theme;
    // The price range is fixed at 80 to 120 instead of following the bars, which only span 99.5 to
    // 105.5 and would leave most of the levels outside the view.
    const ChartViewport vp = c.viewport(c.parts().timeScale.view(), 80, 120);
    const studies::SessionLevelsStudy s = sessionLevels();
    const QImage image = paint(c, [&](QPainter& p) { structurePainterOf(c, vp).paintSessionLevels(p, s); });

    struct Right {
        const char* label;
        double price;
        uint32_t argb;
    };
    const Right prior[] = {{"PDH", 110, withAlpha(theme.fgMuted, 0xA8)},
                           {"PDL", 90, withAlpha(theme.fgMuted, 0xA8)},
                           {"PDC", 95, withAlpha(theme.fgMuted, 0x88)},
                           {"O", 101, withAlpha(theme.accent, 0xA8)}};
    for (const Right& k : prior) {
        const float y = lineY(vp, k.price);
        // A row count well above what a label could add, yet far below the plot width, because the
        // dashes leave gaps.
        EXPECT_GT(rowPixels(image, c, y, k.argb), 100) << k.label << ": a dashed line across the plot";
        const QString text = QString::fromLatin1(k.label);
        // The label ends 4 px inside the right edge, so its start depends on the measured text
        // width. The baseline sits 2.5 px above the line.
        EXPECT_TRUE(showsOverlayText(image, text, right(c) - 4 - overlayTextWidth(text, kLevelTextSize), y - 2.5f,
                                     kLevelTextSize, k.argb))
            << k.label;
    }
    const uint32_t london = withAlpha(theme.fgSecondary, 0x96);
    // These labels start at a fixed share of the plot width instead of being aligned to an edge:
    // in a plot 900 px wide they begin 522 px from its left side.
    const float labelX = left(c) + 0.58f * c.parts().plotGeometry.width;
    // London Mid has no field in the study data above; 100 is the midpoint of the high 108 and the
    // low 92.
    for (const auto& [label, price] : {std::pair{"London High", 108.0}, std::pair{"London Mid", 100.0},
                                       std::pair{"London Open", 104.0}, std::pair{"London Low", 92.0}}) {
        const float y = lineY(vp, price);
        EXPECT_GT(rowPixels(image, c, y, london), 100) << label;
        // Matched with the tolerant check, because the descenders of "High" and "Open" can reach
        // the level line just below the baseline.
        EXPECT_TRUE(labelShown(image, theme.bg, QString::fromLatin1(label), labelX, y - 2.5f, kLevelTextSize, london))
            << label;
    }
}

TEST_F(ChartStructureOverlaysTest, SwitchesChooseTheGroupsAndPeriodLevelsAlwaysShow)
{
    ChartCanvasV3& c = zigZagChart();
    const ChartTheme& theme = c.parts().look.theme;
    // Set before the painter is built, since structurePainterOf reads the period levels from the
    // chart's overlays.
    c.setPeriodLevels({ChartPeriodLevel{97.0, QByteArrayLiteral("PW POC"), 0}});
    const ChartViewport vp = c.viewport(c.parts().timeScale.view(), 80, 120);
    studies::SessionLevelsStudy s = sessionLevels();
    // Every session group is switched off while the prices in the study stay valid, so an empty
    // row below is the work of the switch and not of missing data.
    for (const char* key : {"priorday", "london", "asian", "midnight", "overnight", "ib"})
        s.values[key] = {.kind = studies::InputKind::Bool, .b = false};
    const QImage image = paint(c, [&](QPainter& p) { structurePainterOf(c, vp).paintSessionLevels(p, s); });
    EXPECT_EQ(rowPixels(image, c, lineY(vp, 110), withAlpha(theme.fgMuted, 0xA8)), 0) << "prior day switched off";
    EXPECT_EQ(rowPixels(image, c, lineY(vp, 108), withAlpha(theme.fgSecondary, 0x96)), 0) << "London switched off";
    const uint32_t period = withAlpha(theme.zoneNeutral, 0xB4);
    const float y = lineY(vp, 97);
    // Period levels have no entry among the keys switched off above, and they are drawn even when
    // no session group is.
    EXPECT_GT(rowPixels(image, c, y, period), 100);
    EXPECT_TRUE(showsOverlayText(image, QStringLiteral("PW POC"), left(c) + 0.58f * c.parts().plotGeometry.width,
                                 y - 2.5f, kLevelTextSize, period));
}

TEST_F(ChartStructureOverlaysTest, CloseLevelsStackTheirLabelsAndEdgeLevelsAreNotDrawn)
{
    ChartCanvasV3& c = zigZagChart();
    const ChartTheme& theme = c.parts().look.theme;
    // 40 points over about 460 px: 0.2 points apart is about 2 px.
    const ChartViewport vp = c.viewport(c.parts().timeScale.view(), 80, 120);
    // Only the initial balance and the Asian session are valid here, which keeps the close pair
    // free of labels from other groups.
    studies::SessionLevelsStudy s;
    s.fillDefaults();
    s.ibValid = true;
    s.ibHigh = 100.2;
    s.ibLow = 100.0;
    s.asianValid = true;
    // The range test is strict at this end: 120 equals the top of the view and is skipped, while
    // the low at 85 from the same group is drawn.
    s.asianHigh = 120; // exactly the visible high
    s.asianLow = 85;
    const QImage image = paint(c, [&](QPainter& p) { structurePainterOf(c, vp).paintSessionLevels(p, s); });
    const uint32_t ib = withAlpha(theme.fgSecondary, 0xA6);
    const float highY = lineY(vp, 100.2);
    const float lowY = lineY(vp, 100.0);
    ASSERT_LT(lowY - highY, 10.0f);
    const float labelX = left(c) + 0.58f * c.parts().plotGeometry.width;
    EXPECT_TRUE(labelShown(image, theme.bg, QStringLiteral("IB High"), labelX, highY - 2.5f, kLevelTextSize, ib));
    // Only the label moves; its line stays at the price. The lines are about 2 px apart, so the
    // moved text ends up below both of them.
    EXPECT_TRUE(labelShown(image, theme.bg, QStringLiteral("IB Low"), labelX, lowY - 2.5f + 10, kLevelTextSize, ib))
        << "the second label moves 10 px down";
    // Rules out the label being drawn at its usual height as well.
    EXPECT_FALSE(labelShown(image, theme.bg, QStringLiteral("IB Low"), labelX, lowY - 2.5f, kLevelTextSize, ib));
    const uint32_t asian = withAlpha(theme.fgMuted, 0x8C);
    EXPECT_EQ(rowPixels(image, c, lineY(vp, 120), asian), 0) << "a level at the visible high is not drawn";
    EXPECT_GT(rowPixels(image, c, lineY(vp, 85), asian), 100);
}

// -- swing structure --

TEST_F(ChartStructureOverlaysTest, SwingsGetTrianglesLabelsAndBreaksOfStructure)
{
    ChartCanvasV3& c = zigZagChart();
    // All fifty bars have to be in view, as the marks and sampled stretches below reach from bar
    // 10 to bar 45.
    ASSERT_EQ(c.visibleBarCount(), kZigZagBars);
    const ChartTheme& theme = c.parts().look.theme;
    const ChartViewport vp = c.viewport(c.parts().timeScale.view(), 80, 120);
    // The triangle's half width, repeated here from the painter's rule because the label positions
    // depend on it. A bar width of 18 gives 8.1, which is held to 4.5.
    const float g = std::clamp(0.45f * vp.barWidth, 2.5f, 4.5f);
    studies::SwingStructureStudy s;
    s.fillDefaults();
    // The pivots are handed straight to the painter and need not agree with the loaded bars. The
    // label numbers select the text: 1 is HH, 3 is LH and 4 is LL, as the checks below show.
    s.pivots = {{.bar = 10, .confirmBar = 15, .price = 110, .isHigh = true, .label = 1},
                {.bar = 11, .confirmBar = 16, .price = 111, .isHigh = true, .label = 3}, // too close to label
                {.bar = 20, .confirmBar = 25, .price = 90, .isHigh = false, .label = 4}};
    s.breaks = {{.bar = 30, .pivotBar = 10, .level = 110, .upward = true}};
    const QImage image = paint(c, [&](QPainter& p) { structurePainterOf(c, vp).paintSwings(p, s); });

    const float hx = vp.barToX(10);
    const float hy = vp.priceToY(110);
    // The triangle's tip points at the price from 3 px away. The strip is two pixels wide around
    // the bar's centre and starts half a pixel inside the tip, which avoids the softened outline.
    EXPECT_GT(countColour(image, blendOver(theme.bg, withAlpha(theme.down, 0xC8)), hx - 1, hy - 3 - g + 0.5f, hx + 1,
                          hy - 3.5f, 4),
              0)
        << "a down triangle above the swing high";
    const float lx = vp.barToX(20);
    const float ly = vp.priceToY(90);
    EXPECT_GT(countColour(image, blendOver(theme.bg, withAlpha(theme.up, 0xC8)), lx - 1, ly + 3.5f, lx + 1,
                          ly + 3 + g - 0.5f, 4),
              0)
        << "an up triangle below the swing low";

    const uint32_t labelColour = withAlpha(theme.fgMuted, 0xC0);
    const auto centred = [&](const char* text, float x, float baseline) {
        const QString t = QString::fromLatin1(text);
        return showsOverlayText(image, t, x - overlayTextWidth(t, kSwingTextSize) / 2, baseline, kSwingTextSize,
                                labelColour);
    };
    // High labels clear the triangle by counting upwards from the price: the 3 px gap, twice the
    // half width, then 4 px more. With a half width of 4.5 the baseline is 16 px above the price.
    EXPECT_TRUE(centred("HH", hx, hy - 3 - 2 * g - 4));
    // Two highs one bar apart must be closer than 22 px, or the second label would have room and
    // the check after this would test nothing.
    ASSERT_LT(vp.barToX(11) - hx, 22.0f);
    EXPECT_FALSE(centred("LH", vp.barToX(11), vp.priceToY(111) - 3 - 2 * g - 4)) << "crowded labels are dropped";
    EXPECT_TRUE(centred("LL", lx, ly + 3 + 2 * g + 10)) << "lows are spaced on their own";

    const float by = lineY(vp, 110);
    const QColor bos = blendOver(theme.bg, withAlpha(theme.up, 0xA8));
    // The line runs at the broken pivot's level from bar 10 to bar 30. Sampling bars 12 to 29
    // keeps clear of both ends, and the half pixel on each side of the line's centre limits the
    // count to one row.
    EXPECT_GT(countColour(image, bos, vp.barToX(12), by - 0.5f, vp.barToX(29), by + 0.5f, 2), 100);
    // The BOS text also lies to the right of bar 30, but its baseline is 2.5 px above this row.
    EXPECT_EQ(countColour(image, bos, vp.barToX(32), by - 0.5f, vp.barToX(45), by + 0.5f, 2), 0)
        << "the line ends at the break bar";
    EXPECT_TRUE(showsOverlayText(image, QStringLiteral("BOS"), vp.barToX(30) + 4, by - 2.5f, kLevelTextSize,
                                 withAlpha(theme.up, 0xD8)));
}

TEST_F(ChartStructureOverlaysTest, TriangleHalfWidthFollowsTheBarSpacingWithinItsBounds)
{
    struct Case {
        float spacing;
        float halfWidth;
    };
    // One spacing for each branch of the clamp on 0.45 times the spacing: 4 gives 1.8 and is
    // raised to 2.5, 8 gives 3.6 and is kept, 20 gives 9 and is lowered to 4.5.
    for (const Case k : {Case{4, 2.5f}, Case{8, 3.6f}, Case{20, 4.5f}}) {
        ChartCanvasV3& c = zigZagChart();
        ChartViewState view = c.parts().timeScale.view();
        view.barSpacing = k.spacing;
        view.firstBar = 0;
        ChartViewport vp = c.viewport(view, 80, 120);
        // The expected widths only hold if the viewport takes the requested spacing unchanged.
        ASSERT_FLOAT_EQ(vp.barWidth, k.spacing);
        studies::SwingStructureStudy s;
        s.pivots = {{.bar = 2, .confirmBar = 7, .price = 100, .isHigh = true}};
        const QImage image = paint(c, [&](QPainter& p) { structurePainterOf(c, vp).paintSwings(p, s); });
        const float x = vp.barToX(2);
        const float apex = vp.priceToY(100) - 3;
        // The widest row whose pixel centres are inside: a pixel less on each side than the
        // base, as the sides close in by one pixel per row.
        int filled = 0;
        // Scans the rows from 8 px above the tip down to it, 8 px to each side of the bar, and
        // keeps the widest one. Any pixel that differs from the background counts, softened edges
        // included.
        for (int row = int(apex - 8); row <= int(apex); ++row) {
            int width = 0;
            for (int px = int(x - 8); px <= int(x + 8); ++px)
                width += image.pixel(px, row) != QColor::fromRgba(c.parts().look.theme.bg).rgb();
            filled = std::max(filled, width);
        }
        // For the spacing of 8 this is 2 * 3.6 - 1 = 6.2 pixels; the margin of 1.2 covers the
        // partly covered pixels at the two sides.
        EXPECT_NEAR(filled, 2 * k.halfWidth - 1, 1.2) << "spacing " << k.spacing;
    }
}

// -- support and resistance zones --

studies::SrZonesStudy zonesStudy(int64_t maxZones)
{
    studies::SrZonesStudy s;
    s.fillDefaults();
    s.values["max_zones"] = {.kind = studies::InputKind::Int, .i = maxZones};
    // The painter walks this list in order and stops at max_zones, so the order decides which
    // zones are drawn. The first entry lies outside the view to show that such a zone uses up none
    // of the limit: with a limit of 2, the zones at 100 and at 90 are the ones drawn.
    s.zones = {{.low = 130, .high = 131, .touches = 5}, // above the view: not counted
               {.low = 100, .high = 102, .touches = 4},
               {.low = 90, .high = 90.01, .touches = 3},
               {.low = 110, .high = 112, .touches = 2}};
    return s;
}

TEST_F(ChartStructureOverlaysTest, ZoneBandsEdgesAndCountsForTheFirstZonesInView)
{
    ChartCanvasV3& c = zigZagChart();
    const ChartTheme& theme = c.parts().look.theme;
    const ChartViewport vp = c.viewport(c.parts().timeScale.view(), 80, 120);
    const studies::SrZonesStudy s = zonesStudy(2);
    const QImage image = paint(c, [&](QPainter& p) {
        structurePainterOf(c, vp).fillZones(p, s);
        structurePainterOf(c, vp).paintZoneLabels(p, s);
    });
    const QColor band = blendOver(theme.bg, withAlpha(theme.zoneNeutral, 0x16));
    const float midX = left(c) + c.parts().plotGeometry.width / 2;
    // A patch to the right of the plot's middle, strictly inside the zone's prices, so neither its
    // edges nor the count at the right side fall into it.
    EXPECT_GT(countColour(image, band, midX, vp.priceToY(101.5), midX + 50, vp.priceToY(100.5), 1), 0);
    const uint32_t edge = withAlpha(theme.zoneNeutral, 0x40);
    const int edgeRow = int(std::floor(lineY(vp, 102)));
    // After rounding, the edge row can lie on the band or just outside it, and the two give
    // different blended colours. Adding both counts makes the check independent of where the
    // rounding falls.
    EXPECT_GT(countColour(image, blendOver(band.rgb(), edge), left(c), float(edgeRow), right(c), float(edgeRow + 1), 2)
                  + rowPixels(image, c, lineY(vp, 102), edge),
              200)
        << "top edge, over the band or beside it";
    // The thin zone is drawn 3 px high.
    const float thinY = (vp.priceToY(90) + vp.priceToY(90.01)) / 2;
    // A height of 0.01 points is about a tenth of a pixel here, so without the minimum height
    // there would be no band colour to find.
    EXPECT_GT(countColour(image, band, midX, thinY - 1, midX + 50, thinY + 1, 1), 0);
    EXPECT_EQ(countColour(image, band, midX, vp.priceToY(111.5), midX + 50, vp.priceToY(110.5), 1), 0)
        << "max_zones 2: the third zone in view is left out";

    // The counts alone: the thin zone's band would show through the box around its text.
    const QImage labels = paint(c, [&](QPainter& p) { structurePainterOf(c, vp).paintZoneLabels(p, s); });
    const uint32_t textColour = withAlpha(theme.zoneNeutral, 0xE6);
    const auto countShown = [&](const char* text, double low, double high) {
        const QString t = QString::fromLatin1(text);
        const float mid = (vp.priceToY(low) + vp.priceToY(high)) / 2;
        // The baseline is 3 px below the zone's middle, held between 11 px under the top of the
        // plot and 3 px above its bottom so that a count near an edge stays readable.
        const float baseline = std::clamp(mid + 3, top(c) + 11, bottom(c) - 3);
        return showsOverlayText(labels, t, right(c) - overlayTextWidth(t, kLevelTextSize) - 9, baseline,
                                kLevelTextSize, textColour);
    };
    EXPECT_TRUE(countShown("4x", 100, 102));
    EXPECT_TRUE(countShown("3x", 90, 90.01));
    EXPECT_FALSE(countShown("2x", 110, 112));
}

TEST_F(ChartStructureOverlaysTest, AZoneLargerThanTheViewIsAllBandAndNoEdges)
{
    ChartCanvasV3& c = zigZagChart();
    const ChartTheme& theme = c.parts().look.theme;
    const ChartViewport vp = c.viewport(c.parts().timeScale.view(), 80, 120);
    studies::SrZonesStudy s;
    s.fillDefaults();
    // The zone reaches past both ends of the 80 to 120 view, so its band has to be cut to the plot
    // and neither of its edges has a row there.
    s.zones = {{.low = 50, .high = 150, .touches = 2}};
    const QImage image = paint(c, [&](QPainter& p) { structurePainterOf(c, vp).fillZones(p, s); });
    const QColor band = blendOver(theme.bg, withAlpha(theme.zoneNeutral, 0x16));
    // One row just inside the top and, below, one just inside the bottom show that the band fills
    // the whole height.
    EXPECT_GT(countColour(image, band, left(c), top(c) + 1, right(c), top(c) + 2, 1), 500);
    EXPECT_GT(countColour(image, band, left(c), bottom(c) - 2, right(c), bottom(c) - 1, 1), 500);
    const QColor edge = blendOver(theme.bg, withAlpha(theme.zoneNeutral, 0x40));
    EXPECT_EQ(countColour(image, edge, left(c), top(c), right(c), bottom(c), 1), 0);
}

// -- through the chart --

TEST_F(ChartStructureOverlaysTest, StudiesComputedOnThePoolGetTheirMembersAndReachTheFrame)
{
    ChartCanvasV3& c = zigZagChart();
    WorkspaceBuildService pool(false);
    // Installed before the studies are added, so that their computation goes to this pool and can
    // be waited for.
    c.steer().workspaceBuild.setServiceForTests(&pool);
    const quint64 swings = c.addStudy(QStringLiteral("swings"));
    const quint64 zones = c.addStudy(QStringLiteral("srzones"));
    const quint64 sessions = c.addStudy(QStringLiteral("sessions"));
    const quint64 bands = c.addStudy(QStringLiteral("vwapbands"));
    // A token other than zero shows that a build was started; otherwise the wait below would
    // return with nothing computed.
    ASSERT_NE(c.parts().studyBuild.token(), 0u);
    // Waiting only finishes the jobs; settling afterwards lets the chart take in their results.
    // The study pointers are fetched after both, because the studies come back from the pool as
    // objects.
    pool.waitForJobs();
    settle();
    const auto* swing = dynamic_cast<const studies::SwingStructureStudy*>(c.studyList()->entry(swings)->study.get());
    const auto* zone = dynamic_cast<const studies::SrZonesStudy*>(c.studyList()->entry(zones)->study.get());
    ASSERT_NE(swing, nullptr);
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(swing->membersReady()) << "the pool's objects came back with their members";
    EXPECT_TRUE(zone->membersReady());
    EXPECT_EQ(c.studyList()->entry(bands)->output.subgraphs.size(), 4u) << "the VWAP bands came from the pool";

    settleFrames(c);
    EXPECT_TRUE(swing->membersReady());
    // Four highs at bars 5, 15, 25 and 35 and four lows at 10, 20, 30 and 40. Bar 0 has no bars
    // before it and bar 45 only four after it, so neither becomes a pivot.
    ASSERT_EQ(swing->pivots.size(), 8u);
    EXPECT_EQ(swing->pivots[0].bar, 5);
    // The pivots lie at just two prices, 105.5 for the highs and 99.5 for the lows, so they gather
    // into two zones with four touches each.
    ASSERT_EQ(zone->zones.size(), 2u);
    EXPECT_EQ(zone->zones[0].touches, 4);
    EXPECT_TRUE(c.studyList()->entry(sessions)->study->membersReady());
    // The pool is a local object the chart has a pointer to. The chart has to let go of it before
    // it is destroyed at the end of the test.
    c.steer().workspaceBuild.setServiceForTests(nullptr);

    // A deep copy, so the later frame can't change the picture it is compared with.
    const QImage shown = c.parts().rasterSurface.image.copy();
    // Visibility is written straight into the entries, which is why the studies are invalidated
    // explicitly before the next frame.
    for (const quint64 id : {swings, zones, sessions, bands})
        c.studyList()->entry(id)->visible = false;
    c.invalidateStudies();
    settleFrames(c);
    const QImage hidden = c.parts().rasterSurface.image.copy();
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            differing += shown.pixel(x, y) != hidden.pixel(x, y);
    }
    EXPECT_GT(differing, 500) << "the overlays were on the frame";
}

TEST_F(ChartStructureOverlaysTest, TheVariantLayerKeepsZoneEdgesButNotTheBand)
{
    ChartCanvasV3& c = zigZagChart();
    const quint64 id = c.addStudy(QStringLiteral("srzones"));
    ASSERT_NE(id, 0u);
    settleFrames(c);
    const auto* zone = dynamic_cast<const studies::SrZonesStudy*>(c.studyList()->entry(id)->study.get());
    ASSERT_NE(zone, nullptr);
    // Without a zone the variant would have no band for a trivial reason, so the case stops here.
    ASSERT_FALSE(zone->zones.empty());
    const auto rendered = [&](ChartCanvasV3::LayerRole role) {
        const ChartCanvasV3::LayerPicture picture = c.recordLayerPicture(role);
        // Each recorded layer is replayed alone over the plain background, which makes the band's
        // blended colour predictable.
        return paint(c, [&](QPainter& p) { p.drawPicture(QPointF(0, 0), *picture); });
    };
    const QImage main = rendered(ChartCanvasV3::LayerRole::Main);
    const QImage variant = rendered(ChartCanvasV3::LayerRole::Variant);
    const QColor band = blendOver(c.parts().look.theme.bg, withAlpha(c.parts().look.theme.zoneNeutral, 0x16));
    EXPECT_GT(countColour(main, band, left(c), top(c), right(c), bottom(c), 1), 0);
    EXPECT_EQ(countColour(variant, band, left(c), top(c), right(c), bottom(c), 1), 0);
}

TEST_F(ChartStructureOverlaysTest, AVisibleSessionStudyDrawsThePeriodLevelsOnce)
{
    ChartCanvasV3& c = zigZagChart();
    // The answer depends on the study being in the list and on its visible flag: adding one turns
    // it on, hiding it turns it off again without removal.
    EXPECT_FALSE(ChartStructurePainter::sessionLevelsVisible(c.studyList()));
    const quint64 id = c.addStudy(QStringLiteral("sessions"));
    EXPECT_TRUE(ChartStructurePainter::sessionLevelsVisible(c.studyList()));
    c.studyList()->entry(id)->visible = false;
    EXPECT_FALSE(ChartStructurePainter::sessionLevelsVisible(c.studyList()));
}

TEST_F(ChartStructureOverlaysTest, PeriodLevelsAreDrawnAloneOnlyWithoutASessionStudyAndWithARange)
{
    ChartCanvasV3& c = zigZagChart();
    const ChartViewport vp = c.viewport(c.parts().timeScale.view(), 80, 120);
    const QList<ChartPeriodLevel> levels = {ChartPeriodLevel{100, QByteArray("PW POC"), 0}};
    // A list separate from the chart's own, so that each case can switch the session study on or
    // off by its flag alone.
    ChartStudyList studies;
    const quint64 sessions = studies.add(QStringLiteral("sessions"));
    ASSERT_NE(sessions, 0u);
    struct Case {
        const char* name;
        int64_t visibleBars;
        bool sessionStudy;
        double low;
        double high;
        bool drawn;
    };
    // The first case meets every condition and each of the others breaks exactly one. In the last,
    // low and high are both 100 while the viewport still maps 80 to 120, so the level would have a
    // place on the plot and is left out only for the empty range.
    const Case cases[] = {
        {"drawn", kZigZagBars, false, 80, 120, true},
        {"a visible session study draws them with its rows", kZigZagBars, true, 80, 120, false},
        {"no bars in view", 0, false, 80, 120, false},
        {"no displayed range", kZigZagBars, false, 100, 100, false},
    };
    const QImage blankImage = paint(c, [](QPainter&) {});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        studies.entry(sessions)->visible = k.sessionStudy;
        const ChartStructurePainter painter(
            {vp, c.parts().plotGeometry, c.parts().look.theme, kZigZagBars, 0, k.visibleBars, levels, true});
        const QImage image = paint(c, [&](QPainter& p) { painter.paintPeriodLevels(p, &studies, k.low, k.high); });
        EXPECT_EQ(image != blankImage, k.drawn);
    }
}

TEST_F(ChartStructureOverlaysTest, NothingIsDrawnWithoutBars)
{
    // No history is ingested, so the chart has no bars loaded, while the studies below hold
    // levels, zones and a pivot that would otherwise give something to draw.
    ChartCanvasV3& c = makeShownRasterChart(QSize(600, 400));
    const ChartViewport vp = c.viewport(c.parts().timeScale.view(), 80, 120);
    studies::SessionLevelsStudy levels = sessionLevels();
    studies::SrZonesStudy zones = zonesStudy(4);
    studies::SwingStructureStudy swings;
    swings.pivots = {{.bar = 0, .price = 100, .isHigh = true, .label = 1}};
    const QImage blankImage = paint(c, [](QPainter&) {});
    const QImage image = paint(c, [&](QPainter& p) {
        structurePainterOf(c, vp).paintSessionLevels(p, levels);
        structurePainterOf(c, vp).paintSwings(p, swings);
        structurePainterOf(c, vp).fillZones(p, zones);
        structurePainterOf(c, vp).paintZoneLabels(p, zones);
    });
    // The whole image is compared, so a single stray pixel from any of the four calls fails the
    // case.
    EXPECT_EQ(image, blankImage);
}

} // namespace
} // namespace veltrane
