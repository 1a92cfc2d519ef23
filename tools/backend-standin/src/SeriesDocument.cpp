#include "SeriesDocument.h"

#include "MarketClass.h"
#include "MarketState.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace veltrane::standin {

namespace {

// How much of a period's distance from the usual level is still there a period later: a
// daily series strays for weeks, a monthly one for about a year, so each moves by the share
// of its swing that its period gives.
double persistenceOf(Cadence cadence)
{
    switch (cadence) {
    case Cadence::Daily: return 0.98;
    case Cadence::Weekly: return 0.95;
    case Cadence::Monthly: return 0.92;
    case Cadence::Quarterly: return 0.85;
    case Cadence::Annual: return 0.70;
    }
    return 0.92;
}

double seriesRounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QDate periodBefore(Cadence cadence, const QDate& date, int periods)
{
    switch (cadence) {
    case Cadence::Daily: {
        QDate day = date;
        for (int i = 0; i < periods; ++i) {
            day = day.addDays(-1);
            while (!tradingDay(MarketClass{}, day))
                day = day.addDays(-1);
        }
        return day;
    }
    case Cadence::Weekly:
        return date.addDays(-7 * periods);
    case Cadence::Monthly:
        return date.addMonths(-periods);
    case Cadence::Quarterly:
        return date.addMonths(-3 * periods);
    case Cadence::Annual:
        return date.addYears(-periods);
    }
    return date;
}

QString dateText(Cadence cadence, const QDate& date)
{
    switch (cadence) {
    case Cadence::Daily:
    case Cadence::Weekly:
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    case Cadence::Monthly:
    case Cadence::Quarterly:
        return date.toString(QStringLiteral("yyyy-MM"));
    case Cadence::Annual:
        return date.toString(QStringLiteral("yyyy-12"));
    }
    return {};
}

const char* changeCode(Cadence cadence)
{
    switch (cadence) {
    case Cadence::Daily: return "dod";
    case Cadence::Weekly: return "wow";
    case Cadence::Monthly: return "mom";
    case Cadence::Quarterly: return "qoq";
    case Cadence::Annual: return "yoy";
    }
    return "";
}

int perYear(Cadence cadence)
{
    switch (cadence) {
    case Cadence::Daily: return 252;
    case Cadence::Weekly: return 52;
    case Cadence::Monthly: return 12;
    case Cadence::Quarterly: return 4;
    case Cadence::Annual: return 1;
    }
    return 1;
}

}  // namespace

int pointsOf(Cadence cadence)
{
    switch (cadence) {
    case Cadence::Daily: return kDailyPoints;
    case Cadence::Weekly: return kWeeklyPoints;
    case Cadence::Monthly: return kMonthlyPoints;
    case Cadence::Quarterly: return kQuarterlyPoints;
    case Cadence::Annual: return kAnnualPoints;
    }
    return kMonthlyPoints;
}

QDate lastObservation(Cadence cadence, const QDate& today)
{
    switch (cadence) {
    case Cadence::Daily:
        return periodBefore(cadence, today, 2);
    case Cadence::Weekly:
        return today.addDays(-((today.dayOfWeek() + 2) % 7) - 7);
    case Cadence::Monthly:
        return QDate(today.year(), today.month(), 1).addMonths(-1);
    case Cadence::Quarterly:
        return QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1).addMonths(-3);
    case Cadence::Annual:
        return QDate(today.year() - 1, 1, 1);
    }
    return today;
}

std::vector<double> seriesValues(const SeriesShape& shape, uint32_t seed, int64_t nowMs, int count)
{
    const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
    std::vector<double> raw(n, 0.0);
    if (!shape.parts.empty()) {
        double total = 0.0;
        for (const SeriesPart& part : shape.parts) {
            const std::vector<double> member = seriesValues(*part.shape, seed, nowMs, count);
            for (std::size_t i = 0; i < n; ++i)
                raw[i] += member[i] * part.weight;
            total += part.weight;
        }
        for (double& value : raw)
            value /= total;
    } else {
        TapeRandom random(tapeSeed(seed, QString::fromLatin1(shape.walk ? shape.walk : shape.path)));
        const double persistence = persistenceOf(shape.cadence);
        // Started at a draw from the series' own spread, so the first point is no special value.
        double distance = shape.swing * random.normal();
        const double step = shape.swing * std::sqrt(1.0 - persistence * persistence);
        for (double& value : raw) {
            distance = persistence * distance + step * random.normal();
            value = shape.level + distance;
        }
    }
    // The market's own series end at its close; the walk keeps its shape behind it.
    const std::optional<double> close = shape.parts.empty() && n > 0
                                            ? heldClose(shape.path, shape.walk, shape.level, marketStateAt(seed, nowMs))
                                            : std::nullopt;
    const double shift = close ? *close - raw.back() : 0.0;
    std::vector<double> values;
    values.reserve(n);
    for (const double value : raw)
        values.push_back(seriesRounded(std::clamp(value + shift, shape.floor, shape.ceiling), shape.decimals));
    return values;
}

