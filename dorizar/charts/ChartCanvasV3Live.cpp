// The chart's live inputs between two history loads: prints move the running bar and
// fill the recent-prints ring, order books feed the depth-heat history; and the layer
// switches.
#include "charts/ChartCanvasV3.h"

#include "marketdata/DepthBook.h"
#include "marketdata/TradeBatchSymbols.h"

#include <cmath>
#include <utility>

namespace veltrane {

namespace {

// Stores the switch; true when it moved, so the layers are recorded again.
bool storeLayerSwitch(bool& field, bool on)
{
    if (on == field)
        return false;
    field = on;
    return true;
}

} // namespace

void ChartCanvasV3::setLastTrade(const QString& symbol, double price, double size, bool isBuy)
{
    if (!ChartLiveFeed::readable(price, size) || !ChartLiveFeed::feedsChart(symbol, identity_.symbol))
        return;
    live_.countPrint();
    refreshLiveState();
    if (live_.apply(price, size, isBuy, identity_.tickSize, flags_.live))
        markFrameDirty();
}

void ChartCanvasV3::setLastTrades(const QList<TradeTick>& batch)
{
    setGroupedTrades(TradeBatchSymbols(batch));
}

void ChartCanvasV3::setGroupedTrades(const TradeBatchSymbols& grouped)
{
    // The bars may have become live since the last batch: read again at its first print.
    const auto liveAtFirstPrint = [this] {
        refreshLiveState();
        return flags_.live;
    };
    if (live_.takeBatch(grouped, identity_.symbol, clocks_.wallMs(), identity_.tickSize, liveAtFirstPrint))
        markFrameDirty();
}

void ChartCanvasV3::ingestDepthSnapshot(const QString& symbol, const QJsonObject& payload)
{
    if (!ChartLiveFeed::feedsChart(symbol, identity_.symbol))
        return;
    const bool touched = heat_.recordSnapshot(payload, clocks_.wallMs());
    // Through the frame tick, so it shares the paint budget with the other live charts.
    if (heat_.settle(touched, switches_.heatmap, clocks_.wallMs()))
        markFrameDirty();
}

void ChartCanvasV3::ingestDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book)
{
    if (!book || !ChartLiveFeed::feedsChart(symbol, identity_.symbol))
        return;
    // The heat of a book handed over by another user stands at the time the book came.
    const bool touched = heat_.recordBook(*book, depthBookTimeMs(*book, clocks_.wallMs()));
    // Through the frame tick, so it shares the paint budget with the other live charts.
    if (heat_.settle(touched, switches_.heatmap, clocks_.wallMs()))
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
    if (heat_.seed(episodes, clocks_.wallMs(), switches_.heatmap))
        markFrameDirty();
}

void ChartCanvasV3::setHeatmapEnabled(bool on)
{
    if (on == switches_.heatmap)
        return;
    switches_.heatmap = on;
    heat_.restart();
    update();
}

void ChartCanvasV3::setVolumeProfileEnabled(bool on)
{
    if (!storeLayerSwitch(switches_.volumeProfile, on))
        return;
    invalidateLayers();
    update();
}

void ChartCanvasV3::setSessionVolumeProfileEnabled(bool on)
{
    if (!storeLayerSwitch(switches_.sessionVolumeProfile, on))
        return;
    invalidateLayers();
    update();
}

void ChartCanvasV3::setNakedPocEnabled(bool on)
{
    if (!storeLayerSwitch(switches_.nakedPoc, on))
        return;
    invalidateLayers();
    update();
}

void ChartCanvasV3::setDevelopingVaEnabled(bool on)
{
    if (!storeLayerSwitch(switches_.developingVa, on))
        return;
    invalidateLayers();
    update();
}

void ChartCanvasV3::setClusterBubblesEnabled(bool on)
{
    if (!storeLayerSwitch(switches_.clusterBubbles, on))
        return;
    invalidateLayers();
    update();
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
