// The backend's chart form of a crypto symbol. Header-only until the alerts area
// has a library of its own; the chart history fetcher reads it too.
#pragma once

#include <QString>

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

} // namespace veltrane
