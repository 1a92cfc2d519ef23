/*
 * Replays a recorded tape through the detection lane and the call gate, and checks the lane, the
 * gate and the wording against fixed cases. In both uses prints go into a TapeLane, which appends
 * events to a list. The replay then hands that list to the gate, which decides what is spoken,
 * while most lane cases inspect the events directly. The lane keeps state between prints, so each
 * scenario builds its own lane and feeds it in time order. The last case runs the replay on a
 * stored recording and compares every spoken line.
 */
#include "selftest/TapeCaseSet.h"

#include "marketdata/Rfc3339.h"
#include "voice/TapeCallGate.h"
#include "voice/TapeLane.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QTextStream>
#include <QTimeZone>

#include <cmath>

namespace veltrane {

// The environment wins over the build-time folder, and a variable set to nothing counts as unset.
// An empty result makes the recorded replay case fail rather than be skipped.
QString tapeFixtureDir()
{
    const QString fromEnv = qEnvironmentVariable("VELTRANE_TAPE_FIXTURE_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
#ifdef VELTRANE_TAPE_FIXTURE_DEFAULT_DIR
    return QStringLiteral(VELTRANE_TAPE_FIXTURE_DEFAULT_DIR);
#else
    return {};
#endif
}

// Both output pointers may be null. On failure stats is left untouched, because the totals are
// gathered in a local copy and assigned only at the end. The recorded times drive the whole
// replay, so the result does not depend on how fast the file is read.
bool readTapeFixture(const QString& path, const TapeThresholds& thresholds, TapeFixtureStats* stats, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    const QTimeZone newYork("America/New_York");
    TapeLane lane;
    lane.thresholds = thresholds;
    lane.reset();
    TapeCallGate gate;
    gate.restart(thresholds);
    TapeFixtureStats s;
    QSet<qint64> cashMinutes;
    QSet<qint64> nightMinutes;
    qint64 previousMinute = -1;
    QList<TapeEvent> events;

    // Cash hours are Monday to Friday, minutes 570 to 959 of the New York day. 15:59:59 is still
    // cash and 16:00 is night. Going through the time zone keeps this right across daylight saving
    // changes.
    const auto isCash = [&newYork](qint64 ms) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, newYork);
        const int minute = local.time().hour() * 60 + local.time().minute();
        return local.date().dayOfWeek() <= 5 && minute >= 9 * 60 + 30 && minute <= 15 * 60 + 59;
    };
    // Counts each detected event, then lets the gate choose what to say, so the event counters can
    // exceed the spoken ones. Clearing the list afterwards is what stops an event from being
    // counted and offered again on the next print. The session and the stamp come from the moment
    // of the decision, not from the event's own time.
    const auto decide = [&](qint64 ms, double lastPrice) {
        const bool cash = isCash(ms);
        for (const TapeEvent& event : std::as_const(events)) {
            int& counter = event.kind == TapeEvent::Sweep        ? (cash ? s.cashSweeps : s.nightSweeps)
                           : event.kind == TapeEvent::Absorption ? (cash ? s.cashAbsorptions : s.nightAbsorptions)
                                                                 : (cash ? s.cashBlocks : s.nightBlocks);
            ++counter;
        }
        QList<SpokenTapeLine> spoken;
        tapeDecisionLine(gate, events, ms, cash, lastPrice, 0, spoken);
        events.clear();
        const QString stamp = QDateTime::fromMSecsSinceEpoch(ms, newYork).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        for (const SpokenTapeLine& line : std::as_const(spoken)) {
            s.spokenLines.append(QStringLiteral("%1 ET  %2").arg(stamp, line.text));
            ++(cash ? s.cashSpoken : s.nightSpoken);
        }
    };

