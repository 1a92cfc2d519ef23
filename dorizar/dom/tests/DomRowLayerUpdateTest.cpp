// The row layer bringing itself up to date for a frame on its own: where it is placed for
// the view's scroll, when it paints (whole, not at all, the pool's image taken when it
// fits) and where a scrolled layer is blitted.
#include "dom/DomRowLayer.h"
#include "dom/LadderTextImages.h"

#include "DomRowGridFixture.h"
#include "DomTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// Drives a row layer through whole updates and reads the outcome from its paint counter, its
// surface and its blit position. The rig owns what an update reads and changes, so validity, the
// spare image and the painted surface carry over from one update to the next. Placement is worked
// out from the layout and the grid's scroll, then handed to the update or the blit. The frame
// image only receives the drawing, and its pixels are not checked.
constexpr int kRowLayerUpdateW = 600;
constexpr int kRowLayerUpdateH = 700;

struct DomRowLayerUpdateRig {
    // Members are built before this body runs, so nothing in their constructors can count on
    // domTestApp() having been called.
    DomRowLayerUpdateRig()
    {
        testing_support::domTestApp();
        layout = computeDomFrameLayout(kRowLayerUpdateW, kRowLayerUpdateH, DomLayoutFlags{});
        // The grid takes its row count from the layout, which is why the layer's snapshot can be
        // compared with layout.rows later.
        grid = esRowGrid(layout.rows);
        grid.setBookTick(0.25);
        grid.setRowGeometry(layout.rowsTop, layout.rowH);
    }

