/*
 * Walks the funded-evaluation rules through five scripted accounts, each with its own EvalRun, and
 * compares the state after chosen steps with hand-worked dollar figures. Every scenario feeds
 * sessions, fills and marks in order, with a last argument that rises by one per event, so a step
 * inserted early shifts the figures of all that follow. The scenarios share only the
 * CheckReporter, whose failure count becomes the return value. The figures assume a $50,000 start,
 * a five-contract cap, a $1,000 daily loss limit and a $2,000 trailing drawdown.
 */
#include "selftest/EvalRulesMode.h"

#include "replay/EvalRun.h"
#include "selftest/CheckReporter.h"

namespace veltrane {

namespace {

// Dollars per point per contract: two contracts moving 4 points make 2 x 4 x 50 = $400.
constexpr double kEvalPointValue = 50.0;
constexpr double kEvalMoneyTolerance = 1e-6;


bool evalMoney(double value, double expected)
{
    return nearlyEqual(value, expected, kEvalMoneyTolerance);
}

// A buy probe; the refusal text lands in `reason`.
bool evalBuyAllowed(const EvalRun& run, int qty, int workingBuys = 0, QString* reason = nullptr)
{
    QString why;
    // The position is not passed in, since the run knows it from its fills; only the proposed size
    // and the working orders come from the caller.
    const bool allowed = run.orderBlockReason(true, qty, workingBuys, 0, &why);
    if (reason)
        *reason = why;
    return allowed;
}

// One account taken through gain, reversal, daily lockout and finally failure. The second session
// starts from the balance and floor the first one left, so the two cannot be checked separately.
void evalRunA(CheckReporter& report, const EvalAccountRules& preset)
{
    EvalRun run(preset, kEvalPointValue);
    QString reason;
    report.check(!evalBuyAllowed(run, 1, 0, &reason) && reason.contains(QLatin1String("Between")),
                 QStringLiteral("no orders between sessions"));
    run.beginSession(QStringLiteral("2026-09-14"), 1);
    const bool fiveAllowed = evalBuyAllowed(run, 5);
    // Four new contracts plus two working buys make six, one over the cap, while five with nothing
    // working just fit.
    report.check(fiveAllowed && !evalBuyAllowed(run, 4, 2, &reason) && reason.contains(QLatin1String("Max 5")),
                 QStringLiteral("the cap counts working orders on the same side"));
    run.onFill(true, 2, 7000, 10);
    run.onMark(7004, 11);
    report.check(evalMoney(run.openPnl(), 400) && evalMoney(run.equity(), 50400),
                 QStringLiteral("2 ES up 4 points = +$400 open"));
    // Selling 3 against a long 2 closes both at +5 points, 2 x 5 x 50 = $500, and leaves one short
    // from 7005.
    run.onFill(false, 3, 7005, 12);
    report.check(run.position() == -1 && evalMoney(run.balance(), 50500),
                 QStringLiteral("a reversal books the closed 2 and opens the rest at the fill"));
    report.check(evalMoney(run.drawdownFloor(), 48500), QStringLiteral("the floor trails the intraday high water (50,500 - 2,000)"));
    // The short is 26 points under water, -$1,300, which with the $500 already booked makes -$800
    // on the day.
    run.onMark(7031, 13);
    report.check(run.status() == EvalStatus::Running && !run.dayStopped(), QStringLiteral("-$800 on the day is inside the limit"));
    // Now the short loses $1,500, so the day stands at -$1,000 and equity at $49,000. That is
    // still above the $48,500 floor, which keeps the daily stop apart from a failed run.
    run.onMark(7035, 14);
    report.check(run.dayStopped() && run.flattenRequested() && run.status() == EvalStatus::Running,
                 QStringLiteral("-$1,000 on the day ends the day, not the run"));
    run.clearFlattenRequest();
    // Buying one back at 7035 flattens the short, so the refusal tested next comes from the daily
    // lock and not from an open position.
    run.onFill(true, 1, 7035, 15);
    report.check(!evalBuyAllowed(run, 1, 0, &reason) && reason.contains(QLatin1String("Daily loss")),
                 QStringLiteral("no more orders that session"));
    run.endSession(16);
    report.check(run.days().size() == 1 && evalMoney(run.days().first().dayPnl, -1000) && run.days().first().hitDailyLimit,
                 QStringLiteral("the day closes at -$1,000, locked out"));
    run.beginSession(QStringLiteral("2026-09-15"), 17);
    report.check(evalBuyAllowed(run, 1), QStringLiteral("the next session trades again"));
    run.onFill(true, 1, 7000, 18);
    // Thirty points against one contract take $1,500 off $49,000; equity of $47,500 is below the
    // $48,500 floor carried over from the first session.
    run.onMark(6970, 19);
    report.check(run.status() == EvalStatus::Failed && run.resultText().contains(QLatin1String("Trailing drawdown"))
                     && run.flattenRequested(),
                 QStringLiteral("equity through the trailing floor fails the run"));
}

void evalRunB(CheckReporter& report, const EvalAccountRules& preset)
{
    EvalRun run(preset, kEvalPointValue);
    run.beginSession(QStringLiteral("2026-09-14"), 1);
    run.onFill(true, 5, 7000, 2);
    // Equity reaches 50,000 + 5 x 30 x 50 = $57,500. Trailing by $2,000 would give $55,500, but
    // the floor is held at the starting $50,000.
    run.onMark(7030, 3);
    report.check(evalMoney(run.drawdownFloor(), 50000), QStringLiteral("the floor stops at the starting balance"));
    run.onFill(false, 5, 7030, 4);
    run.endSession(5);
    report.check(run.status() == EvalStatus::Running && run.targetReached(),
                 QStringLiteral("target hit on day 1 is not a pass before the minimum days"));
    run.beginSession(QStringLiteral("2026-09-15"), 6);
    // A one-point round trip is enough to make this a traded day; the verdict is read only after
    // the session is closed.
    run.onFill(true, 1, 7000, 7);
    run.onFill(false, 1, 7001, 8);
    run.endSession(9);
    report.check(run.status() == EvalStatus::Passed && run.daysTraded() == 2,
                 QStringLiteral("a traded second day with the target held passes"));
}

void evalRunC(CheckReporter& report, const EvalAccountRules& preset)
{
    EvalAccountRules rules = preset;
    // The preset is copied so that switching to end-of-day trailing and two sessions leaves the
    // other scenarios untouched.
    rules.trailingIntraday = false;
    rules.sessions = 2;
    EvalRun run(rules, kEvalPointValue);
    run.beginSession(QStringLiteral("2026-09-14"), 1);
    run.onFill(true, 1, 7000, 2);
    // Equity peaks at $51,500 here, yet the floor must stay at 50,000 - 2,000 until the session
    // ends.
    run.onMark(7030, 3);
    report.check(evalMoney(run.drawdownFloor(), 48000), QStringLiteral("end-of-day trailing ignores the intraday high"));
    run.onFill(false, 1, 7020, 4);
    run.endSession(5);
    report.check(evalMoney(run.drawdownFloor(), 49000), QStringLiteral("it moves at the close (51,000 - 2,000)"));
    // An untraded session still uses up the second and last one, leaving the run $1,000 up against
    // a $3,000 target.
    run.beginSession(QStringLiteral("2026-09-15"), 6);
    run.endSession(7);
    report.check(run.status() == EvalStatus::Ended && run.resultText().contains(QLatin1String("+$1,000 of +$3,000")),
                 QStringLiteral("out of sessions short of the target ends the run and says how far (got '%1')")
                     .arg(run.resultText()));
}

void evalRunD(CheckReporter& report, const EvalAccountRules& preset)
{
    EvalRun run(preset, kEvalPointValue);
    run.beginSession(QStringLiteral("2026-09-14"), 1);
    run.onFill(true, 2, 7000, 2);
    // Two contracts losing 10 points book exactly -$1,000. The position is already zero, yet a
    // flatten is still requested so that working orders go too.
    run.onFill(false, 2, 6990, 3);
    report.check(run.dayStopped() && run.position() == 0 && run.flattenRequested(),
                 QStringLiteral("a lock by the closing fill still clears the book"));
    // The request is cleared first, so the next check can pass only if the late fill raises it
    // anew.
    run.clearFlattenRequest();
    run.onFill(true, 1, 6995, 4);
    report.check(run.flattenRequested(), QStringLiteral("a fill after the lock is closed again"));
}

void evalRunE(CheckReporter& report, const EvalAccountRules& preset)
{
    EvalAccountRules rules = preset;
    // Zero means no trailing rule. Read as a distance of zero, it would put the floor at $50,000
    // and the $500 loss below would fail the run.
    rules.trailingDrawdown = 0;
    EvalRun run(rules, kEvalPointValue);
    run.beginSession(QStringLiteral("2026-09-14"), 1);
    run.onMark(7000, 2);
    run.onFill(true, 1, 7000, 3);
    run.onMark(6990, 4);
    report.check(!run.hasTrailingDrawdown() && run.status() == EvalStatus::Running,
                 QStringLiteral("no trailing drawdown never fails on a floor"));
}

} // namespace

EvalAccountRules evalPreset50k()
{
    const QList<EvalAccountRules> presets = evalAccountPresets();
    // An empty preset list gives default rules instead of reading a first element that is not
    // there.
    return presets.isEmpty() ? EvalAccountRules{} : presets.first();
}

int runEvalRulesChecks(std::FILE* out)
{
    return runEvalRulesChecks(evalPreset50k(), out);
}

int runEvalRulesChecks(const EvalAccountRules& preset, std::FILE* out)
{
    CheckReporter report(QStringLiteral("evalgym"), out);
    evalRunA(report, preset);
    evalRunB(report, preset);
    evalRunC(report, preset);
    evalRunD(report, preset);
    evalRunE(report, preset);
    std::fprintf(out, "evalgym: %s (%d failure(s))\n", report.failures() ? "FAILED" : "PASSED", report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
