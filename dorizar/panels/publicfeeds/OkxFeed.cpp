/*
 * Reads OKX answers and formats their instruments and prices, with plain fallbacks in place of
 * errors.
 */
#include "panels/publicfeeds/OkxFeed.h"

#include <QJsonDocument>

#include <cmath>

namespace veltrane {

QJsonArray okxDataArray(const QByteArray& body)
{
    // Each Qt step gives an empty value when the type is wrong, so the chain needs no checks
    // between.
    return QJsonDocument::fromJson(body).object().value(QLatin1String("data")).toArray();
}

double okxNumber(const QJsonObject& item, const char* key)
{
    const QJsonValue value = item.value(QLatin1String(key));
    if (!value.isString())
        return 0.0;
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

bool isUsdtSwap(const QString& instId)
{
    return instId.endsWith(QLatin1String("-USDT-SWAP"));
}

QString okxSymbol(const QString& instId)
{
    return instId.section(QLatin1Char('-'), 0, 0);
}

QString formatPerpPrice(double price)
{
    // Decimals are chosen before rounding, so 9.99996 prints as "10.0000".
    return QString::number(price, 'f', price < 10.0 ? 4 : 2);
}

} // namespace veltrane
