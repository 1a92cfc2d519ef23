/*
 * Compares and copies rectangles of 32-bit pixels straight in image memory, so that a repeated
 * paint can be replaced by a copy. PaintedPatch::draw asks targetOf for an image, folds the key
 * with keyWith and tries copyKept; on a miss it calls keepArea before and after the paint, which
 * fills under_ and painted_. The row arithmetic checks no bounds: the area must lie inside the
 * target, which draw tests first.
 */
#include "ui/PaintedPatch.h"

#include <cstddef>
#include <cstring>

namespace veltrane {

namespace {

const uchar* pixelAt(const QImage& image, const QPoint& at)
{
    // Rows are bytesPerLine apart and pixels four bytes: with 400 bytes a line, the point (3, 2)
    // is at 2 * 400 + 3 * 4 = 812. constBits keeps a shared image from being copied for a mere
    // read.
    return image.constBits() + at.y() * image.bytesPerLine() + at.x() * int(sizeof(uint32_t));
}

void copyRows(uchar* to, qsizetype toStride, const uchar* from, qsizetype fromStride, int width, int height)
{
    const std::size_t rowBytes = std::size_t(width) * sizeof(uint32_t);
    // Each side moves by its own stride, since a patch's rows are usually shorter than those of
    // the target it came from.
    for (int row = 0; row < height; ++row) {
        std::memcpy(to, from, rowBytes);
        to += toStride;
        from += fromStride;
    }
}

} // namespace

QImage* directPaintTarget(QPainter& painter, QImage::Format format)
{
    QPaintDevice* device = painter.device();
    // The cast below relies on this devType test.
    if (!device || device->devType() != QInternal::Image || painter.hasClipping() || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.combinedTransform().type() != QTransform::TxNone)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    // A shared image would be copied by the first write, away from the painter.
    return image->format() == format && image->depth() == 32 && image->isDetached() && image->devicePixelRatio() == 1.0
               ? image
               : nullptr;
}

bool holdsPixels(const QImage& target, const QRect& area, const QImage& pixels)
{
    const uchar* at = pixelAt(target, area.topLeft());
    const uchar* expected = pixels.constBits();
    const std::size_t rowBytes = std::size_t(area.width()) * sizeof(uint32_t);
    for (int row = 0; row < area.height(); ++row) {
        if (std::memcmp(at, expected, rowBytes) != 0)
            return false;
        at += target.bytesPerLine();
        expected += pixels.bytesPerLine();
    }
    return true;
}

void copyPixels(QImage& target, const QPoint& at, const QImage& pixels)
{
    // One detach check for the whole copy, not one per line.
    uchar* to = target.bits() + at.y() * target.bytesPerLine() + at.x() * int(sizeof(uint32_t));
    copyRows(to, target.bytesPerLine(), pixels.constBits(), pixels.bytesPerLine(), pixels.width(), pixels.height());
}

void PaintedPatch::forget()
{
    under_ = QImage();
    painted_ = QImage();
}

QImage* PaintedPatch::targetOf(QPainter& painter)
{
    QImage* target = directPaintTarget(painter, QImage::Format_RGB32);
    return target != nullptr ? target : directPaintTarget(painter, QImage::Format_ARGB32_Premultiplied);
}

uint64_t PaintedPatch::keyWith(uint64_t key, const QPainter& painter, const QImage& target)
{
    const auto fold = [](uint64_t hash, uint64_t value) { return (hash ^ value) * 0x100000001b3ull; };
    return fold(fold(key, uint64_t(painter.renderHints().toInt())), uint64_t(target.format()));
}

bool PaintedPatch::copyKept(QImage& target, const QRect& area, uint64_t key)
{
    // The cheap tests come first. The equal area also guarantees that under_ has the size
    // holdsPixels reads, and a null painted_ covers forget(), which leaves key_ and area_ as they
    // were.
    if (painted_.isNull() || key != key_ || area != area_ || !holdsPixels(target, area, under_))
        return false;
    copyPixels(target, area.topLeft(), painted_);
    ++copies_;
    return true;
}

void PaintedPatch::keepArea(const QImage& target, const QRect& area, QImage& into)
{
    // A null image differs in size from a non-empty area, so the first call takes this branch. A
    // shared one does too, as bits() would copy its old pixels just to have them overwritten.
    if (into.size() != area.size() || into.format() != target.format() || !into.isDetached()) {
        into = target.copy(area);
        return;
    }
    copyRows(into.bits(), into.bytesPerLine(), pixelAt(target, area.topLeft()), target.bytesPerLine(), area.width(),
             area.height());
}

} // namespace veltrane
