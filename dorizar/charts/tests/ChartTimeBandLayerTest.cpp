/*
 * Exercises the layer that holds time bands per source, first as a data store and then as a
 * painter. The store test replays a sequence of setSource calls on one layer and follows its
 * merged list and revision. The paint tests draw a layer into a small offscreen image with a known
 * time-to-pixel mapping, then read pixels back. Band rows are fixed distances from the plot's top,
 * which is 0 here, so the row numbers in the checks are also image rows.
 */
#include "charts/ChartTimeBandLayer.h"
#include "ChartOwnerFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

TEST(ChartTimeBandLayerTest, SourcesMergeInKeyOrderAndOnlyChangesMoveTheRevision)
{
    ChartTimeBandLayer layer;
    struct Step {
        const char* name;
        const char* source;
        QList<TimeBand> bands;
        bool changed;
        QList<TimeBand> merged;
    };
    // The steps share one layer, so their order matters: each merged list depends on the sources
    // left by the steps before it. "buyback" sorts before "insider", which puts its bands first
    // although it was added later.
    const std::vector<Step> steps = {
        {"dropping a source there is not", "insider", {}, false, {}},
        {"a first source", "insider", {{500, 0, 1}}, true, {{500, 0, 1}}},
        {"a source that sorts first comes first", "buyback", {{100, 200, 2}}, true, {{100, 200, 2}, {500, 0, 1}}},
        {"a source's new list replaces its old", "insider", {{700, 0, 0}, {800, 0, 1}}, true,
         {{100, 200, 2}, {700, 0, 0}, {800, 0, 1}}},
        {"the same list again is still taken", "insider", {{700, 0, 0}, {800, 0, 1}}, true,
         {{100, 200, 2}, {700, 0, 0}, {800, 0, 1}}},
        {"an empty list drops the source", "buyback", {}, true, {{700, 0, 0}, {800, 0, 1}}},
        {"dropping it again changes nothing", "buyback", {}, false, {{700, 0, 0}, {800, 0, 1}}},
    };
    for (const Step& step : steps) {
        // Read before each call, because the revision must rise by exactly one for an accepted
        // list and stay put for a refused one. Sending an identical list counts as accepted; only
        // dropping an absent source is refused.
        const int before = layer.revision();
        EXPECT_EQ(layer.setSource(QString::fromLatin1(step.source), step.bands), step.changed) << step.name;
        EXPECT_EQ(layer.revision(), before + (step.changed ? 1 : 0)) << step.name;
        EXPECT_EQ(layer.bands(), step.merged) << step.name;
    }
    EXPECT_TRUE(layer.source(QStringLiteral("buyback")).isEmpty());
    EXPECT_EQ(layer.source(QStringLiteral("insider")), (QList<TimeBand>{{700, 0, 0}, {800, 0, 1}}));
}

// Twenty one-minute bars, ten pixels a bar from x 0; a time's x is its minute times ten
// plus five, the middle of its bar.
class ChartTimeBandLayerPaintTest : public ::testing::Test {
protected:
    // A whole multiple of 60'000, so the bars open on exact minutes.
    static constexpr int64_t kBandStartMs = 1'700'000'040'000;

    ChartTimeBandLayerPaintTest()
    {
        testing_support::chartTestApp();
        for (int i = 0; i < 20; ++i) {
            ChartV2Bar bar{};
            bar.time = kBandStartMs + int64_t(i) * 60'000;
            // A flat price inside the 90 to 110 range set below; these tests look only at time and
            // rows.
            bar.open = bar.high = bar.low = bar.close = 100;
            bars.push_back(bar);
        }
        plot.width = 200;
        plot.height = 160;
        ChartViewState view;
        view.barCount = 20;
        viewport = makeViewport(view, plot, 90, 110);
    }

