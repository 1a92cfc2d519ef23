/*
 * Draws a level line in two parts: the whole pixel columns as solid or blended one-row blocks,
 * then the partly covered ends as clipped strokes. For a line between pixel rows, a tiny probe
 * image is stroked first to learn the pixels such a column leaves. Every test that can refuse
 * comes before the first drawing call, so a false result leaves the target untouched.
 */
#include "ui/dense/DenseLevelLine.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane::dense::detail {

namespace {

constexpr int kLevelLineEndPx = 3;  // columns stroked at each end, past the whole run
constexpr int kLevelProbeWidth = 16;
constexpr int kLevelProbeHeight = 4;
constexpr int kLevelProbeColumn = 8;

// The device type is checked before the cast, since a painter may sit on something other than a
// QImage.
bool levelLineImageFormat(const QPaintDevice* device)
{
    if (!device || device->devType() != QInternal::Image)
        return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32;
}

// The premultiplied pixels a whole column of the line leaves on a clear image in the row it
// starts in and the row below: what the stroker blends there on any background.
bool levelLineProbe(const QPen& pen, double rowOffset, std::array<QRgb, 2>& rows)
{
    // With rowOffset from 0.5 up to 1.5, a 1-px line lies within rows 1 and 2 of the four, and the
    // sampled column is far from both caps.
    QImage probe(kLevelProbeWidth, kLevelProbeHeight, QImage::Format_ARGB32_Premultiplied);
    probe.fill(0);
    {
        QPainter p(&probe);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(pen);
        const double y = 1.0 + rowOffset;
        p.drawLine(QPointF(0.25, y), QPointF(kLevelProbeWidth - 0.25, y));
    }
    // Ink in an outer row would mean two rows cannot describe the line, so the probe is refused.
    if (probe.pixel(kLevelProbeColumn, 0) != 0 || probe.pixel(kLevelProbeColumn, 3) != 0)
        return false;
    const auto* row1 = reinterpret_cast<const QRgb*>(probe.constScanLine(1));
    const auto* row2 = reinterpret_cast<const QRgb*>(probe.constScanLine(2));
    rows = {row1[kLevelProbeColumn], row2[kLevelProbeColumn]};
    return true;
}

} // namespace

bool drawLevelLine(QPainter& painter, double left, double right, double y, const QPen& pen)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QTransform transform = painter.deviceTransform();
    // A whole-pixel translation keeps the line's fraction within a row the same on the device, and
    // the 1e6 limits keep the later casts to int in range.
    if (!engine || engine->type() != QPaintEngine::Raster || !levelLineImageFormat(painter.device()) ||
        pen.widthF() != 1.0 || pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern ||
        !painter.testRenderHint(QPainter::Antialiasing) || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()) || !std::isfinite(y) || !std::isfinite(left) ||
        !std::isfinite(right) || std::abs(y) > 1e6 || std::abs(left) > 1e6 || std::abs(right) > 1e6)
        return false;
    if (left > right)
        std::swap(left, right);
    // Square caps reach half a pixel past each end.
    const int firstWhole = static_cast<int>(std::ceil(left - 0.5));
    // For left 10.2 and right 20.7 the stroke covers 9.7 to 21.2, so columns 10 to 20 are whole,
    // and 9 and 21 are partly covered.
    const int pastWhole = static_cast<int>(std::floor(right + 0.5));
    if (pastWhole - firstWhole <= kLevelLineEndPx)
        return false;
    // The first row touched: y 5.25 covers 4.75 to 5.75, so top is 4, the offset is 1.25, and rows
    // 4 and 5 get a quarter and three quarters.
    const double top = std::floor(y - 0.5);
    const int row = static_cast<int>(top);
    if (y - top == 0.5) {
        // On a pixel centre the run is one fully covered row: the pen's own fill.
        painter.fillRect(QRect(firstWhole, row, pastWhole - firstWhole, 1), pen.color());
    } else {
        std::array<QRgb, 2> rows{};
        if (!levelLineProbe(pen, y - top, rows))
            return false;
        // The probed pixels are already premultiplied, so a run filled with them blends over the
        // background as the stroke would.
        for (int k = 0; k < 2; ++k) {
            if (rows[k] == 0)
                continue;
            QImage run(pastWhole - firstWhole, 1, QImage::Format_ARGB32_Premultiplied);
            run.fill(rows[k]);
            painter.drawImage(QPoint(firstWhole, row + k), run);
        }
    }
    // Set outside the save and restore below, so this is still the painter's pen on return.
    painter.setPen(pen);
    // The clip keeps an end stroke off the columns already filled, which would otherwise be
    // blended twice; intersecting respects the caller's own clip.
    const auto strokeEnd = [&](const QRect& columns, double x1, double x2) {
        painter.save();
        painter.setClipRect(columns, Qt::IntersectClip);
        painter.drawLine(QPointF(x1, y), QPointF(x2, y));
        painter.restore();
    };
    // Each short stroke runs inward past its clip, so its inner cap is never seen: from left 10.2
    // it reaches 13.7, while the clip shows columns 7 to 9.
    strokeEnd(QRect(firstWhole - kLevelLineEndPx, row - 2, kLevelLineEndPx, 6), left, left + kLevelLineEndPx);
    strokeEnd(QRect(pastWhole, row - 2, kLevelLineEndPx, 6), right - kLevelLineEndPx, right);
    return true;
}

} // namespace veltrane::dense::detail
