#include "SeriesDocument.h"

#include "EconCalendarReplies.h"
#include "ExchangeDays.h"
#include "MarketClass.h"
#include "MarketState.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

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

// The Federal Reserve's and the NY Fed's daily rates and operations, and the stress index
// drawn from the funding markets, keep the bond market's days.
bool keepsBondDays(const SeriesShape& shape)
{
    const QByteArray sub(shape.sub);
    return shape.cadence == Cadence::Daily && (sub.startsWith("NY Fed") || sub.startsWith("Federal Reserve") || sub.startsWith("OFR"));
}

QDate bondDaysBefore(const QDate& date, int periods)
{
    QDate day = date;
    for (int i = 0; i < periods; ++i)
        day = bondDayOnOrBefore(day.addDays(-1));
    return day;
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

namespace {

// The calendar's releases of a month's figures, by the series they carry; the rest of a
// month's figures come out by the middle of the month after.
struct ReleaseOf {
    const char* pathPart;
    const char* release;
};

constexpr ReleaseOf kReleases[] = {
    {"payrolls", "Nonfarm Payrolls"},        {"unemployment", "Unemployment Rate"},
    {"underemployment", "Unemployment Rate"}, {"participation", "Unemployment Rate"},
    {"employment-population", "Unemployment Rate"}, {"hourly-earnings", "Nonfarm Payrolls"},
    {"weekly-hours", "Nonfarm Payrolls"},    {"temp-employment", "Nonfarm Payrolls"},
    {"cpi", "CPI"},                          {"ppi", "PPI"},
    {"retail-sales", "Retail Sales"},        {"indpro", "Industrial Production"},
    {"capacity-utilization", "Industrial Production"}, {"manufacturing-yoy", "Industrial Production"},
    {"mining-yoy", "Industrial Production"}, {"pce", "Core PCE Price Index"},
    {"consumer-spending", "Core PCE Price Index"}, {"disposable-income", "Core PCE Price Index"},
    {"saving-rate", "Core PCE Price Index"}, {"consumer-sentiment", "Michigan Consumer Sentiment"},
    {"consumer-confidence", "Consumer Confidence"}, {"housing-starts", "Housing Starts"},
    {"new-home-sales", "New Home Sales"},    {"existing-home-sales", "Existing Home Sales"},
    {"durable", "Durable Goods Orders"},     {"ism", "ISM Manufacturing PMI"},
};

QDate releaseInMonth(const char* release, const QDate& month)
{
    const QDate last = month.addMonths(1).addDays(-1);
    for (const EconCalendarEntry& entry : econReleasesBetween(month, last)) {
        if (entry.name == QLatin1String(release))
            return entry.day;
    }
    return {};
}

// The day the figures of `period` come out.
QDate releaseDayOf(const char* path, Cadence cadence, const QDate& period)
{
    if (cadence == Cadence::Quarterly) {
        // With the advance estimate of GDP, late in the month after the quarter.
        const QDate month = period.addMonths(3);
        return lastWeekdayOf(month.year(), month.month(), Qt::Thursday);
    }
    const QDate month = period.addMonths(1);
    const QLatin1String name(path ? path : "");
    for (const ReleaseOf& release : kReleases) {
        if (name.contains(QLatin1String(release.pathPart))) {
            const QDate day = releaseInMonth(release.release, month);
            if (day.isValid())
                return day;
        }
    }
    return QDate(month.year(), month.month(), 15);
}

// The period the series' value of `date` is read from the market at: its last day, or the
// market's day when that period is still running.
QDate stateDayOf(Cadence cadence, const QDate& period, const QDate& marketDay)
{
    QDate end = period;
    switch (cadence) {
    case Cadence::Daily: end = period; break;
    case Cadence::Weekly: end = period.addDays(6); break;
    case Cadence::Monthly: end = period.addMonths(1).addDays(-1); break;
    case Cadence::Quarterly: end = period.addMonths(3).addDays(-1); break;
    case Cadence::Annual: end = period.addYears(1).addDays(-1); break;
    }
    return std::min(end, marketDay);
}

// The ordinal of the period holding `date`: its day, week, month, quarter or year.
int64_t periodOrdinal(Cadence cadence, const QDate& date)
{
    const int64_t months = int64_t(date.year()) * 12 + date.month() - 1;
    switch (cadence) {
    case Cadence::Daily: return date.toJulianDay();
    case Cadence::Weekly: return date.toJulianDay() / 7;
    case Cadence::Monthly: return months;
    case Cadence::Quarterly: return months / 3;
    case Cadence::Annual: return date.year();
    }
    return months;
}

// Where every dated walk begins: far enough back that no history reaches before it.
QDate walkEpoch(Cadence cadence)
{
    return cadence == Cadence::Daily ? QDate(2000, 1, 3) : QDate(1970, 1, 1);
}

// One seed's walk of one key and cadence, in units of its swing, one value per period from the
// epoch: each step is hashed from the seed, the key and the period, so the walk is the same
// whatever the clock, and it is kept as far as anyone has asked.
class DatedWalks {
public:
    std::vector<double> at(uint32_t seed, const QString& key, Cadence cadence, const std::vector<QDate>& periods)
    {
        const std::lock_guard lock(mutex);
        std::vector<double>& walk = walks[{seed, int(cadence), key}];
        const int64_t first = periodOrdinal(cadence, walkEpoch(cadence));
        const QByteArray name = key.toLatin1();
        const double persistence = persistenceOf(cadence);
        const double step = std::sqrt(1.0 - persistence * persistence);
        std::vector<double> out;
        out.reserve(periods.size());
        for (const QDate& period : periods) {
            const int64_t index = std::max<int64_t>(0, periodOrdinal(cadence, period) - first);
            while (int64_t(walk.size()) <= index) {
                const int64_t ordinal = first + int64_t(walk.size());
                // Started at a draw from the series' own spread, so the first point is no
                // special value; a daily walk holds over the days its market is shut.
                if (walk.empty()) {
                    walk.push_back(commonMove(seed, name.constData(), kSeriesDraws, ordinal));
                    continue;
                }
                const bool holds = cadence == Cadence::Daily && isExchangeClosed(QDate::fromJulianDay(ordinal));
                walk.push_back(holds ? walk.back()
                                     : persistence * walk.back() + step * commonMove(seed, name.constData(), kSeriesDraws, ordinal));
            }
            out.push_back(walk[size_t(index)]);
        }
        return out;
    }

private:
    static constexpr int64_t kSeriesDraws = -7;  // apart from any bar's or the state's draws
    std::mutex mutex;
    std::map<std::tuple<uint32_t, int, QString>, std::vector<double>> walks;
};

std::vector<double> datedDistances(uint32_t seed, const QString& key, Cadence cadence, const std::vector<QDate>& periods)
{
    static DatedWalks walks;
    return walks.at(seed, key, cadence, periods);
}

}  // namespace

QDate lastObservation(Cadence cadence, const QDate& today)
{
    switch (cadence) {
    case Cadence::Daily:
        return periodBefore(cadence, today, 1);
    case Cadence::Weekly:
        return today.addDays(-((today.dayOfWeek() + 2) % 7) - 7);
    case Cadence::Monthly:
    case Cadence::Quarterly: {
        SeriesShape shape{};
        shape.cadence = cadence;
        return lastObservation(shape, today);
    }
    case Cadence::Annual:
        return QDate(today.year() - 1, 1, 1);
    }
    return today;
}

QDate lastObservation(const SeriesShape& shape, const QDate& today)
{
    if (keepsBondDays(shape))
        return bondDaysBefore(today, 1);
    if (shape.cadence != Cadence::Monthly && shape.cadence != Cadence::Quarterly)
        return lastObservation(shape.cadence, today);
    const int months = shape.cadence == Cadence::Monthly ? 1 : 3;
    const QDate running = shape.cadence == Cadence::Monthly ? QDate(today.year(), today.month(), 1)
                                                            : QDate(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
    // The period before the running one once it is out (shown from the day after its release),
    // else the one before that.
    const QDate previous = running.addMonths(-months);
    return today > releaseDayOf(shape.path, shape.cadence, previous) ? previous : previous.addMonths(-months);
}

std::vector<QDate> seriesPeriods(const SeriesShape& shape, const QDate& today, int count)
{
    std::vector<QDate> periods(static_cast<std::size_t>(std::max(count, 0)));
    QDate period = lastObservation(shape, today);
    for (int i = count - 1; i >= 0; --i) {
        periods[static_cast<std::size_t>(i)] = period;
        period = keepsBondDays(shape) ? bondDaysBefore(period, 1) : periodBefore(shape.cadence, period, 1);
    }
    return periods;
}

std::vector<double> seriesValues(const SeriesShape& shape, uint32_t seed, int64_t nowMs, int count)
{
    const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
    std::vector<double> raw(n, 0.0);
    const bool held = shape.parts.empty() && heldClose(shape.path, shape.walk, shape.level, kUsualMarket).has_value();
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
    } else if (held) {
        // The market's own series read the state of each period's day.
        const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
        const QDate marketDay = marketDayAt(nowMs);
        const std::vector<QDate> periods = seriesPeriods(shape, today, count);
        for (std::size_t i = 0; i < n; ++i)
            raw[i] = *heldClose(shape.path, shape.walk, shape.level,
                                marketStateOn(seed, stateDayOf(shape.cadence, periods[i], marketDay)));
    } else {
        // A walk of dated steps: each period's value is fixed by the seed and its date, so the
        // same month reads the same figure whenever it is asked.
        const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
        const std::vector<QDate> periods = seriesPeriods(shape, today, count);
        const QString key = QString::fromLatin1(shape.walk ? shape.walk : shape.path);
        const std::vector<double> distances = datedDistances(seed, key, shape.cadence, periods);
        for (std::size_t i = 0; i < n; ++i)
            raw[i] = shape.level + shape.swing * distances[i];
    }
    std::vector<double> values;
    values.reserve(n);
    for (const double value : raw)
        values.push_back(seriesRounded(std::clamp(value, shape.floor, shape.ceiling), shape.decimals));
    return values;
}

std::vector<double> seriesValuesOn(const SeriesShape& shape, uint32_t seed, const std::vector<QDate>& periods)
{
    const QString key = QString::fromLatin1(shape.walk ? shape.walk : shape.path);
    std::vector<double> values;
    for (const double distance : datedDistances(seed, key, shape.cadence, periods))
        values.push_back(seriesRounded(std::clamp(shape.level + shape.swing * distance, shape.floor, shape.ceiling), shape.decimals));
    return values;
}

QJsonObject seriesDocument(const SeriesShape& shape, uint32_t seed, int64_t nowMs)
{
    const Cadence cadence = shape.cadence;
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
    const QDate last = lastObservation(shape, today);
    const int count = pointsOf(cadence);
    const std::vector<double> values = seriesValues(shape, seed, nowMs, count);
    std::vector<QString> dateTexts;
    for (const QDate& period : seriesPeriods(shape, today, count))
        dateTexts.push_back(dateText(cadence, period));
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
