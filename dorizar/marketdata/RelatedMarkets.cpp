/*
 * Holds a fixed table of market roots with their related symbols, and hands it out whole as a view
 * or one row as a new string list.
 */
#include "marketdata/RelatedMarkets.h"

namespace veltrane {
namespace {

// The symbol arrays behind each initializer_list live as long as this static table, so a span or a
// copied row stays usable for the whole run.
const RelatedMarkets kRelatedMarkets[] = {
    {"NQ", {"QQQ", "XLK", "SPY", "NVDA", "AAPL", "MSFT"}},
    {"ES", {"SPY", "QQQ", "NQ", "YM", "RTY", "VIX"}},
    {"YM", {"DIA", "SPY", "ES", "RTY", "VIX"}},
    {"RTY", {"IWM", "SPY", "ES", "VIX"}},
    {"CL", {"XLE", "NG", "DXY", "6E", "SPY"}},
    {"NG", {"CL", "XLE", "DXY"}},
    {"GC", {"SI", "DXY", "6E", "GLD", "TLT"}},
    {"SI", {"GC", "SLV", "DXY", "6E"}},
    {"6E", {"DXY", "6B", "GC", "ES"}},
    {"6B", {"DXY", "6E", "ES"}},
    {"BTC", {"ETH-PERP", "SOL-PERP", "NQ", "QQQ"}},
    {"ETH", {"BTC-PERP", "SOL-PERP", "NQ", "QQQ"}},
    {"SOL", {"BTC-PERP", "ETH-PERP", "NQ"}},
    {"FDAX", {"ES", "NQ", "6E", "FGBL"}},
    {"FGBL", {"FDAX", "6E", "GC", "TLT"}},
};

} // namespace

std::span<const RelatedMarkets> relatedMarketsTable()
{
    return kRelatedMarkets;
}

QStringList relatedMarketsOf(const QString& root)
{
    // The match is exact and case-sensitive: "NQ" finds its row, while "nq" or "NQZ6" falls
    // through to the empty list.
    for (const RelatedMarkets& row : kRelatedMarkets) {
        if (root != QLatin1String(row.root))
            continue;
        QStringList related;
        for (const char* symbol : row.related)
            related << QLatin1String(symbol);
        return related;
    }
    return {};
}

} // namespace veltrane
