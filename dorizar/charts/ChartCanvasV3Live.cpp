// The chart's live inputs between two history loads: prints move the running bar and
// fill the recent-prints ring, order books feed the depth-heat history; and the layer
// switches.
#include "charts/ChartCanvasV3.h"

#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBatchSymbols.h"

#include <cmath>
#include <utility>

namespace veltrane {

namespace {

// Live books redraw the heat at most this often; other layers repaint on their own.

// Unreadable numbers and other instruments never reach the bar, the ring or the poll count.
bool printReadable(double price, double size)
{
    return std::isfinite(price) && price > 0 && std::isfinite(size) && size >= 0;
}

bool printAccepted(const QString& chartSymbol, const QString& symbol, double price, double size)
{
    return printReadable(price, size) && symbolsMatch(chartSymbol, symbol);
}

} // namespace

void ChartCanvasV3::setLastTrade(const QString& symbol, double price, double size, bool isBuy)
{
    if (!printAccepted(identity_.symbol, symbol, price, size))
        return;
    ++live_.printsSincePoll;
    refreshLiveState();
    applyLivePrint(price, size, isBuy);
}

void ChartCanvasV3::setLastTrades(const QList<TradeTick>& batch)
{
    setGroupedTrades(TradeBatchSymbols(batch));
}

void ChartCanvasV3::setGroupedTrades(const TradeBatchSymbols& grouped)
{
    const QList<TradeTick>& batch = grouped.batch();
    if (batch.isEmpty())
        return;
    // Every print of a batch carries the batch's arrival time.
    const int64_t now = nowMs();
    bool first = true;
    for (const qsizetype i : grouped.printsWhere([this](const QString& symbol) { return takesPrintsOf(symbol); })) {
        const TradeTick& tick = batch.at(i);
        if (!printReadable(tick.price, tick.size))
            continue;
        ++live_.printsSincePoll;
        if (first) {
            refreshLiveState();
            first = false;
        }
        live_.recentPrints.append(ChartPrint{now, tick.price, tick.size, tick.isBuy});
        applyLivePrint(tick.price, tick.size, tick.isBuy);
    }
}

// A desk's charts meet the same few instruments in every batch: each is matched against the
// chart's symbol once, not once a batch in every chart.
bool ChartCanvasV3::takesPrintsOf(const QString& symbol)
{
    constexpr std::size_t kRememberedSymbols = 64;
    for (const auto& [seen, matches] : live_.printSymbolMatches) {
        if (seen == symbol)
            return matches;
    }
    if (live_.printSymbolMatches.size() >= kRememberedSymbols)
        live_.printSymbolMatches.clear();
    const bool matches = symbolsMatch(identity_.symbol, symbol);
    live_.printSymbolMatches.emplace_back(symbol, matches);
    return matches;
}

void ChartCanvasV3::applyLivePrint(double price, double size, bool isBuy)
{
    if (applyLivePrintTo(live_.liveBar, live_.lastPrice, price, size, isBuy, identity_.tickSize, flags_.live))
        markFrameDirty();
}

QList<ChartPrint> ChartCanvasV3::printsBetween(int64_t fromMs, int64_t toMs) const
{
    return live_.recentPrints.printsBetween(fromMs, toMs);
}

bool ChartCanvasV3::depthSymbolMatches(const QString& incoming, const QString& chartSymbol)
{
    // The prints' rule: a book without a symbol, or for a chart without one, feeds nothing.
    return symbolsMatch(chartSymbol, incoming);
}

void ChartCanvasV3::ingestDepthSnapshot(const QString& symbol, const QJsonObject& payload)
{
    if (!depthSymbolMatches(symbol, identity_.symbol))
        return;
    const int64_t now = nowMs();
    bool touched = false;
    for (const QLatin1StringView side : {QLatin1StringView("bids"), QLatin1StringView("asks")}) {
        const QJsonArray levels = payload.value(side).toArray();
        for (const QJsonValue& value : levels) {
            const QJsonObject level = value.toObject();
            const double price = level.value(QLatin1StringView("price")).toDouble();
            const uint32_t size = DepthHeatStore::sizeFor(level.value(QLatin1StringView("size")).toDouble());
            if (!std::isfinite(price) || price <= 0 || size == 0)
                continue;
            touched = heat_.record(DepthHeatStore::keyFor(price), size, now) || touched;
        }
    }
    // Through the frame tick, so it shares the paint budget with the other live charts.
    if (heat_.settle(touched, switches_.heatmap, nowMs()))
        markFrameDirty();
}

void ChartCanvasV3::ingestDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book)
{
    if (!book || !depthSymbolMatches(symbol, identity_.symbol))
        return;
    // The heat of a book handed over by another user stands at the time the book came.
    const int64_t now = depthBookTimeMs(*book, nowMs());
    bool touched = false;
    for (const std::vector<DepthLevel>* side : {&book->bids, &book->asks}) {
        for (const DepthLevel& level : *side) {
            if (!std::isfinite(level.price) || level.price <= 0 || level.size <= 0)
                continue;
            touched = heat_.record(DepthHeatStore::keyFor(level.price), uint32_t(level.size), now) || touched;
        }
    }
    // Through the frame tick, so it shares the paint budget with the other live charts.
    if (heat_.settle(touched, switches_.heatmap, nowMs()))
        markFrameDirty();
}