QJsonObject seriesDocument(const SeriesShape& shape, uint32_t seed, int64_t nowMs)
{
    const Cadence cadence = shape.cadence;
    const QDate last = lastObservation(cadence, QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date());
    const int count = pointsOf(cadence);
    const std::vector<double> values = seriesValues(shape, seed, nowMs, count);
    // Walked back one period at a time: a daily history counted from its end each time
    // would step over every weekday again for every point.
    std::vector<QString> dateTexts(static_cast<std::size_t>(count));
    QDate period = last;
    for (int i = count - 1; i >= 0; --i) {
        dateTexts[static_cast<std::size_t>(i)] = dateText(cadence, period);
        period = periodBefore(cadence, period, 1);
    }
    QJsonArray spark;
    QJsonArray dates;
    for (int i = 0; i < count; ++i) {
        spark.append(values[static_cast<std::size_t>(i)]);
        dates.append(dateTexts[static_cast<std::size_t>(i)]);
    }
    const int year = std::min(perYear(cadence), count - 1);
    // The average and the range span the last year of prints; an annual series has a single
    // print a year, so its own (labelled AVG and RANGE) span its whole history.
    const int span = cadence == Cadence::Annual ? count : year;
    const auto window = values.end() - span;
    const auto [lo, hi] = std::minmax_element(window, values.end());
    double sum = 0;
    for (auto it = window; it != values.end(); ++it)
        sum += *it;
    const double latest = values.back();
    const double yearAgo = values[values.size() - 1 - static_cast<std::size_t>(year)];
    QJsonObject document{
        {QStringLiteral("value"), latest},
        {QStringLiteral("data_state"), QStringLiteral("live")},
        {QStringLiteral("prefix"), QString::fromLatin1(shape.prefix)},
        {QStringLiteral("suffix"), QString::fromLatin1(shape.suffix)},
        {QStringLiteral("sub"), QString::fromUtf8(shape.sub)},
        {QStringLiteral("decimals"), shape.decimals},
        {QStringLiteral("mom"), seriesRounded(latest - values[values.size() - 2], shape.decimals)},
        {QStringLiteral("mom_str"), QString::fromLatin1(changeCode(cadence))},
        {QStringLiteral("avg_label"), cadence == Cadence::Annual ? QStringLiteral("AVG") : QStringLiteral("1Y AVG")},
        {QStringLiteral("avg"), seriesRounded(sum / span, shape.decimals)},
        {QStringLiteral("range_lo"), *lo},
        {QStringLiteral("range_hi"), *hi},
        {QStringLiteral("range_label"), cadence == Cadence::Annual ? QStringLiteral("RANGE") : QStringLiteral("52W")},
        {QStringLiteral("up_is_good"), shape.upIsGood},
        {QStringLiteral("spark"), spark},
        {QStringLiteral("spark_dates"), dates},
        {QStringLiteral("as_of"), dateText(cadence, last)},
    };
    // A change in percent means little for a series that crosses zero or sits near it, or
    // for one that is itself a percentage (a rate of 4% a year after 2% is no "+100%").
    if (yearAgo > 0 && latest > 0 && QLatin1String(shape.suffix) != QLatin1String("%"))
        document.insert(QStringLiteral("yoy_pct"), seriesRounded((latest / yearAgo - 1.0) * 100.0, 1));
    return document;
}

QJsonObject sheetDocument(const std::vector<SheetRowShape>& rows, uint32_t seed, int64_t nowMs)
{
    QJsonArray out;
    for (const SheetRowShape& row : rows) {
        QJsonObject series = seriesDocument(row.series, seed, nowMs);
        series.insert(QStringLiteral("group"), QString::fromUtf8(row.group));
        series.insert(QStringLiteral("label"), QString::fromUtf8(row.label));
        out.append(series);
    }
    return {{QStringLiteral("rows"), out}};
}

}  // namespace veltrane::standin
