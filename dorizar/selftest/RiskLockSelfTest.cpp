#include "selftest/RiskLockSelfTest.h"

#include "dom/DomV2Window.h"
#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "journal/JournalRecords.h"
#include "paper/AutoDuza.h"
#include "paper/PaperOrder.h"
#include "paper/PaperZorevavEngine.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "shell/MainShellWindow.h"
#include "shell/PositionBook.h"

#include <QApplication>
#include <QDateTime>
#include <QTimeZone>

#include <memory>

namespace veltrane {

namespace risklockmode {
namespace {

QDate tradeDateAt(const TradeDateRule& newYorkTradeDate, const QTimeZone& newYork, int month, int day, int hour,
                  int minute)
{
    return newYorkTradeDate(QDateTime(QDate(2026, month, day), QTime(hour, minute), newYork));
}

// Returns whether the New York zone was there to test with.
bool tradeDayBoundary(CheckReporter& r, const TradeDateRule& newYorkTradeDate)
{
    const QTimeZone newYork("America/New_York");
    if (!newYork.isValid()) {
        r.check(true, QStringLiteral("trade day: NY zone unavailable — fallback path (skip)"));
        return false;
    }
    const QDate before = tradeDateAt(newYorkTradeDate, newYork, 3, 10, 17, 59);
    const QDate after = tradeDateAt(newYorkTradeDate, newYork, 3, 10, 18, 1);
    r.check(before == QDate(2026, 3, 10), QStringLiteral("trade day: 17:59 ET stays today"));
    r.check(after == QDate(2026, 3, 11), QStringLiteral("trade day: 18:01 ET rolls to tomorrow"));
    r.check(tradeDateAt(newYorkTradeDate, newYork, 3, 8, 18, 0) == QDate(2026, 3, 9),
            QStringLiteral("trade day: DST-day 18:00 ET rolls (wall-clock edge)"));
    r.check(after != before, QStringLiteral("trade day: across-18:00 pair unlocks"));
    return true;
}

void realizedFilter(CheckReporter& r)
{
    const TradeFilter filter = excludeSimTradeFilter();
    r.check(filter.excludeAccount == QLatin1String("SIM"), QStringLiteral("realized filter excludes drill account SIM"));
    r.check(!filter.includeOpen, QStringLiteral("realized filter counts closed round trips only"));
}

PaperOrder workingOrder(uint64_t id, bool buy, double price)
{
    PaperOrder order;
    order.id = id;
    order.symbol = QStringLiteral("ES");
    order.buy = buy;
    order.qty = 1;
    order.price = price;
    order.kind = QStringLiteral("LMT");
    order.tick = 0.25;
    return order;
}

void lockedLadder(CheckReporter& r)
{
    DomV2Window dom;
    dom.resize(660, 920);
    dom.setSymbol(QStringLiteral("ES"));
    int entries = 0;
    int flattens = 0;
    int cancels = 0;
    QObject::connect(&dom, &DomV2Window::orderClickRequested, [&entries] { ++entries; });
    QObject::connect(&dom, &DomV2Window::marketOrderRequested, [&entries] { ++entries; });
    QObject::connect(&dom, &DomV2Window::flattenRequested, [&flattens] { ++flattens; });
    QObject::connect(&dom, &DomV2Window::cancelOrderRequested, [&cancels] { ++cancels; });

    r.check(!dom.riskLockout(), QStringLiteral("ladder starts unlocked"));
    dom.setRiskLockout(true);
    r.check(dom.riskLockout(), QStringLiteral("setRiskLockout(true) locks"));
    r.check(!dom.isArmed(), QStringLiteral("locked ladder is not armed"));
    const bool bidTaken = dom.hotkeyBuyBid();
    const bool marketTaken = dom.hotkeyMarket(true);
    r.check(!bidTaken && !marketTaken && entries == 0, QStringLiteral("locked ladder refuses keyboard entries (0 emits)"));
    r.check(dom.hotkeyFlatten() && flattens == 1, QStringLiteral("locked ladder still flattens (exit stays open)"));
    dom.setWorkingOrders({workingOrder(11, true, 4990.0), workingOrder(12, false, 5010.0)});
    r.check(dom.hotkeyCancelAll() && cancels == 2, QStringLiteral("locked ladder still cancels all (2 cancel emits)"));
    r.check(entries == 0, QStringLiteral("exits under lock never opened an entry path (still 0)"));
    dom.setRiskLockout(false);
    r.check(!dom.riskLockout(), QStringLiteral("setRiskLockout(false) unlocks"));
}

// The duza's entry goes through the shell's own gate: under the lockout nothing rests.
void duzaUnderLockout(CheckReporter& r, QApplication* app)
{
    EngineHandle engine;
    EventDispatcher dispatcher(app);
    MainShellWindow shell(&engine, &dispatcher);
    shell.engageRiskLockout(-600.0, 500.0, false);
    AutoDuza* duza = shell.ensureAutoDuza();
    PaperZorevavEngine* book = shell.ensurePaperEngine();
    DuzaAction entry;
    entry.kind = DuzaAction::Place;
    entry.buy = true;
    entry.qty = 1;
    entry.entryPx = 6501.0;
    entry.targetPx = 6507.0;
    entry.stopPx = 6488.0;
    duza->executeActions({entry});
    r.check(shell.riskLocked && book->ordersFor(duza->rules().symbol).isEmpty(),
            QStringLiteral("duza order refused under lockout"));
}

} // namespace
} // namespace risklockmode

int riskLockSelfTest(QApplication* app, const QString& selectorValue, std::FILE* out)
{
    return riskLockSelfTest(app, &newYorkTradeDate, selectorValue, out);
}

int riskLockSelfTest(QApplication* app, const TradeDateRule& newYorkTradeDate, const QString& selectorValue,
                     std::FILE* out)
{
    using namespace risklockmode;
    // The shell writes its lockout, the ladder its columns and the duza its state file:
    // all into the harness's own folder and a store thrown away afterwards.
    enterHarnessSandbox(app, QStringLiteral("risklock"));
    const TemporarySettingsSandbox settings;
    CheckReporter report(QStringLiteral("risklock"), out);
    report.appendLinesToFileNamedBy(selectorValue);
    const bool zoned = tradeDayBoundary(report, newYorkTradeDate);
    realizedFilter(report);
    lockedLadder(report);
    // Without a throw-away store the shell would engage the user's own lockout: not run.
    if (settings.isActive())
        duzaUnderLockout(report, app);
    else
        report.check(false, QStringLiteral("duza order refused under lockout"));
    if (zoned)
        report.check(tradeDayStartMs() < QDateTime::currentMSecsSinceEpoch(),
                     QStringLiteral("trade-day start is in the past (realized window is non-empty)"));
    std::fprintf(out, "risklock: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
