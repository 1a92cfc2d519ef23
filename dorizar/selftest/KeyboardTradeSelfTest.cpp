/*
 * Drives a real ladder window through its hotkey methods and checks both what each call returns
 * and which order signals it emits. connectCounters records the signals in one Counters object
 * that the stages share. The stages depend on their order: the first picks the quantity that later
 * orders carry, the second arms the ladder, and the fifth disables it. Many checks use running
 * totals, so an extra emit in one stage also shows in the next. The depth clock is fixed for the
 * whole run, so a stale book can be staged without waiting.
 */
#include "selftest/KeyboardTradeSelfTest.h"

#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"
#include "paper/PaperOrder.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessFixtures.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/LadderSurfaceWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>

#include <algorithm>

namespace veltrane {

namespace kbtrademode {
namespace {

// The fixed time of the test; the sample trade and the stale-book step are both set relative to
// it.
constexpr int64_t kClockMs = 1719705600000;
const QString kEs = QStringLiteral("ES");

struct LimitEmit {
    bool buy = false;
    int qty = 0;
    double price = 0;
};

// A market request as emitted. A default one, all zeros, stands in when the expected emit didn't
// come, so that the field checks fail without reading past the list.
struct MarketEmit {
    bool buy = false;
    int qty = 0;
    int tpTicks = 0;
    int slTicks = 0;
    int bracketMode = 0;
};

// What the ladder asked for, and the working orders the fixture's book holds.
struct Counters {
    QList<LimitEmit> limits;
    QList<MarketEmit> markets;
    int flattens = 0;
    QList<qint64> cancels;
    QList<PaperOrder> working;

