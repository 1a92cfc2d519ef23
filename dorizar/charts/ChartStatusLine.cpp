/*
 * Turns one reading of the chart into a list of placed texts and draws nothing itself. A single x
 * cursor runs from the left limit to the right: the price goes in unconditionally, and each later
 * text is measured first and left out if it would pass the right limit. Widths come from the
 * caller's callback, which has to measure with the same fonts that are later used to draw.
 */
#include "charts/ChartStatusLine.h"

#include "ui/ChartTheme.h"
#include "ui/Translate.h"
#include "voice/AssistantTime.h"

#include <algorithm>

namespace veltrane {

namespace {

constexpr int64_t kStatusLoadingPillMs = 15'000;
constexpr int64_t kStatusMinStaleAgeSec = 7'200;
// Below 90 minutes an age reads in minutes, so 5399 s gives 89m and 5400 s gives 1h; 172799 s
// still gives 47h and 172800 s gives 2d.
constexpr int64_t kStatusMinutesBelowSec = 5'400;
constexpr int64_t kStatusHoursBelowSec = 172'800;
constexpr int64_t kStatusDayMs = 86'400'000;
// A fixed shift all year, so the weekday below changes at 05:00 UTC in summer and winter alike.
constexpr int64_t kStatusEasternShiftSec = 5 * 3600;

} // namespace

QString ChartStatusLine::ageText(int64_t ageSec)
{
    const int64_t age = std::max<int64_t>(ageSec, 0);
    if (age < kStatusMinutesBelowSec)
        return shortAge(age / 60, 'm');
    if (age < kStatusHoursBelowSec)
        return shortAge(age / 3600, 'h');
    return shortAge(age / 86400, 'd');
}

QString ChartStatusLine::countdownText(int64_t secondsLeft)
{
    const long long s = std::max<int64_t>(secondsLeft, 0);
    if (s < 3600)
        return QString::asprintf("\u00b7 %lld:%02lld", s / 60, s % 60);
    return QString::asprintf("\u00b7 %lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

QList<ChartStatusItem> ChartStatusLine::layout(const ChartStatusInput& in, const ChartTheme& theme,
                                               const Measure& measure)
{
    const double change = in.lastPrice - in.reference;
    const double percent = in.reference != 0 ? change / in.reference * 100.0 : 0.0;

    const int64_t nowSec = in.nowMs / 1000;
    const int64_t age = nowSec - in.lastBarSec;
    const int64_t interval = in.timeframeMs / 1000;
    // The longer of three bars and two hours counts: 1-minute bars go stale after 7200 s, not 180
    // s, and 1-hour bars after 10800 s. An interval of 0 turns the age test off.
    const bool staleByAge = interval > 0 && age > std::max<int64_t>(3 * interval, kStatusMinStaleAgeSec);
    const bool showStale = !in.live || in.staleFlag || staleByAge;
    const int weekday = weekdayOfDay(utcDayOf(nowSec - kStatusEasternShiftSec));
    const bool weekend = weekday == 0 || weekday == 6;

    QString pill;
    uint32_t pillColour = theme.accent;
    // A load over data that is not stale shows no pill at all.
    if (in.loading && in.nowMs - in.loadingSinceMs < kStatusLoadingPillMs && showStale) {
        pill = translate(QStringLiteral("LOADING %1...")).arg(in.timeframeText);
    } else if (showStale) {
        pill = translate(QStringLiteral("STALE %1")).arg(ageText(age));
        if (!weekend)
            pillColour = theme.down;
    }

    QList<ChartStatusItem> items;
    float x = in.left;
    const QString price = QString::asprintf("%.*f", in.decimals, in.lastPrice);
    items.append({price, x, theme.fg, 0, {}});
    x += measure(0, price) + 8;

    const float pillWidth = pill.isEmpty() ? 0 : measure(1, pill);
    const float pillRun = pill.isEmpty() ? 0 : pillWidth + 12;
    // The change text is placed only if the pill would still fit after it, so in a narrow header
    // the change gives way first.
    const float reserve = pill.isEmpty() ? 0 : pillRun + 12;

    const QString changeText = QString::asprintf("%+.*f (%+.2f%%)", in.decimals, change, percent);
    const float changeWidth = measure(0, changeText);
    if (in.right >= x + changeWidth + reserve) {
        items.append({changeText, x, change >= 0 ? theme.up : theme.down, 0, {}});
        x += changeWidth + 12;
    }

    if (!pill.isEmpty() && in.right >= x + pillRun) {
        items.append({pill, x + 6, pillColour, 1, QRectF(QPointF(x, 5), QPointF(x + pillWidth + 12, 19))});
        x += pillRun + 10;
    }

    if (!in.replay && in.live && in.timeframeMs < kStatusDayMs && in.barEndMs > 0) {
        const int64_t leftMs = in.barEndMs - in.clockMs;
        // Rounded up, so 1 ms left still reads 0:01 and 0:00 appears only once the bar has ended.
        const int64_t seconds = leftMs > 0 ? (leftMs + 999) / 1000 : 0;
        const QString countdown = countdownText(seconds);
        if (in.right >= x + measure(0, countdown))
            items.append({countdown, x, theme.fgDimmed, 0, {}});
    }
    return items;
}

} // namespace veltrane
