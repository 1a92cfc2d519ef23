// The kept painting of the study panes and legend: drawn again while its key holds, painted
// anew for a new key, ratio or path, and straight through while the view moves.
#include "charts/ChartCachedPaint.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Logical coordinates. The box covers 4 to 13 on both axes, well inside the widget, so there is
// white around it to check.
constexpr QRect kCachedPaintWidget(0, 0, 40, 30);
constexpr QRect kCachedPaintBox(4, 4, 10, 10);

// Counts its calls and fills the box red.
struct CachedPaintCounter {
    // Running total over every painter handed out by this counter, so a test can tell a fresh
    // painting from a kept one.
    int calls = 0;
    ChartCachedPaint::Paint paint()
    {
        // The callable holds a pointer to this counter, which therefore has to outlive each draw
        // that may call it.
        return [this](QPainter& p) {
            ++calls;
            p.fillRect(kCachedPaintBox, Qt::red);
        };
    }
};

// What one draw leaves on a fresh white target at the given ratio.
QImage cachedPaintDraw(ChartCachedPaint& cache, uint64_t key, bool gpu, qreal ratio, CachedPaintCounter& counter)
{
    // The image is sized in physical pixels, 80 x 60 at a ratio of 2, while the ratio set on it
    // lets the painter go on working in logical coordinates.
    QImage target(kCachedPaintWidget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    // A new image has undefined contents; the white also shows whether anything was painted
    // outside the box.
    target.fill(Qt::white);
    QPainter painter(&target);
    cache.draw(painter, key, {kCachedPaintWidget, ratio, gpu}, counter.paint());
    // Painting has to end before the image is handed out and read.
    painter.end();
    return target;
}

bool cachedPaintBoxRed(const QImage& image)
{
    // pixel() takes physical coordinates, so both points are scaled: the centre (8, 8) becomes
    // (16, 16) at a ratio of 2, and (30, 25) becomes (60, 50).
    const qreal ratio = image.devicePixelRatio();
    const QPoint inside = (kCachedPaintBox.center() * ratio);
    const QPoint outside = QPoint(30, 25) * ratio;
    return image.pixel(inside) == qRgb(255, 0, 0) && image.pixel(outside) == qRgb(255, 255, 255);
}

TEST(ChartCachedPaintTest, WhatIsKeptIsDrawnWhileTheKeyHoldsOnEitherPath)
{
    for (const bool gpu : {false, true}) {
        SCOPED_TRACE(gpu ? "GPU path" : "raster path");
        ChartCachedPaint cache;
        CachedPaintCounter counter;
        EXPECT_TRUE(cachedPaintBoxRed(cachedPaintDraw(cache, 7, gpu, 1.0, counter)));
        EXPECT_EQ(counter.calls, 1);
        EXPECT_EQ(cache.key(), 7u);
        // The GPU path keeps a picture and the raster path an image, never both.
        EXPECT_EQ(cache.holdsPicture(), gpu);
        EXPECT_EQ(cache.holdsImage(), !gpu);

        // The target is new and white, so red in the box without another call can have come from
        // nowhere but the cache.
        EXPECT_TRUE(cachedPaintBoxRed(cachedPaintDraw(cache, 7, gpu, 1.0, counter))) << "drawn from what was kept";
        EXPECT_EQ(counter.calls, 1);

        EXPECT_TRUE(cachedPaintBoxRed(cachedPaintDraw(cache, 8, gpu, 1.0, counter)));
        EXPECT_EQ(counter.calls, 2) << "a new key paints anew";
        EXPECT_EQ(cache.key(), 8u);
    }
}

TEST(ChartCachedPaintTest, ANewRatioOrPathPaintsAnewAndOnlyOneIsKept)
{
    struct Step {
        const char* name;
        bool gpu;
        qreal ratio;
        // Total calls since the first step, not calls made by this step: the steps share one cache
        // and one counter.
        int calls;
    };
    // The key stays 7 throughout, so ratio and path are the sole reasons to paint again. The last
    // step returns to raster at 2.0, which was kept earlier, and still paints: going onto the GPU
    // path had dropped that image.
    const Step steps[] = {
        {"first raster", false, 1.0, 1},
        {"same again", false, 1.0, 1},
        {"the surface's ratio changed", false, 2.0, 2},
        {"same ratio again", false, 2.0, 2},
        {"onto the GPU path", true, 2.0, 3},
        {"same again on the GPU", true, 2.0, 3},
        {"back to raster", false, 2.0, 4},
    };
    ChartCachedPaint cache;
    CachedPaintCounter counter;
    for (const Step& step : steps) {
        const QImage drawn = cachedPaintDraw(cache, 7, step.gpu, step.ratio, counter);
        EXPECT_TRUE(cachedPaintBoxRed(drawn)) << step.name;
        EXPECT_EQ(counter.calls, step.calls) << step.name;
        EXPECT_NE(cache.holdsPicture(), cache.holdsImage()) << step.name << ": exactly one is kept";
        EXPECT_EQ(cache.holdsPicture(), step.gpu) << step.name;
    }
}

// A surface not made yet reports no ratio: the kept image is rendered at 1, not at 0.
TEST(ChartCachedPaintTest, ATargetWithoutARatioPaintsAtOne)
{
    const struct {
        qreal ratio;
        qreal kept;
    } cases[] = {{0, 1}, {-1, 1}, {1, 1}, {2, 2}, {1.5, 1.5}};
    for (const auto& c : cases) {
        // Zero and negative ratios become 1, while a fractional one such as 1.5 passes through
        // unrounded.
        const ChartCachedPaint::Target target = ChartCachedPaint::Target::of(QRect(0, 0, 40, 20), c.ratio, true);
        EXPECT_EQ(target.ratio, c.kept) << c.ratio;
        EXPECT_EQ(target.rect, QRect(0, 0, 40, 20));
        EXPECT_TRUE(target.gpu);
    }
}

TEST(ChartCachedPaintTest, AMovingViewPaintsThroughAndTheNextStillFramePaintsAnew)
{
    ChartCachedPaint cache;
    CachedPaintCounter counter;
    // Fills the cache under key 7, so that there is something for the uncached draw to invalidate.
    cachedPaintDraw(cache, 7, false, 1.0, counter);

    QImage target(kCachedPaintWidget.size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    cache.drawUncached(painter, counter.paint());
    painter.end();
    EXPECT_TRUE(cachedPaintBoxRed(target));
    EXPECT_EQ(counter.calls, 2);
    // Painting through also forgets the key; otherwise the next still frame with key 7 would show
    // the painting from before the move.
    EXPECT_EQ(cache.key(), ChartCachedPaint::kNoKey);

    EXPECT_TRUE(cachedPaintBoxRed(cachedPaintDraw(cache, 7, false, 1.0, counter)));
    EXPECT_EQ(counter.calls, 3) << "the key it held before the move no longer serves";
    EXPECT_EQ(cache.key(), 7u);
}

} // namespace
} // namespace veltrane
