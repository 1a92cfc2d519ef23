/*
 * Keeps the basket's state between frames and derives from it what the painter needs. setState
 * stores new data and moves the version, stepLegs eases the bars toward the stored legs, scaleFor
 * lays candles out in an area, and panel reuses its picture while version, area and size match.
 * The bars follow new legs only once stepLegs has run.
 */
#include "dom/DomBasketStrip.h"

#include "dom/DomHeaderStrip.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

int64_t busiestBucket(const Mag7Candle& candle)
{
    int64_t key = 0;
    double most = -1;
    for (auto it = candle.levels.cbegin(); it != candle.levels.cend(); ++it) {
        // Keys ascend, so the strict comparison is what keeps the first of equal buckets.
        if (it->buy + it->sell > most) {
            most = it->buy + it->sell;
            key = it.key();
        }
    }
    return key;
}

bool DomBasketStrip::setState(const QList<Mag7Leg>& legs, double legNorm, const QList<Mag7Candle>& candles,
                              double tick)
{
    const double norm = legNorm <= 1e-9 ? 1.0 : legNorm;
    const double basketTick = tick <= 1e-12 ? 1.0 : tick;
    // Compared after near-zero values became 1, else a caller that keeps sending 0 would count as
    // a change each time.
    if (norm == legNorm_ && basketTick == tick_ && legs == legs_ && candles == candles_)
        return false;
    legs_ = legs;
    legNorm_ = norm;
    candles_ = candles;
    tick_ = basketTick;
    ++version_;
    return true;
}

bool DomBasketStrip::stepLegs(int64_t nowMs)
{
    const qsizetype n = legs_.size();
    double factor = 0;
    if (qsizetype(legBars_.size()) != n) {
        legBars_.assign(size_t(n), 0.0f);
        factor = 1;
        legStepMs_ = nowMs;
    } else if (legStepMs_ < 1) {
        legStepMs_ = nowMs;
    } else {
        // A clock that ran backward counts as no time and a long stall as 400 ms. A 16 ms frame
        // closes about 16% of the gap, 90 ms about 63%.
        const int64_t dt = std::clamp<int64_t>(nowMs - legStepMs_, 0, kMaxStepMs);
        legStepMs_ = nowMs;
        factor = 1 - std::exp(-double(dt) / kEaseMs);
    }
    bool animating = false;
    for (qsizetype i = 0; i < n; ++i) {
        const double target = std::clamp(legs_.at(i).value / legNorm_, -1.0, 1.0);
        float& bar = legBars_[size_t(i)];
        bar += float((target - bar) * factor);
        // The easing alone never quite arrives; the snap lets the animation end.
        if (std::abs(target - bar) < kSettle)
            bar = float(target);
        else
            animating = true;
    }
    return animating;
}

DomBasketScale DomBasketStrip::scaleFor(const QList<Mag7Candle>& candles, const QRectF& area)
{
    DomBasketScale scale;
    int64_t lo = std::numeric_limits<int64_t>::max();
    int64_t hi = std::numeric_limits<int64_t>::min();
    for (const Mag7Candle& candle : candles) {
        if (candle.levels.isEmpty())
            continue;
        lo = std::min(lo, candle.levels.firstKey());
        hi = std::max(hi, candle.levels.lastKey());
        for (const BuySellVolume& level : candle.levels)
            scale.largest = std::max({scale.largest, level.buy, level.sell});
    }
    if (lo > hi)
        return scale;
    scale.lowKey = lo;
    scale.highKey = hi;
    // Cells stay readable: past the panel's height the scale centres on the newest
    // candle's busiest bucket and the far buckets fall outside.
    const double buckets = double(hi - lo + 1);
    // A hundred buckets in a height of 300 would get 3 px each and are raised to 4; the 400 px
    // they then need no longer fit, so the centre moves below. Ten buckets would get 30 and are
    // held to 14.
    scale.cellHeight = std::clamp(float(area.height() / buckets), kMinCellHeight, kMaxCellHeight);
    scale.centreKey = (double(lo) + double(hi)) / 2;
    if (scale.cellHeight * buckets > area.height())
        scale.centreKey = double(busiestBucket(candles.constLast()));
    scale.centreY = area.center().y();
    scale.columnWidth = std::clamp(float(area.width() - 6) / float(candles.size()), kMinColumn, kMaxColumn);
    return scale;
}

uint64_t DomBasketStrip::panelKey(const QRectF& area) const
{
    uint64_t key = version_;
    for (const double value : {area.x(), area.width(), area.y(), area.height()})
        key = fingerprintMix(key, value);
    return key;
}

const QImage& DomBasketStrip::panel(const QRectF& area, const QRect& pixels,
                                    const std::function<void(QPainter&)>& paint)
{
    const uint64_t key = panelKey(area);
    if (!panelImage_.isNull() && key == panelImageKey_ && panelImage_.size() == pixels.size())
        return panelImage_;
    panelImage_ = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    panelImage_.fill(Qt::transparent);
    QPainter cached(&panelImage_);
    // The caller paints in its own coordinates; the shift puts the picture's corner at the origin.
    cached.translate(-pixels.topLeft());
    paint(cached);
    cached.end();
    panelImageKey_ = key;
    ++panelPaints_;
    return panelImage_;
}

} // namespace veltrane
