// Paints the chart's drawings (every kind with its handles, price tags and touch pill) and the
// hover card of a level, from the scales of one frame, and keeps what the pointer handlers
// read until the next frame: the hit regions that paint registered, the touch statistics
// the pills and cards show, and the level the card points at.
#pragma once

#include "charts/ChartViewport.h"
#include "charts/DrawingComputations.h"
#include "charts/DrawingHitRegion.h"
#include "journal/LevelObject.h"
#include "journal/LevelTouchSummary.h"
#include "ui/ChartTheme.h"
#include "veltrane/chart_v2.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class QPen;

namespace veltrane {

struct ChartCanvasParts;

struct ChartLevelCardTarget {
    qint64 id = 0;
    QPointF point;
};

// What one paint of the drawings reads of the chart: the scales, the plot, the displayed
// price range and the bars in view.
struct ChartDrawingFrame {
    ChartViewport viewport;
    QRectF plot;
    double low = 0;
    double high = 0;
    int decimals = 2;
    const ChartV2Result* series = nullptr;
    // Bars the time axis spans from the viewport's first, and the visible ones.
    int64_t viewBars = 0;
    uint64_t firstVisible = 0;
    int64_t visibleCount = 0;
    // Pixels a bar takes on the time axis (0: unknown).
    double barSpacing = 0;
    ChartTheme theme;

    // Nothing can be placed: no bar in view, no plot or no price range.
    bool empty() const { return visibleCount <= 0 || plot.height() <= 0 || !(high > low); }
    // x of the bar nearest the time; outside the visible bars `inside` is false.
    float timeToX(int64_t timeMs, bool& inside) const;

    // The frame a chart `widgetWidth` px wide shows now, read from its objects.
    static ChartDrawingFrame of(const ChartCanvasParts& chart, int widgetWidth);
};

// Guarantees: the hit regions are exactly those the last paint registered (none after a
// paint with nothing to place); the card points at a level the owner still lists, or at
// none (id 0).
class ChartDrawingPainter {
public:
    using Selected = std::function<bool(qint64 id)>;

    // Every drawing of `levels` in list order, clipped to the plot; `selected` marks the
    // highlighted ones. The hit regions are those of this paint.
    void paint(QPainter& painter, const ChartDrawingFrame& frame, const QList<LevelObject>& levels,
               const Selected& selected);
    // The card of the level the card points at, when it is in `levels`.
    void paintCard(QPainter& painter, const ChartDrawingFrame& frame, const QList<LevelObject>& levels) const;

    // The held and broke counts beside a drawing ("MUTE" when muted, "• new" untouched).
    void paintPill(QPainter& painter, const QPointF& topLeft, const LevelObject& level, const ChartTheme& theme) const;
    // The card beside `target`, kept inside the plot.
    static void paintLevelCard(QPainter& painter, const LevelTouchSummary& summary, const QPointF& target,
                               const LevelObject& level, const QRectF& plot, int decimals, const ChartTheme& theme);
    // A positive line_width (plus 0.6 when highlighted) or the kind's own width, and the
    // dashes of line_style 1 (6 on, 4 off) and 2 (1 on, 3 off).
    static void applyLineStyle(QPen& pen, const LevelObject& obj, bool highlighted, float defaultWidth);

    const QList<DrawingHitRegion>& hitRegions() const { return hits_; }
    DrawingHit hitTest(const QPointF& point) const { return hitTestDrawingRegions(hits_, point); }

    void setSummaries(const QHash<int64_t, LevelTouchSummary>& summaries) { summaries_ = summaries; }
    const QHash<int64_t, LevelTouchSummary>& summaries() const { return summaries_; }

    const ChartLevelCardTarget& cardTarget() const { return card_; }
    // The card at `point` for the level (0: no card).
    void pointCardAt(qint64 id, const QPointF& point)
    {
        card_ = id != 0 ? ChartLevelCardTarget{id, point} : ChartLevelCardTarget{};
    }
    // The card at the middle of the level's body region of the last paint; false (the card
    // stays as it was) when that paint registered none.
    bool pointCardAtBody(qint64 id);
    void hideCard() { card_ = {}; }
    // The card goes when its level is no longer listed.
    void keepListed(const QSet<qint64>& listed);

private:
    QList<DrawingHitRegion> hits_;
    QHash<int64_t, LevelTouchSummary> summaries_;
    ChartLevelCardTarget card_;
    // Reused by the computed kinds from frame to frame.
    std::vector<ZigZagPivot> zigZagScratch_;
    AnchoredVwapSeries vwapScratch_;
    RangeProfile profileScratch_;
};

} // namespace veltrane
