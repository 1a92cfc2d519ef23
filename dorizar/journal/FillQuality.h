// The grading of live fills against the market the terminal recorded itself: arrival mid
// and spread, slippage, markouts 1 to 60 seconds on, the order event behind a fill and the
// size queued ahead of it, and the sums by New York hour. Pure functions; missing data
// leaves a fill ungraded or a figure NaN, never a made-up 0.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <limits>

namespace veltrane {

struct FillPoint {
    int64_t unixMs = 0;
    double price = 0.0;
    int32_t qty = 0; // buys positive
};

struct TopOfBookQuote {
    int64_t unixMs = 0;
    double bid = 0.0;
    double ask = 0.0;
};

struct BookLevel {
    double price = 0.0;
    double size = 0.0;
};

struct BookSnapshot {
    int64_t unixMs = 0;
    QList<BookLevel> bids; // best first, prices falling
    QList<BookLevel> asks; // best first, prices rising
};

// The recorded session events the grading reads, as the session recorder's reader gives
// them with their type number.
struct RecordedOrderEvent {
    int64_t unixMs = 0;
    int32_t type = 0;
    QString symbol;
    QString detail;
};
inline constexpr int32_t kOrderSubmitEventType = 2;  // "order_submit"
inline constexpr int32_t kOrderModifyEventType = 11; // "order_modify"

struct OrderIntentMatch {
    bool found = false;
    int64_t eventMs = 0;
    int32_t matches = 0; // above 1: two orders could have made the fill
};

struct FillQuality {
    int64_t tradeId = 0;
    int64_t fillMs = 0;
    QString symbol;
    QString bookSymbol; // empty when the symbol has no recorded book
    int32_t qty = 0;
    double price = 0.0;
    bool graded = false; // an arrival quote was found
    double arrivalMid = 0.0;
    double spreadTicks = 0.0;
    double slippageTicks = 0.0; // positive means paid
    double slippageCost = 0.0;  // money
    // Positive means the market went the trader's way.
    double markout1s = std::numeric_limits<double>::quiet_NaN();
    double markout5s = std::numeric_limits<double>::quiet_NaN();
    double markout30s = std::numeric_limits<double>::quiet_NaN();
    double markout60s = std::numeric_limits<double>::quiet_NaN();
    int32_t hourNy = -1;
    double queueAhead = std::numeric_limits<double>::quiet_NaN();
    int64_t restingMs = -1;
};

struct FillHourBucket {
    int32_t count = 0;
    double costSum = 0.0;
    double slippageTicksSum = 0.0;
    double markout60Sum = 0.0;
    int32_t markout60Count = 0;
};

struct FillQualitySummary {
    int32_t fillCount = 0;
    int32_t graded = 0;
    int32_t noRecordedBook = 0;
    double costSum = 0.0;
    double slippageTicksSum = 0.0;
    QMap<int32_t, FillHourBucket> byHour; // New York hour
    QList<FillQuality> costliest;          // at most 12, costliest first
    int32_t queueSamples = 0;
    double queueAheadMedian = std::numeric_limits<double>::quiet_NaN();
};

// The family root of the recorded book a contract trades against (micros map to their
// full-size family); empty when there is none.
QString futuresFamilyRoot(const QString& symbol);
OrderIntentMatch findOrderIntent(const FillPoint& fill, const QString& symbol, double tickSize,
                                 const QList<RecordedOrderEvent>& events);
// The displayed size ahead of an order at its price; 0 improving the touch or on an empty
// price inside the depth, NaN when marketable or beyond the recorded depth.
double queueAheadAtPrice(bool isBuy, double price, const BookSnapshot& book, double tickSize);
FillQuality gradeFill(const FillPoint& fill, int64_t tradeId, const QString& symbol, const QString& bookSymbol,
                      const QList<TopOfBookQuote>& quotes, double tickSize, double pointValue);
FillQualitySummary summarizeFillQuality(const QList<FillQuality>& fills);

} // namespace veltrane