    // Counts requests of the four kinds; the working orders are state of the fixture and are left
    // out.
    int total() const { return int(limits.size() + markets.size() + cancels.size()) + flattens; }
};

// Builds a one-lot limit order. A take-profit leg differs by its child flag and by a group id of
// 9; an entry has group id 0.
PaperOrder working(uint64_t id, bool buy, double price, bool takeProfitLeg = false)
{
    PaperOrder order;
    order.id = id;
    order.symbol = kEs;
    order.buy = buy;
    order.qty = 1;
    order.price = price;
    order.kind = QStringLiteral("LMT");
    order.tick = 0.25;
    order.child = takeProfitLeg;
    order.groupId = takeProfitLeg ? 9 : 0;
    return order;
}

// Plays the part of the order book behind the ladder. Signals run these handlers directly, so a
// count can be read as soon as the hotkey call returns. Both dom and c are captured by reference.
void connectCounters(DomV2Window& dom, Counters& c)
{
    QObject::connect(&dom, &DomV2Window::orderClickRequested,
                     [&c](const QString&, bool buy, int qty, double price, int, int, double, int) {
                         c.limits.append({buy, qty, price});
                     });
    QObject::connect(&dom, &DomV2Window::marketOrderRequested,
                     [&c](const QString&, bool buy, int qty, int tp, int sl, double, int mode) {
                         c.markets.append({buy, qty, tp, sl, mode});
                     });
    QObject::connect(&dom, &DomV2Window::flattenRequested, [&c] { ++c.flattens; });
    // A cancel leaves the book at once: the ladder gets the shorter list while it is still
    // walking its own.
    QObject::connect(&dom, &DomV2Window::cancelOrderRequested, [&c, &dom](qint64 id) {
        c.cancels.append(id);
        c.working.erase(std::remove_if(c.working.begin(), c.working.end(),
                                       [id](const PaperOrder& o) { return qint64(o.id) == id; }),
                        c.working.end());
        dom.setWorkingOrders(c.working);
    });
}

// Sets the fixture's list and the ladder's together. The cancel handler shortens c.working and
// sends it back, so the two must start out equal.
void giveOrders(DomV2Window& dom, Counters& c, QList<PaperOrder> orders)
{
    c.working = std::move(orders);
    dom.setWorkingOrders(c.working);
}

// Best bid 4511.5 and best ask 4511.75, one 0.25 tick apart; the limit checks expect exactly these
// prices.
void freshBook(DomV2Window& dom)
{
    dom.ingestDepthSnapshot(kEs, linearDepthBookFixture(4511.5, 0.25, 4511.75, kEs), false);
}

// Sends press and release straight to the widget, so the click has been handled when this returns.
// The release lists no buttons as held, which is the state after the button has gone up.
void pressAt(QWidget& widget, const QPointF& point)
{
    QMouseEvent press(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

// While the ladder is unarmed each trading hotkey must return false, and the total proves that
// none of them emitted anyway.
void safeState(CheckReporter& r, DomV2Window& dom, const Counters& c)
{
    r.check(!dom.hotkeyBuyBid(), QStringLiteral("safe: buy-bid refused"));
    r.check(!dom.hotkeySellAsk(), QStringLiteral("safe: sell-ask refused"));
    r.check(!dom.hotkeyMarket(true), QStringLiteral("safe: market refused"));
    r.check(!dom.hotkeyFlatten(), QStringLiteral("safe: flatten refused"));
    r.check(!dom.hotkeyCancelAll(), QStringLiteral("safe: cancel-all refused"));
    r.check(!dom.hotkeyCancelLast(), QStringLiteral("safe: cancel-last refused"));
    r.check(c.total() == 0, QStringLiteral("safe: zero trade signals emitted"));
    // Allowed while unarmed since it sends no order. It also matters later: slot 4 means 5 lots,
    // the quantity that the armed orders are checked for.
    r.check(dom.hotkeyQtyPreset(4), QStringLiteral("safe: qty preset accepted (QTY chip parity)"));
    // Slots 0 and 6 lie just outside the range at either end.
    r.check(!dom.hotkeyQtyPreset(0) && !dom.hotkeyQtyPreset(6), QStringLiteral("qty preset: out-of-range slots refused"));
}

void armAndEnter(CheckReporter& r, DomV2Window& dom, Counters& c)
{
    // The arm chip's place is set by a paint of the book.
    grabLadderBook(dom);
    const QRectF chip = dom.armChipRect();
    r.check(!chip.isEmpty(), QStringLiteral("arm chip hit-rect set by paint"));
    // An empty rectangle has no useful centre to click. The ladder then stays unarmed and the next
    // check says so.
    if (!chip.isEmpty())
        pressAt(dom, chip.center());
    r.check(dom.isArmed(), QStringLiteral("arm chip click arms the ladder"));

    r.check(dom.hotkeyBuyBid(), QStringLiteral("armed: buy-bid accepted"));
    // Guards the index: with no emit, or more than one, the checks fail instead of reading an
    // element that may not exist.
    const bool one = c.limits.size() == 1;
    r.check(one && c.limits[0].buy, QStringLiteral("buy-bid: one buy LIMIT emit"));
    r.check(one && nearlyEqual(c.limits[0].price, 4511.5), QStringLiteral("buy-bid: priced at best bid"));
    r.check(one && c.limits[0].qty == 5, QStringLiteral("buy-bid: rides the SAFE-set preset (slot 4 = 5 lots)"));
    r.check(dom.hotkeySellAsk(), QStringLiteral("armed: sell-ask accepted"));
    const bool two = c.limits.size() == 2;
    r.check(two && !c.limits[1].buy, QStringLiteral("sell-ask: one sell LIMIT emit"));
    r.check(two && nearlyEqual(c.limits[1].price, 4511.75), QStringLiteral("sell-ask: priced at best ask"));

    // The book is now ten seconds old on the ladder's own clock; no real time passes.
    setDepthClockMs(kClockMs + 10000);
    // Both keys are pressed before the result is tested. Inside a single && or || expression the
    // second call could be skipped, and its emit would go untested.
    const bool bidTaken = dom.hotkeyBuyBid();
    const bool askTaken = dom.hotkeySellAsk();
    r.check(!bidTaken && !askTaken, QStringLiteral("stale book: keyboard limit entries refuse"));
    r.check(c.limits.size() == 2, QStringLiteral("stale book: zero extra emits"));
    freshBook(dom);
    r.check(dom.hotkeyBuyBid(), QStringLiteral("fresh snapshot revives buy-bid"));
    r.check(c.limits.size() == 3 && nearlyEqual(c.limits[2].price, 4511.5),
            QStringLiteral("revived entry emits at best bid"));
}

void marketAndBrackets(CheckReporter& r, DomV2Window& dom, Counters& c)
{
    // && runs left to right, so the hotkey has emitted by the time the list is counted, and the
    // index is read only when the count is right.
    r.check(dom.hotkeyMarket(true) && c.markets.size() == 1 && c.markets[0].buy, QStringLiteral("market buy emits"));
    r.check(dom.hotkeyMarket(false) && c.markets.size() == 2 && !c.markets[1].buy, QStringLiteral("market sell emits"));
    r.check(dom.cycleBracketPreset(), QStringLiteral("bracket cycle accepted"));
    r.check(dom.hotkeyMarket(true) && c.markets.size() == 3, QStringLiteral("market after bracket cycle"));
    const MarketEmit bracketed = c.markets.size() == 3 ? c.markets[2] : MarketEmit{};
    r.check(bracketed.tpTicks == 8 && bracketed.slTicks == 8 && bracketed.bracketMode == 0,
            QStringLiteral("bracket template 1 (8t/8t simple bracket) rides the emit"));
    // The template brings a quantity of its own, yet the 5 lots chosen earlier must stay.
    r.check(bracketed.qty == 5, QStringLiteral("cycle onto a qty-carrying template does NOT resize"));
    bool cycled = true;
    // With the one cycle above, these nine make ten steps, which must lead back to the entry
    // without a bracket. The call stands left of && so that each step is taken even after one was
    // refused.
    for (int i = 0; i < 9; ++i)
        cycled = dom.cycleBracketPreset() && cycled;
    r.check(cycled, QStringLiteral("bracket full-wrap cycles accepted"));
    r.check(dom.hotkeyMarket(true) && c.markets.size() == 4, QStringLiteral("market after full wrap"));
    const MarketEmit wrapped = c.markets.size() == 4 ? c.markets[3] : MarketEmit{};
    r.check(wrapped.tpTicks == 0 && wrapped.slTicks == 0 && wrapped.qty == 5,
            QStringLiteral("full wrap lands on 'No bracket' with qty untouched"));
}

void cancelsAndFlatten(CheckReporter& r, DomV2Window& dom, Counters& c)
{
    // The leg has the highest id on purpose. Picking simply the largest id would cancel 12, while
    // the newest entry is 9.
    const QList<PaperOrder> three = {working(5, true, 4510.5), working(9, false, 4512.75),
                                     working(12, false, 4513.75, true)};
    giveOrders(dom, c, three);
    r.check(dom.hotkeyCancelLast(), QStringLiteral("cancel-last accepted"));
    r.check(c.cancels == QList<qint64>{9}, QStringLiteral("cancel-last picks newest ENTRY (id 9), skips newer TP leg (id 12)"));
    giveOrders(dom, c, {working(12, false, 4513.75, true)});
    // Taken after the first cancel, so the checks below measure what is added and don't rely on an
    // absolute count.
    const qsizetype before = c.cancels.size();
    r.check(!dom.hotkeyCancelLast() && c.cancels.size() == before,
            QStringLiteral("cancel-last refuses when only bracket legs remain"));
    // The earlier steps changed the list, so all three orders are put back. The list then shrinks
    // from 3 to 0 during the one cancel-all call, and three emits show that no order was skipped
    // on the way.
    giveOrders(dom, c, three);
    const bool all = dom.hotkeyCancelAll();
    r.check(all && c.cancels.size() == before + 3, QStringLiteral("cancel-all emits per order through re-entrant book shrink"));
    giveOrders(dom, c, {});
    r.check(!dom.hotkeyCancelAll(), QStringLiteral("cancel-all refuses on an empty book"));
    r.check(dom.hotkeyFlatten() && c.flattens == 1, QStringLiteral("flatten emits"));
}

void disabledSurface(CheckReporter& r, DomV2Window& dom, Counters& c)
{
    // A working order is present so that the cancel hotkeys have something to act on; on an empty
    // book they would refuse anyway and prove nothing.
    giveOrders(dom, c, {working(21, true, 4511.0)});
    dom.setZorevavEnabled(false);
    r.check(!dom.isArmed(), QStringLiteral("disable clears ARM"));
    const int before = c.total();
    // || goes on to the next call only after a refusal, so a false result means all eight actions
    // were tried and refused.
    const bool anyTaken = dom.hotkeyBuyBid() || dom.hotkeySellAsk() || dom.hotkeyMarket(true) || dom.hotkeyFlatten()
                          || dom.hotkeyCancelLast() || dom.hotkeyCancelAll() || dom.hotkeyQtyPreset(1)
                          || dom.cycleBracketPreset();
    r.check(!anyTaken, QStringLiteral("disabled surface refuses every kb action"));
    r.check(c.total() == before, QStringLiteral("disabled surface emits nothing"));
}

// A resize gesture held open far longer than any grab takes, and a bound for the deferred
// rebuild on a loaded machine (its timer fires a tenth of a second after the gesture).
constexpr int kKbHeldGestureMs = 60000;
constexpr int kKbSettleLimitMs = 30000;

// Checks that a lone resize is applied at once, and that one following within the same gesture is
// put off until the gesture ends. The width goes from 660 to 700 and then to 740.
void resizeSettling(CheckReporter& r, DomV2Window& dom)
{
    grabLadderBook(dom);
    // Longer than the ladder's resize burst: the next resize starts a new gesture.
    QThread::msleep(250);
    dom.resize(700, 920);
    // Only a ladder that has painted at its new size stretches that frame through a drag.
    grabLadderBook(dom);
    r.check(dom.surfaceMatchesSize() && dom.parts().surface.painted,
            QStringLiteral("resize: single resize applies immediately"));
    // However long the grab took on a loaded machine, the next resize is inside the gesture.
    dom.setResizeBurstMs(kKbHeldGestureMs);
    dom.resize(740, 920);
    dom.grab();
    r.check(!dom.surfaceMatchesSize(), QStringLiteral("resize: rapid second resize defers"));
    QElapsedTimer waited;
    waited.start();
    // Events must be processed here, since the deferred rebuild hangs on a timer. The short sleep
    // keeps the loop from spinning, and if the limit runs out the check after it fails.
    while (!dom.surfaceMatchesSize() && waited.elapsed() < kKbSettleLimitMs) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    grabLadderBook(dom);
    r.check(dom.surfaceMatchesSize() && dom.parts().surface.painted,
            QStringLiteral("resize: gesture settles to a crisp full-size surface"));
}

} // namespace
} // namespace kbtrademode

// The symbol must equal the one used for the snapshot, the sample trade and the working orders,
// all of which carry kEs.
std::unique_ptr<DomV2Window> keyboardLadder()
{
    auto dom = std::make_unique<DomV2Window>();
    dom->resize(660, 920);
    dom->setSymbol(kbtrademode::kEs);
    return dom;
}

// Runs the same checks on the standard ladder; the other overload lets a caller supply a ladder
// built differently.
int keyboardTradeSelfTest(const QString& selectorValue, std::FILE* out)
{
    return keyboardTradeSelfTest(keyboardLadder, selectorValue, out);
}

int keyboardTradeSelfTest(const KeyboardLadderFactory& ladder, const QString& selectorValue, std::FILE* out)
{
    using namespace kbtrademode;
    // The arm chip plays its clip; the ladder writes its quantity and columns.
    qputenv("VELTRANE_SILENT", "1");
    // Stands before the ladder is built and outlives it, so that settings written during the run,
    // or while the ladder is destroyed, land in the scratch copy.
    const TemporarySettingsSandbox settings;
    CheckReporter report(QStringLiteral("kbtrade"), out);
    report.appendLinesToFileNamedBy(selectorValue);
    setDepthClockMs(kClockMs);
    {
        const std::unique_ptr<DomV2Window> built = ladder();
        DomV2Window& dom = *built;
        freshBook(dom);
        // A buy print of 3 at the ask, dated one second before the fixed clock.
        dom.ingestTradeAtTime(kEs, 4511.75, 3, true, kClockMs - 1000, false);
        Counters counters;
        connectCounters(dom, counters);
        safeState(report, dom, counters);
        armAndEnter(report, dom, counters);
        marketAndBrackets(report, dom, counters);
        cancelsAndFlatten(report, dom, counters);
        disabledSurface(report, dom, counters);
        resizeSettling(report, dom);
    }
    // Reached after the inner scope has destroyed the ladder, so the ladder lives its whole life
    // on the test clock, and code that runs later in the process doesn't inherit it.
    setDepthClockMs(0);
    std::fprintf(out, "kbtrade: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
