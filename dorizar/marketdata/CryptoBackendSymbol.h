// The backend's chart form of a crypto symbol, and of any query value. Header-only
// until the alerts area has a library of its own; the chart history fetcher reads it too.
#pragma once

#include <QString>
#include <QUrl>

#include <array>

namespace veltrane {

inline constexpr std::array<const char*, 32> kBackendCryptoCoins = {
    "BTC", "ETH",  "SOL", "XRP", "DOGE", "ADA", "AVAX", "LINK", "DOT", "LTC", "BCH",
    "MATIC", "SHIB", "TRX", "UNI", "ATOM", "ETC", "XLM", "NEAR", "APT", "ARB", "OP",
    "SUI", "INJ", "TIA", "SEI", "PEPE", "WIF", "BNB", "TON", "AAVE", "MKR"};

// "BTC-PERP" → "BTC-USD"; anything that is not a listed coin comes back unchanged.
inline QString cryptoBackendSymbol(const QString& symbol)
{
    const QString text = symbol.trimmed().toUpper();
    if (text.isEmpty())
        return symbol;
    QString base = text;
    for (const char* ending : {"-PERP", "-USDT", "-USD", "USDT"}) {
        if (text.endsWith(QLatin1String(ending))) {
            base.chop(qsizetype(qstrlen(ending)));
            break;
        }
    }
    for (const char* coin : kBackendCryptoCoins) {
        if (base == QLatin1String(coin))
            return base + QLatin1String("-USD");
    }
    return symbol;
}

// Every reserved character percent-encoded, so a value cannot add query items. QUrlQuery
// leaves "+" alone, which servers read as a blank.
inline QString encodedQueryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace veltrane
