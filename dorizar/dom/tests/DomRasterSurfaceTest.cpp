// The raster surface's stand-in frame while no frame of its size can be painted.
#include "dom/DomRasterSurface.h"
#include "dom/DomPalette.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The magenta fill shows up any pixel that paintUnready leaves alone, because the callers compare
// exact colours. The painter is ended before the image is returned and read.
QImage domRasterSurfaceUnready(const DomRasterSurface& surface, const QSize& size)
{
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::magenta);
    QPainter painter(&target);
    surface.paintUnready(painter, QRect(QPoint(0, 0), size));
    painter.end();
    return target;
}

TEST(DomRasterSurfaceTest, BeforeAnyFrameTheBackgroundFillsTheWidget)
{
    const QImage shown = domRasterSurfaceUnready(DomRasterSurface{}, QSize(40, 30));
    for (const QPoint at : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 15)})
        EXPECT_EQ(shown.pixel(at), QColor::fromRgba(DomPalette::frameBg).rgba()) << at.x() << "," << at.y();
}

TEST(DomRasterSurfaceTest, TheLastFrameIsStretchedOverTheNewSize)
{
    DomRasterSurface surface;
    // Half red, half blue, and scaled from 20 by 10 to 40 by 30 below. Pixel (5, 25) then comes
    // from the red half and (35, 2) from the blue one; both lie outside the unscaled frame, so
    // drawing it at its own size would fail.
    surface.image = QImage(20, 10, QImage::Format_ARGB32_Premultiplied);
    surface.image.fill(Qt::red);
    QPainter(&surface.image).fillRect(QRect(10, 0, 10, 10), Qt::blue);
    const QImage shown = domRasterSurfaceUnready(surface, QSize(40, 30));
    EXPECT_EQ(shown.pixel(5, 25), QColor(Qt::red).rgba());
    EXPECT_EQ(shown.pixel(35, 2), QColor(Qt::blue).rgba()) << "the right half of the frame covers the right half";
}

} // namespace
} // namespace veltrane
