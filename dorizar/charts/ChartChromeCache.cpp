/*
 * Decides whether a frame's chrome can come from an image, and hands image buffers round so that a
 * new picture can reuse an old one's memory. A frame reports its key first; on a repeated key the
 * caller can take a buffer, paint it and store it, and later frames copy only the region worked
 * out here.
 */
#include "charts/ChartChromeCache.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane {

namespace {

// Device pixels [left, right) x [top, bottom) as the logical rectangle covering them.
QRect chromeCacheCoveringRect(double left, double top, double right, double bottom, qreal ratio)
{
    const int l = int(std::floor(left / ratio));
    const int t = int(std::floor(top / ratio));
    const int r = int(std::ceil(right / ratio));
    const int b = int(std::ceil(bottom / ratio));
    // QRect's second corner is inclusive, hence the minus one. At ratio 1.5, device columns 0 to
    // 71 end at 47.3, rounded up to 48, so the last logical column is 47.
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

} // namespace

bool ChartChromeCache::see(uint64_t key)
{
    if (key == keySeen_)
        return true;
    keySeen_ = key;
    spare_ = image_.release();
    return false;
}

QImage ChartChromeCache::takeBuffer()
{
    return spare_.isNull() ? image_.release() : std::exchange(spare_, QImage());
}

void ChartChromeCache::forget()
{
    keySeen_ = uint64_t(-1);
    image_ = SparseLayerImage();
}

void ChartChromeCache::offerSpare(QImage spare)
{
    if (spare_.isNull())
        spare_ = std::move(spare);
}

QRegion ChartChromeCache::blitRegion(int width, int height, qreal ratio, const QRectF& trendPanel)
{
    const double w = std::max(1.0, double(std::lround(width * ratio)));
    const double h = std::max(1.0, double(std::lround(height * ratio)));
    QRegion region(chromeCacheCoveringRect(0, 0, w, std::ceil(47 * ratio), ratio));
    region += chromeCacheCoveringRect(w - std::ceil(136 * ratio), 0, w, h, ratio);
    region += chromeCacheCoveringRect(0, h - std::ceil(22 * ratio), w, h, ratio);
    region += chromeCacheCoveringRect(0, 0, std::ceil(ratio), h, ratio);
    if (!trendPanel.isEmpty()) {
        // The panel is widened by one device pixel on each side and cut to the canvas; a panel
        // wholly outside it adds nothing.
        const double l = std::max(0.0, std::floor(trendPanel.left() * ratio) - 1);
        const double t = std::max(0.0, std::floor(trendPanel.top() * ratio) - 1);
        const double r = std::min(w, std::ceil(trendPanel.right() * ratio) + 1);
        const double b = std::min(h, std::ceil(trendPanel.bottom() * ratio) + 1);
        if (l < r && t < b)
            region += chromeCacheCoveringRect(l, t, r, b, ratio);
    }
    return region;
}

} // namespace veltrane
