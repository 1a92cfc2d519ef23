#include "ui/dense/DenseShadeBands.h"

#include <QColor>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <optional>

namespace veltrane::dense::detail {

namespace {

bool shadeBandsBlockable(const QPainter& painter, double top, double bottom)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = painter.device();
    const QTransform transform = painter.deviceTransform();
    const double deviceTop = top + transform.dy();
    const double deviceBottom = bottom + transform.dy();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image)
        return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    return (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32) &&
           painter.testRenderHint(QPainter::Antialiasing) && painter.opacity() == 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx()) &&
           transform.dy() == std::floor(transform.dy()) && std::isfinite(deviceTop) &&
           std::isfinite(deviceBottom) && deviceTop == std::floor(deviceTop) &&
           deviceBottom == std::floor(deviceBottom) && std::abs(deviceTop) < 1e6 && deviceBottom - deviceTop <= 16384;
}

// The premultiplied pixel Qt leaves on a clear image in a column where a band starts (or ends)
// `fraction` of the way across, with whole rows: what it blends in each row of that column on any
// background.
QRgb shadeBandsEdgePixel(const QColor& colour, bool start, double fraction)
{
    QImage probe(3, 1, QImage::Format_ARGB32_Premultiplied);
    probe.fill(0);
    {
        QPainter painter(&probe);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        QPainterPath band;
        band.addRect(start ? QRectF(1.0 + fraction, 0.0, 2.0 - fraction, 1.0) : QRectF(0.0, 0.0, 1.0 + fraction, 1.0));
        painter.drawPath(band);
    }
    return probe.pixel(1, 0);
}

// Qt's blend of a premultiplied pixel over another: what drawing an image of it gives.
quint32 shadeBandsOver(quint32 source, quint32 under)
{
    const quint32 a = 255 - qAlpha(source);
    quint32 t = (under & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 x = ((under >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return source + (x | t);
}

// The device pixels the painter may still touch on its image, where edge columns can be
// blended straight into it: none where the painter is clipped to anything but one rectangle
// of whole pixels or the image is shared.
std::optional<QRect> shadeBandsOpenPixels(QPainter& painter)
{
    auto* image = static_cast<QImage*>(painter.device());
    if (!image->isDetached())
        return std::nullopt;
    if (!painter.hasClipping())
        return image->rect();
    const QRegion region = painter.clipRegion();
    const QRectF clip = painter.deviceTransform().mapRect(QRectF(region.boundingRect()));
    if (region.rectCount() != 1 || painter.clipPath().boundingRect() != QRectF(region.boundingRect()) ||
        QRectF(clip.toRect()) != clip)
        return std::nullopt;
    return image->rect().intersected(clip.toRect());
}

// Blends `pixel` down one column straight into the painter's image within `open`, as drawing
// a one-pixel wide image of it there would.
void shadeBandsBlendColumn(QPainter& painter, const QRect& open, double column, double top, double bottom,
                           QRgb pixel)
{
    auto* image = static_cast<QImage*>(painter.device());
    const QTransform transform = painter.deviceTransform();
    const QRect area = QRect(static_cast<int>(column + transform.dx()), static_cast<int>(top + transform.dy()), 1,
                             static_cast<int>(bottom - top))
                           .intersected(open);
    if (area.isEmpty() || pixel == 0)
        return;
    const qsizetype stride = image->bytesPerLine() / static_cast<qsizetype>(sizeof(quint32));
    quint32* at = reinterpret_cast<quint32*>(image->bits()) + area.top() * stride + area.left();
    for (int row = area.top(); row <= area.bottom(); ++row, at += stride)
        *at = qAlpha(pixel) == 255 ? pixel : shadeBandsOver(pixel, *at);
}

// Blocks and edges stand for one path only where no two bands touch the same column.
bool shadeBandsApartInOrder(const std::vector<std::pair<double, double>>& bands)
{
    double pastPrevious = -1e300;
    for (const auto& [x1, x2] : bands) {
        if (!(x2 > x1))
            continue;
        if (std::floor(x1) < pastPrevious)
            return false;
        pastPrevious = std::ceil(x2);
    }
    return true;
}

} // namespace

void fillShadeBands(QPainter& painter, const std::vector<std::pair<double, double>>& bands, double top,
                    double bottom, const QColor& colour)
{
    if (bands.empty() || !(bottom > top))
        return;
    const bool blockable = shadeBandsBlockable(painter, top, bottom) && shadeBandsApartInOrder(bands);
    const std::optional<QRect> open = blockable ? shadeBandsOpenPixels(painter) : std::nullopt;
    QPainterPath edges;
    for (const auto& [x1, x2] : bands) {
        if (!(x2 > x1))
            continue;
        const double firstWhole = std::ceil(x1);
        const double pastWhole = std::floor(x2);
        if (!blockable || pastWhole <= firstWhole || std::abs(x1) > 1e6 || std::abs(x2) > 1e6) {
            edges.addRect(QRectF(x1, top, x2 - x1, bottom - top));
            continue;
        }
        painter.fillRect(QRectF(firstWhole, top, pastWhole - firstWhole, bottom - top), colour);
        // Rows are whole, so an edge column has one coverage from top to bottom.
        const auto blendEdge = [&](double column, bool start, double fraction) {
            const QRgb pixel = shadeBandsEdgePixel(colour, start, fraction);
            if (open)
                return shadeBandsBlendColumn(painter, *open, column, top, bottom, pixel);
            QImage run(1, static_cast<int>(bottom - top), QImage::Format_ARGB32_Premultiplied);
            run.fill(pixel);
            painter.drawImage(QPointF(column, top), run);
        };
        if (firstWhole > x1)
            blendEdge(firstWhole - 1.0, true, x1 - (firstWhole - 1.0));
        if (x2 > pastWhole)
            blendEdge(pastWhole, false, x2 - pastWhole);
    }
    if (edges.isEmpty())
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(edges);
}

} // namespace veltrane::dense::detail
