/*
 * Builds ready-made drill windows around recent market events, and judges from a window's age
 * alone what its recording can still show. suggestedDrills settles the clock and the New York
 * zone; suggestedDrillsInZone then walks back from today for cash opens and through a fixed table
 * for FOMC statements. Both passes fill their scenarios through one helper, and the opens come
 * ahead of the statements, newest first in each group. The windows are worked out from dates and
 * times, without looking whether anything was recorded in them.
 */
#include "replay/DrillSuggestions.h"

#include "marketdata/DepthBook.h"
#include "ui/Translate.h"
#include "voice/ExchangeCalendar.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <array>

namespace veltrane {

namespace {

constexpr int64_t kFirstRecordedTapeMs = 1775865600000;  // 2026-04-11 00:00 UTC
constexpr int64_t kOpenWindowMs = 900'000;
// The statement window runs from five minutes before 14:00 to twenty-five minutes after, 13:55 to
// 14:25 New York time.
constexpr int64_t kFomcLeadMs = 300'000;
constexpr int64_t kFomcTailMs = 1'500'000;
constexpr int kOpenSuggestions = 3;
// Bounds the walk back over days that give no open; days that do give one are not counted.
constexpr int kOpenSkippedDays = 14;
constexpr int kFomcSuggestions = 3;

const QString kTagSuggested = QStringLiteral("suggested");
const QString kTagEvent = QStringLiteral("event");

struct FomcDate {
    int y, m, d;
};
// Must stay in ascending order: the search runs from the end and stops at the first date that is
// too old.
constexpr std::array<FomcDate, 16> kFomcStatements{{{2026, 1, 28}, {2026, 3, 18}, {2026, 4, 29}, {2026, 6, 17},
                                                    {2026, 7, 29}, {2026, 9, 16}, {2026, 10, 28}, {2026, 12, 9},
                                                    {2027, 1, 27}, {2027, 3, 17}, {2027, 4, 28}, {2027, 6, 9},
                                                    {2027, 7, 28}, {2027, 9, 15}, {2027, 10, 27}, {2027, 12, 8}}};

QString sessionOpenNote(bool zoneMissing)
{
    const QString note = translate(QStringLiteral("Auto-suggested recent session open (always inside tape retention). "
                                                  "Not saved — pick it, trade it, then SAVE DRILL if it earns a slot."));
    if (!zoneMissing)
        return note;
    return translate(QStringLiteral("%1 (exchange timezone unavailable on this machine — 09:30 LOCAL was used)")).arg(note);
}

QString fomcNote()
{
    return translate(QStringLiteral("Real FOMC statement window from the Fed's published meeting calendar — the "
                                    "statement drops 14:00 ET; the drill loads at T-minus-5 so the run-up, the print, and "
                                    "the repricing are all on the tape. Not saved — pick it, trade it, then SAVE DRILL if "
                                    "it earns a slot."));
}

int64_t msAt(const QDate& day, int hour, int minute, const QTimeZone& zone)
{
    return QDateTime(day, QTime(hour, minute), zone).toMSecsSinceEpoch();
}

// Leaves id empty and createdMs at 0, as a suggestion has no file of its own.
DrillScenario suggestion(const QString& symbol, int64_t fromMs, int64_t toMs, const QString& name,
                         const QString& note, QStringList tags)
{
    DrillScenario s;
    s.name = name;
    s.symbol = symbol;
    s.fromMs = fromMs;
    s.toMs = toMs;
    s.note = note;
    s.tags = std::move(tags);
    return s;
}

} // namespace

ReplayCoverage replayCoverage(int64_t windowStartMs, int64_t nowMs)
{
    const int64_t age = nowMs - windowStartMs;
    // The longer limit is tested first, since an age past 365 days is also past the 28-day book
    // horizon. Both limits are inclusive: a window exactly 28 days old already gives DepthGone.
    // One that starts after nowMs has a negative age and reads as TapeOk.
    if (age >= kReplayTapeRetentionMs)
        return ReplayCoverage::TapeGone;
    if (age >= kReplayBookHorizonMs)
        return ReplayCoverage::DepthGone;
    return ReplayCoverage::TapeOk;
}

QString replayCoverageNote(ReplayCoverage coverage)
{
    switch (coverage) {
    case ReplayCoverage::TapeOk:
        return translate(QStringLiteral(
            "Inside the 365-day tape retention AND recent enough (~4 weeks) that the recorded ladder book is a safe "
            "claim too (book history began early July 2026, and only recorded futures carry a book at all). Not a "
            "guarantee: a window nothing recorded loads honestly as NO TAPE."));
    case ReplayCoverage::DepthGone:
        return translate(QStringLiteral(
            "Past the conservative ~4-week book horizon: expect a TAPE-ONLY replay (executed flow against a "
            "zero-size price grid). The book MAY still be there — recorded book history began early July 2026 and "
            "deepens daily — but this chip warns early, never late. The tape itself is kept 365 days (back to "
            "mid-April 2026, where the recording begins)."));
    case ReplayCoverage::TapeGone:
        return translate(QStringLiteral(
            "Older than the 365-day tape retention: the recorded tape for this window is almost certainly gone "
            "(nothing before mid-April 2026 survives at all). Loading it will show the honest NO TAPE state — "
            "nothing to replay."));
    }
    return {};
}

QVector<DrillScenario> suggestedDrillsInZone(int64_t nowMs, const QByteArray& zoneId)
{
    const QTimeZone exchange(zoneId);
    const bool zoneMissing = !exchange.isValid();
    // Without the exchange zone the opens fall back to 09:30 on the machine's own clock, and their
    // note says so.
    const QTimeZone zone = zoneMissing ? QTimeZone::systemTimeZone() : exchange;
    QVector<DrillScenario> out;

    QDate day = QDateTime::fromMSecsSinceEpoch(nowMs, zone).date();
    int skipped = 0;
    int opens = 0;
    // One day serves twice, first for ES and then for NQ; only then does the walk step back, so
    // the third window is ES on the trading day before. In a week without holidays, a call on
    // Monday at 09:40 skips Monday, whose window is not over yet, then Sunday and Saturday, and
    // gives ES and NQ for Friday and ES for Thursday.
    while (opens < kOpenSuggestions && skipped < kOpenSkippedDays) {
        const int64_t openMs = msAt(day, 9, 30, zone);
        // Only a day the exchanges opened has a cash open: not a weekend, not a holiday.
        const bool traded = day.dayOfWeek() <= 5 && !isExchangeHoliday(day.year(), day.month(), day.day());
        if (traded && nowMs >= openMs + kOpenWindowMs) {
            const QString symbol = opens == 1 ? QStringLiteral("NQ") : QStringLiteral("ES");
            out.append(suggestion(symbol, openMs, openMs + kOpenWindowMs,
                                  translate(QStringLiteral("%1 cash open · %2")).arg(symbol, localizedDate(day, QStringLiteral("ddd MMM d"))),
                                  sessionOpenNote(zoneMissing), {kTagSuggested}));
            ++opens;
            if (opens == 2)
                day = day.addDays(-1);
        } else {
            day = day.addDays(-1);
            ++skipped;
        }
    }

    // A 14:00 New York statement cannot be placed by the local clock, so no FOMC window is offered
    // then.
    if (zoneMissing)
        return out;
    int fomc = 0;
    // On 1 July 2026 the search passes over the later dates, takes 17 June and 29 April, and stops
    // at 18 March, which lies before the first recorded tape.
    for (auto it = kFomcStatements.rbegin(); it != kFomcStatements.rend() && fomc < kFomcSuggestions; ++it) {
        const QDate date(it->y, it->m, it->d);
        const int64_t statementMs = msAt(date, 14, 0, zone);
        if (nowMs < statementMs + kFomcTailMs)
            continue;
        const int64_t startMs = statementMs - kFomcLeadMs;
        // Every older date is out of reach as well.
        if (startMs < kFirstRecordedTapeMs || nowMs - startMs >= kReplayTapeRetentionMs)
            break;
        out.append(suggestion(QStringLiteral("ES"), startMs, statementMs + kFomcTailMs,
                              translate(QStringLiteral("ES FOMC statement · %1")).arg(localizedDate(date, QStringLiteral("MMM d yyyy"))),
                              fomcNote(), {kTagSuggested, kTagEvent}));
        ++fomc;
    }
    return out;
}

QVector<DrillScenario> suggestedDrills(int64_t nowMs)
{
    return suggestedDrillsInZone(nowMs < 1 ? depthClockMs() : nowMs, QByteArrayLiteral("America/New_York"));
}

} // namespace veltrane
