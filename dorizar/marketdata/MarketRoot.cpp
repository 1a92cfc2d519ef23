#include "marketdata/MarketRoot.h"

#include <array>
#include <utility>

namespace veltrane {

namespace {

// Index funds and megacaps carry gamma data under their own name.
constexpr std::array<const char*, 23> kListedRoots{
    "SPY", "QQQ", "SPX", "NDX", "GLD", "SLV",  "IWM",  "DIA",  "TLT", "NVDA", "TSLA", "AAPL",
    "MSFT", "GOOGL", "AMZN", "META", "IBIT", "AMD", "PLTR", "COIN", "MSTR", "NFLX", "AVGO",
};

constexpr std::array<std::pair<const char*, const char*>, 8> kCryptoAliases{{
    {"BTC", "BTC"},
    {"BTC-PERP", "BTC"},
    {"BTCUSD", "BTC"},
    {"BTCUSDT", "BTC"},
    {"ETH", "ETH"},
    {"ETH-PERP", "ETH"},
    {"ETHUSD", "ETH"},
    {"ETHUSDT", "ETH"},
}};

// First match wins: the full-size contracts are tried before their micros.
constexpr std::array<std::pair<const char*, const char*>, 11> kFuturesRoots{{
    {"ES", "ES"},
    {"NQ", "NQ"},
    {"GC", "GC"},
    {"RTY", "RTY"},
    {"SI", "SI"},
    {"YM", "YM"},
    {"MYM", "YM"},
    {"MES", "ES"},
    {"MNQ", "NQ"},
    {"MGC", "GC"},
    {"M2K", "RTY"},
}};

constexpr QStringView kMonthCodes = u"FGHJKMNQUVXZ";

} // namespace

bool isFuturesContractOf(const QString& symbol, const QString& root)
{
    if (symbol == root)
        return true;
    if (!symbol.startsWith(root))
        return false;
    const QStringView rest = QStringView(symbol).mid(root.size());
    if (rest.size() < 2 || rest.size() > 3 || !kMonthCodes.contains(rest.front()))
        return false;
    for (const QChar c : rest.mid(1)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString canonicalMarketSymbol(const QString& symbol)
{
    const QString s = symbol.trimmed().toUpper();
    // Listed names and crypto aliases are taken whole; only a futures contract loses its
    // exchange suffix ("ESZ5.CME" is ES). A leading dot cuts nothing.
    for (const char* listed : kListedRoots) {
        if (s == QLatin1String(listed))
            return s;
    }
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    const QString t = dot > 0 ? s.left(dot) : s;
    for (const auto& [alias, root] : kCryptoAliases) {
        if (s == QLatin1String(alias))
            return QString::fromLatin1(root);
    }
    for (const auto& [contract, root] : kFuturesRoots) {
        if (isFuturesContractOf(t, QString::fromLatin1(contract)))
            return QString::fromLatin1(root);
    }
    return {};
}

} // namespace veltrane
