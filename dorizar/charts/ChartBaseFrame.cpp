/*
 * Keeps a chart surface's pixels in an image of its own and later puts parts of them back.
 * restoreInto reads what the last keep stored, so a full render has to call keep before a live
 * pass relies on it. Both prefer raw memory copies, which need identical layouts, and otherwise
 * fall back on QImage or QPainter.
 */
#include "charts/ChartBaseFrame.h"

#include <QPainter>
#include <QRegion>

#include <cmath>
#include <cstring>
#include <utility>

namespace veltrane {

namespace {

bool sameLayout(const QImage& a, const QImage& b)
{
    return a.size() == b.size() && a.format() == b.format() && a.bytesPerLine() == b.bytesPerLine();
}

} // namespace

void ChartBaseFrame::keep(const QImage& surface, QImage& spare)
{
    // A deep copy: the painter still writes into the surface's buffer. Into the last
    // base's memory when it has the surface's layout: a fresh copy faults in every page of
    // a chart-sized image at each full render.
    const auto laidOutAsSurface = [&surface](const QImage& image) {
        // bits() on a shared image would first duplicate its old pixels, so a shared one does not
        // qualify for reuse.
        return sameLayout(image, surface) && image.isDetached();
    };
    if (!laidOutAsSurface(image_) && laidOutAsSurface(spare))
        image_ = std::exchange(spare, QImage());
    if (!laidOutAsSurface(image_)) {
        image_ = surface.copy();
        return;
    }
    std::memcpy(image_.bits(), surface.constBits(), size_t(surface.sizeInBytes()));
    // memcpy moves the pixels alone; the ratio has to be carried over separately.
    image_.setDevicePixelRatio(surface.devicePixelRatio());
}

void ChartBaseFrame::restoreInto(QImage& surface, const QRegion& region, qreal dpr) const
{
    if (!sameLayout(image_, surface)) {
        QPainter surfacePainter(&surface);
        // Source mode replaces the pixels, alpha included, where the default mode would blend the
        // base over the live marks.
        surfacePainter.setCompositionMode(QPainter::CompositionMode_Source);
        surfacePainter.setClipRegion(region);
        surfacePainter.drawImage(QPointF(0, 0), image_);
        return;
    }
    const QRect bounds(QPoint(0, 0), surface.size());
    const qsizetype stride = surface.bytesPerLine();
    const int depthBytes = surface.depth() / 8;
    const uchar* from = image_.constBits();
    uchar* to = surface.bits();
    for (const QRect& logical : region) {
        // Rounds outwards so no partly covered pixel is missed: at 1.5, logical columns 1 to 3
        // become device columns 1 to 5. The intersection keeps the row copies inside the buffers.
        const QRect device = QRect(QPoint(int(std::floor(logical.left() * dpr)), int(std::floor(logical.top() * dpr))),
                                   QPoint(int(std::ceil((logical.right() + 1) * dpr)) - 1,
                                          int(std::ceil((logical.bottom() + 1) * dpr)) - 1))
                                 .intersected(bounds);
        if (device.isEmpty())
            continue;
        const qsizetype offset = qsizetype(device.left()) * depthBytes;
        const size_t bytes = size_t(device.width()) * size_t(depthBytes);
        for (int y = device.top(); y <= device.bottom(); ++y)
            std::memcpy(to + y * stride + offset, from + y * stride + offset, bytes);
    }
}

} // namespace veltrane
