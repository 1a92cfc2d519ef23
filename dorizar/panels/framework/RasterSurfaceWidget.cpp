/*
 * Keeps an image at the widget's size, has the subclass draw into it on each paint, and copies it
 * to the widget.
 */
#include "panels/framework/RasterSurfaceWidget.h"

#include <QPainter>

namespace veltrane {

void RasterSurfaceWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    surfaceWidth = width();
    surfaceHeight = height();
    if (surfaceWidth < 1 || surfaceHeight < 1) {
        surface = QImage();
        return;
    }
    // A new QImage holds undefined pixels, so paintSurface must write the whole area.
    surface = QImage(surfaceWidth, surfaceHeight, QImage::Format_ARGB32_Premultiplied);
}

void RasterSurfaceWidget::paintEvent(QPaintEvent* /*event*/)
{
    if (surface.isNull() || surfaceWidth <= 0 || surfaceHeight <= 0)
        return;
    paintSurface();
    if (surface.constBits())
        QPainter(this).drawImage(0, 0, surface);
}

} // namespace veltrane
