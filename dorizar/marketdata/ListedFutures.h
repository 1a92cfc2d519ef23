// Futures roots the terminal trades: the Eurex roots and the CME-group roots, and the
// root tests built on them. Header-only because the market data core reads it too.
// The tables are compile-time constants, so any thread may call these.
#pragma once

#include "marketdata/Symbols.h"

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>

namespace veltrane {

// FSMI and FTDX are the Eurex legs of the European basket beside the DAX and Stoxx roots.
inline constexpr std::array<const char16_t*, 7> kEurexRoots = {u"FDAX", u"FESX", u"FGBL", u"FDXM",
                                                              u"FDXS", u"FSMI", u"FTDX"};

inline constexpr std::array<const char16_t*, 46> kCmeGroupRoots = {
    u"ES",  u"NQ",  u"YM",  u"RTY",                                      // equity index
    u"MES", u"MNQ", u"MYM", u"M2K",                                      // equity index micros
    u"CL",  u"MCL", u"QM",                                               // crude oil
    u"GC",  u"MGC", u"SI",  u"SIL", u"HG", u"PL", u"PA",                 // metals
    u"NG",  u"QG",  u"RB",  u"HO",                                       // energy
    u"ZB",  u"ZN",  u"ZF",  u"ZT",  u"UB",                               // interest rates
    u"ZC",  u"ZS",  u"ZW",  u"ZL",  u"ZM", u"ZO",                        // grains and oilseeds
    u"HE",  u"LE",  u"GF",                                               // livestock
    u"6E",  u"6B",  u"6J",  u"6A",  u"6C", u"6S", u"6M", u"6N",          // currencies
    u"DX",  u"VX"};                                                      // dollar index and volatility

// What may follow a root in a contract symbol: nothing, or a month code and one or two
// year digits ("Z5", "Z25"). The caller upper-cases.
inline bool isFuturesContractSuffix(QStringView rest)
{
    return rest.isEmpty() || isDatedContractSuffix(rest);
}

// A Eurex root, bare or as a dated contract ("FDAX", "FDAXZ5", "FDAXZ25").
inline bool isEurexSymbol(const QString& symbol)
{
    const QString text = symbol.trimmed().toUpper();
    for (const char16_t* root : kEurexRoots) {
        const QStringView rootText(root);
        if (text.startsWith(rootText) && isFuturesContractSuffix(QStringView(text).mid(rootText.size())))
            return true;
    }
    return false;
}

inline constexpr QLatin1String kEurexExchange("EUREX");

// "EUREX" for a Eurex root or a dated contract of one (a month letter and one or two
// year digits after the root), else `fallback` unchanged.
inline QString exchangeForSymbol(const QString& symbol, const QString& fallback)
{
    const QString text = symbol.trimmed().toUpper();
    for (const char16_t* root : kEurexRoots) {
        if (symbolsMatch(QString::fromUtf16(root), text))
            return kEurexExchange;
    }
    return fallback;
}

// A Eurex root or contract, a CME-group root, or a CME-group contract of it. The CME-group
// contract test is `symbolsMatch`, so only a month letter and year digits may follow the
// root: a stock ticker that merely starts with a root ("ESM", "SIRI") is not a future.
inline bool isListedFuturesRoot(const QString& symbol)
{
    const QString text = symbol.trimmed().toUpper();
    if (text.isEmpty())
        return false;
    if (isEurexSymbol(text))
        return true;
    for (const char16_t* root : kCmeGroupRoots) {
        if (symbolsMatch(QString::fromUtf16(root), text))
            return true;
    }
    return false;
}

} // namespace veltrane
