/*
 * Turns a symbol and a timeframe text into the bar length, tick size and session that the chart
 * works with, and words its snapshot caption. The fields are public and nothing refreshes the
 * derived ones by itself: set symbol or timeframe first, then call refreshDerived.
 * takeSettledRecord repeats that reading when the record of this symbol settles.
 */
#include "charts/ChartIdentity.h"

#include "charts/SessionTemplates.h"
#include "marketdata/Symbols.h"
#include "marketdata/TimeframeIds.h"
#include "settings/DisplayZone.h"

#include <QDateTime>

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <utility>

namespace veltrane {

namespace {

constexpr auto kSnapshotCaptionFormat = "%1 \u00b7 %2 \u00b7 as of %3 %4";

} // namespace

int64_t ChartIdentity::timeframeMsOf(const QString& timeframe)
{
    static const std::array<std::pair<QLatin1StringView, int64_t>, 9> kFixed{{
        {QLatin1StringView("1m"), 60000},
        {QLatin1StringView("3m"), 180000},
        {QLatin1StringView("5m"), 300000},
        {QLatin1StringView("15m"), 900000},
        {QLatin1StringView("30m"), 1800000},
        {QLatin1StringView("1h"), 3600000},
        {QLatin1StringView("4h"), 14400000},
        {QLatin1StringView("1d"), 86400000},
        {QLatin1StringView("1w"), 604800000},
    }};
    const QString lower = timeframe.toLower();
    for (const auto& [text, ms] : kFixed) {
        if (lower == text)
            return ms;
    }
    // For names not in the table, 45 minutes gives 2700000 ms, and a count below 1 gives 0.
    const int64_t minutes = timeframeMinutes(timeframe);
    return minutes >= 1 ? minutes * 60000 : 0;
}

bool ChartIdentity::calendarBars() const
{
    return timeframe.compare(QLatin1String("1d"), Qt::CaseInsensitive) == 0
        || timeframe.compare(QLatin1String("1w"), Qt::CaseInsensitive) == 0;
}

bool ChartIdentity::takeSettledRecord(const QString& settled)
{
    if (symbol.isEmpty() || !symbolsMatch(symbol, settled))
        return false;
    // Kept before refreshDerived overwrites it; bar length and session are read again too, but
    // only the tick decides the result.
    const double before = tickSize;
    refreshDerived();
    return tickSize != before;
}

void ChartIdentity::refreshDerived()
{
    timeframeMs = timeframeMsOf(timeframe);
    tickSize = tickSizeForSymbol(symbol);
    sessionTemplate = sessionTemplateFor(symbol);
}

QString ChartIdentity::snapshotCaption(int64_t nowMs) const
{
    const QDateTime shown = toDisplayTime(QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC));
    // The four-argument arg fills every place in one pass, so a "%2" inside the symbol would not
    // be replaced. The zone label is asked for the same moment as the time.
    return QString::fromUtf8(kSnapshotCaptionFormat)
        .arg(symbol, timeframe, shown.toString(QStringLiteral("HH:mm:ss")), displayZoneLabel(nowMs / 1000));
}

bool ChartIdentity::setLinkTag(int tag)
{
    const int clamped = std::clamp(tag, 0, 5);
    // Compared after clamping, so tag 9 on a chart already in group 5 returns false.
    if (clamped == linkTag_)
        return false;
    linkTag_ = clamped;
    return true;
}

} // namespace veltrane
