// The placement of a new drawing between its clicks: the anchors a two-click or three-click
// tool has stored so far, where a zone press started, and the measure ruler; and its preview,
// what the next click will make, joined to the pointer. The chart turns the anchors into a
// drawing once the last click gives them whole.
#pragma once

#include "charts/ChartDrawingPainter.h"

#include <QPointF>
#include <QStringList>

#include <cstdint>
#include <optional>

class QPainter;

namespace veltrane {

// What the preview of a tool's next click looks like: a line or a rectangle from the first
// anchor, two anchors joined and then to the pointer, or a level under the pointer.
enum class ChartPlacementShape { None, Line, Box, ThreeAnchors, Horizontal };

struct ChartPlacementPoint {
    double price = 0;
    int64_t timeMs = 0;
};
struct ChartMeasureState {
    bool active = false;
    double startPrice = 0;
    double endPrice = 0;
    int64_t startMs = 0;
    int64_t endMs = 0;
};

class ChartDrawingPlacement {
public:
    using Point = ChartPlacementPoint;
    struct TwoAnchors {
        Point first;
        Point second;
    };
    struct ThreeAnchors {
        Point first;
        Point second;
        Point third;
    };

    // The first click of a two-click tool is stored (nothing returned); the second gives
    // both anchors and ends the placement.
    std::optional<TwoAnchors> clickTwo(Point at);
    // The same over three clicks (channel, fork): 1 and then 2 anchors stored, the third
    // click gives all three.
    std::optional<ThreeAnchors> clickThree(Point at);

    // The two-click tool's stored first anchor, if any.
    const std::optional<Point>& pendingFirst() const { return pending_; }
    // Anchors the three-click placement has stored: 0, 1 or 2.
    int stage() const { return stage_; }
    // Anchor 0 or 1 of the three-click placement; valid below stage().
    Point stagePoint(int index) const { return index == 0 ? first_ : second_; }
    // Anchors placed by the placement in progress.
    int anchorCount() const { return stage_ > 0 ? stage_ : (pending_ ? 1 : 0); }
    // Where the stored first anchor stands on `frame`: what a held angle turns about.
    // Nothing without a first anchor or on a frame where nothing can be placed.
    std::optional<QPointF> angleAnchor(const ChartDrawingFrame& frame) const;

    // A zone press at `price`: the release makes the zone from here.
    void beginZone(double price) { zoneStart_ = price; }
    double zoneStartPrice() const { return zoneStart_; }

    // The ruler from a point; while it is active, each move sets its far end.
    void beginMeasure(Point at) { measure_ = {true, at.price, at.price, at.timeMs, at.timeMs}; }
    void moveMeasure(Point to);
    const ChartMeasureState& measure() const { return measure_; }

    // Anchors, a pending point or the ruler are shown.
    bool placing() const { return pending_ || stage_ > 0 || measure_.active; }
    // Drops the anchors and the ruler (a new tool, Escape, authoring turned off).
    void clear();

    // Placed anchors joined to the pointer: the preview spans more than the crosshair.
    bool stretches(ChartPlacementShape shape) const;
    // The dashed band from the placed anchors to `pointer`, the zone being dragged, or the
    // level under the pointer.
    void paintPreview(QPainter& painter, const ChartDrawingFrame& frame, ChartPlacementShape shape, bool zonePlacing,
                      const QPointF& pointer) const;
    // The ruler with its readout while it is active.
    void paintRuler(QPainter& painter, const ChartDrawingFrame& frame) const;
    // The ruler's two text lines: the price change and its percent, the bars and the time.
    QStringList rulerTexts(const ChartDrawingFrame& frame) const;

    // Price per bar a new GANN keeps: the mean range of the last 14 bars up to the last
    // one in view, else the view's span per visible bar.
    static double gannUnit(const ChartDrawingFrame& frame);

private:
    std::optional<Point> pending_;
    int stage_ = 0;
    Point first_;
    Point second_;
    double zoneStart_ = 0;
    ChartMeasureState measure_;
};

} // namespace veltrane