    QTextStream in(&file);
    double lastPrice = 0;
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char('\t'));
        // Short or blank lines are skipped before the counter, so prints holds only lines with at
        // least four fields.
        if (fields.size() < 4)
            continue;
        ++s.prints;
        const qint64 tsUs = fields.at(0).trimmed().toLongLong();
        const double price = fields.at(1).trimmed().toDouble();
        const double size = fields.at(2).trimmed().toDouble();
        const bool isBuy = fields.at(3).startsWith(QLatin1Char('b'));
        const qint64 minute = tsUs / 60000000;
        // The sets hold distinct minutes, so a minute that comes up again later adds nothing.
        // previousMinute only spares the time zone conversion and the insert for consecutive
        // prints in the same minute.
        if (minute != previousMinute) {
            (isCash(minute * 60000) ? cashMinutes : nightMinutes).insert(minute);
            previousMinute = minute;
        }
        lane.onPrint(price, size, isBuy, tsUs, &events, tsUs / 1000);
        // A zero, negative or non-finite price still reaches the lane but does not replace the
        // last price the gate is given.
        if (price > 0 && std::isfinite(price))
            lastPrice = price;
        // While an absorption is pending the gate has to be asked on every print, even one that
        // produced no event, because the answer can change as time and price move on.
        if (!events.isEmpty() || gate.hasPendingAbsorption)
            decide(lane.latestMs(), lastPrice);
    }
    // No later print exists to close the final order or to confirm a waiting absorption, so the
    // clock is pushed one minute past the last print and the gate gets one last decision.
    const qint64 end = lane.latestMs() + 60000;
    lane.advance(end, &events);
    decide(end, lastPrice);

    s.untimedPrints = lane.untimedPrints();
    // Hours count only minutes with at least one print: 90 such minutes give 1.5, however long the
    // gaps between them were.
    s.cashHours = double(cashMinutes.size()) / 60.0;
    s.nightHours = double(nightMinutes.size()) / 60.0;
    if (stats)
        *stats = s;
    return true;
}

