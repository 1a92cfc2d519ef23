/*
 * Turns facts the caller has already gathered into the words of the answers, reading no clock and
 * fetching nothing itself. Small formatters for numbers, dollars, durations and clock times feed
 * the phrase builders, and these feed the answers for the book, a single symbol and the calendar.
 * The gamma answer differs: it gives a finished sentence when data is absent or stale, and
 * otherwise lines of key=value text. The only thing kept between calls is a constant time zone
 * object.
 */
#include "voice/AssistantToolAnswers.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace veltrane {
namespace {

// Indexed by GammaReadLevel::kind, so the order must match the kinds listed in the header. A
// swapped pair would still compile and would label prices with the wrong level.
constexpr const char* kGammaLevelNames[] = {"call_wall",          "put_wall",          "gamma_flip",
                                            "max_pain",           "vol_trigger",       "expected_move_high",
                                            "expected_move_low",  "vanna_level",       "charm_level"};
constexpr int kGammaLevelKinds = int(std::size(kGammaLevelNames));
// Older gamma than this, with the cash session open, is not quoted as current.
constexpr double kGammaStaleMinutes = 15.0;
// With six open positions, four are spoken and the rest become "and 2 more on the Positions
// panel".
constexpr int kBookPhrasesSpoken = 4;

QString wholeNumber(double x)
{
    return QString::number(std::round(x), 'f', 0);
}

// Rows with quantity 0 are dropped here, so an empty result means flat. Both position answers rely
// on that.
QStringList positionPhrases(const QList<BookPosition>& positions)
{
    QStringList phrases;
    for (const BookPosition& position : positions) {
        if (position.quantity != 0)
            phrases << positionPhrase(position);
    }
    return phrases;
}

QString newYorkClockLabel(int64_t timeMs)
{
    // Static, so the zone is looked up once and not for each event. The named zone also applies
    // daylight saving for the event's own date.
    static const QTimeZone newYork("America/New_York");
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(timeMs, newYork);
    // The C locale keeps the wording the same whatever the system language: 14:30 reads "2:30 pm".
    return QLocale::c().toString(at.time(), QStringLiteral("h:mm ap"));
}

} // namespace

// Both limits are inclusive: 70 is already near the highs and 30 near the lows.
QString rangePositionWords(double percent)
{
    if (percent >= 70.0)
        return QStringLiteral("near session highs");
    if (percent <= 30.0)
        return QStringLiteral("near session lows");
    return QStringLiteral("mid-range");
}

// Here the limits are exclusive, so a ratio of exactly 0.08 or -0.08 still counts as balanced.
QString orderFlowWords(double ratio)
{
    if (ratio > 0.08)
        return QStringLiteral("buyers in control");
    if (ratio < -0.08)
        return QStringLiteral("sellers in control");
    return QStringLiteral("balanced order flow");
}

