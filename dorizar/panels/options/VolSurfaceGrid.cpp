/*
 * Holds the volatility grid's lookups and the mapping from a futures symbol to the ETF whose chain
 * is requested. Lookups return a neutral value instead of failing, so callers can walk ragged or
 * empty grids without bounds checks of their own.
 */
#include "panels/options/VolSurfaceGrid.h"

#include <cmath>

namespace veltrane {

namespace {

struct ProxyRow {
    const char* root;
    const char* proxy;
};
constexpr ProxyRow kProxyRows[] = {
    {"ES", "SPY"}, {"MES", "SPY"}, {"NQ", "QQQ"}, {"MNQ", "QQQ"},
    {"YM", "DIA"}, {"MYM", "DIA"}, {"RTY", "IWM"}, {"M2K", "IWM"},
};

// A month code and a one- or two-digit year ("Z5", "H26").
bool isContractSuffix(QStringView rest)
{
    // The length test comes first because front() needs a non-empty view.
    if (rest.size() < 2 || rest.size() > 3 || !QStringView(u"FGHJKMNQUVXZ").contains(rest.front()))
        return false;
    for (qsizetype i = 1; i < rest.size(); ++i)
        if (!rest[i].isDigit())
            return false;
    return true;
}

} // namespace

double VolSurfaceGrid::iv(qsizetype expiry, qsizetype strike) const
{
    // Out of range reads as 0, the same as no quote; drawable() compares only the number of
    // expiries, so short rows do reach this point.
    if (expiry < 0 || expiry >= ivGrid.size() || strike < 0)
        return 0.0;
    const QList<double>& row = ivGrid[expiry];
    return strike < row.size() ? row[strike] : 0.0;
}

qsizetype VolSurfaceGrid::atmIndex() const
{
    if (!(spot > 0))
        return -1;
    qsizetype best = -1;
    for (qsizetype k = 0; k < strikes.size(); ++k)
        if (best < 0 || std::abs(strikes[k] - spot) < std::abs(strikes[best] - spot))
            best = k;
    return best;
}

void VolSurfaceGrid::clear()
{
    spot = 0.0;
    strikes.clear();
    dtes.clear();
    ivGrid.clear();
}

QString optionsProxyFor(const QString& symbol)
{
    QString cleaned = symbol.trimmed().toUpper();
    // "esz5.x" becomes "ESZ5" and then SPY; a leading dot is kept.
    if (const qsizetype dot = cleaned.indexOf(QLatin1Char('.')); dot > 0)
        cleaned.truncate(dot);
    for (const ProxyRow& row : kProxyRows) {
        const QLatin1StringView root(row.root);
        // The suffix test stops other symbols that merely begin with a root from being mapped.
        if (cleaned == root || (cleaned.startsWith(root) && isContractSuffix(QStringView(cleaned).mid(root.size()))))
            return QString::fromLatin1(row.proxy);
    }
    return cleaned;
}

} // namespace veltrane