    // One frame's update onto a frame image, as the ladder's frame runs it.
    void update()
    {
        const DomRowCells::Inputs in{layout,   scales,   grid,           prints, quote, constants,
                                     settings, snapshot, kRowLayerUpdateW, false};
        QImage frame(kRowLayerUpdateW, kRowLayerUpdateH, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        // Placement is worked out anew on each call, so a setScroll() on the rig's grid takes
        // effect at the next update.
        layer.update(painter, DomRowLayer::placementFor(layout, grid, kRowLayerUpdateH),
                     {cells, images, in, book, valid, spare, lastRebuildMs, lastPaintMs, nullptr});
    }

    DomFrameLayout layout;
    DomRowGrid grid;
    DomRowScales scales;
    DomPrintMemory prints;
    DomBookQuote quote;
    DomSymbolConstants constants;
    DomLadderSettings settings;
    DomPaintSnapshot snapshot;
    DomBookMemory book;
    DomLayerValidity valid;
    QImage spare;
    int64_t lastRebuildMs = 0;
    // Starts below zero so that a paint taking 0 ms can still be told from no paint at all.
    int64_t lastPaintMs = -1;
    DomRowLayer layer;
    LadderTextImages images;
    DomRowCells cells;
};

TEST(DomRowLayerUpdateTest, TheViewportAloneWhileUnscrolledElseTheSpareRowsAbout)
{
    const DomFrameLayout layout = computeDomFrameLayout(kRowLayerUpdateW, kRowLayerUpdateH, DomLayoutFlags{});
    ASSERT_GT(layout.rows, 0);
    struct Case {
        const char* name;
        int ticks;
        double frac;
        bool viewport;
        bool scrolling;
    };
    // A scroll by whole rows leaves no fraction: the layer needs its spare rows but does not count
    // as scrolling. Half a row sets scrolling and gives a scrollPx of half the row height, 10 px
    // for a 20 px row.
    const Case cases[] = {
        {"unscrolled", 0, 0, true, false},
        {"scrolled by whole rows", 3, 0, false, false},
        {"part of a row into a scroll", 0, 0.5, false, true},
    };
    for (const Case& c : cases) {
        // A fresh grid for each case keeps one case's scroll out of the next.
        DomRowGrid grid = esRowGrid(layout.rows);
        grid.setScroll(c.ticks, c.frac);
        const DomRowLayer::Placement p = DomRowLayer::placementFor(layout, grid, kRowLayerUpdateH);
        EXPECT_EQ(p.viewport, c.viewport) << c.name;
        EXPECT_EQ(p.scrolling, c.scrolling) << c.name;
        EXPECT_DOUBLE_EQ(p.scrollPx, c.frac * layout.rowH) << c.name;
        if (c.viewport) {
            EXPECT_EQ(p.rows, layout.rows) << c.name;
            EXPECT_EQ(p.height, kRowLayerUpdateH) << c.name;
            EXPECT_FLOAT_EQ(p.top, layout.rowsTop) << c.name;
        } else {
            EXPECT_EQ(p.rows, layout.rows + 2 * DomRowLayer::kSpareRows) << c.name;
            // The height rounds up and adds one pixel: 23 rows of 20.5 px make 471.5, so 472 + 1 =
            // 473.
            EXPECT_EQ(p.height, int(std::ceil(float(p.rows) * layout.rowH)) + 1) << c.name;
            EXPECT_FLOAT_EQ(p.top, 0) << c.name;
        }
    }
}

TEST(DomRowLayerUpdateTest, PaintsOnceTakingThePoolsImageThenOnlyWhenInvalidated)
{
    DomRowLayerUpdateRig rig;
    rig.spare = QImage(kRowLayerUpdateW, kRowLayerUpdateH, QImage::Format_ARGB32_Premultiplied);
    // constBits() does not detach the image, so this address stays that of the pool's buffer and
    // can identify it after the update.
    const uchar* sparePixels = rig.spare.constBits();
    rig.update();
    EXPECT_EQ(rig.layer.paintCount, 1u);
    EXPECT_TRUE(rig.valid);
    // The address check below would also hold for an implicitly shared copy. The null spare shows
    // that the pool really gave the image up.
    EXPECT_TRUE(rig.spare.isNull()) << "the pool's image of the layer's size is taken";
    EXPECT_EQ(rig.layer.surface.constBits(), sparePixels);
    EXPECT_GE(rig.lastPaintMs, 0);
    EXPECT_EQ(rig.layer.rowSnapshot.size(), size_t(rig.layout.rows));

    rig.update();
    EXPECT_EQ(rig.layer.paintCount, 1u) << "nothing moved, nothing is painted";

    // Clearing the flag is the one change between the two updates, so the second paint can come
    // from nothing else.
    rig.valid = false;
    rig.update();
    EXPECT_EQ(rig.layer.paintCount, 2u);
    EXPECT_TRUE(rig.valid);
}

TEST(DomRowLayerUpdateTest, APoolImageOfAnotherSizeIsNotPaintedInto)
{
    DomRowLayerUpdateRig rig;
    // The image has the right format but the wrong size, so the layer has to end up with a surface
    // of its own at the full 600 by 700.
    rig.spare = QImage(10, 10, QImage::Format_ARGB32_Premultiplied);
    const uchar* sparePixels = rig.spare.constBits();
    rig.update();
    EXPECT_NE(rig.layer.surface.constBits(), sparePixels);
    EXPECT_EQ(rig.layer.surface.size(), QSize(kRowLayerUpdateW, kRowLayerUpdateH));
}

TEST(DomRowLayerUpdateTest, AScrolledLayerIsBlittedWhereTheScrollSinceItsPaintPutsIt)
{
    DomRowLayerUpdateRig rig;
    rig.grid.setScroll(5, 0.25);
    rig.update();
    // The layer remembers the whole rows of scroll it was painted at. The blit below depends on
    // it, as it shifts by the difference, 7 - 5 = 2 rows.
    ASSERT_EQ(rig.layer.scrollTicks, 5);
    const DomRowLayer::Placement p = DomRowLayer::placementFor(rig.layout, rig.grid, kRowLayerUpdateH);
    QImage frame(kRowLayerUpdateW, kRowLayerUpdateH, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    // Two rows further since the layer was painted.
    rig.layer.blitOnto(painter, rig.layout, 7, p, kRowLayerUpdateW);
    // At an unchanged scroll the surface would start kSpareRows above rowsTop. Two further rows
    // bring it down by two row heights, and the quarter row adds its own part: with 20 px rows
    // that is 40 + 5 = 45 px lower. The sum is done in double, because the check allows almost no
    // rounding difference.
    const double expected =
        rig.layout.rowsTop - (DomRowLayer::kSpareRows - 2) * double(rig.layout.rowH) + 0.25 * rig.layout.rowH;
    EXPECT_DOUBLE_EQ(rig.layer.blitY, expected);
}

} // namespace
} // namespace veltrane
