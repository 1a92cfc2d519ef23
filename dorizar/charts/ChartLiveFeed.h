// What live prints leave on a chart between two history loads: the forming bar, the last
// price and the recent prints, and which instruments' prints the chart takes.
#pragma once

#include "charts/ChartLiveBar.h"
#include "charts/ChartPrintRing.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace veltrane {

class TradeBatchSymbols;

class ChartLiveFeed {
public:
    // Read by the painters and readouts; moved only by apply() and the history re-seed.
    double lastPrice = 0.0;
    ChartLiveBar liveBar;

    // Prints and books alike: the chart's symbol is the reference, so an ES chart takes
    // ESZ5 but an ESZ5 chart does not take every ES contract; an empty symbol on either
    // side feeds nothing.
    static bool feedsChart(const QString& incoming, const QString& chartSymbol);
    // A finite positive price and a finite size of 0 or more.
    static bool readable(double price, double size);

    // feedsChart, remembered per instrument: a desk's charts meet the same few instruments
    // in every batch.
    bool takesPrintsOf(const QString& symbol, const QString& chartSymbol);
    // The chart's symbol changed: what was remembered no longer holds.
    void forgetSymbols() { printSymbolMatches_.clear(); }

    // Counts one accepted print towards the history poll.
    void countPrint() { ++printsSincePoll_; }
    int32_t printsSincePoll() const { return printsSincePoll_; }
    void resetPoll() { printsSincePoll_ = 0; }

    // The print moves the bar and the last price (see applyLivePrintTo); true when the last
    // price changed, so the caller repaints.
    bool apply(double price, double size, bool isBuy, double tickSize, bool live);
    void record(const ChartPrint& print) { recentPrints_.append(print); }
    // The batch's readable prints of the chart's instruments, in batch order and each at the
    // batch's arrival time `nowMs`: counted, recorded and applied. `liveAtFirstPrint` runs
    // once, before the first of them is applied, and says whether the bars are live. True
    // when the last price moved, so the caller repaints.
    bool takeBatch(const TradeBatchSymbols& grouped, const QString& chartSymbol, int64_t nowMs, double tickSize,
                   const std::function<bool()>& liveAtFirstPrint);

    // fromMs <= time < toMs, oldest first.
    QList<ChartPrint> printsBetween(int64_t fromMs, int64_t toMs) const
    {
        return recentPrints_.printsBetween(fromMs, toMs);
    }
    const ChartPrintRing& prints() const { return recentPrints_; }

    // The price an alert is set above or below of: the last trade, else the last bar's
    // plain close, else its close; 0 when none is above 0.
    double referencePrice(double lastBarPlainClose, double lastBarClose) const;

    // The bar starts again from the history's last bar (its 13 slots; null when there are
    // no bars, which clears it): see reseedLiveBarFrom.
    void reseed(const double* lastBarSlots, double tickSize, bool live)
    {
        reseedLiveBarFrom(liveBar, lastBarSlots, lastPrice, tickSize, live);
    }

    void clearBar();
    // Bar, last price and recent prints, for a new symbol.
    void clear();

private:
    std::vector<std::pair<QString, bool>> printSymbolMatches_;
    int32_t printsSincePoll_ = 0;
    ChartPrintRing recentPrints_;
};

} // namespace veltrane
