/*
 * Drives the paper engine through short scripted scenarios and judges it by the fills it signals,
 * its positions and its resting orders. Each scenario builds its own engines, so no position
 * carries over, while the depth clock is shared state that TestClock sets and clears. The two
 * closes arrive as callables, so the same scenarios can judge the engine's own methods or
 * substitutes. One CheckReporter collects the results of the whole run, and its failure count is
 * the return value.
 */
#include "selftest/FlattenSelfTest.h"

#include "marketdata/DepthBook.h"
#include "paper/PaperZorevavEngine.h"
#include "selftest/CheckReporter.h"

#include <QString>
#include <QStringList>


namespace veltrane {

// Named, so the unity build keeps these helpers apart from other modes' ones.
namespace flattenmode {
namespace {

constexpr double kTick = 0.25;
const QString kEs = QStringLiteral("ES");

// A fresh engine and the fills it reported.
struct Observed {
    PaperZorevavEngine engine;
    int fills = 0;
    double lastFillPrice = 0.0;

    Observed()
    {
        // The direct connection runs the lambda inside the emitting call, so both fields are
        // current as soon as an order or print call returns. The lambda keeps `this`, so an
        // Observed has to stay where it was built.
        QObject::connect(
            &engine, &PaperZorevavEngine::filled, &engine,
            [this](const QString&, bool, int, double price, const QString&, bool) {
                ++fills;
                lastFillPrice = price;
            },
            Qt::DirectConnection);
    }
    void market(const QString& symbol, bool buy, int qty, int ticks = 0)
    {
        // The single `ticks` value is passed for both bracket distances.
        engine.placeOrder(symbol, buy, qty, 0.0, true, ticks, ticks, kTick, 0);
    }
    uint64_t limit(const QString& symbol, bool buy, int qty, double price, double tick = kTick)
    {
        return engine.placeOrder(symbol, buy, qty, price, false, 0, 0, tick, 0);
    }
    void print(const QString& symbol, double price) { engine.onReplayTrade(symbol, price, 0.0, false); }
    int qty(const QString& symbol) const { return engine.positionFor(symbol).qty; }
    bool rests(const QString& symbol) const { return !engine.ordersFor(symbol).isEmpty(); }
};

// The test clock for one scenario, cleared when it ends.
class TestClock {
public:
    explicit TestClock(int64_t ms) { setDepthClockMs(ms); }
    ~TestClock() { setDepthClockMs(0); }
    void set(int64_t ms) { setDepthClockMs(ms); }
};

void exposure(CheckReporter& flattenCheck)
{
    Observed o;
    flattenCheck.check(o.engine.activeSymbols().isEmpty(), QStringLiteral("clean-book-empty"));
    o.market(kEs, true, 2);
    o.print(kEs, 7500.0);
    // NQ gets no print, so its order can only rest: it has to show up as exposure without a
    // position behind it.
    o.limit(QStringLiteral("NQ"), false, 1, 27000.0, 0.5);
    QStringList active = o.engine.activeSymbols();
    // Sorted first, so the check does not depend on the order the engine lists its symbols in.
    active.sort();
    flattenCheck.check(o.qty(kEs) == 2 && active == QStringList{QStringLiteral("ES"), QStringLiteral("NQ")},
                       QStringLiteral("exposure-positions-and-resting-orders"));
}

void flattenAtPrint(CheckReporter& flattenCheck, const FlattenActions& closes)
{
    Observed o;
    o.market(kEs, true, 2, 8);
    o.print(kEs, 7500.0);
    flattenCheck.check(o.fills == 1, QStringLiteral("entry-filled-once-via-seam"));
    flattenCheck.check(o.engine.ordersFor(kEs).size() == 2, QStringLiteral("bracket-children-armed"));
    // Eight ticks of 0.25 put the bracket 2 points either side of 7500.0, so this print stays
    // inside it and the second fill has to come from the flatten.
    o.print(kEs, 7500.5);
    closes.flatten(o.engine, kEs, kTick);
    flattenCheck.check(o.fills == 2, QStringLiteral("close-filled-via-seam"));
    // The tolerance is one tick and a hair: 7500.25 to 7500.75 passes, while the entry price
    // 7500.0 is two ticks away and fails.
    flattenCheck.check(nearlyEqual(o.lastFillPrice, 7500.5, 0.250000001), QStringLiteral("close-price-is-tape-not-fabricated"));
    flattenCheck.check(o.qty(kEs) == 0, QStringLiteral("book-flat-after-flatten"));
    flattenCheck.check(!o.rests(kEs), QStringLiteral("brackets-cancelled-not-orphaned"));
    flattenCheck.check(o.engine.activeSymbols().isEmpty(), QStringLiteral("no-exposure-after-flatten"));
}

void noTape(CheckReporter& flattenCheck)
{
    const QString cl = QStringLiteral("CL");
    Observed o;
    o.market(cl, true, 1);
    // CL has had no print, so there is no traded price to fill at and the order has to wait.
    flattenCheck.check(o.rests(cl), QStringLiteral("no-tape-market-order-rests"));
    flattenCheck.check(o.fills == 0, QStringLiteral("no-fill-without-tape"));
    flattenCheck.check(o.qty(cl) == 0, QStringLiteral("no-position-without-tape"));
    o.print(cl, 78.25);
    flattenCheck.check(o.fills == 1, QStringLiteral("resting-close-fills-on-first-real-print"));
    flattenCheck.check(o.qty(cl) == 1, QStringLiteral("position-opens-on-real-print"));
}

void symbolIdentity(CheckReporter& flattenCheck)
{
    const QString ms = QStringLiteral("MS");
    Observed o;
    o.limit(ms, true, 1, 100.0, 0.01);
    // 90.0 is well through the 100.0 buy limit, so matching symbols by their first letters would
    // fill the MS order here.
    o.print(QStringLiteral("MSFT"), 90.0);
    flattenCheck.check(o.qty(ms) == 0, QStringLiteral("msft-print-does-not-fill-ms"));
    flattenCheck.check(o.rests(ms), QStringLiteral("ms-order-still-resting-after-foreign-print"));
    o.print(ms, 99.0);
    flattenCheck.check(o.qty(ms) == 1, QStringLiteral("ms-print-fills-ms"));

    Observed front;
    front.limit(kEs, true, 1, 7500.0);
    // The opposite case: ESM6 is a contract of the root ES, so its print must reach the ES order
    // although the strings differ.
    front.print(QStringLiteral("ESM6"), 7499.0);
    flattenCheck.check(front.qty(kEs) == 1, QStringLiteral("esm6-front-month-echo-fills-es"));
}

void gappedStop(CheckReporter& flattenCheck)
{
    Observed o;
    o.engine.placeTicketOrder(kEs, true, 1, 7500.0, false, true, 0.0, 0.0, kTick);
    flattenCheck.check(o.rests(kEs), QStringLiteral("stop-entry-rests"));
    // The first print is already ten points beyond the 7500.0 trigger. Nothing traded at the
    // trigger, so a fill there is wrong.
    o.print(kEs, 7510.0);
    flattenCheck.check(o.fills == 1, QStringLiteral("gapped-stop-fills-once"));
    flattenCheck.check(o.fills == 1 && nearlyEqual(o.lastFillPrice, 7510.0), QStringLiteral("stop-fills-at-gapped-print-not-trigger"));
}

void stalePrint(CheckReporter& flattenCheck)
{
    // Declared before the engine, so the engine is destroyed while the test clock is still set.
    TestClock clock(1000000);
    Observed o;
    o.market(kEs, true, 1);
    o.print(kEs, 7500.0);
    flattenCheck.check(o.qty(kEs) == 1, QStringLiteral("seed-position-open"));
    // Ten seconds pass without a print, which makes the 7500.0 print too old for a market order.
    clock.set(1010000);
    const int before = o.fills;
    o.market(kEs, false, 1);
    flattenCheck.check(o.fills == before, QStringLiteral("market-does-not-fill-at-stale-print"));
    flattenCheck.check(o.rests(kEs), QStringLiteral("stale-market-rests"));
    // Twenty points from the old print, so the fill price tells which of the two was used.
    o.print(kEs, 7480.0);
    flattenCheck.check(o.fills == before + 1, QStringLiteral("stale-market-fills-on-fresh-print"));
    flattenCheck.check(o.fills == before + 1 && nearlyEqual(o.lastFillPrice, 7480.0),
                       QStringLiteral("market-fills-at-fresh-price-not-stale"));
}

void sessionEnd(CheckReporter& flattenCheck, const FlattenActions& closes)
{
    TestClock clock(2000000);
    Observed o;
    o.market(kEs, true, 2);
    o.engine.onReplayTrade(kEs, 7500.0, 5.0, true);
    // A hundred points under the last print, so this order is still working at the close and has
    // to be cancelled by it.
    o.limit(kEs, true, 1, 7400.0);
    // The same ten-second gap that leaves a market order resting in stalePrint. No print follows
    // here, so flattenAtLast has to close on the old one.
    clock.set(2010000);
    flattenCheck.check(closes.flattenAtLast(o.engine, kEs, kTick), QStringLiteral("session-end-close-returns-true"));
    flattenCheck.check(o.qty(kEs) == 0 && o.fills == 2, QStringLiteral("session-end-closes-at-a-stale-last-print"));
    // Selling out the long costs half a tick: 7500.0 - 0.25 / 2 = 7499.875.
    flattenCheck.check(nearlyEqual(o.lastFillPrice, 7499.875), QStringLiteral("session-end-close-is-the-last-print-less-half-a-tick"));
    flattenCheck.check(!o.rests(kEs), QStringLiteral("session-end-cancels-working-orders"));
}

} // namespace
} // namespace flattenmode

FlattenActions engineFlattenActions()
{
    return {&PaperZorevavEngine::flatten, &PaperZorevavEngine::flattenAtLast};
}

int flattenSelfTest(std::FILE* out)
{
    return flattenSelfTest(engineFlattenActions(), out);
}

int flattenSelfTest(const FlattenActions& closes, std::FILE* out)
{
    using namespace flattenmode;
    CheckReporter flattenCheck(QStringLiteral("flatten"), out);
    // Only flattenAtPrint and sessionEnd use `closes`; the other five scenarios give the same
    // result whatever closes are passed in.
    exposure(flattenCheck);
    flattenAtPrint(flattenCheck, closes);
    noTape(flattenCheck);
    symbolIdentity(flattenCheck);
    gappedStop(flattenCheck);
    stalePrint(flattenCheck);
    sessionEnd(flattenCheck, closes);
    const int failures = flattenCheck.failures();
    std::fprintf(out, "flatten: %s (%d failure(s))\n", failures == 0 ? "ALL PASS" : "FAILED", failures);
    std::fflush(out);
    return failures;
}

} // namespace veltrane
