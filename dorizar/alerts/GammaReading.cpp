/*
 * Turns a gamma payload into a GammaReading that is always returned, even from an empty object. A
 * key that is missing or of the wrong JSON type leaves a marker in its field instead of an error:
 * 0 for a level or the time stamp, -1 for the 0DTE share, empty text for the regime.
 */
#include "alerts/GammaReading.h"

#include <QDateTime>
#include <QJsonValue>

#include <cmath>
#include <optional>

namespace veltrane {
namespace {

std::optional<double> gammaPayloadNumber(const QJsonObject& payload, const char* key)
{
    const QJsonValue value = payload.value(QLatin1String(key));
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

double gammaPayloadLevel(const QJsonObject& payload, const char* key)
{
    // Absent, zero and negative levels all end as 0, so a reader of the struct has one test for
    // "no level".
    const double level = gammaPayloadNumber(payload, key).value_or(0.0);
    return level > 0 ? level : 0.0;
}

int64_t gammaPayloadAsOf(const QJsonObject& payload)
{
    const QString text = payload.value(QStringLiteral("updatedAt")).toString();
    if (text.isEmpty())
        return 0;
    QDateTime stamp = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!stamp.isValid())
        stamp = QDateTime::fromString(text, Qt::ISODate);
    return stamp.isValid() ? stamp.toUTC().toMSecsSinceEpoch() : 0;
}

} // namespace

GammaReading gammaReadingFromPayload(const QJsonObject& payload, const QString& symbol, int64_t receivedMs)
{
    GammaReading reading;
    reading.symbol = symbol;
    reading.asOfMs = gammaPayloadAsOf(payload);
    reading.receivedMs = receivedMs;
    reading.regime = payload.value(QStringLiteral("regime")).toString();
    // Net gamma can truly be zero or negative, so no number can mark it as absent and a separate
    // flag does.
    if (const std::optional<double> total = gammaPayloadNumber(payload, "totalGex")) {
        reading.netGamma = *total;
        reading.hasNetGamma = true;
    }
    reading.callWall = gammaPayloadLevel(payload, "callWall");
    reading.putWall = gammaPayloadLevel(payload, "putWall");
    reading.zeroGamma = gammaPayloadLevel(payload, "gexFlip");
    reading.zeroDteShare = gammaPayloadNumber(payload, "zeroDtePct").value_or(-1.0);
    return reading;
}

} // namespace veltrane
