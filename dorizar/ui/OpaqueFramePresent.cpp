#include "ui/OpaqueFramePresent.h"

#include <algorithm>

namespace veltrane {

namespace {

// A tall copy that does go through the general blend is handed to worker threads, which
// costs more than it saves.
constexpr int kPresentBandRows = 64;

} // namespace

void presentOpaqueFrame(QPainter& painter, const QImage& frame, const QRegion& region)
{
    if (frame.isNull())
        return;
    QImage opaque = frame;
    if (frame.format() == QImage::Format_ARGB32_Premultiplied) {
        // The same bytes, read as opaque: a view, not a copy.
        opaque = QImage(frame.constBits(), frame.width(), frame.height(), frame.bytesPerLine(), QImage::Format_RGB32);
        opaque.setDevicePixelRatio(frame.devicePixelRatio());
    }
    const qreal ratio = frame.devicePixelRatio();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& damaged : region) {
        for (int top = damaged.top(); top <= damaged.bottom(); top += kPresentBandRows) {
            const QRect band(damaged.left(), top, damaged.width(), std::min(kPresentBandRows, damaged.bottom() + 1 - top));
            // A clip of one rectangle lets the engine copy; the paint event's own clip may
            // be a region with holes.
            painter.setClipRect(band);
            painter.drawImage(QRectF(band), opaque,
                              QRectF(band.x() * ratio, band.y() * ratio, band.width() * ratio, band.height() * ratio));
        }
    }
    painter.restore();
}

} // namespace veltrane
