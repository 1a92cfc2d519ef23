/*
 * Builds the spoken sentences of the market overview: a greeting by the local hour, the state of
 * the cash session by Eastern time, and words for day moves and volatility. The list functions run
 * the same wording functions over sample values, so their texts match the live ones as long as the
 * samples reach each band. Nothing is stored between calls; the result depends on the arguments,
 * the constant tables and, in `marketOverviewOpening`, the clock.
 */
#include "voice/MarketOverview.h"

#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"
#include "voice/InstrumentHours.h"

#include <QDateTime>
#include <QTime>

#include <cmath>

namespace veltrane {

namespace {

// These lines serve both the live opening and `bootGreetOfferVariants`, so a change of wording
// here reaches both.
constexpr char kAfternoonLine[] = "Good afternoon.";
constexpr char kEveningLine[] = "Good evening.";
constexpr char kWeekendLine[] = "The market is closed for the weekend.";
constexpr char kNotOpenYetLine[] = "The cash session is not open yet.";
constexpr char kCashClosedLine[] = "The cash session is closed.";
constexpr char kOverviewOfferLine[] = "The overview is standing by — say market overview when you want it.";
constexpr char kOnWatchLine[] = "I am on watch. I will call the levels and what is moving your market.";
// One value for flat and one per direction for each band and for "sharply", giving eleven
// different phrases. A new band in `kMoveBands` needs its own pair here, or `dayMovePhrases` will
// lack it.
constexpr double kDayMoveSamples[] = {0, 0.2, -0.2, 0.5, -0.5, 1, -1, 2, -2, 3, -3};
// One value inside each of the four tones of `volatilityToneLine`.
constexpr double kToneSamples[] = {10, 17, 25, 40};
// The countdowns the start-up greeting can say, in minutes.
constexpr int kGreetOpensInMinutes[] = {1, 12, 89};
constexpr int kGreetClosesInMinutes[] = {1, 29};
// Counted from Eastern midnight: 34200 for 9:30, and 57600 for the close at 16:00.
constexpr int kCashOpenSec = 9 * 3600 + 30 * 60;
constexpr int kCashCloseSec = 16 * 3600;
// The countdowns cover the last 91 minutes before the open and the last 31 before the close.
constexpr int64_t kOpenCountdownSec = 5459;
// One second short of 31 minutes, so the whole minutes spoken never exceed 30: 1859 / 60 is 30.
// The opening limit likewise stops at 90.
constexpr int64_t kCloseCountdownSec = 1859;

// `below` is an exclusive upper limit on the size of the move, in percent and without its sign.
struct MoveBand {
    double below;
    const char* up;
    const char* down;
};
// Must stay ascending, because `dayMoveWords` takes the first band that fits. A move of 0.35 is no
// longer slight and reads as about half a percent.
constexpr MoveBand kMoveBands[] = {
    {0.35, "is up slightly.", "is down slightly."},
    {0.75, "is up about half a percent.", "is down about half a percent."},
    {1.5, "is up about one percent.", "is down about one percent."},
    {2.5, "is up about two percent.", "is down about two percent."},
};

// At a weekend the market is closed only while the trader's own is: a perpetual trades on,
// and the futures open on Sunday evening.
QString cashSessionLine(int64_t utcSec, const QString& mainSymbol)
{
    const EasternTime clock = easternClock(utcSec);
    if (clock.weekday == 0 || clock.weekday == 6)
        return QString::fromLatin1(instrumentTradesAt(mainSymbol, utcSec) ? kCashClosedLine : kWeekendLine);
    // Comes after the weekend test and before the time of day, so a weekday holiday gets no
    // countdown.
    if (isExchangeHoliday(clock.year, clock.month, clock.day))
        return QString::fromLatin1(kCashClosedLine);
    // Shifting by the offset first makes the day boundary fall at Eastern midnight. With an offset
    // of -18000, 14:00 UTC becomes 9:00, or 32400 seconds; 1800 remain to the open, and the line
    // says 30 minutes.
    const int64_t local = utcSec + easternUtcOffsetSec(utcSec);
    const int64_t secondOfDay = local - utcDayOf(local) * kSecondsPerDay;
    if (secondOfDay < kCashOpenSec) {
        const int64_t untilOpen = kCashOpenSec - secondOfDay;
        return untilOpen > kOpenCountdownSec ? QString::fromLatin1(kNotOpenYetLine)
                                             : cashOpensInLine(static_cast<int>(untilOpen / 60));
    }
    // The open counts from 9:30:00 itself and ends at 16:00:00 exactly, which already reads as
    // closed.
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

// Moves under 0.1 percent either way are flat; beyond that the sign picks the wording and the size
// picks the band. So -0.5 gives "is down about half a percent.", and 2.5 or more passes all bands
// and is sharp.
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

// The limits belong to the higher tone: 15 is steady, 20 elevated and 30 stressed.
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

QString overviewOfferLine()
{
    // The line holds a dash outside Latin-1, so it must be decoded as UTF-8; `fromLatin1` would
    // turn it into stray characters.
    return QString::fromUtf8(kOverviewOfferLine);
}

QString onWatchLine()
{
    return QString::fromLatin1(kOnWatchLine);
}

QStringList dayMovePhrases()
{
    QStringList phrases;
    for (const double percent : kDayMoveSamples) {
        const QString phrase = dayMoveWords(percent);
        // Keeps the list free of repeats when two samples fall in the same band.
        if (!phrases.contains(phrase))
            phrases << phrase;
    }
    return phrases;
}

QStringList volatilityToneLines()
{
    QStringList lines;
    for (const double vix : kToneSamples)
        lines << volatilityToneLine(vix);
    return lines;
}

// Pairs each of the four index names with each of the eleven phrases and adds the four tones, 48
// sentences in all.
QStringList overviewSentences()
{
    QStringList sentences;
    const QStringList phrases = dayMovePhrases();
    for (const auto& [root, spoken] : indexSpokenNames()) {
        for (const QString& phrase : phrases)
            sentences << spoken + QLatin1Char(' ') + phrase;
    }
    return sentences + volatilityToneLines();
}

// Nine session lines under three greetings, each with and without the closing watch line, make 54
// texts. Single spaces join the parts, so a spoken greeting must be joined the same way to equal
// one of them.
QStringList bootGreetOfferVariants()
{
    QStringList statuses{QString::fromLatin1(kWeekendLine), QString::fromLatin1(kNotOpenYetLine), cashOpenLine(),
                         QString::fromLatin1(kCashClosedLine)};
    for (const int minutes : kGreetOpensInMinutes)
        statuses << cashOpensInLine(minutes);
    for (const int minutes : kGreetClosesInMinutes)
        statuses << cashClosesInLine(minutes);
    QStringList variants;
    for (const QString& greeting : {goodMorningLine(), QString::fromLatin1(kAfternoonLine), QString::fromLatin1(kEveningLine)}) {
        for (const QString& status : statuses) {
            const QString offer = greeting + QLatin1Char(' ') + status + QLatin1Char(' ') + overviewOfferLine();
            variants << offer << offer + QLatin1Char(' ') + onWatchLine();
        }
    }
    return variants;
}

// Fragments, not whole sentences, apart from the last; their commas and full stops are part of the
// text.
QStringList leadershipWords()
{
    return {QStringLiteral("is leading,"), QStringLiteral("in the last half hour."), QStringLiteral("is following it."),
            QStringLiteral("has come off"), QStringLiteral("over the last half hour."),
            QStringLiteral("It is moving on its own.")};
}

// Two clocks meet here: `localHour` is the listener's and sets the greeting, `utcSec` sets the
// session line. On a winter weekday at 14:00 in London this gives "Good afternoon. The cash
// session opens in 30 minutes." Hours up to 11 are morning, 12 to 16 afternoon, later ones
// evening.
QString marketOverviewOpeningAt(int localHour, int64_t utcSec, const QString& mainSymbol)
{
    const QString greeting = localHour <= 11   ? goodMorningLine()
                             : localHour <= 16 ? QString::fromLatin1(kAfternoonLine)
                                               : QString::fromLatin1(kEveningLine);
    return greeting + QLatin1Char(' ') + cashSessionLine(utcSec, mainSymbol);
}

QString marketOverviewOpening(const QString& mainSymbol)
{
    return marketOverviewOpeningAt(QTime::currentTime().hour(), QDateTime::currentSecsSinceEpoch(), mainSymbol);
}

} // namespace veltrane
