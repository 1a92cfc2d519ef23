/*
 * Turns plain values, such as a date, a time window or a list of labelled prices, into calls on
 * the chart object given to the constructor. A date or window that cannot be read leaves the chart
 * as it is, while a bad entry in the price list drops only itself. Price lines take their start
 * time from the view at the moment of the call, or from the stored crosshair time, so both should
 * be set before them.
 */
#include "charts/ChartShotStaging.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace veltrane {

ChartShotStaging::ChartShotStaging(QObject* parent, Chart chart) : QObject(parent), chart_(std::move(chart))
{
    setObjectName(QStringLiteral("ChartShotStaging"));
}

// Spaces around the numbers are allowed: "100, 200" gives 100 and 200, while "200,100", "100,100"
// and "100" give nothing.
std::optional<std::pair<int64_t, int64_t>> ChartShotStaging::windowOf(const QString& window)
{
    const QStringList parts = window.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool fromRead = false;
    bool toRead = false;
    const qint64 from = parts[0].trimmed().toLongLong(&fromRead, 10);
    const qint64 to = parts[1].trimmed().toLongLong(&toRead, 10);
    if (!fromRead || !toRead || from >= to)
        return std::nullopt;
    return std::pair<int64_t, int64_t>{from, to};
}

int64_t ChartShotStaging::anchorBar(int64_t firstBar, int64_t barCount, int64_t loaded)
{
    if (loaded <= 0)
        return -1;
    const int64_t span = barCount < 2 ? 1 : barCount;
    // The view may reach past the loaded bars, so the result is held to a bar that exists.
    return std::clamp<int64_t>(firstBar + span * kAnchorPercent / 100, 0, loaded - 1);
}

// Each readable entry becomes a line and a note with the same price, time and text. Ids run
// downwards in pairs: the first entry takes kFirstLineId and the id below it, the second the next
// two.
QList<LevelObject> ChartShotStaging::linesOf(const QString& spec, const QString& symbol, int64_t anchorMs)
{
    QList<LevelObject> lines;
    int64_t id = kFirstLineId;
    for (const QString& part : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Splitting at the last equals sign lets the label contain one itself; an entry without a
        // label or without the sign is skipped.
        const qsizetype equals = part.lastIndexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        bool read = false;
        const double price = part.mid(equals + 1).trimmed().toDouble(&read);
        // A price that is not a number is never drawn.
        if (!read || !std::isfinite(price))
            continue;
        LevelObject line;
        line.id = id;
        line.symbol = symbol;
        line.kind = LevelObject::kPlainLevel;
        line.price1 = price;
        line.t1_ms = anchorMs;
        line.note = part.left(equals).trimmed();
        line.color_index = line.note.contains(QLatin1String("PUT"), Qt::CaseInsensitive) ? kPutColour : kCallColour;
        line.line_width = 2;
        line.line_style = 1;
        line.alert_armed = false;
        line.muted = false;
        lines.append(line);
        LevelObject label = line;
        label.id = id - 1;
        label.kind = LevelObject::kNote;
        lines.append(label);
        id -= 2;
    }
    return lines;
}

void ChartShotStaging::setShotVisibleBars(int bars)
{
    const int64_t loaded = chart_.loadedBars();
    if (bars < 1 || loaded < 2)
        return;
    chart_.showNewestBars(bars, loaded);
}

void ChartShotStaging::setShotJumpToDate(const QString& isoDate)
{
    const QDate date = QDate::fromString(isoDate.trimmed(), Qt::ISODate);
    if (date.isValid())
        chart_.jumpToDate(date);
}

void ChartShotStaging::setShotFrameWindow(const QString& window)
{
    if (const auto fromTo = windowOf(window))
        chart_.jumpToWindow(fromTo->first, fromTo->second, kOlderPages);
}

void ChartShotStaging::setShotCrosshairTime(qlonglong ms)
{
    // Stored even when the chart already shows this time, because the price lines fall back on it.
    crosshairTime_ = ms;
    if (ms != chart_.crosshairTime())
        chart_.setCrosshairTime(ms);
}

void ChartShotStaging::setShotAlertLines(const QString& spec)
{
    const auto [first, count] = chart_.view();
    const int64_t bar = anchorBar(first, count, chart_.loadedBars());
    int64_t anchorMs = bar >= 0 ? chart_.barTimeMs(bar) : 0;
    if (anchorMs <= 0)
        anchorMs = crosshairTime_;
    chart_.setLevels(linesOf(spec, chart_.symbol(), anchorMs));
}

} // namespace veltrane
