// How often the trader moves working orders during a trade, against the trader's own
// habit read from the recorded sessions: the per-symbol fill and move times of the film,
// and the 90th percentile of moves per past trade the film saw from its entry.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace veltrane {

// One trade as the vitals measure it.
struct VitalsTrip {
    QString symbol;  // trimmed, upper-cased
    int64_t openMs = 0;
    int64_t closeMs = 0;  // 0 while open
    double size = 0.0;    // the peak quantity
    double netPnl = 0.0;
    QDate tradeDate;      // the New York trade date
};

// One recorded session event as the order-move count reads it.
struct OrderMoveEvent {
    int64_t timeMs = 0;
    QString kind;  // "fill", "order_modify", ...
    QString symbol;
    QString detail;
};

struct OrderMoveIndex {
    QHash<QString, QList<int64_t>> fillTimes;  // by trimmed, upper-cased symbol
    QHash<QString, QList<int64_t>> moveTimes;
};

struct VitalsMoveBaseline {
    int trades = 0;
    int p90 = -1;  // -1: too few trades to state anything
};

// Trades the film must have seen before a percentile is stated.
inline constexpr int kVitalsMoveMinTrades = 30;

OrderMoveIndex buildOrderMoveIndex(const QList<OrderMoveEvent>& events);
VitalsMoveBaseline orderMoveBaseline(const QList<VitalsTrip>& trips, OrderMoveIndex index);

// Moves at which a trade is called out: the larger of 3 and one above the habit.
int vitalsMoveThreshold(const VitalsMoveBaseline& baseline);
// The line stated at the threshold and at twice it; empty otherwise or without a habit.
QString vitalsMoveLine(const VitalsMoveBaseline& baseline, const QString& symbol, int moveCount,
                       const std::function<QString(const QString&)>& translate);

} // namespace veltrane
