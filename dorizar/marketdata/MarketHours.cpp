/*
 * Answers whether the futures session is open in two separate ways. One works on a New York
 * weekday and clock time plus the caller's holiday verdict; the other takes an instant, converts
 * it to Chicago time and knows no holidays. Both cut the week at the same moments, since 17:00 to
 * 18:00 in New York is 16:00 to 17:00 in Chicago.
 */
#include "marketdata/MarketHours.h"

#include <QDateTime>
#include <QTimeZone>

namespace veltrane {

namespace {

constexpr int kMonday = 1;
constexpr int kFriday = 5;
constexpr int kSaturday = 6;
constexpr int kSunday = 7;

// New York minutes of the day: the daily close and the last closed minute before the reopening.
constexpr int kDailyCloseMinute = 17 * 60;
constexpr int kLastClosedMinute = 17 * 60 + 59;

const QTimeZone& chicago() {
    static const QTimeZone zone(QByteArrayLiteral("America/Chicago"));
    return zone;
}

}  // namespace

bool isFuturesSessionOpen(int dayOfWeek, int hour, int minute, bool holiday) {
    if (holiday)
        return false;
    const int m = hour * 60 + minute;
    switch (dayOfWeek) {
    case kFriday:
        return m < kDailyCloseMinute;
    case kSaturday:
        return false;
    case kSunday:
        return m > kLastClosedMinute;
    default:
        // The day bounds make a number outside 1 to 7 count as closed. On a Tuesday 17:59 gives
        // 1079, still closed, and 18:00 gives 1080, open.
        return dayOfWeek >= kMonday && dayOfWeek < kFriday && (m < kDailyCloseMinute || m > kLastClosedMinute);
    }
}

bool isChicagoFuturesClosed(qint64 epochMs) {
    const QTimeZone& zone = chicago();
    if (!zone.isValid())
        return false;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMs, zone);
    const int day = local.date().dayOfWeek();
    const QTime time = local.time();
    const QTime fourPm(16, 0);
    const QTime fivePm(17, 0);
    switch (day) {
    case kSaturday:
        return true;
    case kSunday:
        return time < fivePm;
    case kFriday:
        return time >= fourPm;
    default:
        return time >= fourPm && time < fivePm;
    }
}

}  // namespace veltrane
