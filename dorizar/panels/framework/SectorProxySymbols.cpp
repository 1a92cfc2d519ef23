#include "panels/framework/SectorProxySymbols.h"

namespace veltrane {

const QMap<QString, QString>& sectorProxySymbols()
{
    static const QMap<QString, QString> proxies{
        {QStringLiteral("Index"), QStringLiteral("ES")},  {QStringLiteral("Tech"), QStringLiteral("NQ")},
        {QStringLiteral("Vol"), QStringLiteral("VIX")},   {QStringLiteral("Auto"), QStringLiteral("TSLA")},
        {QStringLiteral("Media"), QStringLiteral("NFLX")}, {QStringLiteral("Crypto"), QStringLiteral("BTC")},
        {QStringLiteral("Energy"), QStringLiteral("CL")}, {QStringLiteral("Metal"), QStringLiteral("GC")},
        {QStringLiteral("Rates"), QStringLiteral("ZN")},  {QStringLiteral("FX"), QStringLiteral("DXY")},
        {QStringLiteral("Grains"), QStringLiteral("ZC")},
    };
    return proxies;
}

} // namespace veltrane
