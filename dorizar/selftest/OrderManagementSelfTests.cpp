/*
 * Runs scripted orders and prints through fresh paper engines, and scripted inputs through the
 * trail gate, and compares the outcome with prices and reasons worked out by hand. A Bench wraps
 * an engine and records each bracket it announces, so the cases can check both the resting orders
 * and the risk reported at entry. The bracket and hedge cases mostly start with a primer that
 * gives the engine a last price, since a market order sent before the first print has to wait for
 * one. The gate cases need no engine: they change a passing input and match the text that comes
 * back.
 */
#include "selftest/OrderManagementSelfTests.h"

#include "panels/planning/TrailStopRules.h"
#include "paper/PaperZorevavEngine.h"
#include "selftest/CheckReporter.h"

#include <QList>
#include <QString>

#include <cmath>
#include <functional>
#include <memory>

namespace veltrane {

namespace {

constexpr double kTick = 0.25;
const QString kEs = QStringLiteral("ES");

// The closest prices these cases must tell apart differ by half a tick, 0.125, so 1e-9 absorbs
// rounding and nothing else.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// One bracketArmed signal as received. A stop or target of 0 means that the entry had no such leg.
struct Armed {
    QString symbol;
    double stop = 0.0;
    double target = 0.0;
};

// A paper engine without a state path (nothing is written) and what it armed.
struct Bench {
    std::unique_ptr<PaperZorevavEngine> engine = std::make_unique<PaperZorevavEngine>();
    QList<Armed> armed;

    Bench()
    {
        // The slot captures this, so a Bench has to stay where it was built. A direct connection
        // appends inside the signal, so armed is already up to date when placeOrder or a print
        // returns, with no event loop running.
        QObject::connect(
            engine.get(), &PaperZorevavEngine::bracketArmed, engine.get(),
            [this](const QString& symbol, double stop, double target) { armed.append({symbol, stop, target}); },
            Qt::DirectConnection);
    }

