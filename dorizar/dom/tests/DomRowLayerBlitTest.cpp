// The row layer on its own: the band copied whole, only the ink beside it blended, the
// copied band the background leaves out, a scrolled layer clipped to the rows, and the rows
// a layer is painted from.
#include "dom/DomRowLayer.h"
#include "marketdata/DepthBook.h"

#include "DomRowGridFixture.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace veltrane {
namespace {

constexpr QRgb kFrameFill = 0xff203040u;
// Alpha and red are both 0x80, so source-over blending on the frame fill would give an opaque
// pixel with red near 0x90. An exact match with this value therefore tells a copy from a blend.
constexpr QRgb kHalfRed = 0x80800000u; // premultiplied
// Covers x 20 to 69 and y 10 to 49. QRect's right() and bottom() are inclusive, which is why the
// fill loops use <=.
const QRect kLayerBand(20, 10, 50, 40);

DomRowLayer layerWithBandAndInk()
{
    DomRowLayer layer;
    layer.surface = QImage(100, 60, QImage::Format_ARGB32_Premultiplied);
    layer.surface.fill(Qt::transparent);
    for (int y = kLayerBand.top(); y <= kLayerBand.bottom(); ++y)
        for (int x = kLayerBand.left(); x <= kLayerBand.right(); ++x)
            layer.surface.setPixel(x, y, kHalfRed);
    layer.surface.setPixel(5, 5, 0xffffffffu);
    layer.opaqueBand = kLayerBand;
    // Runs after the last setPixel, so the white pixel at (5, 5), outside the band, is already on
    // the surface being scanned.
    layer.ink.scan(layer.surface, layer.opaqueBand, 0, layer.surface.height());
    layer.image = layer.surface;
    return layer;
}

QImage frameFilled()
{
    QImage frame(100, 60, QImage::Format_ARGB32_Premultiplied);
    frame.fill(kFrameFill);
    return frame;
}

TEST(DomRowLayerBlitTest, InTheViewportTheBandIsCopiedAndOnlyTheInkBesideItBlended)
{
    DomRowLayer layer = layerWithBandAndInk();
    QImage frame = frameFilled();
    {
        QPainter painter(&frame);
        layer.blit(painter, QRectF(0, 0, 100, 60), true, 0, false);
    }
    EXPECT_EQ(frame.pixel(30, 20), kHalfRed) << "copied, not blended over the frame";
    EXPECT_EQ(frame.pixel(5, 5), 0xffffffffu);
    EXPECT_EQ(frame.pixel(90, 50), kFrameFill) << "zero pixels leave the frame as it is";
    EXPECT_EQ(layer.blitY, 0);
}

TEST(DomRowLayerBlitTest, TheCopiedBandIsTheBandWithinTheRowsInTheViewportOnly)
{
    const DomRowLayer layer = layerWithBandAndInk();
    EXPECT_EQ(layer.copiedBand(QRectF(0, 0, 100, 60), true), kLayerBand);
    EXPECT_EQ(layer.copiedBand(QRectF(0, 20, 100, 10), true), QRect(20, 20, 50, 10));
    EXPECT_TRUE(layer.copiedBand(QRectF(0, 0, 100, 60), false).isEmpty());
    EXPECT_TRUE(DomRowLayer{}.copiedBand(QRectF(0, 0, 100, 60), true).isEmpty()) << "no layer, nothing copied";
}

TEST(DomRowLayerBlitTest, AScrolledLayerGoesAtItsYClippedToTheRows)
{
    DomRowLayer layer = layerWithBandAndInk();
    QImage frame = frameFilled();
    {
        QPainter painter(&frame);
        layer.blit(painter, QRectF(0, 15, 100, 25), false, -5, false);
    }
    // The band's lines 10 to 49 land on frame lines 5 to 44; the rows are lines 15 to 39.
    EXPECT_EQ(layer.blitY, -5);
    EXPECT_EQ(frame.pixel(30, 14), kFrameFill) << "above the rows";
    EXPECT_NE(frame.pixel(30, 15), kFrameFill);
    EXPECT_NE(frame.pixel(30, 39), kFrameFill);
    EXPECT_EQ(frame.pixel(30, 40), kFrameFill) << "below the rows";
}


TEST(DomRowLayerBlitTest, AScrolledLayersRowsCarryTheBookAboutItsOwnScroll)
{
    DomRowGrid grid = esRowGrid();
    DomBookMemory book;
    std::vector<DomRow> rows;
    book.take({{4500.0, 12}}, {{4500.25, 5}}, {4500.0, 4500.125, 0.25, 0.25, true, false, 1000}, grid, rows);
    grid.swapRows(rows);

    DomRowLayer layer;
    layer.snapshotRows(grid, book, 60, true, 60, 20);
    EXPECT_EQ(layer.rowSnapshot, grid.rows()) << "the viewport is the grid's rows";

    layer.scrollTicks = 3;
    layer.snapshotRows(grid, book, 100, false, 60, 20);
    // Fatal on a mismatch, because the indexed reads below need these rows. The 100 are 60 in view
    // plus 20 spare at each end.
    ASSERT_EQ(layer.rowSnapshot.size(), 100u);
    // Row 0 is 30 rows, the scroll and the spare rows above the anchor.
    EXPECT_DOUBLE_EQ(layer.rowSnapshot[0].price, 4500.0 + (30 + 3 + 20) * 0.25);
    EXPECT_DOUBLE_EQ(layer.rowSnapshot[53].price, 4500.0);
    EXPECT_EQ(layer.rowSnapshot[53].bidSize, 12u);
    EXPECT_EQ(layer.rowSnapshot[53].bidPeak, 12u);
    // One row above the bid is 4500.25, the ask level given to the book.
    EXPECT_EQ(layer.rowSnapshot[52].askSize, 5u);
}

} // namespace
} // namespace veltrane
