/*
 * Derives two views from one constant table of tags and symbols: a map for lookup by tag and a
 * list that keeps the table's order. Each is built on its first call, so a row added to the table
 * reaches both.
 */
#include "panels/framework/SectorProxySymbols.h"

#include <iterator>

namespace veltrane {

namespace {

struct SectorProxy {
    const char* tag;
    const char* symbol;
};

// In the order the heatmap asks the bar feed for them.
constexpr SectorProxy kSectorProxies[] = {
    {"Index", "ES"}, {"Tech", "NQ"},  {"Vol", "VIX"},  {"Auto", "TSLA"}, {"Media", "NFLX"}, {"Crypto", "BTC"},
    {"Energy", "CL"}, {"Metal", "GC"}, {"Rates", "ZN"}, {"FX", "DXY"},   {"Grains", "ZC"},
};

} // namespace

// A tag listed twice would keep its later symbol here, while the list below would hold both
// symbols.
const QMap<QString, QString>& sectorProxySymbols()
{
    static const QMap<QString, QString> proxies = [] {
        QMap<QString, QString> made;
        for (const SectorProxy& proxy : kSectorProxies)
            made.insert(QString::fromLatin1(proxy.tag), QString::fromLatin1(proxy.symbol));
        return made;
    }();
    return proxies;
}

const QStringList& sectorHeatmapSeeds()
{
    static const QStringList seeds = [] {
        QStringList made;
        made.reserve(qsizetype(std::size(kSectorProxies)));
        for (const SectorProxy& proxy : kSectorProxies)
            made.append(QString::fromLatin1(proxy.symbol));
        return made;
    }();
    return seeds;
}

} // namespace veltrane
