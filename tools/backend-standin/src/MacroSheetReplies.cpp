#include "MacroSheetReplies.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace veltrane::standin {

namespace {

struct MacroSeriesShape {
    const char* path;
    const char* suffix;
    const char* prefix;
    double level;
    double swing;
    int decimals;
    bool monthly;
};

constexpr MacroSeriesShape kMacroSeriesShapes[] = {
    {"/api/panels/crude-production", "mb/d", "", 13.2, 0.25, 2, false},
    {"/api/panels/crude-imports", "mb/d", "", 6.4, 0.6, 2, false},
    {"/api/panels/crude-exports", "mb/d", "", 4.1, 0.7, 2, false},
    {"/api/panels/refinery-inputs", "mb/d", "", 16.3, 0.8, 2, false},
    {"/api/panels/cushing-stocks", "mb", "", 25.0, 6.0, 1, false},
    {"/api/panels/propane-stocks", "mb", "", 88.0, 14.0, 1, false},
    {"/api/panels/gasoline-production", "mb/d", "", 9.4, 0.5, 2, false},
    {"/api/panels/distillate-production", "mb/d", "", 4.9, 0.3, 2, false},
    {"/api/panels/natgas-price", "/MMBtu", "$", 2.9, 0.8, 2, false},
    {"/api/panels/diesel-price", "/gal", "$", 3.8, 0.3, 3, false},
    {"/api/panels/electricity-retail-price", "c/kWh", "", 16.4, 0.7, 2, true},
};

struct RefiningRow {
    const char* group;
    const char* label;
    const char* suffix;
    double level;
    double swing;
};

constexpr RefiningRow kRefiningRows[] = {
    {"INPUTS", "Crude runs", "mb/d", 16.3, 0.8},
    {"INPUTS", "Utilisation", "%", 90.5, 4.0},
    {"OUTPUT", "Gasoline", "mb/d", 9.4, 0.5},
    {"OUTPUT", "Distillate", "mb/d", 4.9, 0.3},
    {"OUTPUT", "Jet fuel", "mb/d", 1.8, 0.15},
    {"STOCKS", "Gasoline stocks", "mb", 228.0, 12.0},
    {"STOCKS", "Distillate stocks", "mb", 121.0, 9.0},
};

double macroWave(double level, double swing, int key, int seed)
{
    const double t = static_cast<double>(key);
    return level + swing * std::sin(t / 8.3 + seed) + 0.3 * swing * std::sin(t / 2.1 + 2 * seed);
}

double macroRounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// One series object: value, changes, range and average over the last year, the history.
QJsonObject macroSeries(double level, double swing, int seed, const char* suffix, const char* prefix, int decimals,
                        bool monthly, qint64 nowMs)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
    // Weekly prints are for the Friday before last; monthly ones for last month.
    const QDate last = monthly ? QDate(today.year(), today.month(), 1).addMonths(-1)
                               : today.addDays(-((today.dayOfWeek() + 2) % 7) - 7);
    const int count = monthly ? kMacroSeriesMonths : kMacroSeriesWeeks;
    const int perYear = monthly ? 12 : 52;
    const int lastKey = monthly ? last.year() * 12 + last.month() : static_cast<int>(last.toJulianDay() / 7);
    const QString dateFormat = monthly ? QStringLiteral("yyyy-MM") : QStringLiteral("yyyy-MM-dd");
    QJsonArray spark;
    QJsonArray dates;
    std::vector<double> values;
    for (int i = count - 1; i >= 0; --i) {
        values.push_back(macroRounded(macroWave(level, swing, lastKey - i, seed), decimals));
        spark.append(values.back());
        dates.append((monthly ? last.addMonths(-i) : last.addDays(-7 * i)).toString(dateFormat));
    }
    const double latest = values.back();
    const auto year = values.end() - perYear;
    const auto [lo, hi] = std::minmax_element(year, values.end());
    double sum = 0;
    for (auto it = year; it != values.end(); ++it)
        sum += *it;
    const double yearAgo = values[values.size() - 1 - static_cast<std::size_t>(perYear)];
    return {
        {QStringLiteral("value"), latest},
        {QStringLiteral("data_state"), QStringLiteral("live")},
        {QStringLiteral("prefix"), QString::fromLatin1(prefix)},
        {QStringLiteral("suffix"), QString::fromLatin1(suffix)},
        {QStringLiteral("decimals"), decimals},
        {QStringLiteral("mom"), macroRounded(latest - values[values.size() - 2], decimals)},
        {QStringLiteral("mom_str"), monthly ? QStringLiteral("mom") : QStringLiteral("wow")},
        {QStringLiteral("yoy_pct"), macroRounded((latest / yearAgo - 1.0) * 100.0, 1)},
        {QStringLiteral("avg"), macroRounded(sum / perYear, decimals)},
        {QStringLiteral("range_lo"), *lo},
        {QStringLiteral("range_hi"), *hi},
        {QStringLiteral("range_label"), QStringLiteral("52W")},
        {QStringLiteral("spark"), spark},
        {QStringLiteral("spark_dates"), dates},
        {QStringLiteral("sub"), monthly ? QStringLiteral("EIA · monthly") : QStringLiteral("EIA · weekly")},
        {QStringLiteral("as_of"), last.toString(dateFormat)},
    };
}

}  // namespace

std::optional<QJsonObject> macroSeriesAnswer(const QString& path, qint64 nowMs)
{
    int seed = 0;
    for (const MacroSeriesShape& shape : kMacroSeriesShapes) {
        ++seed;
        if (path == QLatin1String(shape.path))
            return macroSeries(shape.level, shape.swing, seed, shape.suffix, shape.prefix, shape.decimals, shape.monthly,
                               nowMs);
    }
    return std::nullopt;
}

QJsonObject refiningTableAnswer(qint64 nowMs)
{
    QJsonArray rows;
    int seed = 20;
    for (const RefiningRow& row : kRefiningRows) {
        QJsonObject series = macroSeries(row.level, row.swing, ++seed, row.suffix, "", 1, false, nowMs);
        series.insert(QStringLiteral("group"), QString::fromLatin1(row.group));
        series.insert(QStringLiteral("label"), QString::fromLatin1(row.label));
        rows.append(series);
    }
    return {{QStringLiteral("rows"), rows}};
}

std::optional<HttpReply> macroSheetReply(const QString& path, qint64 nowMs)
{
    if (path == QLatin1String("/api/panels/eia-refining-table"))
        return HttpReply::json(200, refiningTableAnswer(nowMs));
    if (const std::optional<QJsonObject> series = macroSeriesAnswer(path, nowMs))
        return HttpReply::json(200, *series);
    return std::nullopt;
}

}  // namespace veltrane::standin
