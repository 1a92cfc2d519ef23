// Trade ingest: the ladder's rules for a print, then one pass of the print memory over
// every trade-driven memory the renderer draws from.
#include "dom/DomV2Window.h"

#include <cmath>

namespace veltrane {

namespace {

constexpr int64_t kFlowDetectorMaxAgeMs = 2000;

int64_t volumeBucketSizeFor(const QString& symbol)
{
    const QString s = symbol.trimmed().toUpper();
    if (s.startsWith(u"ES") || s.startsWith(u"MES"))
        return 3000;
    if (s.startsWith(u"NQ") || s.startsWith(u"MNQ"))
        return 1500;
    return 1000;
}

} // namespace

void DomV2Window::ingestTrade(const QString& symbol, double price, double size, bool isBuy, bool brokerDirect)
{
    ingestTradeAtTime(symbol, price, size, isBuy, -1, brokerDirect);
}

void DomV2Window::ingestTradeAtTime(const QString& symbol, double price, double size, bool isBuy, qint64 mtfTimeMs,
                                    bool brokerDirect)
{
    if (!identity_.takes(symbol))
        return;
    // An unreadable or non-positive price would poison the VWAP and every per-price memory.
    if (!std::isfinite(price) || price <= 0 || !std::isfinite(size) || size <= 0)
        return;
    const int64_t now = depthClockMs();
    if (!prints_.admit(brokerDirect, now))
        return;

    const int64_t tradeMs = mtfTimeMs >= 1 ? mtfTimeMs : now;
    if (flowDetector_.config().enabled && now - tradeMs <= kFlowDetectorMaxAgeMs)
        flowDetector_.onTrade(ladderPriceKey(price), size, isBuy, now);
    prints_.record({price, size, isBuy, tradeMs, now}, printRules());
    frames_.repaintSoon = true;
}

DomPrintRules DomV2Window::printRules() const
{
    DomPrintRules rules;
    rules.keepMtfPrints = switches_.mtfVa && !modes_.screenshot;
    rules.keepFootprint = !modes_.screenshot;
    rules.keepRenkoPrints = settings_.fpBrick > 0;
    rules.keepVolumeBuckets = switches_.volumeBuckets;
    rules.tapePacedFade = settings_.tapePacedFade;
    rules.fadePrints = constants_.fadePrints;
    rules.rowStep = rowStep();
    rules.footprintTick = tickInUse();
    rules.clusterTick = grid_.bookTick() > 0 ? grid_.bookTick() : 0.25;
    rules.clusterGridTicks = constants_.clusterGridTicks;
    rules.clusterMinPrint = constants_.clusterMinPrint;
    rules.clusterBigVolume = constants_.clusterBigVolume;
    rules.clusterStaleFactor = constants_.clusterStaleFactor;
    rules.crypto = constants_.isCrypto;
    rules.volumeBucketSize = rules.keepVolumeBuckets ? volumeBucketSizeFor(identity_.symbol) : 0;
    return rules;
}

void DomV2Window::takeRecentPrints(const DomV2Window& other)
{
    if (&other == this || !prints_.tape().empty() || other.prints_.tape().empty() || identity_.symbol.isEmpty()
        || identity_.symbol.compare(other.identity_.symbol, Qt::CaseInsensitive) != 0)
        return;
    prints_.takeTapeOf(other.prints_, rowStep());
    frames_.repaintSoon = true;
}

} // namespace veltrane