QString compactNumber(double x)
{
    QString text = QString::number(x, 'f', 2);
    // Infinity and NaN print without a point and are returned as they are.
    if (!text.contains(QLatin1Char('.')))
        return text;
    // The point ends this loop, so zeros of the whole part survive: "5300.00" becomes "5300." here
    // and "5300" below, while "12.50" becomes "12.5".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // -0.001 rounds to "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString dealerGammaAnswer(const QString& symbol, const GammaReadFacts& facts)
{
    if (facts.levels.isEmpty())
        return QStringLiteral("No dealer gamma data is loaded yet for %1.").arg(symbol);
    // While the market is closed, data of any age is accepted. An absent age (-1) also passes and
    // merely leaves out the age line further down.
    if (!facts.marketClosed && facts.dataAgeMinutes > kGammaStaleMinutes) {
        return QStringLiteral("The dealer gamma feed for %1 is stale — the last update was %2 minutes ago. The gamma "
                              "panel keeps the last known walls; they should not be quoted as current.")
            .arg(symbol, wholeNumber(facts.dataAgeMinutes));
    }
    QString block;
    const auto line = [&block](const QString& key, const QString& value) {
        block += key + QLatin1Char('=') + value + QLatin1Char('\n');
    };
    line(QStringLiteral("symbol"), symbol);
    line(QStringLiteral("market_status"), facts.marketClosed ? QStringLiteral("closed") : QStringLiteral("open"));
    if (!facts.regime.isEmpty())
        line(QStringLiteral("gamma_regime"), facts.regime);
    if (facts.zeroDtePct >= 0.0)
        line(QStringLiteral("zero_dte_pct"), wholeNumber(facts.zeroDtePct));
    if (facts.dataAgeMinutes >= 0.0)
        line(QStringLiteral("data_age_minutes"), wholeNumber(facts.dataAgeMinutes));
    const bool hasSpot = facts.spot > 0.0;
    if (hasSpot)
        line(QStringLiteral("spot"), compactNumber(facts.spot));
    bool written[kGammaLevelKinds] = {};
    for (const GammaReadLevel& level : facts.levels) {
        // The range checks must come before written[] is indexed. The first usable level of a kind
        // wins; one with a bad price is skipped without being marked, so a later entry of that
        // kind can still be used. The negated comparison rejects NaN as well as prices of 0 or
        // less.
        if (level.kind < 0 || level.kind >= kGammaLevelKinds || written[level.kind] || !(level.price > 0.0))
            continue;
        written[level.kind] = true;
        const QString name = QLatin1String(kGammaLevelNames[level.kind]);
        line(name, compactNumber(level.price));
        if (hasSpot) {
            // A level at 5350 with spot at 5300.25 gives "49.75 points above spot"; a level equal
            // to spot reads as "above".
            const double difference = level.price - facts.spot;
            line(name + QStringLiteral("_distance"),
                 QStringLiteral("%1 points %2 spot")
                     .arg(QString::number(std::abs(difference), 'f', 2),
                          difference >= 0.0 ? QStringLiteral("above") : QStringLiteral("below")));
        }
    }
    return block;
}

QString spokenDollars(double amount)
{
    // The sign is taken off before rounding and spoken as "up" or "down", so -12.6 becomes "down
    // 13 dollars".
    const double n = std::round(std::abs(amount));
    if (n != 0.0) {
        return QStringLiteral("%1 %2 %3")
            .arg(amount > 0.0 ? QStringLiteral("up") : QStringLiteral("down"), QString::number(n, 'f', 0),
                 n == 1.0 ? QStringLiteral("dollar") : QStringLiteral("dollars"));
    }
    // Reached only for amounts under 50 cents: 0.30 is "about flat", while less than half a cent
    // is plain "flat".
    return std::abs(amount) < 0.005 ? QStringLiteral("flat") : QStringLiteral("about flat");
}

QString positionPhrase(const BookPosition& position)
{
    // Gives for example "long 2 ES from 5300.25". The quantity is widened before abs because the
    // lowest 32-bit value has no positive counterpart. Callers filter out 0, which would otherwise
    // read as short.
    return QStringLiteral("%1 %2 %3 from %4")
        .arg(position.quantity >= 1 ? QStringLiteral("long") : QStringLiteral("short"),
             QString::number(std::abs(int64_t(position.quantity))), position.symbol,
             compactNumber(position.averagePrice));
}

// Open P and L comes from the argument, not from a sum over the rows, so the caller must pass a
// total that matches them.
QString bookAnswer(const QList<BookPosition>& positions, double openPnl, double realized, int trades, bool liveOpen)
{
    const QStringList phrases = positionPhrases(positions);
    QString text;
    if (!phrases.isEmpty()) {
        text = QStringLiteral("You're ") + phrases.mid(0, kBookPhrasesSpoken).join(QStringLiteral(", "));
        if (phrases.size() > kBookPhrasesSpoken)
            text += QStringLiteral(", and %1 more on the Positions panel").arg(phrases.size() - kBookPhrasesSpoken);
        text += QStringLiteral(". Open P and L: %1.").arg(spokenDollars(openPnl));
    } else if (liveOpen) {
        // The live position is mentioned only when the paper book is flat; with paper positions
        // open, liveOpen has no effect.
        text = QStringLiteral("The paper book is flat — but a live broker position is open, and I only track the paper "
                              "ladder for positions right now.");
    } else {
        text = QStringLiteral("You're flat.");
    }
    if (trades >= 1) {
        text += QStringLiteral(" Realized today across %1 %2: %3.")
                    .arg(QString::number(trades), trades == 1 ? QStringLiteral("trade") : QStringLiteral("trades"),
                         spokenDollars(realized));
    } else if (phrases.isEmpty() && !liveOpen) {
        // Said only when the book is flat and no live position is open. An open position with no
        // trades today gets no remark about trades.
        text += QStringLiteral(" No trades on the book today.");
    }
    return text;
}

// The rows are not filtered by symbol here; the caller must pass only those of the symbol. The
// name itself is used only in the flat answer.
QString symbolPositionAnswer(const QString& symbol, const QList<BookPosition>& positions, double openPnl)
{
    const QStringList phrases = positionPhrases(positions);
    if (phrases.isEmpty())
        return QStringLiteral("You're flat on %1.").arg(symbol);
    return QStringLiteral("You're %1. Open P and L on it: %2.").arg(phrases.join(QStringLiteral(", ")), spokenDollars(openPnl));
}

QString spokenDuration(int64_t minutes)
{
    if (minutes <= 0)
        return QStringLiteral("under a minute");
    if (minutes == 1)
        return QStringLiteral("a minute");
    if (minutes < 60)
        return QStringLiteral("%1 minutes").arg(minutes);
    // 125 minutes gives 2 hours and a rest of 5, spoken as "2 hours 5 minutes"; 120 leaves no rest
    // and stays "2 hours".
    const int64_t hours = minutes / 60;
    const QString hourPart = hours == 1 ? QStringLiteral("an hour") : QStringLiteral("%1 hours").arg(hours);
    const int64_t rest = minutes % 60;
    return rest == 0 ? hourPart : QStringLiteral("%1 %2 minutes").arg(hourPart, QString::number(rest));
}

QString calendarAnswer(const QList<CalendarEvent>& events, int64_t nowMs)
{
    if (events.isEmpty())
        return QStringLiteral("Nothing high-impact on the calendar today.");
    QList<CalendarEvent> sorted = events;
    // Works on a copy, since the argument is const. The stable sort keeps events with the same
    // time in the order given.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.timeMs < b.timeMs; });
    QStringList upcoming;
    QStringList out;
    int64_t nextMs = 0;
    for (const CalendarEvent& event : std::as_const(sorted)) {
        // Both values go in with one arg call, so a percent sign followed by a digit in a title is
        // not taken for a placeholder.
        const QString label = QStringLiteral("%1 at %2").arg(event.title, newYorkClockLabel(event.timeMs));
        // An event timed exactly at nowMs counts as already out, which keeps the countdown below
        // above zero.
        if (event.timeMs > nowMs) {
            // Because the list is sorted, the first upcoming event is the nearest one.
            if (upcoming.isEmpty())
                nextMs = event.timeMs;
            upcoming << label;
        } else {
            out << label;
        }
    }
    QString text;
    if (!upcoming.isEmpty()) {
        // The division drops part minutes: 90 seconds ahead reads "a minute", 30 seconds "under a
        // minute".
        text = QStringLiteral("Next: %1, in %2.").arg(upcoming.first(), spokenDuration((nextMs - nowMs) / 60000));
        if (upcoming.size() > 1)
            text += QStringLiteral(" Then %1.").arg(upcoming.mid(1).join(QStringLiteral(", ")));
    }
    if (!out.isEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        // Every event landed in one of the two lists, so with nothing upcoming this part is the
        // whole answer and needs its own lead-in.
        text += (upcoming.isEmpty() ? QStringLiteral("Nothing else today. Already out: %1.")
                                    : QStringLiteral("Already out: %1."))
                    .arg(out.join(QStringLiteral(", ")));
    }
    return text;
}

} // namespace veltrane
