/*
 * Replays a kept picture or image while key, path and ratio still fit, and otherwise runs the
 * paint callback into a new one and draws that. The caller's key must change with everything the
 * callback reads, or an old drawing stays on screen.
 */
#include "charts/ChartCachedPaint.h"

#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>

namespace veltrane {

void ChartCachedPaint::draw(QPainter& painter, uint64_t key, const Target& target, const Paint& paint)
{
    if (key == key_) {
        if (target.gpu && picture_) {
            painter.drawPicture(QPointF(0, 0), *picture_);
            return;
        }
        if (!target.gpu && !image_.isNull() && image_.devicePixelRatio() == target.ratio) {
            image_.draw(painter);
            return;
        }
    }
    key_ = key;
    if (target.gpu) {
        image_ = SparseLayerImage();
        auto recorded = std::make_shared<QPicture>();
        QPainter recorder(recorded.get());
        recorder.setClipRect(target.rect);
        paint(recorder);
        recorder.end();
        picture_ = std::move(recorded);
        painter.drawPicture(QPointF(0, 0), *picture_);
        return;
    }
    picture_.reset();
    const QSize device(std::max(1, int(std::lround(target.rect.width() * target.ratio))),
                       std::max(1, int(std::lround(target.rect.height() * target.ratio))));
    // Offers the old image's buffer for reuse; image_ gets its new content only after painting.
    QImage painted = reusedLayerImage(image_.release(), device, target.ratio);
    if (painted.isNull()) {
        // Nothing is kept, so the key must not claim otherwise; the next frame tries again.
        key_ = kNoKey;
        paint(painter);
        return;
    }
    QPainter imagePainter(&painted);
    paint(imagePainter);
    // Ends the painter before the image it writes to is moved away.
    imagePainter.end();
    image_ = SparseLayerImage(std::move(painted));
    image_.draw(painter);
}

void ChartCachedPaint::drawUncached(QPainter& painter, const Paint& paint)
{
    // The image stays as the buffer the next still frame renders into.
    key_ = kNoKey;
    paint(painter);
}

} // namespace veltrane
