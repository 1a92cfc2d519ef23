// The chart's raster surface: its damaged part copied to the widget at the device ratio,
// layer images drawn with the view's shift, and pictures rasterised into the spare.
#include "charts/ChartRasterSurface.h"

#include "charts/ChartLayerCache.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRegion>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

ChartRasterSurface rasterSurfaceOf(int width, int height, qreal dpr, QColor colour)
{
    ChartRasterSurface surface;
    surface.width = width;
    surface.height = height;
    surface.dpr = dpr;
    surface.image = QImage(int(width * dpr), int(height * dpr), QImage::Format_RGB32);
    surface.image.setDevicePixelRatio(dpr);
    surface.image.fill(colour);
    return surface;
}

TEST(ChartRasterSurface, BlitsOnlyTheDamagedPartFromDevicePixels)
{
    // Left half red, right half green in device pixels: a blit that read logical
    // coordinates as device ones would take red for the right half.
    ChartRasterSurface surface = rasterSurfaceOf(100, 80, 2.0, Qt::red);
    {
        QPainter painter(&surface.image);
        painter.fillRect(QRectF(50, 0, 50, 80), Qt::green);
    }
    QImage widget(100, 80, QImage::Format_RGB32);
    widget.fill(Qt::black);
    QPainter painter(&widget);
    // Taller than one band of rows.
    surface.blit(painter, QRegion(60, 5, 30, 70));
    painter.end();
    EXPECT_EQ(widget.pixelColor(70, 40), QColor(Qt::green));
    EXPECT_EQ(widget.pixelColor(60, 74), QColor(Qt::green)) << "the last band reaches the region's bottom";
    EXPECT_EQ(widget.pixelColor(59, 40), QColor(Qt::black)) << "outside the damage";
    EXPECT_EQ(widget.pixelColor(70, 75), QColor(Qt::black));
}

TEST(ChartRasterSurface, DrawsALayerImageAtLogicalSizeWithTheShift)
{
    const ChartRasterSurface surface = rasterSurfaceOf(100, 80, 2.0, Qt::black);
    QImage layer(200, 160, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(2.0);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.fillRect(QRectF(10, 10, 10, 10), Qt::red);
    }
    QImage target = surface.image;
    QPainter painter(&target);
    surface.drawLayerImage(painter, layer, 5);
    painter.end();
    // Logical (15..25) after the shift, two device pixels each.
    EXPECT_EQ(target.pixelColor(31, 22), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(29, 22), QColor(Qt::black)) << "the shift moved the layer right";
    EXPECT_EQ(target.pixelColor(49, 22), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(51, 22), QColor(Qt::black));
}

TEST(ChartRasterSurface, RasterisesIntoTheSpareOfItsDeviceSizeOnly)
{
    ChartRasterSurface surface = rasterSurfaceOf(60, 40, 1.5, Qt::black);
    QPicture picture;
    {
        QPainter painter(&picture);
        painter.fillRect(QRectF(0, 0, 20, 20), Qt::red);
    }
    const QSize deviceSize = layerDeviceSize(60, 40, 1.5);
    surface.layerSpare = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
    surface.layerSpare.fill(Qt::blue);
    const uchar* spareMemory = surface.layerSpare.constBits();

    const QImage made = surface.rasterize(picture);
    EXPECT_EQ(made.constBits(), spareMemory) << "the spare's pages were touched on the pool";
    EXPECT_TRUE(surface.layerSpare.isNull());
    EXPECT_EQ(made.size(), deviceSize);
    EXPECT_EQ(made.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(made.pixelColor(50, 50).alpha(), 0) << "the spare's old pixels are gone";

    surface.layerSpare = QImage(10, 10, QImage::Format_ARGB32_Premultiplied);
    const QImage fresh = surface.rasterize(picture);
    EXPECT_EQ(fresh.size(), deviceSize);
    EXPECT_FALSE(surface.layerSpare.isNull()) << "a spare of another size stays";
}

} // namespace
} // namespace veltrane
