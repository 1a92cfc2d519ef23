// Trade ingest: the ladder's rules for a print, then one pass of the print memory over
// every trade-driven memory the renderer draws from.
#include "dom/DomV2Window.h"

#include "dom/DomLadderPrintRules.h"

#include <cmath>

namespace veltrane {

namespace {

constexpr int64_t kFlowDetectorMaxAgeMs = 2000;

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
    prints_.record({price, size, isBuy, tradeMs, now},
                   ladderPrintRules(settings_, switches_, modes_, constants_, grid_, identity_.symbol));
    frames_.repaintSoon = true;
}

void DomV2Window::takeRecentPrints(const DomV2Window& other)
{
    if (&other == this || !prints_.tape().empty() || other.prints_.tape().empty() || identity_.symbol.isEmpty()
        || identity_.symbol.compare(other.identity_.symbol, Qt::CaseInsensitive) != 0)
        return;
    prints_.takeTapeOf(other.prints_, grid_.rowStep());
    frames_.repaintSoon = true;
}

} // namespace veltrane