    // Takes fractions and negatives: minute(-1) is one minute before the first bar.
    static int64_t minute(double m) { return kBandStartMs + int64_t(m * 60'000); }

    QImage painted(const ChartTimeBandLayer& layer, int visibleBars = 20) const
    {
        QImage image(200, 160, QImage::Format_ARGB32_Premultiplied);
        image.fill(theme.bg);
        QPainter painter(&image);
        // 6'000 ms make one pixel, so a 60'000 ms bar is 10 px wide, and the 5 moves its opening
        // time to its middle. minute(8) lands on x 85.
        const auto timeToX = [](int64_t ms) { return float(double(ms - kBandStartMs) / 6'000.0 + 5.0); };
        layer.paint(painter, {bars.data(), int64_t(bars.size()), 0, visibleBars, timeToX, viewport, plot, theme});
        return image;
    }

    // Pixels in the rows from..to that moved toward the up (true) or the down colour.
    int tinted(const QImage& image, int fromRow, int toRow, bool up) const
    {
        int hits = 0;
        const QColor bg = QColor::fromRgba(theme.bg);
        for (int y = fromRow; y <= toRow; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Hue is judged by which channel gained more over the background, blue for up and
                // red for down. This also works for translucent or antialiased ink, where the
                // exact colour is unknown. A pixel that gained equally in both counts for neither
                // side.
                const int toUp = c.blue() - bg.blue();
                const int toDown = c.red() - bg.red();
                hits += (up ? toUp > toDown : toDown > toUp) && c != bg ? 1 : 0;
            }
        }
        return hits;
    }

    // The layer is handed a raw pointer into this vector, so the vector must outlive the paint
    // call and not grow during it.
    std::vector<ChartV2Bar> bars;
    ChartPlotGeometry plot;
    ChartViewport viewport;
    ChartTheme theme;
};

TEST_F(ChartTimeBandLayerPaintTest, SpansAndDatesLandInTheirRowsInTheirColours)
{
    ChartTimeBandLayer layer;
    layer.setSource(QStringLiteral("buyback"), {{minute(3), minute(8), 2}});
    // An end of 0 makes a band a single date instead of a span. Here 1 is the sale and 0 the
    // purchase.
    layer.setSource(QStringLiteral("insider"), {{minute(12), 0, 1}, {minute(15), 0, 0}});
    // The span runs from x 35 to x 85, so the pixel checks below at 60 and 120 fall inside it and
    // past its end.
    const QImage image = painted(layer);
    EXPECT_GT(tinted(image, 31, 35, true), 40) << "the buyback bar in its row, in the up colour";
    EXPECT_EQ(tinted(image, 38, 41, true), 0) << "not in the other spans' row";
    EXPECT_GT(tinted(image, 17, 29, false), 3) << "the sale in the down colour";
    EXPECT_GT(tinted(image, 17, 29, true), 3) << "the purchase in the up colour";
    const QColor bg = QColor::fromRgba(theme.bg);
    EXPECT_NE(image.pixelColor(60, 33), bg) << "inside the span";
    EXPECT_EQ(image.pixelColor(120, 33), bg) << "past the span's end";
}

TEST_F(ChartTimeBandLayerPaintTest, BandsOutsideTheBarsOrTheViewAreNotDrawn)
{
    struct Case {
        const char* name;
        TimeBand band;
        int visibleBars;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"a date in view", {minute(5), 0, 0}, 20, true},
        {"a date before the first bar", {minute(-1), 0, 0}, 20, false},
        {"a span that ends before the first bar", {minute(-9), minute(-1), 3}, 20, false},
        {"a span from before the first bar into the bars", {minute(-9), minute(4), 3}, 20, true},
        {"a date past the bars in view", {minute(15), 0, 0}, 10, false},
        {"no bars in view", {minute(5), 0, 0}, 0, false},
    };
    const QImage blank = painted(ChartTimeBandLayer());
    for (const Case& c : cases) {
        // A fresh layer per case keeps an earlier band from making a later image differ from the
        // blank one.
        ChartTimeBandLayer layer;
        layer.setSource(QStringLiteral("inst13f"), {c.band});
        EXPECT_EQ(painted(layer, c.visibleBars) != blank, c.drawn) << c.name;
    }
}

} // namespace
} // namespace veltrane
