/*
 * Picks from a trade batch the prints one chart takes and applies them to its bar, last price and
 * print history. takeBatch() asks takesPrintsOf() about instruments, drops unreadable prints, then
 * counts, records and applies the rest. Remembered matches hold for one chart symbol, so
 * forgetSymbols() must run when it changes; clear() leaves them in place.
 */
#include "charts/ChartLiveFeed.h"

#include "marketdata/Symbols.h"
#include "marketdata/TradeBatchSymbols.h"

#include <cmath>
#include <utility>

namespace veltrane {

bool ChartLiveFeed::feedsChart(const QString& incoming, const QString& chartSymbol)
{
    return symbolsMatch(chartSymbol, incoming);
}

bool ChartLiveFeed::readable(double price, double size)
{
    return std::isfinite(price) && price > 0 && std::isfinite(size) && size >= 0;
}

bool ChartLiveFeed::takesPrintsOf(const QString& symbol, const QString& chartSymbol)
{
    constexpr std::size_t kRememberedSymbols = 64;
    for (const auto& [seen, matches] : printSymbolMatches_) {
        if (seen == symbol)
            return matches;
    }
    // A full list is dropped whole; this costs only fresh matching, as the 65th symbol becomes the
    // sole entry.
    if (printSymbolMatches_.size() >= kRememberedSymbols)
        printSymbolMatches_.clear();
    const bool matches = feedsChart(symbol, chartSymbol);
    printSymbolMatches_.emplace_back(symbol, matches);
    return matches;
}

bool ChartLiveFeed::apply(double price, double size, bool isBuy, double tickSize, bool live)
{
    return applyLivePrintTo(liveBar, lastPrice, price, size, isBuy, tickSize, live);
}

bool ChartLiveFeed::takeBatch(const TradeBatchSymbols& grouped, const QString& chartSymbol, int64_t nowMs,
                              double tickSize, const std::function<bool()>& liveAtFirstPrint)
{
    const QList<TradeTick>& batch = grouped.batch();
    if (batch.isEmpty())
        return false;
    bool moved = false;
    bool first = true;
    bool live = false;
    const auto takes = [this, &chartSymbol](const QString& symbol) { return takesPrintsOf(symbol, chartSymbol); };
    for (const qsizetype i : grouped.printsWhere(takes)) {
        const TradeTick& tick = batch.at(i);
        if (!readable(tick.price, tick.size))
            continue;
        countPrint();
        // Asked at the first readable print, so not at all when none qualifies; the answer then
        // holds for the whole batch.
        if (std::exchange(first, false))
            live = liveAtFirstPrint();
        record(ChartPrint{nowMs, tick.price, tick.size, tick.isBuy});
        // apply() stands left of the ||, or prints after the first move would be skipped.
        moved = apply(tick.price, tick.size, tick.isBuy, tickSize, live) || moved;
    }
    return moved;
}

void ChartLiveFeed::clearBar()
{
    liveBar = ChartLiveBar{};
    // With no last price the next print has no reference and cannot count as a jump.
    lastPrice = 0.0;
}

double ChartLiveFeed::referencePrice(double lastBarPlainClose, double lastBarClose) const
{
    if (lastPrice > 0)
        return lastPrice;
    if (lastBarPlainClose > 0)
        return lastBarPlainClose;
    return lastBarClose > 0 ? lastBarClose : 0;
}

void ChartLiveFeed::clear()
{
    clearBar();
    recentPrints_.clear();
}

} // namespace veltrane