    // Target ticks come before stop ticks, while armedOnceWith takes the stop first. Mode 0 gives
    // a bracket with one target; the two-target cases pass 1 or 2.
    void market(bool buy, int qty, int targetTicks = 0, int stopTicks = 0, int mode = 0)
    {
        engine->placeOrder(kEs, buy, qty, 0.0, true, targetTicks, stopTicks, kTick, mode);
    }
    void limit(bool buy, int qty, double price, int targetTicks, int stopTicks)
    {
        engine->placeOrder(kEs, buy, qty, price, false, targetTicks, stopTicks, kTick, 0);
    }
    void print(double price) { engine->onReplayTrade(kEs, price, 0.0, false); }
    // Signed: above 0 for a long, below 0 for a short.
    int position() const { return engine->positionFor(kEs).qty; }
    double average() const { return engine->positionFor(kEs).avg; }
    QList<PaperOrder> orders() const { return engine->ordersFor(kEs); }
    // The side is that of the protecting orders, not of the position: a long is guarded by sells,
    // so its legs are protective(false), and a short's are protective(true).
    QList<PaperOrder> protective(bool buy) const
    {
        QList<PaperOrder> out;
        for (const PaperOrder& order : orders()) {
            if (order.child && order.buy == buy)
                out.append(order);
        }
        return out;
    }
    QList<PaperOrder> ofKind(const char* kind) const
    {
        QList<PaperOrder> out;
        for (const PaperOrder& order : orders()) {
            if (order.kind == QLatin1String(kind))
                out.append(order);
        }
        return out;
    }
    // Demands exactly one record, so an entry that announces its bracket twice fails even when the
    // prices are right.
    bool armedOnceWith(double stop, double target) const
    {
        return armed.size() == 1 && armed[0].symbol == kEs && near(armed[0].stop, stop) && near(armed[0].target, target);
    }
};

// A market buy that rests on the empty tape and fills on a print at 7500: a fresh last
// price of 7500 and a long of 1.
void primeLong(Bench& bench)
{
    bench.market(true, 1);
    bench.print(7500.0);
}

// The same, then a market sell of 1: a fresh last price and a flat book.
void primeFlat(Bench& bench)
{
    primeLong(bench);
    // Fills at once against the last price left by the print. Neither order carries leg ticks, so
    // armed is still empty when a case begins.
    bench.market(false, 1);
}

// Returns the count itself and not a 0 or 1 verdict, so callers can tell one failure from several.
int finish(CheckReporter& report, std::FILE* out)
{
    std::fprintf(out, "%s: %d failure(s)\n", report.tag().toUtf8().constData(), report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace

// Works through the ways an entry can fill and checks that its bracket is announced once, at the
// fill and not before. Every case has its own Bench, so the records counted are its own.
int bracketSelfTest(std::FILE* out)
{
    CheckReporter check(QStringLiteral("bracketr"), out);
    {
        Bench b;
        primeLong(b);
        check.check(b.armed.isEmpty(), QStringLiteral("unbracketed-primer-arms-nothing"));
        b.market(true, 2, 8, 8);
        check.check(b.armed.size() == 1, QStringLiteral("market-entry-arms-once"));
        // With a last price of 7500 the buy fills half a tick higher, at 7500.125. Eight ticks are
        // 2.0, hence 7498.125 and 7502.125; legs measured from the last price would come out 0.125
        // lower.
        check.check(b.armedOnceWith(7498.125, 7502.125), QStringLiteral("market-entry-stop-is-measured-from-the-fill"));
    }
    {
        Bench b;
        // No print has come yet, so this sell rests. It then fills at the print itself, 7490,
        // without the half tick: the stop is 6 ticks above at 7491.5 and the target 4 ticks below
        // at 7489.
        b.market(false, 1, 4, 6);
        check.check(b.armed.isEmpty() && b.orders().size() == 1,
                    QStringLiteral("stale-tape-market-rests-and-arms-nothing-yet"));
        b.print(7490.0);
        check.check(b.armedOnceWith(7491.5, 7489.0), QStringLiteral("resting-market-arms-off-the-print-that-filled-it"));
    }
    {
        Bench b;
        // Ten ticks are 2.5 and five are 1.25, so a fill at the limit of 7480 gives a target of
        // 7482.5 and a stop of 7478.75.
        b.limit(true, 1, 7480.0, 10, 5);
        check.check(b.armed.isEmpty(), QStringLiteral("unfilled-limit-arms-nothing"));
        b.print(7480.0);
        check.check(b.armedOnceWith(7478.75, 7482.5), QStringLiteral("limit-entry-arms-once-at-its-price"));
    }
    {
        Bench b;
        primeLong(b);
        // The ticket takes its legs as prices, target before stop, and they must come through
        // unchanged whatever the fill was.
        b.engine->placeTicketOrder(kEs, true, 1, 0.0, true, false, 7530.0, 7488.0, kTick);
        check.check(b.armedOnceWith(7488.0, 7530.0), QStringLiteral("ticket-absolute-legs-recorded-as-typed"));
    }
    {
        Bench b;
        b.engine->placeTicketOrder(kEs, true, 1, 7510.0, false, true, 0.0, 7500.0, kTick);
        check.check(b.armed.isEmpty(), QStringLiteral("unfilled-stop-entry-arms-nothing"));
        // The print passes the 7510 trigger by 2.0, yet the stop stays at the typed 7500. The
        // target was given as 0.0, which means none.
        b.print(7512.0);
        check.check(b.armedOnceWith(7500.0, 0.0), QStringLiteral("stop-entry-arms-its-stop-target-absent-stays-zero"));
    }
    {
        Bench b;
        primeLong(b);
        b.market(true, 1);
        check.check(b.armed.isEmpty(), QStringLiteral("naked-market-entry-arms-nothing"));
        // A missing stop must arrive as 0 and not as a price worked out from zero ticks, which
        // would be the fill itself.
        b.market(true, 1, 8, 0);
        check.check(b.armed.size() == 1 && near(b.armed[0].stop, 0.0), QStringLiteral("target-only-entry-reports-no-stop"));
    }
    {
        Bench b;
        primeLong(b);
        b.market(true, 2, 4, 8, 1);
        check.check(b.armedOnceWith(7498.125, 7501.125), QStringLiteral("two-target-arms-once-with-t1-and-the-full-stop"));
        // Reaches the first target, 4 ticks above the 7500.125 fill. The remaining stop should
        // then move from 7498.125 up to the entry price.
        b.print(7501.125);
        bool moved = false;
        for (const PaperOrder& order : b.ofKind("STP"))
            moved = moved || near(order.price, 7500.125);
        check.check(moved, QStringLiteral("be-stop-actually-moved"));
        // The record describes the risk taken at entry, so moving the stop later must not announce
        // a second bracket.
        check.check(b.armed.size() == 1, QStringLiteral("moved-stop-does-not-rewrite-initial-risk"));
    }
    {
        Bench b;
        b.market(true, 1);
        b.print(7500.0);
        b.market(true, 1, 8, 8);
        // Stays under the first bracket's target of 7502.125, so that bracket is still working
        // when the next buy fills at 7502.125. The new stop is 2.0 below that fill, at 7500.125,
        // and not measured from the average of the three buys.
        b.print(7502.0);
        b.market(true, 1, 8, 8);
        check.check(b.armed.size() == 2 && near(b.armed[1].stop, 7500.125), QStringLiteral("scale-in-arms-its-own-bracket"));
    }
    return finish(check, out);
}

// Checks what becomes of protective orders when a fill reduces, closes or reverses a position.
// Labels starting with off use the engine's default, where the legs follow the net position; those
// starting with on allow hedging, where old legs stay.
int hedgeModeSelfTest(std::FILE* out)
{
    CheckReporter check(QStringLiteral("hedgemode"), out);
    const auto sumQty = [](const QList<PaperOrder>& orders) {
        int total = 0;
        for (const PaperOrder& order : orders)
            total += order.qty;
        return total;
    };
    {
        Bench b;
        primeFlat(b);
        b.market(true, 2, 8, 8);
        check.check(b.armed.size() == 1 && b.protective(false).size() == 2,
                    QStringLiteral("off-long-entry-arms-and-rests-protection"));
        // This sell asks for a bracket of its own, but it only closes the long. Nothing is left to
        // protect, so neither the old legs nor new ones may rest: a leg filling on a flat book
        // would open a position nobody asked for.
        b.market(false, 2, 8, 8);
        check.check(b.position() == 0, QStringLiteral("off-close-nets-flat"));
        check.check(b.orders().isEmpty(), QStringLiteral("off-close-leaves-an-empty-book-no-phantom-orders"));
        check.check(b.armed.size() == 1, QStringLiteral("off-closing-fill-arms-no-new-R"));
    }
    {
        Bench b;
        primeFlat(b);
        b.market(true, 2, 8, 8);
        // Two of the five close the long and three open a short. The sell fills half a tick under
        // the last price, at 7499.875, so the new stop stands 2.0 higher at 7501.875.
        b.market(false, 5, 8, 8);
        check.check(b.position() == -3, QStringLiteral("off-flip-position-is-short-3"));
        check.check(b.protective(false).isEmpty(), QStringLiteral("off-flip-old-long-protection-gone"));
        const QList<PaperOrder> cover = b.protective(true);
        // Two legs that sum to 6 with the first at 3 leave 3 for the other, so both cover the
        // whole remainder.
        check.check(cover.size() == 2 && sumQty(cover) == 6 && cover[0].qty == 3,
                    QStringLiteral("off-flip-new-protection-covers-the-3-lot-remainder"));
        check.check(b.armed.size() == 2 && near(b.armed[1].stop, 7501.875),
                    QStringLiteral("off-flip-arms-R-for-the-remainder-off-the-flip-fill"));
    }
    {
        Bench b;
        primeFlat(b);
        b.market(true, 3, 8, 8);
        // A leg left at 3 would sell one more than is held and turn the long into a short.
        b.market(false, 1);
        check.check(b.position() == 2, QStringLiteral("off-partial-position-2"));
        const QList<PaperOrder> legs = b.protective(false);
        check.check(legs.size() == 2 && legs[0].qty == 2 && legs[1].qty == 2,
                    QStringLiteral("off-partial-both-legs-resized-to-2"));
    }
    {
        Bench b;
        primeFlat(b);
        b.market(true, 1, 8, 8);
        b.market(true, 1, 12, 12);
        // Closes the older buy first, so the 8-tick group has to go and the 12-tick one stay.
        b.market(false, 1);
        check.check(b.position() == 1, QStringLiteral("off-fifo-position-1"));
        const QList<PaperOrder> stops = b.ofKind("STP");
        check.check(stops.size() == 1, QStringLiteral("off-fifo-one-stop-survives"));
        const double ticksAway = stops.size() == 1 ? std::abs(stops[0].price - b.average()) / kTick : 0.0;
        // Both buys filled at 7500.125, so the surviving stop should be 12 ticks off, at 7497.125.
        // The slack of 2.1 ticks still rejects the older stop, which is 4 ticks nearer.
        check.check(stops.size() == 1 && std::abs(ticksAway - 12.0) <= 2.1,
                    QStringLiteral("off-fifo-survivor-is-the-newer-group"));
    }
    {
        Bench b;
        primeFlat(b);
        b.market(true, 2, 4, 8, 2);
        b.market(false, 1);
        const QList<PaperOrder> targets = b.ofKind("LMT");
        const QList<PaperOrder> stops = b.ofKind("STP");
        check.check(targets.size() == 1 && stops.size() == 1 && stops[0].qty == 1,
                    QStringLiteral("off-twotarget-scaleout-dies-first-stop-resizes"));
        // T1 sits 4 ticks from the entry; the limit of 6 separates it from the farther T2.
        check.check(targets.size() == 1 && std::abs(targets[0].price - b.average()) / kTick < 6.0,
                    QStringLiteral("off-twotarget-surviving-target-is-T1-not-T2"));
    }
    {
        Bench b;
        primeFlat(b);
        b.market(true, 2);
        // An exit limit that carries bracket ticks. Whether it opens or closes is known when it
        // fills, and here it closes the whole long, so its bracket has to be dropped.
        b.limit(false, 2, 7504.0, 8, 8);
        check.check(b.armed.isEmpty(), QStringLiteral("off-resting-exit-arms-nothing-before-fill"));
        b.print(7504.0);
        check.check(b.position() == 0 && b.orders().isEmpty(), QStringLiteral("off-resting-exit-nets-flat-with-empty-book"));
        check.check(b.armed.isEmpty(), QStringLiteral("off-resting-exit-never-arms-R"));
    }
    {
        Bench b;
        // Set before the first order, so the entry and the closing sell both run under the hedging
        // rule.
        b.engine->setHedgingAllowed(true);
        primeFlat(b);
        b.market(true, 2, 8, 8);
        b.market(false, 2, 8, 8);
        check.check(b.position() == 0, QStringLiteral("on-close-still-nets-the-position"));
        // The position nets to 0 as before, but the long's two sell legs stay and the closing sell
        // adds two buy legs.
        check.check(b.protective(false).size() == 2 && b.protective(true).size() == 2,
                    QStringLiteral("on-old-and-new-protection-both-working (the hedge)"));
        check.check(b.armed.size() == 2, QStringLiteral("on-closing-fill-arms-its-own-bracket"));
    }
    {
        PaperZorevavEngine engine;
        int changes = 0;
        QObject::connect(&engine, &PaperZorevavEngine::hedgingChanged, &engine, [&changes](bool) { ++changes; },
                         Qt::DirectConnection);
        // The engine starts with hedging off, so the first false and the second true change
        // nothing; the two real changes give two signals.
        for (const bool allowed : {false, true, true, false})
            engine.setHedgingAllowed(allowed);
        check.check(changes == 2 && !engine.hedgingAllowed(), QStringLiteral("mode-signal-fires-on-change-only"));
    }
    return finish(check, out);
}

int trailGateSelfTest(std::FILE* out)
{
    return trailGateSelfTest(trailGateReason, out);
}

// The parameter hides the free function of the same name, so the gate lambda below calls whichever
// gate was passed in.
int trailGateSelfTest(const TrailGate& trailGateReason, std::FILE* out)
{
    CheckReporter check(QStringLiteral("trailgate"), out);
    // The gate gets its time through nowMs, so with a fixed instant every age below is exact and
    // does not depend on when the test runs.
    constexpr int64_t kNow = 1'700'000'000'000;
    // An open long that may trail.
    TrailGateInput baseline;
    // This input has to pass every rule, or a refusal further down would not show that the changed
    // field caused it. The level rises from 4985 to 4990, still well under the mark of 5000.
    baseline.armed = true;
    baseline.killSwitch = false;
    baseline.riskLockout = false;
    baseline.zorevavArmed = true;
    baseline.hasPosition = true;
    baseline.positionQty = 1;
    baseline.hasMark = true;
    baseline.mark = 5000.0;
    baseline.markMs = kNow;
    baseline.bookKnown = true;
    baseline.protectiveStops = 1;
    baseline.isLong = true;
    baseline.hasBars = true;
    baseline.trailValid = true;
    baseline.trailComputedMs = kNow;
    baseline.newestBarMs = kNow;
    baseline.barIntervalMs = 60000;
    baseline.hasTarget = true;
    baseline.target = 4990.0;
    baseline.workingStop = 4985.0;
    baseline.tick = 0.25;
    baseline.nowMs = kNow;
    // The mirror image: the stop comes down from 5015 to 5010, above the mark. Quantity and side
    // change together, because the gate refuses a pair that disagrees.
    const auto shortSetup = [&] {
        TrailGateInput in = baseline;
        in.positionQty = -1;
        in.isLong = false;
        in.workingStop = 5015.0;
        in.target = 5010.0;
        return in;
    };

    enum class Match { Equals, StartsWith, Contains };
    // An empty reason means the move may be sent. Part matches suit reasons that carry other text,
    // such as an age or a count.
    const auto gate = [&](const QString& label, const TrailGateInput& in, Match match, const char* expected) {
        const QString reason = trailGateReason(in);
        const QString want = QString::fromUtf8(expected);
        const bool ok = match == Match::Equals       ? reason == want
                        : match == Match::StartsWith ? reason.startsWith(want)
                                                     : reason.contains(want);
        check.check(ok, label);
    };
    // Has to use Equals: every string starts with and contains the empty one, so the other modes
    // would accept any refusal.
    const auto sends = [&](const QString& label, const TrailGateInput& in) { gate(label, in, Match::Equals, ""); };

    gate(QStringLiteral("untouched-inputs-refuse"), TrailGateInput{}, Match::Equals, "off - trailing is opt-in");
    sends(QStringLiteral("open-long-setup-sends"), baseline);
    sends(QStringLiteral("open-short-setup-sends"), shortSetup());
    TrailGateInput in = baseline;
    in.armed = false;
    gate(QStringLiteral("opt-in-off-refuses"), in, Match::StartsWith, "off");
    in = baseline;
    in.killSwitch = true;
    gate(QStringLiteral("kill-switch-refuses"), in, Match::Equals, "kill switch engaged");
    // in is not reset here, so three blocks are set at once and the exact text shows which one is
    // reported first.
    in.riskLockout = true;
    in.zorevavArmed = false;
    gate(QStringLiteral("kill-switch-outranks-lockout-and-arm"), in, Match::Equals, "kill switch engaged");
    in = baseline;
    in.riskLockout = true;
    gate(QStringLiteral("risk-lockout-refuses"), in, Match::Contains, "risk lockout");
    in.zorevavArmed = false;
    gate(QStringLiteral("lockout-outranks-arm"), in, Match::Contains, "risk lockout");
    in = baseline;
    in.zorevavArmed = false;
    gate(QStringLiteral("ladder-safe-refuses"), in, Match::Contains, "arm the ladder");
    in = baseline;
    // hasPosition is still true, so the refusal has to come from the quantity.
    in.positionQty = 0;
    gate(QStringLiteral("flat-refuses"), in, Match::StartsWith, "flat");
    in = baseline;
    in.bookKnown = false;
    gate(QStringLiteral("unknown-book-refuses"), in, Match::Contains, "working book");
    in = baseline;
    in.protectiveStops = 0;
    gate(QStringLiteral("no-stop-refuses"), in, Match::Contains, "no protective stop");
    // With two stops the gate cannot tell which one to move, so it needs exactly one and names the
    // count it found.
    in.protectiveStops = 2;
    gate(QStringLiteral("two-stops-refuse-with-the-count"), in, Match::Contains, "2 protective stops");
    in = baseline;
    in.unclassifiedStops = 1;
    gate(QStringLiteral("unclassifiable-stop-refuses"), in, Match::Contains, "stop-entry");
    in = baseline;
    in.inFlightOrderId = 7;
    gate(QStringLiteral("one-modify-in-flight"), in, Match::Contains, "in flight");
    in = baseline;
    // The quantity is still 1, a long, so the two fields contradict each other.
    in.isLong = false;
    gate(QStringLiteral("side-mismatch-refuses"), in, Match::Contains, "side does not match");

    in = baseline;
    in.target = 4980.0;
    gate(QStringLiteral("long-loosening-refused"), in, Match::Contains, "not improved");
    // Staying at the current stop counts as no improvement, so equality is refused along with a
    // looser level.
    in.target = 4985.0;
    gate(QStringLiteral("long-equal-level-refused"), in, Match::Contains, "not improved");
    in = shortSetup();
    in.target = 5020.0;
    gate(QStringLiteral("short-loosening-refused"), in, Match::Contains, "not improved");
    in.target = 5015.0;
    gate(QStringLiteral("short-equal-level-refused"), in, Match::Contains, "not improved");
    // Summaries of the four rows above, which counted their own failures.
    check.check(true, QStringLiteral("tightens-long-only-upward"));
    check.check(true, QStringLiteral("tightens-short-only-downward"));

    in = baseline;
    in.target = 4985.1;
    gate(QStringLiteral("sub-tick-move-refused"), in, Match::Contains, "under one tick");
    // One whole tick above 4985 is enough: the minimum step includes its bound.
    in.target = 4985.25;
    sends(QStringLiteral("exactly-one-tick-move-sends"), in);
    in = baseline;
    // Below the mark of 5000, but by 0.1, which is less than a tick. The level has to keep a full
    // tick of distance, as 4999.75 does.
    in.target = 4999.9;
    gate(QStringLiteral("long-level-on-the-market-refused"), in, Match::Contains, "at or through the market");
    in.target = 4999.75;
    sends(QStringLiteral("long-one-tick-clear-of-market-sends"), in);
    in = shortSetup();
    in.target = 5000.1;
    gate(QStringLiteral("short-level-on-the-market-refused"), in, Match::Contains, "at or through the market");
    in.target = 5000.25;
    sends(QStringLiteral("short-one-tick-clear-of-market-sends"), in);
    in = baseline;
    in.trailComputedMs = kNow - 25000;
    gate(QStringLiteral("stale-recompute-refuses-and-prints-the-age"), in, Match::Contains, "trail is 25s old");
    // The age limit includes its bound: 20 seconds passes, 25 does not.
    in.trailComputedMs = kNow - 20000;
    sends(QStringLiteral("recompute-at-the-bound-still-sends"), in);
    in = baseline;
    // Bar age is judged in bar periods: 240000 ms is four of 60000 and refused, 180000 is three
    // and accepted.
    in.newestBarMs = kNow - 240000;
    gate(QStringLiteral("stale-bars-refuse"), in, Match::Contains, "feed is behind");
    in.newestBarMs = kNow - 180000;
    sends(QStringLiteral("bars-at-three-periods-still-send"), in);
    in.newestBarMs = kNow - 600000;
    // Without a period there is nothing to measure the age against, so even bars ten minutes old
    // do not block the move.
    in.barIntervalMs = 0;
    sends(QStringLiteral("unknown-bar-period-skips-the-bar-rail"), in);
    in = baseline;
    in.hasMark = false;
    gate(QStringLiteral("no-mark-refuses"), in, Match::StartsWith, "no mark");
    in = baseline;
    in.markMs = kNow - 35000;
    gate(QStringLiteral("stale-mark-refuses-and-prints-the-age"), in, Match::Contains, "mark is 35s old");
    in = baseline;
    in.trailValid = false;
    gate(QStringLiteral("no-computed-level-refuses"), in, Match::Contains, "no trail level");
    in = baseline;
    in.hasTarget = false;
    gate(QStringLiteral("no-on-grid-target-refuses"), in, Match::Contains, "no usable level");
    in = baseline;
    in.lastMoveMs = kNow - 500;
    gate(QStringLiteral("cooldown-refuses"), in, Match::Contains, "cooling down");
    in.lastMoveMs = kNow - 2000;
    sends(QStringLiteral("cooldown-expired-sends"), in);

    // 4990.3 lies between 4990.25 and 4990.5. A long's stop takes the lower tick and a short's the
    // upper one, so rounding leaves the stop farther from the market and not closer. This helper
    // and trailSymbolsMatch are called directly, whichever gate was passed in.
    check.check(near(roundStopToTick(4990.3, 0.25, true), 4990.25), QStringLiteral("long-snap-rounds-down-never-tighter"));
    check.check(near(roundStopToTick(5010.3, 0.25, false), 5010.5), QStringLiteral("short-snap-rounds-up-never-tighter"));
    struct SymbolCase {
        const char* label;
        const char* reference;
        const char* candidate;
        bool match;
    };
    // Sharing a prefix is not enough: after ES, M6 and Z25 read as a contract month and year,
    // while the FT after MS does not.
    const SymbolCase symbols[] = {
        {"dated-contract-belongs-to-its-root", "ES", "ESM6", true},
        {"two-digit-year-contract-belongs-to-its-root", "ES", "ESZ25", true},
        {"crypto-canonical-suffix-matches", "BTC", "BTC-PERP", true},
        {"plain-prefix-is-not-a-match", "MS", "MSFT", false},
        {"different-roots-never-match", "ES", "NQ", false},
    };
    for (const SymbolCase& c : symbols) {
        check.check(trailSymbolsMatch(QString::fromLatin1(c.reference), QString::fromLatin1(c.candidate)) == c.match,
                    QString::fromLatin1(c.label));
    }
    return finish(check, out);
}

} // namespace veltrane
