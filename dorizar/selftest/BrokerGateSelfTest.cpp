#include "selftest/BrokerGateSelfTest.h"

#include "journal/JournalRecords.h"
#include "journal/TradeProvenance.h"
#include "marketdata/CommissionSchedule.h"
#include "marketdata/Symbols.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "shell/OrderRoute.h"
#include "shell/PositionBook.h"
#include "zorevav/BracketTicks.h"
#include "zorevav/OrderEntryWindow.h"
#include "zorevav/PositionsModel.h"

#include <QComboBox>
#include <QDoubleSpinBox>

namespace veltrane {

namespace brokergatemode {
namespace {

bool namesTheSession(const QString& reason)
{
    return reason.contains(QLatin1String("Rithmic"), Qt::CaseInsensitive) || reason.contains(QLatin1String("FIX"));
}

void routeNotice(CheckReporter& r, const OrderRouteRule& describeOrderRoute)
{
    using Route = OrderRoute;
    const Route none = describeOrderRoute(false, false, false);
    r.check(!none.live && none.canBracket, QStringLiteral("no broker: ticket routes paper, brackets stay ON"));
    r.check(none.bracketReason.isEmpty() && none.entryReason.isEmpty(),
            QStringLiteral("no broker: nothing to explain away"));
    const Route fix = describeOrderRoute(false, false, true);
    r.check(fix.live && fix.routesEntries, QStringLiteral("FIX online: the ticket IS the live route"));
    r.check(!fix.canBracket, QStringLiteral("FIX online: brackets OFF (NewOrderSingle carries no leg)"));
    r.check(!fix.bracketReason.isEmpty(), QStringLiteral("FIX online: the trader is TOLD why brackets are off"));
    const Route futures = describeOrderRoute(true, true, false);
    r.check(futures.live && !futures.routesEntries, QStringLiteral("futures session online: ticket does not route entries"));
    r.check(!futures.entryReason.isEmpty(), QStringLiteral("futures session online: Submit carries a real reason"));
    r.check(futures.canBracket, QStringLiteral("futures session CAN bracket (submitBracket exists)"));
    const Route anonymous = describeOrderRoute(true, false, false);
    r.check(!anonymous.live, QStringLiteral("online without routing identity is not a live route"));
    r.check(!namesTheSession(fix.bracketReason) && !namesTheSession(fix.entryReason)
                && !namesTheSession(futures.bracketReason) && !namesTheSession(futures.entryReason),
            QStringLiteral("route reasons never name the broker session"));
}

void bracketTicks(CheckReporter& r)
{
    struct Case {
        double price, entry, tick;
        bool isLong, isTarget;
        int ticks;
        const char* label;
    };
    const Case cases[] = {
        {5002.5, 5000, 0.25, true, true, 10, "long target 5002.50 → 10 ticks"},
        {4998, 5000, 0.25, true, false, 8, "long stop 4998.00 → 8 ticks"},
        {4998, 5000, 0.25, false, true, 8, "short target BELOW entry → 8 ticks"},
        {5002.5, 5000, 0.25, false, false, 10, "short stop ABOVE entry → 10 ticks"},
        {4998, 5000, 0.25, true, true, 0, "long target BELOW entry is refused (0)"},
        {5002.5, 5000, 0.25, true, false, 0, "long stop ABOVE entry is refused (0)"},
        {5002.5, 0, 0.25, true, true, 0, "no entry reference is refused (0)"},
        {5002.5, 5000, 0, true, true, 0, "no tick grid is refused (0)"},
        {5000.1, 5000, 0.25, true, true, 0, "sub-tick offset is refused (0), never rounded up"},
    };
    for (const Case& c : cases)
        r.check(bracketDistanceTicks(c.price, c.entry, c.tick, c.isLong, c.isTarget) == c.ticks,
                QString::fromUtf8(c.label));
}

void orderTicket(CheckReporter& r)
{
    OrderEntryWindow ticket;
    r.check(ticket.bracketFieldsEnabled(), QStringLiteral("ticket starts with bracket fields ENABLED (paper)"));
    ticket.takeProfitBox()->setValue(5010);
    ticket.stopLossBox()->setValue(4990);
    ticket.setRoute(false, QStringLiteral("test reason"));
    r.check(!ticket.bracketFieldsEnabled(), QStringLiteral("unsupported route DISABLES the bracket fields on the widget"));
    int submitted = 0;
    int brackets = 0;
    QObject::connect(&ticket, &OrderEntryWindow::orderSubmitted,
                     [&submitted, &brackets](const QString&, const QString&, int, double, double, const QString&,
                                             const QString&, double tpPrice, double slPrice) {
                         ++submitted;
                         if (tpPrice > 0 || slPrice > 0)
                             ++brackets;
                     });
    ticket.symbolBox()->setEditText(QStringLiteral("ES"));
    ticket.limitBox()->setValue(5000);
    ticket.onPlaceOrder();
    // The order itself still goes out, only without its legs.
    r.check(submitted == 1 && brackets == 0, QStringLiteral("disabled bracket fields emit no bracket"));
    ticket.setRoute(true, QString());
    r.check(ticket.bracketFieldsEnabled(), QStringLiteral("route that CAN bracket gives the fields back"));
}

void liveFillBook(CheckReporter& r)
{
    LiveFillBook book;
    const QString es = QStringLiteral("ES");
    applyFillToBook(&book, es, true, 2, 5000);
    r.check(book.value(es).qty == 2, QStringLiteral("live BUY 2 opens +2"));
    applyFillToBook(&book, es, true, 2, 5002);
    r.check(book.value(es).qty == 4, QStringLiteral("live scale-in nets +4"));
    r.check(nearlyEqual(book.value(es).avgPrice, 5001), QStringLiteral("live scale-in weights the average (5001)"));
    applyFillToBook(&book, es, false, 4, 5003);
    r.check(!book.contains(es), QStringLiteral("flat live position is removed from the book"));
    const QString nq = QStringLiteral("NQ");
    LiveBookEntry owned;
    owned.qty = 3;
    owned.avgPrice = 5000;
    owned.brokerOwned = true;
    book.insert(nq, owned);
    applyFillToBook(&book, nq, true, 3, 5000);
    r.check(book.value(nq).qty == 3, QStringLiteral("broker-owned symbol is NOT double-counted from fills"));
    const QString cl = QStringLiteral("CL");
    applyFillToBook(&book, cl, true, 0, 70);
    applyFillToBook(&book, cl, true, 1, 0);
    r.check(!book.contains(cl), QStringLiteral("zero qty / zero price is not a fill"));
}

void positionsTable(CheckReporter& r)
{
    const QString es = QStringLiteral("ES");
    const QString nq = QStringLiteral("NQ");
    {
        PositionsModel model;
        model.applyFill(es, QStringLiteral("BUY"), 1, 5000, 50);
        model.applyBrokerPosition(nq, 2, 18000, 20, true, -425);
        r.check(model.rowCount() == 2, QStringLiteral("live broker position appears in the positions book"));
        r.check(model.liveQty(nq) == 2, QStringLiteral("risk gates can read the live qty"));
        r.check(nearlyEqual(model.totalOpenPnl(), -425), QStringLiteral("aggregate open P&L carries the broker-reported number"));
        model.markRow(model.rowForSymbol(nq), 18100);
        r.check(nearlyEqual(model.totalOpenPnl(), 3575), QStringLiteral("broker P&L is the ANCHOR; the tape marks it forward"));
        model.applyBrokerPosition(nq, 2, 18000, 20, true, 3500);
        r.check(nearlyEqual(model.totalOpenPnl(), 3500),
                QStringLiteral("a fresh broker push re-anchors (no double-counted drift)"));
        model.markRow(model.rowForSymbol(nq), 18100);
        r.check(nearlyEqual(model.totalOpenPnl(), 3500),
                QStringLiteral("re-anchored row does not drift on a tick at the same mark"));
        r.check(model.applyBrokerPosition(es, 4, 5010, 50, true, 999) == -2,
                QStringLiteral("live snapshot REFUSES to overwrite a paper row (-2)"));
        r.check(model.liveQty(es) == 1, QStringLiteral("the paper row survives the refused overwrite"));
        r.check(nearlyEqual(model.paperOpenPnl(), 0), QStringLiteral("paper-only aggregate excludes the broker row"));
        model.applyBrokerPosition(nq, 0, 0, 20, false, 0);
        r.check(model.rowCount() == 1 && model.liveQty(es) == 1,
                QStringLiteral("flat at the broker drops the live row, keeps the paper row"));
    }
    PositionsModel model;
    PositionRow row;
    row.symbol = es;
    row.quantity = 2;
    row.averagePrice = 5000;
    row.pointValue = 50;
    model.resetRows({row});
    const QModelIndex pnl = model.index(0, PositionsModel::PnlColumn);
    r.check(model.data(pnl, Qt::DisplayRole).toString() == QStringLiteral("—"),
            QStringLiteral("unmarked position shows a dash, not -$500,000"));
    r.check(!model.data(pnl, PositionsModel::SortValueRole).isValid(),
            QStringLiteral("unmarked P&L is an INVALID raw value, not a 0"));
    r.check(nearlyEqual(model.totalOpenPnl(), 0), QStringLiteral("an unmarked row contributes nothing to the aggregate"));
    model.markRow(0, 5002);
    r.check(nearlyEqual(model.totalOpenPnl(), 200), QStringLiteral("the first real mark prices it (2 pt x 2 x $50)"));
}

JournalFill fill(int qty, double price, FeeSource source)
{
    JournalFill f;
    f.qty = qty;
    f.price = price;
    f.feeSource = int32_t(source);
    return f;
}

JournalTrade tradeOf(QList<JournalFill> entries, QList<JournalFill> exits)
{
    JournalTrade trade;
    trade.entryFills = std::move(entries);
    trade.exitFills = std::move(exits);
    trade.refreshFeeProvenance();
    return trade;
}

void commissions(CheckReporter& r)
{
    const CommissionSchedule schedule =
        parseCommissionSchedule(QStringLiteral("ES = 2.50\n# a comment\nNQ:3\nbogus\nCL = -1\n"));
    r.check(nearlyEqual(schedule.value(QStringLiteral("ES"), -1), 2.5), QStringLiteral("schedule parses 'ES = 2.50'"));
    r.check(nearlyEqual(schedule.value(QStringLiteral("NQ"), -1), 3), QStringLiteral("schedule accepts the ':' separator"));
    r.check(!schedule.contains(QStringLiteral("BOGUS")), QStringLiteral("a malformed line is DROPPED, never guessed"));
    r.check(!schedule.contains(QStringLiteral("CL")), QStringLiteral("a negative rate is DROPPED, never coerced"));
    r.check(stripFuturesMonthCode(QStringLiteral("ESZ5")) == QLatin1String("ES"), QStringLiteral("ESZ5 resolves to ES"));
    r.check(stripFuturesMonthCode(QStringLiteral("ESL")) == QLatin1String("ESL"),
            QStringLiteral("the ticker ESL does NOT inherit the ES rate"));

    const auto fee = [&schedule](const char* symbol, int qty, bool reported, double value) {
        return commissionForFill(QString::fromLatin1(symbol), qty, reported, value, schedule);
    };
    const FillCommission reported = fee("ES", 2, true, -5.1);
    r.check(nearlyEqual(reported.amount, 5.1) && reported.source == CommissionSource::Reported,
            QStringLiteral("broker-reported fee wins and is taken as a magnitude"));
    const FillCommission free = fee("ES", 1, true, 0);
    r.check(nearlyEqual(free.amount, 0) && free.source == CommissionSource::Reported,
            QStringLiteral("a REPORTED zero stays Reported (commission-free is real)"));
    const FillCommission scheduled = fee("ESZ5", 3, false, 0);
    r.check(nearlyEqual(scheduled.amount, 7.5) && scheduled.source == CommissionSource::Estimated,
            QStringLiteral("unreported fee falls back to 3 x 2.50 from the schedule"));
    const FillCommission unknown = fee("ZZZ", 1, false, 0);
    r.check(nearlyEqual(unknown.amount, 0) && unknown.source == CommissionSource::Unknown,
            QStringLiteral("unconfigured + unreported records 0 marked UNKNOWN"));

    const JournalTrade estimated =
        tradeOf({fill(1, 5000, FeeSource::Estimated)}, {fill(-1, 5010, FeeSource::Reported)});
    r.check(estimated.feesEstimated && !estimated.feesMissing,
            QStringLiteral("a part-estimated trade is flagged estimated, not unknown"));
    const JournalTrade missing = tradeOf({fill(1, 5000, FeeSource::None)}, {fill(-1, 5010, FeeSource::Reported)});
    r.check(missing.feesMissing, QStringLiteral("a no-fee-data fill flags the trade unknown"));
    const JournalTrade allReported = tradeOf({}, {fill(-1, 5010, FeeSource::Reported)});
    r.check(!allReported.feesEstimated && !allReported.feesMissing,
            QStringLiteral("an all-broker-reported trade has nothing to disclose"));
    r.check(commissionProvenanceNote({allReported}).isEmpty(),
            QStringLiteral("fee-honesty label is EMPTY when every fee is reported"));
    const QString unknownNote = commissionProvenanceNote({missing});
    r.check(unknownNote.contains(QLatin1String("gross")), QStringLiteral("unknown fees are disclosed as 'those nets are gross'"));
    r.check(!unknownNote.contains(QLatin1String("free"), Qt::CaseInsensitive),
            QStringLiteral("the card never calls an unknown commission 'free'"));
    r.check(commissionProvenanceNote({estimated}).contains(QLatin1String("estimated")),
            QStringLiteral("estimated fees are disclosed as estimated"));
}

} // namespace
} // namespace brokergatemode

int brokerGateSelfTest(QCoreApplication* app, const QString& selectorValue, std::FILE* out)
{
    return brokerGateSelfTest(app, &describeOrderRoute, selectorValue, out);
}

int brokerGateSelfTest(QCoreApplication* app, const OrderRouteRule& describeOrderRoute, const QString& selectorValue,
                       std::FILE* out)
{
    using namespace brokergatemode;
    // The ticket reads the journal's clip sizes and writes its form settings: the harness's
    // own folder and a store thrown away afterwards.
    enterHarnessSandbox(app, QStringLiteral("brokergate"));
    const TemporarySettingsSandbox settings;
    CheckReporter report(QStringLiteral("brokergate"), out);
    report.appendLinesToFileNamedBy(selectorValue);
    routeNotice(report, describeOrderRoute);
    bracketTicks(report);
    orderTicket(report);
    liveFillBook(report);
    positionsTable(report);
    commissions(report);
    std::fprintf(out, "brokergate: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
