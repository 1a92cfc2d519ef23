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

struct CrossMarketName {
    const char* root;
    const char* spoken;
};

constexpr CrossMarketName kCrossMarketNames[] = {
    {"ES", "the S and P"}, {"NQ", "the Nasdaq"}, {"YM", "the Dow"},     {"RTY", "the Russell"}, {"GC", "gold"},
    {"SI", "silver"},      {"HG", "copper"},     {"CL", "crude"},       {"NG", "natural gas"},  {"ZN", "the ten-year"},
    {"ZB", "the bond"},    {"6E", "the euro"},   {"6B", "the pound"},   {"6J", "the yen"},      {"FDAX", "the DAX"},
    {"FESX", "the Euro Stoxx"}, {"FGBL", "the Bund"}, {"BTC", "Bitcoin"}, {"ETH", "Ether"},     {"SOL", "Solana"},
};

} // namespace

QString crossMarketSpokenName(const QString& root)
{
    const QString upper = root.trimmed().toUpper();
    for (const CrossMarketName& name : kCrossMarketNames) {
        if (upper == QLatin1String(name.root))
            return QString::fromLatin1(name.spoken);
    }
    return QString();
}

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
