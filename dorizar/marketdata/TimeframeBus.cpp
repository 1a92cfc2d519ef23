/*
 * Keeps one current timeframe id in the table's spelling and signals when it changes.
 */
#include "marketdata/TimeframeBus.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

// No two entries may differ by case alone, since the first match wins.
constexpr std::array kTimeframeIds = {
    QLatin1StringView("VOL"), QLatin1StringView("1m"),  QLatin1StringView("3m"), QLatin1StringView("5m"),
    QLatin1StringView("15m"), QLatin1StringView("30m"), QLatin1StringView("1h"), QLatin1StringView("4h"),
    QLatin1StringView("1D"),  QLatin1StringView("1W"),  QLatin1StringView("1MN"),
};

} // namespace

QString canonicalTimeframe(const QString& timeframe)
{
    for (const QLatin1StringView id : kTimeframeIds) {
        if (timeframe.compare(id, Qt::CaseInsensitive) == 0)
            return QString(id);
    }
    return timeframe;
}

bool isTableTimeframe(const QString& timeframe)
{
    return std::any_of(kTimeframeIds.cbegin(), kTimeframeIds.cend(), [&timeframe](const QLatin1StringView id) {
        return timeframe.compare(id, Qt::CaseInsensitive) == 0;
    });
}

TimeframeBus::TimeframeBus(QObject* parent) : QObject(parent) {}

void TimeframeBus::setTimeframe(const QString& timeframe)
{
    // Comparing after the respelling is what stops a false change: with "1h" current, "1H" becomes
    // "1h" and returns here.
    const QString canonical = canonicalTimeframe(timeframe);
    if (canonical.isEmpty() || canonical == timeframe_)
        return;
    // Stored before the signal, so a slot that reads timeframe() gets the new id, and one that
    // sets it again ends at the check above.
    timeframe_ = canonical;
    emit timeframeChanged(timeframe_);
}

} // namespace veltrane
