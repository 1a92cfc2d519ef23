// Pixels copied where painting would put them, exact to the pixel.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <cstdint>

namespace veltrane {

// The image of `format` the painter writes straight into, when copying pixels there lands
// exactly where painting would (no clip, transform, opacity or other composition); else null.
QImage* directPaintTarget(QPainter& painter, QImage::Format format = QImage::Format_ARGB32_Premultiplied);
// True when target's pixels in area are exactly those of `pixels`, an image of area's size.
bool holdsPixels(const QImage& target, const QRect& area, const QImage& pixels);
// Copies `pixels` into target with their top-left corner at `at`; they must lie inside it.
void copyPixels(QImage& target, const QPoint& at, const QImage& pixels);

// What one paint left over a rectangle, kept with the pixels it was painted over. Text over
// a translucent box is blended glyph by glyph at every frame; the same paint over the same
// pixels again gives the same pixels, which are copied instead.
class PaintedPatch {
public:
    // Runs `paint`, or copies what it left the last time when `key` is the key of then and
    // the target holds the same pixels over `area` as then. `paint` must leave every pixel
    // outside `area` as it was; `key` must stand for everything else it depends on (the
    // painter's hints and the target's format are added here).
    template <typename Paint>
    void draw(QPainter& painter, const QRect& area, uint64_t key, const Paint& paint)
    {
        QImage* target = targetOf(painter);
        if (target == nullptr || area.isEmpty() || !target->rect().contains(area)) {
            forget();
            paint(painter);
            return;
        }
        const uint64_t full = keyWith(key, painter, *target);
        if (copyKept(*target, area, full))
            return;
        keepArea(*target, area, under_);
        paint(painter);
        keepArea(*target, area, painted_);
        key_ = full;
        area_ = area;
    }
    void forget();
    // Paints answered by a copy, for tests.
    uint64_t copies() const { return copies_; }

private:
    // A direct target of 32 bits a pixel, opaque or premultiplied.
    static QImage* targetOf(QPainter& painter);
    static uint64_t keyWith(uint64_t key, const QPainter& painter, const QImage& target);
    bool copyKept(QImage& target, const QRect& area, uint64_t key);
    // Copies `area` of the target into `into`, in its memory when it has the area's size and
    // format: a box redrawn over a moving candle would otherwise allocate two images a frame.
    static void keepArea(const QImage& target, const QRect& area, QImage& into);

    uint64_t key_ = 0;
    QRect area_;
    QImage under_;
    QImage painted_;
    uint64_t copies_ = 0;
};

} // namespace veltrane
