#include "voice/CrossMarketModel.h"

#include "voice/TapeThresholds.h"

#include <algorithm>

namespace veltrane {

namespace {

struct CrossMarketMicro {
    const char* micro;
    const char* full;
};

constexpr CrossMarketMicro kCrossMarketMicros[] = {{"MES", "ES"}, {"MNQ", "NQ"}, {"MYM", "YM"},
                                                   {"M2K", "RTY"}, {"MGC", "GC"}, {"MCL", "CL"}};
constexpr const char* kCrossMarketCoins[] = {"BTC", "ETH", "SOL"};
constexpr const char* kCrossMarketFuturesRoots[] = {"ES", "NQ", "YM", "RTY", "GC", "CL", "SI", "HG", "NG",
                                                    "ZB", "ZN", "ZF", "ZT", "6E", "6B", "6J", "FDAX", "FESX",
                                                    "FGBL"};

} // namespace

QString crossMarketRoot(const QString& symbol)
{
    QString upper = symbol.trimmed().toUpper();
    if (const qsizetype dot = upper.indexOf(QLatin1Char('.')); dot >= 0)
        upper.truncate(dot);
    for (const char* coin : kCrossMarketCoins) {
        if (upper.startsWith(QLatin1String(coin)))
            return QString::fromLatin1(coin);
    }
    const QString root = futuresRootOf(upper);
    for (const CrossMarketMicro& micro : kCrossMarketMicros) {
        if (root == QLatin1String(micro.micro))
            return QString::fromLatin1(micro.full);
    }
    const bool known = std::any_of(std::begin(kCrossMarketFuturesRoots), std::end(kCrossMarketFuturesRoots),
                                   [&root](const char* futures) { return root == QLatin1String(futures); });
    return known ? root : upper;
}

void CrossMarketModel::setFocus(const QString& symbol)
{
    focus_ = symbol;
    focusRoot_ = crossMarketRoot(symbol);
}

void CrossMarketModel::setActive(bool on)
{
    active_ = on;
}

CrossMarketRead CrossMarketModel::currentRead() const
{
    return CrossMarketRead{};
}

} // namespace veltrane
