// The tape-ahead marker: a dashed box at the last trade's height by the price axis, drawn
// only while the last trade sits inside the range shown.
#include "charts/ChartTapeAheadMarker.h"

#include "ChartOwnerFixture.h"

#include "charts/ChartViewport.h"
#include "ui/ChartTheme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace veltrane {
namespace {

constexpr uint32_t kTapeAheadAccent = 0xFF20E040u;

// Pixels of the accent's hue in the rows of `top..bottom` right of `left`.
int tapeAheadInkIn(const QImage& image, int left, int top, int bottom)
{
    int ink = 0;
    for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y) {
        for (int x = left; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 60 && c.green() > c.red() * 2)
                ++ink;
        }
    }
    return ink;
}

QImage tapeAheadPainted(double lastPrice, double low, double high)
{
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    ChartViewState view;
    ChartPlotGeometry plot;
    plot.left = 0;
    plot.top = 0;
    plot.width = 340;
    plot.height = 300;
    const ChartViewport vp = makeViewport(view, plot, low, high);
    ChartTheme theme;
    theme.accent = kTapeAheadAccent;
    QPainter painter(&image);
    ChartTapeAheadMarker::paint(painter, vp, 340.0f, lastPrice, low, high, theme);
    painter.end();
    return image;
}

TEST(ChartTapeAheadMarker, MarksTheLastTradeByThePriceAxis)
{
    testing_support::chartTestApp();
    // 100..110 over 300 px: 105 sits at y 150.
    const QImage image = tapeAheadPainted(105.0, 100.0, 110.0);
    EXPECT_GT(tapeAheadInkIn(image, 314, 143, 157), 0) << "the box by the axis";
    EXPECT_EQ(tapeAheadInkIn(image, 314, 0, 130), 0) << "nowhere else near the axis";
    EXPECT_EQ(tapeAheadInkIn(image, 314, 170, 299), 0);
    EXPECT_GT(tapeAheadInkIn(image, 0, 130, 145), 0) << "the words left of the box";
}

TEST(ChartTapeAheadMarker, DrawsNothingForAPriceOutsideTheRangeOrNone)
{
    testing_support::chartTestApp();
    for (const double price : {0.0, 99.0, 100.0, 110.0, 111.0}) {
        const QImage image = tapeAheadPainted(price, 100.0, 110.0);
        EXPECT_EQ(tapeAheadInkIn(image, 0, 0, 299), 0) << price;
    }
}

} // namespace
} // namespace veltrane
