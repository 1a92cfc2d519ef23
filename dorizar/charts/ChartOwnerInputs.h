// What a chart's owner hands it to draw over the bars: the drawings (the owner's level
// objects), the price alerts, the paper orders and position and the journal trade shown.
// Each list has its revision, bumped on every write.
#pragma once

#include "journal/LevelObject.h"
#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace veltrane {

// A price alert drawn on the chart: the alert's id and its threshold.
struct ChartAlertLine {
    QString id;
    double price = 0.0;
};

// One fill of the journal trade shown on the chart.
struct TradeOverlayFill {
    qint64 timeMs = 0;
    double price = 0.0;
    bool buy = false;
    // True for the entry fills, false for the exits.
    bool entry = false;
};

// The journal trade the chart shows; the empty record (all zero, not shown, no fills)
// shows none. MFE and MAE prices are 0 when the trade cannot place them.
struct ChartTradeOverlay {
    qint64 tradeId = 0;
    qint64 entryMs = 0;
    qint64 exitMs = 0;
    double mfePrice = 0.0;
    double maePrice = 0.0;
    qint64 mfeMs = 0;
    qint64 maeMs = 0;
    double netPnl = 0.0;
    bool shown = false;
    QList<TradeOverlayFill> fills;
};

struct ChartOwnerInputs {
    QList<LevelObject> levels;
    int levelRevision = 0;
};

} // namespace veltrane
