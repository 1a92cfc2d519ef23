/*
 * Computes a monthly series from two sine waves and packs it with its summary figures into one
 * JSON answer. The clock picks the last full month in UTC and the seed picks the phase; nothing is
 * stored between calls. The latest, previous and year-ago figures come from the same function as
 * the plotted points, so they match the series exactly.
 */
#include "IndicatorReplies.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace veltrane::standin {

namespace {

// Thousands of units a month, seasonally adjusted: a slow cycle with a faster ripple.
double heavyTruckUnits(int monthIndex, double phase)
{
    const double t = static_cast<double>(monthIndex);
    // The waves add at most 8.3 to either side of 38, so the result stays between 29.7 and 46.3
    // and can be divided by. Rounding keeps one decimal.
    return std::round((38.0 + 6.5 * std::sin(t / 19.0 + phase) + 1.8 * std::sin(t / 3.1 + 2.0 * phase)) * 10.0) / 10.0;
}

// Where in its cycles the seed starts the series.
double heavyTruckPhase(uint32_t seed)
{
    // Gives 0 to 6.282, just under one full turn of the sine.
    return static_cast<double>(tapeSeed(seed, QStringLiteral("/api/panels/heavy-truck-sales")) % 6283) / 1000.0;
}

}  // namespace

QJsonObject heavyTruckSalesAnswer(qint64 nowMs, uint32_t seed)
{
    const double phase = heavyTruckPhase(seed);
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
    // In January this is December of the year before. The month key stays consecutive across that
    // step: 2024-12 gives 24300 and 2025-01 gives 24301.
    const QDate lastMonth = QDate(today.year(), today.month(), 1).addMonths(-1);
    // The wave is keyed to the calendar month, so overlapping answers agree.
    const int lastKey = lastMonth.year() * 12 + lastMonth.month();
    QJsonArray spark;
    QJsonArray dates;
    double sumLastThree = 0;
    double lo = 0;
    double hi = 0;
    for (int i = kIndicatorHistoryMonths - 1; i >= 0; --i) {
        const double units = heavyTruckUnits(lastKey - i, phase);
        spark.append(units);
        dates.append(lastMonth.addMonths(-i).toString(QStringLiteral("yyyy-MM")));
        if (i < 3)
            sumLastThree += units;
        // The first pass sets both bounds; starting from the zeros above would leave lo at 0.
        lo = i == kIndicatorHistoryMonths - 1 ? units : std::min(lo, units);
        hi = i == kIndicatorHistoryMonths - 1 ? units : std::max(hi, units);
    }
    const double latest = heavyTruckUnits(lastKey, phase);
    const double previous = heavyTruckUnits(lastKey - 1, phase);
    const double yearAgo = heavyTruckUnits(lastKey - 12, phase);
    // The yearly change is a percentage with one decimal: 42.0 against 40.0 gives 0.05, then 50,
    // then 5.0.
    return {
        {QStringLiteral("value"), latest},
        {QStringLiteral("suffix"), QStringLiteral("K")},
        {QStringLiteral("decimals"), 1},
        {QStringLiteral("sub"), QStringLiteral("thousand units · monthly, SA")},
        {QStringLiteral("mom"), std::round((latest - previous) * 10.0) / 10.0},
        {QStringLiteral("yoy_pct"), std::round((latest / yearAgo - 1.0) * 1000.0) / 10.0},
        {QStringLiteral("avg"), std::round(sumLastThree / 3.0 * 10.0) / 10.0},
        {QStringLiteral("range_lo"), lo},
        {QStringLiteral("range_hi"), hi},
        {QStringLiteral("up_is_good"), true},
        {QStringLiteral("spark"), spark},
        {QStringLiteral("spark_dates"), dates},
        {QStringLiteral("as_of"), lastMonth.toString(QStringLiteral("yyyy-MM"))},
        {QStringLiteral("data_state"), QStringLiteral("live")},
    };
}

HttpReply heavyTruckSalesReply(qint64 nowMs, uint32_t seed)
{
    return HttpReply::json(200, heavyTruckSalesAnswer(nowMs, seed));
}

}  // namespace veltrane::standin
