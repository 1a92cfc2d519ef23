#include "charts/ChartLiveFeed.h"

#include "marketdata/Symbols.h"

#include <cmath>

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

void ChartLiveFeed::clearBar()
{
    liveBar = ChartLiveBar{};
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