namespace {

// This is 2026-09-30T18:26:21.129Z, as the timestamp case below confirms. It lies exactly on a
// millisecond boundary, so offsets of 0 to 999 microseconds stay in one millisecond, which the
// grouping cases rely on.
constexpr qint64 kT0Us = 1790792781129000;
constexpr qint64 kT0Ms = kT0Us / 1000;
const QString kSeparator = QStringLiteral(" | ");

// The result of the lookup is ignored, so pass only NQ or ES, the roots that the defaults case
// shows to have measured values.
TapeThresholds rootThresholds(const char* root)
{
    TapeThresholds t;
    tapeLaneDefaults(QLatin1String(root), &t);
    return t;
}

// A lane with the events it emitted, fed the way the narration feeds it.
struct CaseLane {
    explicit CaseLane(const TapeThresholds& t = rootThresholds("NQ"))
    {
        lane.thresholds = t;
        lane.reset();
    }
    void print(double price, double size, bool isBuy, qint64 tsUs) { lane.onPrint(price, size, isBuy, tsUs, &events, tsUs / 1000); }
    void untimed(double price, double size, bool isBuy, qint64 arrivalMs)
    {
        // A zero timestamp marks the print as untimed, which leaves the arrival time as the lane's
        // only clock.
        lane.onPrint(price, size, isBuy, 0, &events, arrivalMs);
    }
    void advance(qint64 ms) { lane.advance(ms, &events); }
    int count(int kind) const
    {
        int n = 0;
        for (const TapeEvent& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }
    // The pointer refers into events and must not be used after another print, an advance or a
    // clear. Copy the event if it is needed later.
    const TapeEvent* first(int kind) const
    {
        for (const TapeEvent& e : events) {
            if (e.kind == kind)
                return &e;
        }
        return nullptr;
    }
    QString summary() const { return tapeEventsSummary(events); }

    TapeLane lane;
    QList<TapeEvent> events;
};

bool near(double a, double b, double within = 1e-9)
{
    return std::abs(a - b) <= within;
}

} // namespace

int shipWatchTapeSelfTest(const TapeCaseReporter& report)
{
    int failures = 0;
    const auto check = [&](bool passed, const char* label, const QString& detail) {
        if (!passed)
            ++failures;
        report(passed, QString::fromLatin1(label), detail);
    };

    {
        // The month letter and the one or two year digits are dropped and the case is raised, so
        // esh27 gives ES. MNQZ6 must stay MNQ and not fall into NQ, and a symbol with no such
        // suffix comes back whole.
        const char* const symbols[] = {"NQZ6", "esh27", "NQ", "MNQZ6", "BTC-PERP"};
        const char* const roots[] = {"NQ", "ES", "NQ", "MNQ", "BTC-PERP"};
        QStringList got;
        bool passed = true;
        for (int i = 0; i < 5; ++i) {
            got.append(futuresRootOf(QLatin1String(symbols[i])));
            passed = passed && got.last() == QLatin1String(roots[i]);
        }
        check(passed, "root-of-dated-and-bare-symbols", got.join(kSeparator));
    }
    {
        TapeThresholds nq;
        TapeThresholds es;
        const bool hasNq = tapeLaneDefaults(QStringLiteral("NQ"), &nq);
        const bool hasEs = tapeLaneDefaults(QStringLiteral("ES"), &es);
        // One root with defaults among these four is enough to fail the case: the micro contracts
        // must not inherit the thresholds of NQ or ES.
        bool others = false;
        for (const char* root : {"MNQ", "MES", "CL", "YM"})
            others = others || tapeLaneDefaults(QLatin1String(root));
        const bool passed = hasNq && hasEs && !others && nq.block_min == 40 && nq.block_max_prices == 2
                            && nq.sweep_min == 50 && nq.sweep_min_prices == 10 && nq.absorb_min == 30
                            && es.block_min == 150 && es.sweep_min == 100 && es.sweep_min_prices == 4
                            && es.absorb_min == 500;
        check(passed, "measured-defaults-nq-es-only",
              QStringLiteral("NQ block=%1 sweep=%2 absorb=%3 | ES block=%4 sweep=%5 absorb=%6")
                  .arg(QString::number(nq.block_min), QString::number(nq.sweep_min), QString::number(nq.absorb_min),
                       QString::number(es.block_min), QString::number(es.sweep_min), QString::number(es.absorb_min)));
    }
    {
        // An offset form must give the same instant as the Z form, and digits below the
        // millisecond must survive. Anything unreadable gives 0, including a time without a zone,
        // and 0 is what the lane takes as untimed.
        const struct {
            const char* text;
            qint64 micros;
        } stamps[] = {
            {"2026-09-30T18:26:21.129Z", kT0Us},
            {"2026-09-30T18:26:21.129004Z", kT0Us + 4},
            {"2026-09-30T14:26:21.129-04:00", kT0Us},
            {"2026-09-30T18:26:21Z", kT0Us - 129000},
            {"", 0},
            {"not a time at all, honest", 0},
            {"2026-09-30T18:26:21.129", 0},
        };
        QStringList wrong;
        for (const auto& stamp : stamps) {
            const qint64 got = parseRfc3339Micros(QString::fromLatin1(stamp.text));
            if (got != stamp.micros)
                wrong.append(QStringLiteral("'%1'=%2").arg(QLatin1String(stamp.text), QString::number(got)));
        }
        check(wrong.isEmpty(), "rfc3339-timestamp-parse", wrong.join(kSeparator));
    }
    {
        // Normally only the last two digits are spoken, with "oh" before a single digit. When they
        // are both zero that would say nothing, so the hundreds are spoken instead, and for 31000
        // the thousands.
        const struct {
            double price;
            const char* words;
        } levels[] = {
            {30819, "the nineteen"},
            {30824.25, "the twenty-four point two five"},
            {30824.5, "the twenty-four point five"},
            {30803.75, "the oh three point seven five"},
            {30800, "the eight hundred"},
            {7800, "the seventy-eight hundred"},
            {31000, "the thirty-one thousand"},
        };
        bool passed = true;
        for (const auto& level : levels)
            passed = passed && spokenPriceLevel(level.price, 0.25) == QLatin1String(level.words);
        check(passed, "price-words-last-two-digits",
              spokenPriceLevel(30803.75, 0.25) + kSeparator + spokenPriceLevel(30800, 0.25));
    }
    {
        // Counts are spelled out up to at least 500, while 1500 stays in digits.
        const struct {
            double lots;
            const char* words;
        } counts[] = {{51, "fifty-one"}, {80, "eighty"}, {120, "one hundred twenty"}, {500, "five hundred"}, {1500, "1500"}};
        QStringList got;
        bool passed = true;
        for (const auto& c : counts) {
            got.append(spokenHundreds(c.lots));
            passed = passed && got.last() == QLatin1String(c.words);
        }
        check(passed, "lot-words", got.join(kSeparator));
    }

    // The sweep: eleven prices inside one millisecond, judged once the next one comes.
    {
        CaseLane sweep;
        qint64 t = kT0Us;
        // Seven levels of 5 prints and four of 4 make 35 + 16 = 51 lots, at times 0 to 50
        // microseconds. The top level is 30816.5 + 2.5 = 30819, ten ticks up over eleven prices,
        // which clears the NQ minimums of 50 lots and 10 prices.
        for (int level = 0; level < 11; ++level) {
            const int prints = level < 7 ? 5 : 4;
            for (int i = 0; i < prints; ++i)
                sweep.print(30816.5 + 0.25 * level, 1, true, t++);
        }
        check(sweep.events.isEmpty(), "order-stays-open-inside-its-ms", sweep.summary());
        // This print comes two milliseconds later, and its arrival is what closes the order and
        // gets it judged.
        sweep.print(30819, 1, false, kT0Us + 2000);
        const TapeEvent* s = sweep.first(TapeEvent::Sweep);
        check(sweep.events.size() == 1 && s && s->isBuy && s->lots == 51 && s->ticks == 10 && s->prices == 11,
              "example-sweep-detected", sweep.summary());
        const QString line = s ? tapePrintLine(*s, 0.25, false) : QString();
        check(line == QLatin1String("Fifty-one lot buyer swept ten ticks, up to the nineteen."), "example-sweep-line", line);
    }

    // The block, the absorption that follows at its price, and what the lane does after.
    {
        CaseLane lane;
        lane.print(30824.25, 6, false, kT0Us + 19000000);
        lane.print(30824.25, 6, false, kT0Us + 20000000);
        lane.print(30824.5, 1, true, kT0Us + 21000000);
        // The 80 lots fall within one millisecond at one price, so they form a block on their own,
        // above the minimum of 40. The two earlier sells of 6 are separate orders and count only
        // towards the absorption.
        for (int i = 0; i < 80; ++i)
            lane.print(30824.25, 1, false, kT0Us + 22201000 + i);
        lane.print(30824.5, 1, true, kT0Us + 22300000);
        const TapeEvent* found = lane.first(TapeEvent::Block);
        // Copied because the list is cleared below, while the block is still needed to judge the
        // follow-up.
        const TapeEvent block = found ? *found : TapeEvent{};
        check(found && block.lots == 80 && near(block.price, 30824.25), "example-block-detected", lane.summary());
        const QString blockLine = found ? tapePrintLine(block, 0.25, false) : QString();
        check(blockLine == QLatin1String("Eighty lot seller hit the bid at the twenty-four point two five."),
              "example-block-line", blockLine);

        // Brings the sells at this price to 6 + 6 + 80 + 6 = 98 within five seconds. The buys that
        // follow, one a second at least three ticks higher, let time pass without the price going
        // through.
        lane.print(30824.25, 6, false, kT0Us + 24000000);
        lane.events.clear();
        const double lifted[] = {30825, 30825.25, 30825.5};
        for (int i = 0; i < 17; ++i)
            lane.print(lifted[i % 3], 1, true, kT0Us + (25 + i) * qint64(1000000));
        const TapeEvent* absorbed = lane.first(TapeEvent::Absorption);
        const TapeEvent absorption = absorbed ? *absorbed : TapeEvent{};
        check(absorbed && absorption.lots == 98 && near(absorption.price, 30824.25), "example-absorption-confirmed",
              lane.summary());
        // The short follow-up is allowed only when the absorption is on the block's side, within
        // half a tick of its price and at most 90 seconds after it.
        const qint64 after = absorption.timeMs - block.timeMs;
        const bool holds = absorbed && found && std::abs(absorption.price - block.price) <= 0.125
                           && absorption.isBuy == block.isBuy && after >= 0 && after <= 90000;
        const QString followUp = absorbed ? tapePrintLine(absorption, 0.25, holds) : QString();
        check(holds && followUp == QLatin1String("It is holding."), "example-holding-follow-up", followUp);
        const QString full = absorbed ? tapePrintLine(absorption, 0.25, false) : QString();
        check(full == QLatin1String("Ninety-eight lots hit the bid at the twenty-four point two five, and it has not gone "
                                    "through."),
              "absorption-full-line", full);

        // These 40 lots would reach the absorption minimum of 30 by themselves. They are a
        // millisecond apart, so they do not group into a block, and the clock then runs 30 seconds
        // on to give a repeat time to appear.
        lane.events.clear();
        for (int i = 0; i < 40; ++i)
            lane.print(30824.25, 1, false, kT0Us + 49000000 + i * qint64(1000));
        lane.advance(kT0Ms + 79000);
        bool again = false;
        for (const TapeEvent& e : std::as_const(lane.events))
            again = again || (e.kind == TapeEvent::Absorption && near(e.price, 30824.25));
        check(!again, "absorption-dedup-per-price", lane.summary());
    }
    {
        // Sells 40 lots at 30800 in about four seconds, then trades once at the given price. With
        // quarter-point ticks, 30799.25 is three ticks through and cancels the absorption, while
        // 30799.5 is two ticks and must still confirm it.
        const auto throughBy = [](double last) {
            CaseLane lane;
            for (int i = 0; i < 40; ++i)
                lane.print(30800, 1, false, kT0Us + i * qint64(100000));
            lane.print(last, 1, false, kT0Us + 8000000);
            lane.advance(kT0Ms + 40000);
            return lane.count(TapeEvent::Absorption);
        };
        check(throughBy(30799.25) == 0, "absorption-cancelled-when-it-goes-through", QString());
        check(throughBy(30799.5) > 0, "absorption-two-ticks-through-still-holds", QString());
    }
    {
        CaseLane lane;
        // One lot a second puts about 15 lots in any 15-second window, half of the 30 needed,
        // although the total reaches 40.
        for (int i = 0; i < 40; ++i)
            lane.print(30800, 1, false, kT0Us + i * qint64(1000000));
        lane.advance(kT0Ms + 90000);
        check(lane.count(TapeEvent::Absorption) == 0, "absorption-window-is-15s", lane.summary());
    }
    {
        CaseLane lane;
        // The 40 lots are split 39 and 1 across two milliseconds, so neither order reaches the
        // block minimum. The 45 lots after them are enough for a block but span three prices, one
        // too many, and fall short of a sweep in both lots and prices.
        for (int i = 0; i < 39; ++i)
            lane.print(30810, 1, true, kT0Us + i);
        lane.print(30810, 1, true, kT0Us + 5000);
        const double prices[] = {30811, 30811.25, 30811.5};
        for (int i = 0; i < 45; ++i)
            lane.print(prices[i % 3], 1, true, kT0Us + 9000 + i);
        lane.advance(kT0Ms + 1000);
        check(lane.count(TapeEvent::Block) == 0 && lane.count(TapeEvent::Sweep) == 0,
              "below-threshold-and-three-prices-are-silent", lane.summary());
    }
    {
        CaseLane lane;
        // All the prints share one millisecond. The sells must join across the buy into 50 lots,
        // and the buy must neither split them nor add to them.
        for (int i = 0; i < 25; ++i)
            lane.print(30812, 1, false, kT0Us + i);
        lane.print(30812.25, 2, true, kT0Us + 30);
        for (int i = 0; i < 25; ++i)
            lane.print(30812, 1, false, kT0Us + 40 + i);
        check(lane.events.isEmpty(), "split-order-still-open", lane.summary());
        // Moving the clock 50 milliseconds on does not yet close the order, while 500 does. A
        // later print closes it sooner, as the sweep case shows.
        lane.advance(kT0Ms + 50);
        check(lane.events.isEmpty(), "advance-waits-past-the-ms", lane.summary());
        lane.advance(kT0Ms + 500);
        const TapeEvent* block = lane.first(TapeEvent::Block);
        check(lane.events.size() == 1 && block && block->lots == 50 && !block->isBuy, "interleaved-sides-group-per-side",
              lane.summary());
    }
    {
        CaseLane lane;
        // Grouped, these would be a 60-lot block. Without a trade time nothing proves they belong
        // together, so each is judged as one lot.
        for (int i = 0; i < 60; ++i)
            lane.untimed(30815, 1, true, 1000000 + i);
        check(lane.count(TapeEvent::Block) == 0 && lane.count(TapeEvent::Sweep) == 0
                  && lane.lane.untimedPrints() == 60,
              "untimed-prints-never-grouped",
              QStringLiteral("%1 untimed; %2").arg(QString::number(lane.lane.untimedPrints()), lane.summary()));
        // Cleared so that the size check below sees only what the next print emits. That print is
        // large enough alone and is judged at once, with no later print or advance.
        lane.events.clear();
        lane.untimed(30816, 60, true, 1000100);
        const TapeEvent* block = lane.first(TapeEvent::Block);
        check(lane.events.size() == 1 && block && block->lots == 60, "untimed-single-print-judged-alone", lane.summary());
    }
    {
        CaseLane lane(rootThresholds("ES"));
        // 120 lots at one price would be a block for NQ but stay under the 150 of ES, and a single
        // price cannot be a sweep. The next order has 4 × 26 = 104 lots over four prices, which
        // just meets the ES sweep minimums.
        for (int i = 0; i < 120; ++i)
            lane.print(7785.5, 1, true, kT0Us + i);
        const double prices[] = {7785.5, 7785.75, 7786, 7786.25};
        qint64 t = kT0Us + 2000;
        for (const double price : prices) {
            for (int i = 0; i < 26; ++i)
                lane.print(price, 1, true, t++);
        }
        lane.advance(kT0Ms + 3000);
        const TapeEvent* sweep = lane.first(TapeEvent::Sweep);
        check(lane.events.size() == 1 && sweep && sweep->ticks == 3, "es-thresholds-own-shape", lane.summary());
        const QString line = sweep ? tapePrintLine(*sweep, 0.25, false) : QString();
        check(line == QLatin1String("One hundred four lot buyer swept three ticks, up to the eighty-six point two five."),
              "es-sweep-line", line);
    }
    {
        TapeRateLimiter limiter;
        int grants = 0;
        // The requests are 20 seconds apart and span 33 minutes, so spacing alone would let
        // through far more than 20. It is the cap that stops the count there.
        for (int i = 0; i < 100; ++i)
            grants += limiter.take(1000000 + qint64(i) * 20000, true, 0) ? 1 : 0;
        check(grants == 20, "governor-20s-floor-hourly-cap-quieter-overnight", QString::number(grants));
    }
    {
        const QString dir = tapeFixtureDir();
        if (dir.isEmpty()) {
            check(false, "recorded-minute-replay", QStringLiteral("no fixture dir (build define or VELTRANE_TAPE_FIXTURE_DIR)"));
        } else {
            TapeFixtureStats stats;
            QString error;
            const bool read = readTapeFixture(dir + QStringLiteral("/NQ-20260930-142530-142830.tsv"),
                                              rootThresholds("NQ"), &stats, &error);
            // The comparison is exact, so an extra, missing, reordered or differently timed line
            // fails the case. The first two lines are the sweep and the block that the synthetic
            // cases above rebuild.
            const QStringList expected{
                QStringLiteral("2026-09-30 14:26:21 ET  Fifty-one lot buyer swept ten ticks, up to the nineteen."),
                QStringLiteral("2026-09-30 14:26:43 ET  Eighty lot seller hit the bid at the twenty-four point two five."),
                QStringLiteral("2026-09-30 14:27:03 ET  It is holding."),
                QStringLiteral("2026-09-30 14:27:50 ET  Fifty-one lot seller hit the bid at the twenty-four."),
            };
            check(read && stats.prints == 2399 && stats.spokenLines == expected, "recorded-minute-replay",
                  read ? QStringLiteral("prints=%1 | ").arg(stats.prints) + stats.spokenLines.join(kSeparator) : error);
        }
    }
    return failures;
}

} // namespace veltrane
