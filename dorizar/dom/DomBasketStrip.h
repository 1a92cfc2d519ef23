// The basket view of the ladder: the basket tracker's legs and candles as the shell hands
// them over, the leg bars eased toward them frame by frame, the candles' price scale, and
// the panel as last painted.
#pragma once

#include "marketdata/Mag7Tracker.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace veltrane {

// Every candle on one scale of basket buckets: rows of cellHeight centred on centreKey,
// columns of columnWidth. Empty when no candle has a bucket.
struct DomBasketScale {
    int64_t lowKey = 0;
    int64_t highKey = -1;
    double largest = 0;
    float cellHeight = 0;
    double centreKey = 0;
    float columnWidth = 0;
    double centreY = 0;

    bool empty() const { return lowKey > highKey; }
    float cellTop(int64_t key) const { return float(centreY - (double(key) - centreKey + 0.5) * cellHeight); }
};

// The bucket of a candle with the most volume; the lowest of equals.
int64_t busiestBucket(const Mag7Candle& candle);

// The norm and the tick are never 0 (a near-zero one reads as 1); a leg's bar is within
// -1..1 and there is one per leg once stepped.
class DomBasketStrip {
public:
    static constexpr int64_t kMaxStepMs = 400;
    static constexpr double kEaseMs = 90;
    static constexpr double kSettle = 0.002; // closer than this snaps to the target
    static constexpr float kMinColumn = 26;
    static constexpr float kMaxColumn = 46;
    static constexpr float kMaxCellHeight = 14;
    static constexpr float kMinCellHeight = 4;

    const QList<Mag7Leg>& legs() const { return legs_; }
    const QList<Mag7Candle>& candles() const { return candles_; }
    double legNorm() const { return legNorm_; }
    double tick() const { return tick_; }
    uint64_t version() const { return version_; }

    // True when anything changed; the version then moves on.
    bool setState(const QList<Mag7Leg>& legs, double legNorm, const QList<Mag7Candle>& candles, double tick);

    // Eases every bar toward its leg's value over the norm; a new set of legs jumps there.
    // True while a bar is still on its way.
    bool stepLegs(int64_t nowMs);
    const std::vector<float>& legBars() const { return legBars_; }

    static DomBasketScale scaleFor(const QList<Mag7Candle>& candles, const QRectF& area);

    // The panel's picture of `pixels`, painted by `paint` only when the candles or the
    // area moved since the last one.
    const QImage& panel(const QRectF& area, const QRect& pixels, const std::function<void(QPainter&)>& paint);
    void dropPanel() { panelImage_ = QImage(); }
    // Times the panel was painted afresh rather than reused.
    uint64_t panelPaints() const { return panelPaints_; }

private:
    uint64_t panelKey(const QRectF& area) const;

    QList<Mag7Leg> legs_;
    QList<Mag7Candle> candles_;
    double legNorm_ = 1;
    double tick_ = 1;
    uint64_t version_ = 0;

    QImage panelImage_;
    uint64_t panelImageKey_ = 0;
    uint64_t panelPaints_ = 0;
    std::vector<float> legBars_;
    int64_t legStepMs_ = 0;
};

} // namespace veltrane
