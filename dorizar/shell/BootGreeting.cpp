#include "shell/BootGreeting.h"

#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"
#include "voice/SpokenLines.h"

#include <QSettings>

namespace veltrane {

namespace {

constexpr char kBootWelcomeLastKey[] = "voice/boot_welcome_last";
constexpr int kWeekendClip = 5;
constexpr int kHolidayClip = 11;
constexpr int kPreOpenFromMinute = 4 * 60;
constexpr int kRegularFromMinute = 9 * 60 + 30;
constexpr int kEveningFromMinute = 16 * 60;
constexpr int kEveningUntilMinute = 20 * 60;

} // namespace

QString bootGreetingPhaseName(BootGreetingPhase phase)
{
    switch (phase) {
    case BootGreetingPhase::PRE:
        return QStringLiteral("PRE");
    case BootGreetingPhase::RTH:
        return QStringLiteral("RTH");
    case BootGreetingPhase::EVENING:
        return QStringLiteral("EVENING");
    case BootGreetingPhase::WEEKEND:
        return QStringLiteral("WEEKEND");
    case BootGreetingPhase::HOLIDAY:
        return QStringLiteral("HOLIDAY");
    case BootGreetingPhase::GENERIC:
        break;
    }
    return QStringLiteral("GENERIC");
}

BootGreetingPhase bootGreetingPhaseAt(int64_t unixSec)
{
    const EasternTime clock = easternClock(unixSec);
    if (isFuturesWeekendClose(clock))
        return BootGreetingPhase::WEEKEND;
    if (isExchangeHoliday(clock.year, clock.month, clock.day))
        return BootGreetingPhase::HOLIDAY;
    const bool weekday = clock.weekday >= 1 && clock.weekday <= 5;
    const int minute = clock.minuteOfDay;
    if (weekday && minute >= kPreOpenFromMinute && minute < kRegularFromMinute)
        return BootGreetingPhase::PRE;
    if (weekday && minute >= kRegularFromMinute && minute < kEveningFromMinute)
        return BootGreetingPhase::RTH;
    if (weekday && minute >= kEveningFromMinute && minute < kEveningUntilMinute)
        return BootGreetingPhase::EVENING;
    return BootGreetingPhase::GENERIC;
}

QList<int> bootWelcomeRotation(BootGreetingPhase phase)
{
    switch (phase) {
    case BootGreetingPhase::PRE:
        return {6, 7, 8, 0, 1, 2, 3};
    case BootGreetingPhase::RTH:
        return {9, 0, 1, 2, 3};
    case BootGreetingPhase::EVENING:
        return {10, 0, 1, 2, 3};
    case BootGreetingPhase::GENERIC:
        return {0, 1, 2, 3};
    case BootGreetingPhase::WEEKEND:
    case BootGreetingPhase::HOLIDAY:
        break;
    }
    return {};
}

int chooseBootWelcomeClip(BootGreetingPhase phase, QSettings& settings, const QDate& today)
{
    if (phase == BootGreetingPhase::WEEKEND)
        return kWeekendClip;
    if (phase == BootGreetingPhase::HOLIDAY)
        return kHolidayClip;
    bool readable = false;
    int last = settings.value(QLatin1String(kBootWelcomeLastKey), -1).toInt(&readable);
    if (!readable)
        last = -1;
    // The Julian day of any real date fits an int.
    const int seed = static_cast<int>(today.toJulianDay());
    const int clip = nextInRotation(bootWelcomeRotation(phase), last, seed);
    settings.setValue(QLatin1String(kBootWelcomeLastKey), clip);
    return clip;
}

int chooseBootWelcomeClip(BootGreetingPhase phase)
{
    QSettings settings;
    return chooseBootWelcomeClip(phase, settings, QDate::currentDate());
}

} // namespace veltrane
