/*
 * Fills the given area with the held image, scaled to fit, or with a flat background while there
 * is none.
 */
#include "dom/DomRasterSurface.h"

#include "dom/DomPalette.h"

#include <QPainter>

namespace veltrane {

void DomRasterSurface::paintUnready(QPainter& painter, const QRect& all) const
{
    if (image.isNull())
        painter.fillRect(all, QColor::fromRgba(DomPalette::frameBg));
    else
        painter.drawImage(all, image);
}

} // namespace veltrane
