/*
 * Turns a chart reply body into time and close pairs, one per "ohlc" entry and in the same order.
 */
#include "marketdata/ChartReplyCloses.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane {

std::optional<std::vector<ChartReplyClose>> chartReplyCloses(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // A missing "ohlc", or one that is not an array, reads as empty, so the caller gets an empty
    // vector and not nullopt.
    const QJsonArray bars = document.object().value(QLatin1String("ohlc")).toArray();
    std::vector<ChartReplyClose> closes;
    closes.reserve(size_t(bars.size()));
    for (const QJsonValue& value : bars) {
        const QJsonObject bar = value.toObject();
        closes.push_back({bar.value(QLatin1String("time")).toDouble(0.0), bar.value(QLatin1String("close")).toDouble(0.0)});
    }
    return closes;
}

} // namespace veltrane