void ChartCanvasV3::seedHeatHistory(const QJsonArray& episodes)
{
    if (episodes.isEmpty())
        return;
    seedPreparedHeatHistory(DepthHeatStore::prepareSeed(episodes));
}

void ChartCanvasV3::seedPreparedHeatHistory(const std::vector<HeatSeedEpisode>& episodes)
{
    // Recorded episodes show at the next frame, not after the heat's repaint throttle; the
    // replies for a desk's charts come together, so the frame tick paces them.
    if (heat_.seed(episodes, nowMs(), switches_.heatmap))
        markFrameDirty();
}

void ChartCanvasV3::clearLiveBar()
{
    live_.liveBar = ChartLiveBar{};
    live_.lastPrice = 0.0;
}

void ChartCanvasV3::resetLiveState()
{
    clearLiveBar();
    live_.recentPrints.clear();
    heat_.clear();
}

void ChartCanvasV3::setHeatmapEnabled(bool on)
{
    if (on == switches_.heatmap)
        return;
    switches_.heatmap = on;
    heat_.restart();
    update();
}

void ChartCanvasV3::setLayerSwitch(bool& field, bool on)
{
    if (on == field)
        return;
    field = on;
    invalidateLayers();
    update();
}

void ChartCanvasV3::setVolumeProfileEnabled(bool on)
{
    setLayerSwitch(switches_.volumeProfile, on);
}

void ChartCanvasV3::setSessionVolumeProfileEnabled(bool on)
{
    setLayerSwitch(switches_.sessionVolumeProfile, on);
}

void ChartCanvasV3::setNakedPocEnabled(bool on)
{
    setLayerSwitch(switches_.nakedPoc, on);
}

void ChartCanvasV3::setDevelopingVaEnabled(bool on)
{
    setLayerSwitch(switches_.developingVa, on);
}

void ChartCanvasV3::setClusterBubblesEnabled(bool on)
{
    setLayerSwitch(switches_.clusterBubbles, on);
}

void ChartCanvasV3::setSessionStatsEnabled(bool on)
{
    if (on == switches_.sessionStats)
        return;
    switches_.sessionStats = on;
    // No painter keeps clear of a box that is not shown.
    if (!on)
        sessionStatsRect = QRectF();
    update();
}

void ChartCanvasV3::setPriceLimitsEnabled(bool on)
{
    if (on == switches_.priceLimits)
        return;
    switches_.priceLimits = on;
    priceLimits_.invalidate();
    update();
}

} // namespace veltrane
