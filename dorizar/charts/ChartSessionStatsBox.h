// The Session Stats box at the plot's top right: relative volume of the session, the VIX,
// the average bar range in ticks and the average true range in percent of price. It keeps
// the figures, the key they were computed for and the painted patch the box is copied from
// while nothing it shows has changed.
#pragma once

#include "ui/ChartTheme.h"
#include "ui/PaintedPatch.h"
#include "veltrane/chart_v2.h"

#include <QByteArray>
#include <QRectF>

#include <array>
#include <cstdint>

class QPainter;

namespace veltrane {

class EngineHandle;

// -1 for a value the box cannot state.
struct ChartSessionBarStats {
    double rvolPercent = -1;
    double avgRangeTicks = -1;
    double volatilityPercent = -1;
};

// Guarantees: the figures held are those of the bars the key held was given with; a
// figure is finite or -1, never an unreadable number.
class ChartSessionStatsBox {
public:
    // Relative volume, average range and average true range over the bars (the last one
    // still forming), as the box states them.
    static ChartSessionBarStats compute(const ChartV2Bar* bars, int64_t count, double tickSize);
    struct Row {
        QByteArray label;
        QByteArray value;
    };
    // The box's four rows for a VIX value (0 or less: none).
    static std::array<Row, 4> rows(const ChartSessionBarStats& stats, double vix);
    // The last close of the engine's "VIX" series; 0 without an engine, a series or a
    // readable positive close.
    static double vixClose(EngineHandle* engine);
    // The right edge left of a ladder docked at the plot's right side (its rect, empty for
    // none), less the gap; the plot's right edge less the gap otherwise.
    static float rightEdgeBeforeLadder(float plotRight, const QRectF& ladder, float gap);

    const ChartSessionBarStats& stats() const { return stats_; }
    // Computes the figures again when the key is not the one they were computed for;
    // false when it is.
    bool refresh(uint64_t key, const ChartV2Bar* bars, int64_t count, double tickSize);

    // Where the box may go: its right edge, the plot's top and bottom, and a panel in the
    // top left it must not reach (empty for none).
    struct Frame {
        float right = 0;
        float plotTop = 0;
        float plotBottom = 0;
        QRectF avoid;
        const ChartTheme& theme;
    };
    // The rows in a box under the plot's top, or below the panel it would reach; left out
    // when there is no room below it. Where it was drawn, null when it was not.
    QRectF paint(QPainter& painter, const Frame& frame, double vix);

private:
    ChartSessionBarStats stats_;
    uint64_t key_ = 0;
    PaintedPatch patch_;
};

} // namespace veltrane
