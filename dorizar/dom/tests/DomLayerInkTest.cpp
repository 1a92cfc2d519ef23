// The row layer's ink map on its own: what a scan finds beside the opaque band, a partial
// rescan, and a layer or band it no longer knows.
#include "dom/DomLayerInk.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

QImage blankLayer(int width = 300, int height = 100)
{
    // A QImage made from a size starts with undefined pixels, so without the fill stray alpha
    // could pass for ink.
    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    return layer;
}

void ink(QImage& layer, int x, int y)
{
    layer.setPixel(x, y, 0xff102030u);
}

const QRect kBand(100, 10, 100, 80); // x 100..199, y 10..89

TEST(DomLayerInkTest, FindsTheInkBesideTheBandAndNothingInIt)
{
    QImage layer = blankLayer();
    ink(layer, 20, 30);
    ink(layer, 250, 40);
    ink(layer, 150, 50); // in the band: copied whole, never blended
    ink(layer, 100, 60);
    ink(layer, 199, 70);
    DomLayerInk map;
    map.scan(layer, kBand, 0, layer.height());
    EXPECT_TRUE(map.knows(layer, kBand));
    // The two-point QRect includes both corners. Had the band's pixels counted, the one at (199,
    // 70) would pull the bottom from 40 down to 70.
    EXPECT_EQ(map.inkIn(layer.rect()), QRect(QPoint(20, 30), QPoint(250, 40)));
    EXPECT_EQ(map.inkIn(QRect(0, 0, 100, 100)), QRect(20, 30, 1, 1));
    EXPECT_TRUE(map.inkIn(QRect(0, 60, 300, 40)).isEmpty());
}

TEST(DomLayerInkTest, OffTheBandsLinesTheWholeLineCounts)
{
    QImage layer = blankLayer();
    ink(layer, 150, 95);
    DomLayerInk map;
    map.scan(layer, kBand, 0, layer.height());
    EXPECT_EQ(map.inkIn(layer.rect()), QRect(150, 95, 1, 1));
}

TEST(DomLayerInkTest, APartialRescanSeesOnlyItsLines)
{
    QImage layer = blankLayer();
    DomLayerInk map;
    map.scan(layer, kBand, 0, layer.height());
    ink(layer, 10, 20);
    ink(layer, 10, 70);
    map.scan(layer, kBand, 15, 25);
    EXPECT_EQ(map.inkIn(layer.rect()), QRect(10, 20, 1, 1)) << "line 70 is not rescanned";
}

TEST(DomLayerInkTest, AnotherBandOrHeightIsRescannedWhole)
{
    QImage layer = blankLayer();
    DomLayerInk map;
    map.scan(layer, kBand, 0, layer.height());
    ink(layer, 10, 70);
    const QRect otherBand(0, 0, 50, 50);
    EXPECT_FALSE(map.knows(layer, otherBand));
    map.scan(layer, otherBand, 0, 1);
    EXPECT_TRUE(map.knows(layer, otherBand));
    EXPECT_EQ(map.inkIn(layer.rect()), QRect(10, 70, 1, 1)) << "a band it did not know: every line";

    QImage taller = blankLayer(300, 120);
    ink(taller, 5, 110);
    // The width and band are unchanged; the 20 extra lines alone make the layer unknown.
    EXPECT_FALSE(map.knows(taller, otherBand));
    map.scan(taller, otherBand, 0, 1);
    EXPECT_EQ(map.inkIn(taller.rect()), QRect(5, 110, 1, 1));
}

} // namespace
} // namespace veltrane
