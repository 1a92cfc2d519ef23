/*
 * Tells which session an instrument is in at a UTC moment and when its last session ended. The
 * catalogue supplies the hours of a symbol; their rule sends the question to a constant answer,
 * the shared US session functions or the instrument's own trading windows. For windows, the last
 * end is found by stepping back minute by minute through the same phase function.
 */
#include "voice/InstrumentHours.h"

#include "marketdata/InstrumentCatalogue.h"
#include "voice/ExchangeCalendar.h"

namespace veltrane {

namespace {

constexpr int kHoursMinutesPerDay = 1440;

int32_t zoneOffsetSec(ExchangeZone zone, int64_t utcSec)
{
    switch (zone) {
    case ExchangeZone::Chicago: return chicagoUtcOffsetSec(utcSec);
    case ExchangeZone::Frankfurt: return frankfurtUtcOffsetSec(utcSec);
    case ExchangeZone::NewYork: break;
    }
    return easternUtcOffsetSec(utcSec);
}

SessionPhase phaseInWindows(const TradingHours& hours, int minute)
{
    // The caller has already found the minute inside a window. Ends are exclusive, and what is
    // neither regular, post nor pre falls to Globex.
    if (minute >= hours.regular.from && minute < hours.regular.to)
        return SessionRth;
    if (minute >= hours.regular.to && minute < hours.postEnd)
        return SessionPost;
    if (minute < hours.regular.from && hours.earlyReadsPre)
        return SessionPre;
    return SessionGlobex;
}

// A window may open the evening before its trading day, so a moment belongs to its own
// day or to the next one.
SessionPhase windowsPhaseAt(const TradingHours& hours, int64_t utcSec, HolidayTest holiday)
{
    const EasternTime clock = wallClock(utcSec, zoneOffsetSec(hours.zone, utcSec));
    const int64_t today = daysFromCivil(clock.year, clock.month, clock.day);
    for (int64_t day = today; day <= today + 1; ++day) {
        const int weekday = weekdayOfDay(day);
        if (weekday == 0 || weekday == 6)
            continue;
        // Minutes count from the trading day's midnight, so the evening before is negative: Sunday
        // 18:00 is 1080 for Sunday and -360 for Monday.
        const int minute = clock.minuteOfDay - int((day - today) * kHoursMinutesPerDay);
        for (int i = 0; i < hours.windowCount; ++i) {
            const TradingWindow& window = hours.windows[size_t(i)];
            if (minute < window.from || minute >= window.to)
                continue;
            // The holiday is tested on the trading day, not the wall date, so a window's evening
            // part closes with the day it belongs to. The day number is already local, hence
            // offset 0.
            const EasternTime date = wallClock(day * kSecondsPerDay, 0);
            if (holiday && holiday(date.year, date.month, date.day))
                return SessionClosed;
            return phaseInWindows(hours, minute);
        }
    }
    return SessionClosed;
}

} // namespace

HolidayTest holidayTestOf(HolidayCalendar calendar)
{
    return calendar == HolidayCalendar::Eurex ? &isEurexHoliday : &isExchangeHoliday;
}

SessionPhase sessionPhaseAt(const TradingHours& hours, int64_t utcSec, HolidayTest holiday)
{
    switch (hours.rule) {
    case HoursRule::AroundTheClock: return SessionRth;
    case HoursRule::UsEquity: return usMarketSession(utcSec, false, holiday);
    case HoursRule::CmeGlobex: return usMarketSession(utcSec, true, holiday);
    case HoursRule::Windows: break;
    }
    return windowsPhaseAt(hours, utcSec, holiday);
}

SessionPhase instrumentSessionAt(const QString& symbol, int64_t utcSec)
{
    const TradingHours hours = InstrumentCatalogue::instance().hoursOf(symbol);
    return sessionPhaseAt(hours, utcSec, holidayTestOf(hours.holidays));
}

bool instrumentTradesAt(const QString& symbol, int64_t utcSec)
{
    return instrumentSessionAt(symbol, utcSec) != SessionClosed;
}

int64_t instrumentLastSessionEndMs(const QString& symbol, int64_t utcMs)
{
    const TradingHours hours = InstrumentCatalogue::instance().hoursOf(symbol);
    const HolidayTest holiday = holidayTestOf(hours.holidays);
    switch (hours.rule) {
    case HoursRule::AroundTheClock: return utcMs;
    case HoursRule::UsEquity: return lastSessionEndMs(utcMs, false, holiday);
    case HoursRule::CmeGlobex: return lastSessionEndMs(utcMs, true, holiday);
    case HoursRule::Windows: break;
    }
    // Rounds down for negative times too: -1 ms becomes second -1, where plain division would give
    // 0.
    const int64_t second = utcMs >= 0 ? utcMs / 1000 : -((-utcMs + 999) / 1000);
    if (sessionPhaseAt(hours, second, holiday) != SessionClosed)
        return utcMs;
    int64_t minute = second - (second % 60 + 60) % 60;
    for (int i = 0; i < kLastSessionLookbackMinutes; ++i, minute -= 60) {
        // The latest open minute ends where the closed stretch starts: asked at 17:30:20 after a
        // 17:00 close, the step that tests 16:59 returns 17:00.
        if (sessionPhaseAt(hours, minute - 60, holiday) != SessionClosed)
            return minute * 1000;
    }
    // No open minute within the lookback: the time asked for comes back, as it does during an open
    // session.
    return utcMs;
}

} // namespace veltrane
