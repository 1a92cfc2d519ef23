// The trader's own record on a symbol and side before an order goes out: closed trades,
// net per trade, win rate and average R, narrowed to trades entered at scored levels when
// the order's price sits near one. The ticket and the ladder show it. GUI thread only.
#pragma once

#include "ui/UiPalette.h"

#include <QColor>
#include <QList>
#include <QString>

#include <limits>

namespace veltrane {

struct JournalTrade;
class TradeStore;

struct EdgeHintQuery {
    QString symbol; // as typed; trimmed and upper-cased inside
    int side = 0;   // +1 long, -1 short, 0 both
    double price = 0; // 0 or less: no level scope
};

struct SideEdge {
    int n = 0;
    int winners = 0;
    int losers = 0;
    double avgNet = std::numeric_limits<double>::quiet_NaN(); // set only when n > 4
    double winRatePct = std::numeric_limits<double>::quiet_NaN();
    double avgR = std::numeric_limits<double>::quiet_NaN(); // set only when rCount > 4
    int rCount = 0;
    int noFeeData = 0;
    int estimatedFees = 0; // trades with an estimated fee and none missing

    // Fewer trades say nothing about an edge.
    bool enough() const { return n > 4; }
};

struct EdgeHint {
    bool valid = false;
    QString symbol; // trimmed, upper case
    bool atScoredLevels = false;
    QString provenance;     // empty unless a side has more than 4 trades
    QString commissionNote; // likewise
    SideEdge longSide;
    SideEdge shortSide;
};

// What computeSideEdge needs of the hint under construction.
struct EdgeHintContext {
    QString symbol;
    const TradeStore* journal = nullptr;
    const EdgeHint* hint = nullptr;
    QList<double> levelPrices;
};

EdgeHint edgeHintFor(const EdgeHintQuery& query);
SideEdge computeSideEdge(const EdgeHintContext& context, int side, QList<JournalTrade>& counted);
// First prices of the symbol's touched levels, and second prices of its touched zones.
QList<double> scoredLevelPrices(const QString& symbol);

// "+$12.50", "$0.00", "$-3.25".
QString signedMoneyText(double x);

} // namespace veltrane
