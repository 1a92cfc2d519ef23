// The row layer's blit on its own: the band copied whole, only the ink beside it blended,
// the copied band the background leaves out, and a scrolled layer clipped to the rows.
#include "dom/DomRowLayer.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace veltrane {
namespace {

constexpr QRgb kFrameFill = 0xff203040u;
constexpr QRgb kHalfRed = 0x80800000u; // premultiplied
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

} // namespace
} // namespace veltrane
