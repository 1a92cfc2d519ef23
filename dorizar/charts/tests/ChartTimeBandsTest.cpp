#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"

#include <QImage>

#include <gtest/gtest.h>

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
    ASSERT_GT(c.loadedBars(), 0);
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
    const int top = int(c.plotGeometry().top);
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
    EXPECT_TRUE(c.timeBands().isEmpty());
    EXPECT_EQ(shot(), plain);
}

} // namespace
} // namespace veltrane
