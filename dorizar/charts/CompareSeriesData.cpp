/*
 * Parses a stored history body into a hash of closes by time, skipping rows without a usable time
 * or close.
 */
#include "charts/CompareSeriesData.h"

#include "marketdata/ChartHistoryReply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <cstdint>

namespace veltrane {

namespace {

constexpr int64_t kCompareMsThreshold = 1'000'000'000'000;
constexpr QLatin1StringView kCompareCloseField{"close"};

} // namespace

std::shared_ptr<CompareSeriesData> buildCompareSeries(const QByteArray& body)
{
    auto data = std::make_shared<CompareSeriesData>();
    const std::optional<QJsonObject> reply = parseReplyObject(body);
    const QJsonArray rows = reply ? reply->value(kReplyOhlc).toArray() : QJsonArray();
    data->closes.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        int64_t time = chartBarTime(row);
        if (time <= 0)
            continue;
        // A time of 1700000000 becomes 1700000000000, while 1700000000000 is past the threshold
        // and stays.
        if (time < kCompareMsThreshold)
            time *= 1000;
        const double close = row.value(kCompareCloseField).toDouble();
        // Written as a negation so NaN fails too; a missing or non-numeric close reads as 0 and is
        // skipped.
        if (!(close > 0) || !std::isfinite(close))
            continue;
        data->closes.insert(time, close);
    }
    return data;
}

} // namespace veltrane
