#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

class ChartTimeBandsTest : public ChartOwnerFixture {
protected:
    // The shown chart with fifty minute bars, painted once more.
    QImage shot()
    {
        settle();
        return chart->grab().toImage();
    }
};

// How much more of one channel than of the other a pixel gained between two frames.
struct PixelGain {
    int red = 0;
    int blue = 0;
};

PixelGain gainAt(const QImage& before, const QImage& after, int x, int y)
{
    const QColor a = before.pixelColor(x, y);
    const QColor b = after.pixelColor(x, y);
    return {b.red() - a.red(), b.blue() - a.blue()};
}

TEST_F(ChartTimeBandsTest, SpansAndDatesAreDrawnInTheirRowsInTheirColours)
{
    ChartCanvasV3& c = makeChart();
    c.resize(640, 400);
    c.show();
    const BarSeries series;
    loadBars(series);
    ASSERT_GT(c.parts().workspaceBuild.loadedBars(), 0);
    // The first frame paints the chrome, the later ones blit it from its image.
    shot();
    c.invalidateLayers();
    const QImage plain = shot();

    // A span that ends before the first bar and a date before it: nothing to draw.
    c.setSourceTimeBands(QStringLiteral("inst13f"), {{series.timeMsOf(0) - 500'000, series.timeMsOf(0) - 1, 3}});
    c.setSourceTimeBands(QStringLiteral("insider"), {{series.timeMsOf(0) - 1, 0, 1}});
    EXPECT_EQ(shot(), plain);

    // A buyback over bars 10 to 20 and an insider sale at bar 30.
    c.setSourceTimeBands(QStringLiteral("buyback"), {{series.timeMsOf(10), series.timeMsOf(20), 2}});
    c.setSourceTimeBands(QStringLiteral("insider"), {{series.timeMsOf(30), 0, 1}});
    const QImage marked = shot();
    ASSERT_EQ(plain.size(), marked.size());

    const qreal dpr = marked.devicePixelRatio();
    const int top = int(c.parts().plotGeometry.top);
    const auto changedRows = [&](int fromRow, int toRow, bool bluer) {
        int hits = 0;
        for (int y = int((top + fromRow) * dpr); y <= int((top + toRow) * dpr); ++y) {
            for (int x = 0; x < marked.width(); ++x) {
                if (plain.pixel(x, y) == marked.pixel(x, y))
                    continue;
                const PixelGain gain = gainAt(plain, marked, x, y);
                hits += (bluer ? gain.blue > gain.red : gain.red > gain.blue) ? 1 : 0;
            }
        }
        return hits;
    };
    EXPECT_GT(changedRows(31, 35, true), 20) << "the buyback bar in the up colour";
    EXPECT_GT(changedRows(17, 22, false), 3) << "the sale marker in the down colour";

    // Everything drawn stays in the band rows.
    for (int y = 0; y < marked.height(); ++y) {
        const int logicalRow = int(y / dpr) - top;
        if (logicalRow >= 14 && logicalRow <= 44)
            continue;
        for (int x = 0; x < marked.width(); ++x)
            ASSERT_EQ(plain.pixel(x, y), marked.pixel(x, y)) << "x " << x << " y " << y;
    }

    // Removing the sources brings the plain frame back.
    for (const char* source : {"buyback", "insider", "inst13f"})
        c.setSourceTimeBands(QLatin1String(source), {});
    EXPECT_TRUE(c.parts().timeBandLayer.bands().isEmpty());
    EXPECT_EQ(shot(), plain);
}

TEST_F(ChartTimeBandsTest, ASourceReplacesItsBandsAndAnEmptyListRemovesThemOnce)
{
    ChartCanvasV3& c = makeChart();
    struct Step {
        const char* name;
        const char* source;
        QList<TimeBand> bands;
        QList<TimeBand> merged;
        bool repaints;
    };
    const std::vector<Step> steps = {
        {"insider first", "insider", {{100, 0, 0}}, {{100, 0, 0}}, true},
        {"insider again keeps only the second", "insider", {{200, 0, 1}}, {{200, 0, 1}}, true},
        {"a buyback sorts before the insider", "buyback", {{10, 20, 2}}, {{10, 20, 2}, {200, 0, 1}}, true},
        {"empty removes insider", "insider", {}, {{10, 20, 2}}, true},
        {"empty again does nothing", "insider", {}, {{10, 20, 2}}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const uint64_t generation = c.parts().overlays.trading.generation();
        c.setSourceTimeBands(QLatin1String(step.source), step.bands);
        EXPECT_EQ(c.parts().timeBandLayer.bands(), step.merged);
        EXPECT_EQ(c.parts().overlays.trading.generation(), generation + (step.repaints ? 1 : 0));
    }
}

TEST_F(ChartTimeBandsTest, MarksSitAtTheirTimeInsideTheBarAndShortSpansKeepTwoPixels)
{
    ChartCanvasV3& c = makeChart();
    c.resize(640, 400);
    c.show();
    const BarSeries series;
    loadBars(series);
    settle();
    c.grab();
    const ChartViewport vp
        = c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
    const float top = c.parts().plotGeometry.top;
    // A purchase 30 s into bar 20 (its centre) and a one-second buyback inside bar 30.
    c.setSourceTimeBands(QStringLiteral("insider"), {{series.timeMsOf(20) + 30'000, 0, 0}});
    c.setSourceTimeBands(QStringLiteral("buyback"), {{series.timeMsOf(30) + 10'000, series.timeMsOf(30) + 11'000, 2}});
    QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb bg = c.parts().look.theme.bg | 0xFF000000u;
    image.fill(bg);
    {
        QPainter painter(&image);
        c.paintTimeBands(painter);
    }
    // The purchase's stem runs through its bar's centre, from 6 above the row to 3 below.
    const float x = vp.barToX(20);
    EXPECT_NE(image.pixel(int(x), int(top + 24 + 1)), bg);
    EXPECT_EQ(image.pixel(int(x - 4), int(top + 24 + 1)), bg);
    // The buyback is 2 px wide from 10 s into bar 30, with an end tick each side.
    const float start = vp.barToX(30) + (10.0f / 60.0f - 0.5f) * vp.barWidth;
    int inked = 0;
    for (int px = int(start) - 3; px <= int(start) + 6; ++px)
        inked += image.pixel(px, int(top + 33)) != bg ? 1 : 0;
    EXPECT_GE(inked, 2);
    EXPECT_LE(inked, 5) << "a short span stays a short bar";
    EXPECT_NE(image.pixel(int(start), int(top + 33 + 3)), bg) << "the start tick";
}

} // namespace
} // namespace veltrane
