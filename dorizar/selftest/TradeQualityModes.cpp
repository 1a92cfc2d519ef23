/*
 * Runs four independent sets of checks on trade grading: replaying a trade's planned bracket,
 * grading fills against the recorded book, measuring how much of a peak an exit kept, and the
 * expectancy of trades taken at price levels. Small builders make trades and bars with round
 * numbers, so expected results can be worked out by hand. Each run passes its input to the journal
 * or market-data functions, records the comparisons in its own reporter and ends in a shared
 * routine that prints the summary and returns the failure count. The runs share constants but no
 * changing state.
 */
#include "selftest/TradeQualityModes.h"

#include "journal/ExitEfficiency.h"
#include "journal/FillQuality.h"
#include "journal/JournalRecords.h"
#include "journal/PlanReplay.h"
#include "marketdata/LevelExpectancy.h"
#include "marketdata/SessionLogOrderText.h"
#include "selftest/CheckReporter.h"
#include "shell/CockpitVitals.h"

#include <QList>
#include <QString>

#include <array>
#include <cmath>

namespace veltrane {

namespace {

constexpr int64_t kPlanT = 1790000040000;  // 2026-09-21 14:14:00 UTC
// Forty seconds before kPlanT, so 10:13:20 in New York. The graded fills all carry this time and
// therefore fall in one hour of the summary.
constexpr int64_t kFillF = 1790000000000;
constexpr double kEsTick = 0.25;

// The success word is the caller's because the modes differ in it: two print PASSED and two print
// ALL PASS.
int finishQualityMode(const CheckReporter& report, const char* passWord, std::FILE* out)
{
    std::fprintf(out, "%s: %s (%d failure(s))\n", qPrintable(report.tag()),
                 report.failures() == 0 ? passWord : "FAILED", report.failures());
    std::fflush(out);
    return report.failures();
}

// The sign of `qty` sets the direction. The entry is 5000 at 50 dollars a point, 15 seconds into
// the first bar, so that bar also covers time before the entry. `traded` is the result to compare
// the plan with and is not derived from fills; a NaN target and stop mean no bracket.
JournalTrade planTrade(int32_t qty, double target, double stop, double traded)
{
    JournalTrade trade;
    trade.id = 1;
    trade.symbol = QStringLiteral("ES");
    trade.direction = qty > 0 ? 1 : -1;
    trade.multiplier = 50.0;
    trade.openMs = kPlanT + 15000;
    trade.closeMs = kPlanT + 600000;
    trade.plannedTarget = target;
    trade.plannedStop = stop;
    trade.grossPnl = traded;
    trade.netPnl = traded;
    JournalFill entry;
    entry.unixMs = trade.openMs;
    entry.price = 5000.0;
    entry.qty = qty;
    trade.entryFills = {entry};
    return trade;
}

// Bars are a minute apart starting at kPlanT: the first is the entry's own minute and the fourth
// starts at kPlanT + 180000.
QList<MinuteBar> minuteBars(std::initializer_list<std::array<double, 4>> ohlc)
{
    QList<MinuteBar> bars;
    int64_t k = 0;
    for (const auto& [open, high, low, close] : ohlc)
        bars.append({kPlanT + 60000 * k++, open, high, low, close});
    return bars;
}

bool isNaN(double v)
{
    return std::isnan(v);
}

// The excursions and results are set directly in dollars. Both fills sit at 5000, so the result
// does not follow from them. The exit copies the entry, source included, and flips only the
// quantity.
JournalTrade exitTrade(double mfe, double mae, double gross, double net, const char* source = "")
{
    JournalTrade trade;
    trade.symbol = QStringLiteral("ES");
    trade.direction = 1;
    trade.qtyMax = 1;
    trade.multiplier = 50.0;
    trade.openMs = 1;
    trade.closeMs = 2;
    JournalFill entry;
    entry.price = 5000.0;
    entry.qty = 1;
    entry.source = QString::fromLatin1(source);
    JournalFill exit = entry;
    exit.qty = -1;
    trade.entryFills = {entry};
    trade.exitFills = {exit};
    trade.mfe = mfe;
    trade.mae = mae;
    trade.grossPnl = gross;
    trade.netPnl = net;
    return trade;
}

// A close time of 0 marks the trade as still open.
JournalTrade levelTrade(const char* symbol, double entryPrice, double net, double r, bool open = false)
{
    JournalTrade trade;
    trade.symbol = QString::fromLatin1(symbol);
    trade.direction = 1;
    trade.openMs = 1;
    trade.closeMs = open ? 0 : 2;
    trade.netPnl = net;
    trade.rMultiple = r;
    JournalFill entry;
    entry.price = entryPrice;
    entry.qty = 1;
    trade.entryFills = {entry};
    return trade;
}

} // namespace

int runPlanReplayChecks(std::FILE* out)
{
    CheckReporter report(QStringLiteral("planreplay"), out);
    const JournalTrade a = planTrade(1, 5004.0, 4998.0, 50.0);
    const JournalTrade s = planTrade(-2, 4996.0, 5002.0, -25.0);
    const JournalTrade n = planTrade(1, kJournalNaN, kJournalNaN, 10.0);
    // The third bar's high equals the target of 5004 and must not fill. The fourth reaches
    // 5004.25, one tick beyond, and fills at the target: 4 points at 50 dollars is 200.
    const QList<MinuteBar> through = minuteBars({{5000, 5000.5, 4999.5, 5000.25},
                                                 {5000.25, 5003, 4999, 5002},
                                                 {5002, 5004, 5001, 5003.5},
                                                 {5003.5, 5004.25, 5002, 5004}});
    // The second bar opens at 4997.5, already under the stop of 4998. Filling at the open loses
    // 125 dollars, where the stop price itself would have lost 100.
    const QList<MinuteBar> gap = minuteBars({{5000, 5000.5, 4999.5, 5000}, {4997.5, 4998.5, 4997, 4997.75}});
    const QList<MinuteBar> both = minuteBars({{5000, 5000.5, 4999.5, 5000}, {5000, 5004.5, 4997.5, 5000}});
    // The first low, 4997.75, is under the stop, but that minute began before the entry, so the
    // low cannot be placed after it. The second bar reaches neither level, so the ambiguity comes
    // from the first bar alone.
    const QList<MinuteBar> entryMinute = minuteBars({{4997, 5000.5, 4997.75, 5000}, {5000, 5001, 4999, 5000.5}});
    // The low of 4995.75 is one tick below the short's target of 4996: 4 points on two lots at 50
    // dollars is 400.
    const QList<MinuteBar> shortSet = minuteBars({{5000, 5000.5, 4999.5, 5000}, {5000, 5000.25, 4995.75, 4996.5}});
    const QList<MinuteBar> neither = minuteBars({{5000, 5000.5, 4999.5, 5000}, {5000, 5001, 4999, 5001.5}});
    const auto is = [](const PlanReplay& r, PlanOutcome outcome) { return r.outcome == int32_t(outcome); };

    const PlanReplay targetFill = replayPlan(a, through, kEsTick);
    // The exit time of a fill is the start of the minute that filled it, the finest time a minute
    // bar offers.
    report.check(is(targetFill, PlanOutcome::Target) && targetFill.exitMs == kPlanT + 180000 &&
                     nearlyEqual(targetFill.planPnl, 200.0),
                 QStringLiteral("a touch of the target is not a fill; a tick through it is (+$200 against +$50 traded)"));
    const PlanReplay gapFill = replayPlan(a, gap, kEsTick);
    report.check(is(gapFill, PlanOutcome::Stop) && nearlyEqual(gapFill.exitPrice, 4997.5) &&
                     nearlyEqual(gapFill.planPnl, -125.0),
                 QStringLiteral("a gap through the stop fills at the open, worse than the stop"));
    const PlanReplay bothReached = replayPlan(a, both, kEsTick);
    report.check(is(bothReached, PlanOutcome::Ambiguous),
                 QStringLiteral("a minute that reached both levels is ambiguous, not guessed"));
    report.check(is(replayPlan(a, entryMinute, kEsTick), PlanOutcome::Ambiguous),
                 QStringLiteral("the entry's own minute reaching a level is ambiguous (its low predates the entry)"));
    const PlanReplay shortFill = replayPlan(s, shortSet, kEsTick);
    report.check(is(shortFill, PlanOutcome::Target) && nearlyEqual(shortFill.planPnl, 400.0),
                 QStringLiteral("a short's target is a tick below it; two lots at $50 a point"));
    const PlanReplay stillOpen = replayPlan(a, neither, kEsTick);
    // An open plan is marked at the end of the last bar, two minutes after kPlanT, not at that
    // bar's start. The close of 5001.5 against the entry of 5000 gives 75 dollars.
    report.check(is(stillOpen, PlanOutcome::OpenAtEnd) && stillOpen.exitMs == kPlanT + 120000 &&
                     nearlyEqual(stillOpen.planPnl, 75.0),
                 QStringLiteral("neither level by the end of the tape: open, marked at the last close"));
    // These bars would fill the target of the first trade, so the answer here rests on the missing
    // bracket and not on the tape.
    const PlanReplay noPlan = replayPlan(n, through, kEsTick);
    report.check(is(noPlan, PlanOutcome::NoPlan), QStringLiteral("no bracket, no plan to replay"));
    const PlanReplay noTape = replayPlan(a, {}, kEsTick);
    report.check(is(noTape, PlanOutcome::NoTape), QStringLiteral("no recorded bars: no tape, not a zero"));

    const PlanReplaySummary summary = summarizePlanReplays({targetFill, gapFill, bothReached, noPlan, noTape});
    // The trade without a plan is not considered, which leaves four of five. Only the target and
    // the gap count as replayed: 200 - 125 is 75 for the plan, against 50 + 50 actually traded.
    // The plan did better in the first of them only.
    report.check(summary.considered == 4 && summary.replayed == 2 && summary.ambiguous == 1 && summary.noTape == 1 &&
                     summary.planBetter == 1 && nearlyEqual(summary.planSum, 75.0) &&
                     nearlyEqual(summary.actualSum, 100.0),
                 QStringLiteral("summary: replayed trades only, plan vs actual on the same trades"));
    return finishQualityMode(report, "PASSED", out);
}

int runFillQualityChecks(std::FILE* out)
{
    CheckReporter report(QStringLiteral("fillquality"), out);
    // Quotes are in time order, with one recorded shortly before or exactly at each markout time.
    // A changed time or price shifts the expected markouts below.
    const QList<TopOfBookQuote> quotes{{kFillF - 2000, 5000.00, 5000.25}, {kFillF - 1000, 5000.00, 5000.25},
                                       {kFillF + 500, 5000.25, 5000.50},  {kFillF + 5000, 5001.00, 5001.25},
                                       {kFillF + 30000, 4999.75, 5000.00}, {kFillF + 60000, 5002.00, 5002.25}};
    QList<TopOfBookQuote> withoutFive = quotes;
    // Takes out the quote at five seconds. The latest one left is then 4.5 seconds old at that
    // point and must not stand in for it.
    withoutFive.removeAt(3);
    // The sign of the quantity is the side: positive buys, negative sells.
    const FillPoint buy{kFillF, 5000.25, 2};
    const FillPoint sell{kFillF, 5000.00, -1};
    const FillPoint late{kFillF + 20000, 5000.25, 2};
    const QString es = QStringLiteral("ES");

    report.check(futuresFamilyRoot(QStringLiteral("MESZ6")) == es && futuresFamilyRoot(QStringLiteral("ESZ26")) == es &&
                     futuresFamilyRoot(QStringLiteral("NQH7")) == QLatin1String("NQ") &&
                     futuresFamilyRoot(QStringLiteral("es")) == es,
                 QStringLiteral("a micro and a dated code resolve to the recorded full-size book"));
    // CLF ends in a letter that is a futures month code, but no year digit follows it, so it must
    // not be cut down to CL.
    report.check(futuresFamilyRoot(QStringLiteral("AAPL")).isEmpty() && futuresFamilyRoot(QStringLiteral("CLF")).isEmpty(),
                 QStringLiteral("no recorded book, no grade (CLF is not a dated CL code)"));

    const FillQuality micro = gradeFill(buy, 7, QStringLiteral("MESZ6"), es, quotes, kEsTick, 5.0);
    report.check(micro.graded && nearlyEqual(micro.arrivalMid, 5000.125) && nearlyEqual(micro.spreadTicks, 1.0),
                 QStringLiteral("arrival: the last book at or before the fill, mid and spread"));
    // The ask of 5000.25 is 0.125 above the mid of 5000.125, which is half a tick. On 2 contracts
    // at 5 dollars a point that costs 1.25.
    report.check(nearlyEqual(micro.slippageTicks, 0.5) && nearlyEqual(micro.slippageCost, 1.25),
                 QStringLiteral("buying at the ask: half a tick paid, $1.25 on 2 MES"));
    // Markouts run from the fill price to the later mid, not from the arrival mid. At one second
    // the mid is 5000.375, 0.125 above the fill, so half a tick; at thirty it is 4999.875, which
    // is 1.5 ticks against the buyer.
    report.check(nearlyEqual(micro.markout1s, 0.5) && nearlyEqual(micro.markout5s, 3.5) &&
                     nearlyEqual(micro.markout30s, -1.5) && nearlyEqual(micro.markout60s, 7.5),
                 QStringLiteral("markouts at 1 / 5 / 30 / 60 s, side-signed"));
    const FillQuality sold = gradeFill(sell, 7, es, es, quotes, kEsTick, 50.0);
    // The sign turns for a sell: the mid after a minute, 5002.125, is 2.125 above the sale at
    // 5000, hence -8.5 ticks.
    report.check(sold.graded && nearlyEqual(sold.slippageTicks, 0.5) && nearlyEqual(sold.slippageCost, 6.25) &&
                     nearlyEqual(sold.markout60s, -8.5),
                 QStringLiteral("selling at the bid is paid too; a later rally is a negative markout"));
    const FillQuality gapped = gradeFill(buy, 7, es, es, withoutFive, kEsTick, 50.0);
    report.check(gapped.graded && isNaN(gapped.markout5s) && nearlyEqual(gapped.markout1s, 0.5),
                 QStringLiteral("an unrecorded markout second stays NaN, never the last value"));
    // The newest quote before this fill is 15 seconds old.
    const FillQuality stale = gradeFill(late, 7, es, es, quotes, kEsTick, 50.0);
    report.check(!stale.graded, QStringLiteral("no book in the 3 s before the fill: ungraded"));
    // The quote is only half a second old, so its equal bid and ask are what must prevent the
    // grade.
    report.check(!gradeFill(buy, 7, es, es, {{kFillF - 500, 5000.25, 5000.25}}, kEsTick, 50.0).graded,
                 QStringLiteral("a locked book is not an arrival mid: ungraded"));

    FillQuality noBook;
    noBook.symbol = QStringLiteral("AAPL");
    const FillQualitySummary summary = summarizeFillQuality({micro, sold, gapped, noBook, stale});
    // The costs are 1.25 + 6.25 + 12.5 = 20. The stale fill is ungraded as well, but its symbol
    // has a recorded book, so only the AAPL one counts as having none.
    report.check(summary.fillCount == 5 && summary.graded == 3 && summary.noRecordedBook == 1 &&
                     nearlyEqual(summary.costSum, 20.0),
                 QStringLiteral("summary: five fills, three graded, one without a book, costs summed"));
    report.check(summary.costliest.size() == 3 && nearlyEqual(summary.costliest.at(0).slippageCost, 12.5) &&
                     summary.costliest.at(0).slippageCost >= summary.costliest.at(1).slippageCost &&
                     summary.byHour.size() == 1 && summary.byHour.first().count == 3,
                 QStringLiteral("summary: worst first, by New York hour"));

    JournalTrade simTrade;
    simTrade.account = QStringLiteral("SIM");
    JournalTrade liveTrade;
    liveTrade.account = QStringLiteral("APEX-123");
    report.check(!isVitalsCountedAccount(simTrade) && isVitalsCountedAccount(liveTrade),
                 QStringLiteral("sim fills are not graded, live ones are"));

    bool isBuy = false;
    double price = 0.0;
    const bool limit = parseLimitSubmitText(QStringLiteral("BUY 2 @ 5001.25"), isBuy, price);
    bool ignoredSide = false;
    double ignoredPrice = 0.0;
    // The stop order's text also holds an @ and a price, so a price alone must not make it a
    // limit. The refused texts get their own outputs, leaving the first result intact for
    // comparison.
    report.check(limit && isBuy && nearlyEqual(price, 5001.25) &&
                     !parseLimitSubmitText(QStringLiteral("BUY 2 MKT"), ignoredSide, ignoredPrice) &&
                     !parseLimitSubmitText(QStringLiteral("SELL 1 STP @ 4999.75"), ignoredSide, ignoredPrice),
                 QStringLiteral("a limit submit parses; market and stop orders are not limits"));
    double moved = 0.0;
    // The order number 7 comes before the price in the text and must not be taken for it.
    report.check(parseMovePriceText(QStringLiteral("move #7 -> 5000.50 (chart)"), moved) && nearlyEqual(moved, 5000.5),
                 QStringLiteral("a move's new price parses"));

    // Only the move fits a buy at 5000: the first submit has another price, the third event is a
    // sell and the last is another product. The move's text names no side, so it matches on
    // product and price.
    QList<RecordedOrderEvent> log{
        {kFillF - 60000, kOrderSubmitEventType, QStringLiteral("ESZ6"), QStringLiteral("BUY 1 @ 5000.25")},
        {kFillF - 40000, kOrderModifyEventType, QStringLiteral("ESZ6"), QStringLiteral("move #3 -> 5000.00 (dom)")},
        {kFillF - 30000, kOrderSubmitEventType, QStringLiteral("ESZ6"), QStringLiteral("SELL 1 @ 5000.00")},
        {kFillF - 20000, kOrderSubmitEventType, QStringLiteral("NQZ6"), QStringLiteral("BUY 1 @ 5000.00")},
    };
    const FillPoint joined{kFillF, 5000.00, 1};
    const OrderIntentMatch match = findOrderIntent(joined, es, kEsTick, log);
    report.check(match.found && match.matches == 1 && match.eventMs == kFillF - 40000,
                 QStringLiteral("a buy at 5000 joined the queue at the move to 5000 (not the sell, not NQ)"));
    // This order is for 2 and the fill for 1, yet it still counts as a candidate, so the size does
    // not settle which order was filled.
    log.append({kFillF - 10000, kOrderSubmitEventType, es, QStringLiteral("BUY 2 @ 5000.00")});
    report.check(findOrderIntent(joined, es, kEsTick, log).matches == 2,
                 QStringLiteral("two orders that could be it are ambiguous"));

    BookSnapshot depth;
    depth.bids = {{5000.00, 312}, {4999.75, 90}, {4999.50, 40}};
    depth.asks = {{5000.25, 55}, {5000.50, 80}};
    const auto ahead = [&](bool buyer, double at, const BookSnapshot& book) {
        return queueAheadAtPrice(buyer, at, book, kEsTick);
    };
    report.check(nearlyEqual(ahead(true, 5000.00, depth), 312) && nearlyEqual(ahead(true, 4999.75, depth), 90),
                 QStringLiteral("joining a bid level puts its whole displayed size ahead"));
    // A buy at 5000.25 meets the best ask and would trade at once. 4998 lies below the deepest
    // recorded bid of 4999.50, where the size is unknown; answering 0 would claim an empty queue.
    report.check(isNaN(ahead(true, 5000.25, depth)) && isNaN(ahead(true, 4998.00, depth)),
                 QStringLiteral("a marketable limit has no queue; a price beyond the recorded depth is unknown"));
    report.check(nearlyEqual(ahead(false, 5000.50, depth), 80) && nearlyEqual(ahead(false, 5000.25, depth), 55),
                 QStringLiteral("sells queue on the ask side"));
    // With the best bid now 4999.75, a buy at 5000 stands alone at the front and still below the
    // ask. 4999.50 lies between two recorded bids, so its absence means no size there and the
    // answer is 0, not NaN.
    BookSnapshot thinner = depth;
    thinner.bids = {{4999.75, 90}, {4999.25, 12}};
    report.check(nearlyEqual(ahead(true, 5000.00, thinner), 0) && nearlyEqual(ahead(true, 4999.50, thinner), 0),
                 QStringLiteral("improving the best bid, or an empty level inside the depth, is nobody ahead"));
    return finishQualityMode(report, "PASSED", out);
}

int runExitEfficiencyChecks(std::FILE* out)
{
    CheckReporter report(QStringLiteral("exitefftest"), out);
    const auto stats = [](const QList<JournalTrade>& trades) { return exitEfficiency(trades, {}); };

    const ExitEfficiency empty = stats({});
    report.check(empty.graded == 0, QStringLiteral("empty book -> nothing graded"));
    report.check(isNaN(empty.efficiency()), QStringLiteral("empty book -> NaN, not 0%"));
    report.check(isNaN(empty.medianEfficiency), QStringLiteral("empty book -> NaN median"));

    // The trade made 100 dollars but its excursions are 0 because none were captured. Grading it
    // would report a made-up efficiency.
    const ExitEfficiency imported = stats({exitTrade(0, 0, 100, 100, "sierra-fills")});
    report.check(imported.imported == 1, QStringLiteral("imported -> noCapture"));
    report.check(imported.graded == 0, QStringLiteral("imported -> never graded"));
    report.check(isNaN(imported.efficiency()), QStringLiteral("imported-only book -> NaN (no fabricated 0%)"));

    // Has a source text too, so a non-empty source alone must not mark a trade as imported.
    const ExitEfficiency theoretical = stats({exitTrade(200, -20, 100, 100, "SIM_THEO")});
    report.check(theoretical.imported == 0 && theoretical.graded == 1, QStringLiteral("SIM_THEO is not an import"));

    // A trade that was never ahead has no peak to measure against. It is counted apart, so a loss
    // does not appear as a giveback of 90 percent or more, the bucket at index 5.
    const ExitEfficiency noPeak = stats({exitTrade(0, -300, -250, -260)});
    report.check(noPeak.neverFavorable == 1 && noPeak.graded == 0, QStringLiteral("no peak -> noPeak"));
    report.check(noPeak.givebackBuckets[5] == 0, QStringLiteral("no peak -> not bucketed at 90%+"));
    report.check(isNaN(noPeak.efficiency()), QStringLiteral("no peak -> NaN"));

    const ExitEfficiency perfect = stats({exitTrade(200, -10, 200, 200)});
    report.check(perfect.graded == 1, QStringLiteral("perfect exit graded"));
    report.check(nearlyEqual(perfect.efficiency(), 1.0), QStringLiteral("perfect exit = 100%"));
    report.check(perfect.givebackBuckets[0] == 1, QStringLiteral("perfect exit -> <10% giveback bucket"));
    report.check(nearlyEqual(perfect.leftOnTable(), 0.0), QStringLiteral("perfect exit leaves $0"));
    report.check(nearlyEqual(perfect.heatSum, 10.0), QStringLiteral("heat = |mae|"));

    // Giving back 50 of 200 is exactly 25 percent, and the boundary belongs to the upper bucket,
    // at index 2.
    const ExitEfficiency giveback = stats({exitTrade(200, -40, 150, 150)});
    report.check(giveback.givebackBuckets[2] == 1, QStringLiteral("25% giveback -> 25-50 bucket"));
    report.check(nearlyEqual(giveback.leftOnTable(), 50.0), QStringLiteral("$50 left on the table"));

    // The recorded peak is 0 but the trade closed 300 ahead, so the close itself has to count as a
    // peak. This separates it from the trade that was never ahead and keeps the ratio from passing
    // 1.
    const ExitEfficiency aboveMfe = stats({exitTrade(0, -5, 300, 300)});
    report.check(aboveMfe.graded == 1 && aboveMfe.neverFavorable == 0, QStringLiteral("close-above-mfe still grades"));
    report.check(aboveMfe.efficiency() <= 1.000000001, QStringLiteral("efficiency never exceeds 100%"));

    // The exits kept 300 of 1200 dollars, so the weighted figure is 0.25. The single ratios are 1,
    // 1 and 0.1, which gives a median of 1; the large trade moves the first figure and not the
    // second.
    const ExitEfficiency trio =
        stats({exitTrade(100, -10, 100, 100), exitTrade(100, -10, 100, 100), exitTrade(1000, -50, 100, 100)});
    report.check(trio.graded == 3, QStringLiteral("three graded"));
    report.check(nearlyEqual(trio.efficiency(), 0.25), QStringLiteral("efficiency is dollar-weighted (25%)"));
    report.check(nearlyEqual(trio.medianEfficiency, 1.0), QStringLiteral("median is per-trade"));
    report.check(nearlyEqual(trio.leftOnTable(), 900.0), QStringLiteral("$900 left on table"));
    report.check(trio.points.size() == 3, QStringLiteral("one scatter point per graded trade"));

    const ExitEfficiency untagged = stats({exitTrade(200, -10, 150, 150)});
    report.check(untagged.points.size() == 1 && !untagged.points.first().color.isValid(),
                 QStringLiteral("untagged point has no color"));
    return finishQualityMode(report, "ALL PASS", out);
}

int runLevelExpectancyChecks(std::FILE* out)
{
    CheckReporter report(QStringLiteral("levelsexpect"), out);
    constexpr int kToleranceTicks = 3;
    // Against the level at 5000 the first trade is one tick away and the second exactly on it. The
    // third is 200 ticks off, far beyond the tolerance of 3, and the fourth is on the level but
    // still open. That leaves 100 - 50 = 50 dollars over two trades.
    const QList<JournalTrade> trades{levelTrade("ES", 5000.25, 100, 2), levelTrade("ES", 5000, -50, -1),
                                     levelTrade("ES", 5050, 999, 5), levelTrade("ES", 5000, 500, 3, true)};
    const LevelsBySymbol levels{{QStringLiteral("ES"), {5000.0}}};
    const LevelExpectancy atLevel = levelExpectancy(trades, levels, kToleranceTicks);
    report.check(atLevel.count == 2, QStringLiteral("only the 2 at-level closed trades count"));
    report.check(nearlyEqual(atLevel.sumNet, 50.0), QStringLiteral("sumNet = 100 + (-50)"));
    report.check(nearlyEqual(atLevel.expectancy(), 25.0), QStringLiteral("expectancy = 50/2 = $25"));
    report.check(atLevel.wins == 1 && atLevel.losses == 1, QStringLiteral("1 win / 1 loss"));
    report.check(atLevel.rCount == 2 && nearlyEqual(atLevel.avgR(), 0.5), QStringLiteral("avgR = (2-1)/2"));
    // The trade carries a dated contract code while the level is stored under ES. Its R multiple
    // is NaN, which must not keep it from being counted.
    const QList<JournalTrade> contract{levelTrade("ESM6", 5000, 10, kJournalNaN)};
    report.check(levelExpectancy(contract, levels, kToleranceTicks).count == 1,
                 QStringLiteral("contract trade matches root-symbol level"));
    // The same trades with no levels at all: the average over zero trades has to be NaN, since 0
    // would read as a measured break-even.
    const LevelExpectancy unscored = levelExpectancy(trades, LevelsBySymbol{}, kToleranceTicks);
    report.check(unscored.count == 0 && isNaN(unscored.expectancy()),
                 QStringLiteral("no scored levels -> NaN (honest dashes)"));
    return finishQualityMode(report, "ALL PASS", out);
}

} // namespace veltrane
