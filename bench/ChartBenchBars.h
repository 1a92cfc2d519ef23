// One-minute history bodies for the chart benchmarks, as the stand-in owner stores them.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

namespace veltrane::bench {

inline constexpr int64_t kChartBenchFirstSec = 1'700'000'000;

// `count` bars a minute apart from kChartBenchFirstSec; closes walk a tick a bar over 400
// bars from `firstClose`, alternating up and down candles.
inline QByteArray chartBenchMinuteBars(int count, double firstClose = 4000.0)
{
    QJsonArray bars;
    for (int i = 0; i < count; ++i) {
        const double close = firstClose + 0.25 * (i % 400);
        bars.append(QJsonObject{{QStringLiteral("time"), double(kChartBenchFirstSec + 60LL * i)},
                                {QStringLiteral("open"), close - (i % 2 == 0 ? 0.5 : -0.5)},
                                {QStringLiteral("high"), close + 0.75},
                                {QStringLiteral("low"), close - 1.0},
                                {QStringLiteral("close"), close},
                                {QStringLiteral("volume"), 100.0 + i % 50}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), bars}}).toJson(QJsonDocument::Compact);
}

} // namespace veltrane::bench
