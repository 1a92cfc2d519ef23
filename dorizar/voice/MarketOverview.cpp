#include "voice/MarketOverview.h"

#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"

#include <QDateTime>
#include <QTime>

#include <cmath>

namespace veltrane {

namespace {

constexpr char kAfternoonLine[] = "Good afternoon.";
constexpr char kEveningLine[] = "Good evening.";
constexpr char kWeekendLine[] = "The market is closed for the weekend.";
constexpr char kNotOpenYetLine[] = "The cash session is not open yet.";
constexpr char kCashClosedLine[] = "The cash session is closed.";
constexpr int kCashOpenSec = 9 * 3600 + 30 * 60;
constexpr int kCashCloseSec = 16 * 3600;
// The countdowns cover the last 91 minutes before the open and the last 31 before the close.
constexpr int64_t kOpenCountdownSec = 5459;
constexpr int64_t kCloseCountdownSec = 1859;

struct MoveBand {
    double below;
    const char* up;
    const char* down;
};
constexpr MoveBand kMoveBands[] = {
    {0.35, "is up slightly.", "is down slightly."},
    {0.75, "is up about half a percent.", "is down about half a percent."},
    {1.5, "is up about one percent.", "is down about one percent."},
    {2.5, "is up about two percent.", "is down about two percent."},
};

QString cashSessionLine(int64_t utcSec)
{
    const EasternTime clock = easternClock(utcSec);
    if (clock.weekday == 0 || clock.weekday == 6)
        return QString::fromLatin1(kWeekendLine);
    if (isExchangeHoliday(clock.year, clock.month, clock.day))
        return QString::fromLatin1(kCashClosedLine);
    const int64_t local = utcSec + easternUtcOffsetSec(utcSec);
    const int64_t secondOfDay = local - utcDayOf(local) * kSecondsPerDay;
    if (secondOfDay < kCashOpenSec) {
        const int64_t untilOpen = kCashOpenSec - secondOfDay;
        return untilOpen > kOpenCountdownSec ? QString::fromLatin1(kNotOpenYetLine)
                                             : cashOpensInLine(static_cast<int>(untilOpen / 60));
    }
    if (secondOfDay >= kCashCloseSec)
        return QString::fromLatin1(kCashClosedLine);
    const int64_t untilClose = kCashCloseSec - secondOfDay;
    return untilClose > kCloseCountdownSec ? cashOpenLine() : cashClosesInLine(static_cast<int>(untilClose / 60));
}

} // namespace

QList<QPair<QString, QString>> indexSpokenNames()
{
    return {{QStringLiteral("ES"), QStringLiteral("The S and P")},
            {QStringLiteral("NQ"), QStringLiteral("the Nasdaq")},
            {QStringLiteral("RTY"), QStringLiteral("the Russell")},
            {QStringLiteral("YM"), QStringLiteral("the Dow")}};
}

QString dayMoveWords(double percent)
{
    const double size = std::fabs(percent);
    if (size < 0.1)
        return QStringLiteral("is flat on the day.");
    const bool up = percent >= 0.0;
    for (const MoveBand& band : kMoveBands) {
        if (size < band.below)
            return QString::fromLatin1(up ? band.up : band.down);
    }
    return up ? QStringLiteral("is up sharply.") : QStringLiteral("is down sharply.");
}

QString volatilityToneLine(double vix)
{
    const char* tone = vix < 15.0 ? "calm" : vix < 20.0 ? "steady" : vix < 30.0 ? "elevated" : "stressed";
    return QStringLiteral("Volatility is %1.").arg(QLatin1String(tone));
}

QString cashOpensInLine(int minutes)
{
    return QStringLiteral("The cash session opens in %1 minutes.").arg(minutes);
}

QString cashClosesInLine(int minutes)
{
    return QStringLiteral("The cash session closes in %1 minutes.").arg(minutes);
}

QString goodMorningLine()
{
    return QStringLiteral("Good morning.");
}

QString cashOpenLine()
{
    return QStringLiteral("The cash session is open.");
}

QString marketOverviewOpeningAt(int localHour, int64_t utcSec)
{
    const QString greeting = localHour <= 11   ? goodMorningLine()
                             : localHour <= 16 ? QString::fromLatin1(kAfternoonLine)
                                               : QString::fromLatin1(kEveningLine);
    return greeting + QLatin1Char(' ') + cashSessionLine(utcSec);
}

QString marketOverviewOpening()
{
    return marketOverviewOpeningAt(QTime::currentTime().hour(), QDateTime::currentSecsSinceEpoch());
}

} // namespace veltrane
