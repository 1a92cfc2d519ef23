#include "settings/DisplayZone.h"

#include "settings/Preferences.h"
#include "voice/AssistantTime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace veltrane {

namespace {

// Real zones stay within a day of UTC; two hour digits keep every label inside its buffer.
constexpr int32_t kLargestLabelledOffset = 99 * 3600 + 59 * 60;

struct DisplayZoneState {
    DisplayZoneMode mode = DisplayZoneMode::Exchange;
    QTimeZone zone;
    // Chart frame caches read it off the GUI thread.
    std::atomic<uint32_t> generation{0};
};

DisplayZoneState& state()
{
    static DisplayZoneState current;
    return current;
}

DisplayZoneMode modeFromText(const QString& text)
{
    if (text == QLatin1String(kDisplayTzModeLocal))
        return DisplayZoneMode::Local;
    if (text == QLatin1String(kDisplayTzModeCustom))
        return DisplayZoneMode::Custom;
    return DisplayZoneMode::Exchange;
}

QTimeZone listedZone(const QString& id)
{
    return isListedTimeZoneId(id) ? QTimeZone(id.toUtf8()) : QTimeZone();
}

} // namespace

// Only identifiers the zone database lists: Qt may open a file named by the stored text,
// and "../" in it would read any file as zone data.
bool isListedTimeZoneId(const QString& id)
{
    const QByteArray utf8 = id.toUtf8();
    return !utf8.isEmpty() && QTimeZone::availableTimeZoneIds().contains(utf8);
}

DisplayZoneMode displayZoneMode()
{
    return state().mode;
}

const QTimeZone& displayZone()
{
    return state().zone;
}

void applyDisplayZonePreferences()
{
    DisplayZoneMode mode = modeFromText(displayTzMode());
    QTimeZone zone;
    if (mode == DisplayZoneMode::Custom) {
        zone = listedZone(displayTzIana());
        if (!zone.isValid())
            mode = DisplayZoneMode::Exchange;
    }
    // Zone before mode, so a reader never sees Custom with a stale zone.
    state().zone = zone;
    state().mode = mode;
    state().generation.fetch_add(1, std::memory_order_relaxed);
}

uint32_t displayZoneGeneration()
{
    return state().generation.load(std::memory_order_relaxed);
}

int32_t easternUtcOffset(int64_t unixSec)
{
    return easternUtcOffsetSec(unixSec);
}

int32_t customZoneUtcOffset(int64_t unixSec)
{
    const QTimeZone& zone = state().zone;
    if (!zone.isValid())
        return 0;
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(unixSec, Qt::UTC));
}

int32_t displayZoneOffsetAt(int64_t unixSec)
{
    switch (state().mode) {
    case DisplayZoneMode::Local:
        return QDateTime::fromSecsSinceEpoch(unixSec, Qt::LocalTime).offsetFromUtc();
    case DisplayZoneMode::Custom:
        return customZoneUtcOffset(unixSec);
    case DisplayZoneMode::Exchange:
        break;
    }
    return easternUtcOffset(unixSec);
}

std::tm toDisplayBrokenDownTime(int64_t unixSec)
{
    std::tm fields{};
    // The reentrant forms: the plain ones share one buffer with every other thread.
    if (state().mode == DisplayZoneMode::Local) {
        const std::time_t local = std::time_t(unixSec);
        localtime_r(&local, &fields);
        return fields;
    }
    const std::time_t shifted = std::time_t(unixSec + displayZoneOffsetAt(unixSec));
    gmtime_r(&shifted, &fields);
    return fields;
}

QDateTime toDisplayTime(const QDateTime& time)
{
    switch (state().mode) {
    case DisplayZoneMode::Local:
        return time.toLocalTime();
    case DisplayZoneMode::Custom:
        return time.toTimeZone(state().zone);
    case DisplayZoneMode::Exchange:
        break;
    }
    const QDateTime utc = time.toUTC();
    return utc.addSecs(easternUtcOffset(utc.toSecsSinceEpoch()));
}

qint64 displayWallTimeToMs(const QDate& date, const QTime& time)
{
    const qint64 wallMs = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    // The offset at the wall time read as UTC is at most a day off the instant's; taken
    // again at the instant it first gives, it is the instant's own.
    const qint64 firstGuess = wallMs - qint64(displayZoneOffsetAt(wallMs / 1000)) * 1000;
    return wallMs - qint64(displayZoneOffsetAt(firstGuess / 1000)) * 1000;
}

const char* displayZoneLabelC(int64_t unixSec, char (&buffer)[kDisplayZoneLabelSize])
{
    switch (state().mode) {
    case DisplayZoneMode::Local:
        std::snprintf(buffer, sizeof buffer, "LOC");
        return buffer;
    case DisplayZoneMode::Custom:
        break;
    case DisplayZoneMode::Exchange:
        std::snprintf(buffer, sizeof buffer, "ET");
        return buffer;
    }
    const int32_t offset = customZoneUtcOffset(unixSec);
    const char sign = offset < 0 ? '-' : '+';
    const int32_t magnitude = std::min(std::abs(offset), kLargestLabelledOffset);
    const int hours = magnitude / 3600;
    const int minutes = magnitude % 3600 / 60;
    if (minutes != 0)
        std::snprintf(buffer, sizeof buffer, "UTC%c%d:%02d", sign, hours, minutes);
    else
        std::snprintf(buffer, sizeof buffer, "UTC%c%d", sign, hours);
    return buffer;
}

QString displayZoneLabel(int64_t unixSec)
{
    char buffer[kDisplayZoneLabelSize];
    return QString::fromLatin1(displayZoneLabelC(unixSec, buffer));
}

QString displayZoneName()
{
    switch (displayZoneMode()) {
    case DisplayZoneMode::Local:
        return QStringLiteral("Local");
    case DisplayZoneMode::Custom: {
        const QString id = QString::fromUtf8(displayZone().id());
        return id.section(QLatin1Char('/'), -1).replace(QLatin1Char('_'), QLatin1Char(' '));
    }
    case DisplayZoneMode::Exchange:
        break;
    }
    return QStringLiteral("ET");
}

} // namespace veltrane
