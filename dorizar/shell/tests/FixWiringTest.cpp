// The main window's handling of the FIX session's reports, driven by emitting the
// session's own signals: rows move in the shell's order registry whether or not the
// orders panel exists, fills reach the live book and the journal, rejects end or restore
// the pending states.

#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
#include "fix/BrokerConfig.h"
#include "fix/FixSession.h"
#include "journal/TradeStore.h"
#include "services/KeychainBackend.h"
#include "shell/DefaultFixConfig.h"
#include "shell/OrderRegistry.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellOrderHelpers.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"
#include "zorevav/OrdersWindow.h"

#include "AuthTestSupport.h"
#include "ShellTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

// The default row and the default report share this id, so the two meet without being told to. The
// cancel and replace ids used below embed it, as in "cxl-veltrane-000001-7", and one cancel case
// has nothing else to find the row by.
constexpr char kOrderId[] = "veltrane-000001";

// The arguments of executionReport that the tests vary. The cases fill it by position, so the
// field order matters: {kOrderId, {}, '1', '1', 2, 5000, 5001, 1} means 2 lots filled in total at
// an average of 5000, the last of them 1 lot at 5001. Figures left out stay 0, which stands for a
// report that does not give them.
struct Report {
    QByteArray clOrdId = kOrderId;
    QByteArray origClOrdId;
    char execType = '0';
    char ordStatus = '0';
    double cumQty = 0;
    double avgPx = 0;
    double lastPx = 0;
    double lastQty = 0;
};

// Holds a shell with a session that is not asked to connect; the tests emit the session's signals
// themselves and look at what the shell made of them. The usual path is addRow(), then
// emitReport(), which returns once the fill is booked, then reads of the registry, the live book,
// the journal, the sounds and the squawk. The sound engine and the trade store are process-wide,
// so SetUp clears them before the shell is built.
class FixWiringTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SoundEngine::instance().clearRaisedEvents();
        TradeStore::instance().clearTradesForTests();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->orderState->inBackgroundProbe = [] { return false; };
        shell->promptState->runModalBox = [this](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // This returns from the lambda only: the test is marked as failed but runs on, and no
            // format is recorded for that widget.
            ASSERT_NE(box, nullptr);
            boxFormats.push_back(box->textFormat());
            widget->deleteLater();
        };
        shell->setupFixSession(FixSessionConfig{}, false);
        // A plain pointer to the session of the current shell. A test that builds another shell
        // has to renew it or go through shell->fixSession.
        session = shell->fixSession;
    }

    void TearDown() override
    {
        shell.reset();
        ShellFixture::TearDown();
    }

    // By default the row looks like an order just sent and not yet acknowledged. Its quantity of 3
    // is what the reports fill against: a cumulative 2 leaves it partly filled, 3 completes it.
    void addRow(const QString& id = QString::fromUtf8(kOrderId), uint8_t status = OrdersModel::PendingNew)
    {
        OrderRow row;
        row.orderId = id;
        row.symbol = QStringLiteral("ESZ5");
        row.side = 0;
        row.status = status;
        row.quantity = 3;
        row.limitPrice = 5000;
        orderRegistry(shell.get()).append(row);
    }

    void emitReport(const Report& r, const FixExecutionFacts& facts = {})
    {
        // The shell's directly connected handlers run inside this emit, but booking goes on after
        // it. Without the settling below, the live book and the journal could be read too early.
        emit session->executionReport(r.clOrdId, r.origClOrdId, r.execType, r.ordStatus, r.cumQty, r.avgPx, r.lastPx,
                                      r.lastQty, false, 0.0, facts);
        // A fill is booked in turn: the journal's commit, then the live book's save.
        settleLiveFills(shell.get());
    }

    // Null once the order has left the registry. Look the row up again after each report instead
    // of keeping the pointer, as a report can remove or rekey it.
    const OrderRow* row(const QString& id = QString::fromUtf8(kOrderId)) const
    {
        return orderRegistry(shell.get()).find(id);
    }
    int liveQty() const { return shell->liveFillBook.value(QStringLiteral("ESZ5")).qty; }
    static bool played(SoundEvent event) { return SoundEngine::instance().raisedEvents().contains(event); }
    // The fill lines the squawk says of what is queued.
    static QStringList spokenFills(testing_support::SquawkTestRig& squawk)
    {
        QStringList fills;
        for (const QString& line : squawk.drain()) {
            if (testing_support::isFillCallout(line))
                fills.append(line);
        }
        return fills;
    }
    QString statusLine() const { return shell->statusBar()->currentMessage(); }

    std::unique_ptr<MainShellWindow> shell;
    FixSession* session = nullptr;
    std::vector<Qt::TextFormat> boxFormats;
};

TEST_F(FixWiringTest, ExecutionReportsMoveTheRowAndRecordFillsWithoutAnOrdersPanel)
{
    struct Case {
        const char* name;
        Report report;
        std::optional<SoundEvent> cue;
        std::optional<uint8_t> rowStatus;  // nullopt: the row is gone
        int liveQty;                       // recorded in the live book
        int spokenQty;                     // 0: nothing spoken
        double spokenPrice;
    };
    // The booked and the spoken quantity differ on purpose. In the ExecType 2 full fill the last
    // lot is 1 and the cumulative 3: the live book takes the 1 lot reported, while the squawk
    // names the finished order, 3 at the average 5000.5 and not at the last price 5001. Partial
    // fills are booked but not spoken. A final report with LastQty 0 still ends the row and plays
    // the fill sound, yet books and speaks nothing.
    const Case cases[] = {
        {"new: working", {kOrderId, {}, '0', '0'}, SoundEvent::order_working, OrdersModel::Working, 0, 0, 0},
        {"partial fill (ExecType 1)", {kOrderId, {}, '1', '1', 2, 5000, 5000, 2}, SoundEvent::order_partial,
         OrdersModel::Partial, 2, 0, 0},
        {"full fill (ExecType 2)", {kOrderId, {}, '2', '2', 3, 5000.5, 5001, 1}, SoundEvent::order_fill, std::nullopt,
         1, 3, 5000.5},
        {"FIX 4.4 partial fill (ExecType F)", {kOrderId, {}, 'F', '1', 2, 5000, 5000, 2}, SoundEvent::order_partial,
         OrdersModel::Partial, 2, 0, 0},
        {"FIX 4.4 full fill (ExecType F)", {kOrderId, {}, 'F', '2', 3, 5000.25, 5000.5, 3}, SoundEvent::order_fill,
         std::nullopt, 3, 3, 5000.25},
        {"trade without quantity (ExecType F, LastQty 0)", {kOrderId, {}, 'F', '0'}, std::nullopt, OrdersModel::Working,
         0, 0, 0},
        {"fill report without a quantity", {kOrderId, {}, '2', '2', 3, 5000, 5000, 0}, SoundEvent::order_fill,
         std::nullopt, 0, 0, 0},
        {"cancelled", {kOrderId, {}, '4', '4'}, SoundEvent::order_cancel, std::nullopt, 0, 0, 0},
        {"pending cancel status: the row waits for the cancel", {kOrderId, {}, '6', '6'}, std::nullopt,
         OrdersModel::PendingCancel, 0, 0, 0},
        {"pending new status: nothing at all", {kOrderId, {}, 'A', 'A'}, std::nullopt, OrdersModel::PendingNew, 0, 0,
         0},
    };
    QTemporaryDir books;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // Each case starts flat: the live book and the orders the case before it saved are
        // not read back.
        shell->liveFillBook.clear();
        testing_support::forgetStoredBrokerOrders();
        // The case names differ, so no case writes to the book file of another.
        shell->orderState->liveFillBookPath = books.filePath(QString::fromUtf8(c.name));
        shell->orderState->inBackgroundProbe = [] { return false; };
        shell->setupFixSession(FixSessionConfig{}, false);
        // The assignment of the new shell destroyed the old one, so the pointer from the previous
        // pass must not be used again.
        session = shell->fixSession;
        SoundEngine::instance().clearRaisedEvents();
        testing_support::SquawkTestRig squawk;
        // The premise of the test: with no orders panel there is only the registry to carry the
        // row.
        ASSERT_EQ(shell->tradeDockState->ordersWindow, nullptr);
        addRow();

        emitReport(c.report);

        // The whole list is compared, so a second sound or a wrong one fails as well as a missing
        // one.
        if (c.cue)
            EXPECT_EQ(SoundEngine::instance().raisedEvents(), QList<SoundEvent>{*c.cue});
        else
            EXPECT_TRUE(SoundEngine::instance().raisedEvents().isEmpty());
        if (c.rowStatus) {
            ASSERT_NE(row(), nullptr);
            EXPECT_EQ(row()->status, *c.rowStatus);
        } else {
            EXPECT_EQ(row(), nullptr);
        }
        EXPECT_EQ(liveQty(), c.liveQty);
        const QStringList spoken = spokenFills(squawk);
        if (c.spokenQty == 0) {
            EXPECT_TRUE(spoken.isEmpty()) << spoken.join(u'|').toStdString();
        } else {
            ASSERT_EQ(spoken.size(), 1);
            // Only the end of the line is fixed; the words before it are left open.
            EXPECT_TRUE(spoken[0].endsWith(QStringLiteral(" the S and P, %1 at %2.")
                                               .arg(spokenCount(c.spokenQty), spokenPrice(c.spokenPrice, 0.25))))
                << spoken[0].toStdString();
        }
    }
}

TEST_F(FixWiringTest, PartialFillIsJournaledUnderTheLiveBookWithTheAskedPrice)
{
    addRow();
    emitReport({kOrderId, {}, 'F', '1', 2, 5000, 5000, 2});

    TradeFilter filter;
    // Two of three lots bought and none sold leave the trade open, and the filter would otherwise
    // pass over it.
    filter.includeOpen = true;
    const QList<JournalTrade> trades = TradeStore::instance().trades(filter);
    ASSERT_EQ(trades.size(), 1);
    EXPECT_EQ(trades[0].symbol, QStringLiteral("ESZ5"));
    EXPECT_EQ(trades[0].account, QStringLiteral("LIVE"));
}

// Fill reports as a broker may send them again or late: every lot reaches the live book
// and the journal once, by the order's cumulative figures.
TEST_F(FixWiringTest, RepeatedAndStaleFillReportsAreBookedOnce)
{
    struct Step {
        const char* name;
        Report report;
        int liveQty;  // the live book after the report
    };
    // A report books its own quantity, but no more than the cumulative has moved since the last
    // one. The cumulative goes 0 to 1 and books 1, stays at 1 and books none, goes to 2 and books
    // 1. The late report with 1 is below the 2 already seen and books none. The last claims 2
    // lots, but 2 to 3 is a move of 1, so 1 is booked.
    const Step steps[] = {
        {"first partial", {kOrderId, {}, 'F', '1', 1, 5000, 5000, 1}, 1},
        {"the same report again", {kOrderId, {}, 'F', '1', 1, 5000, 5000, 1}, 1},
        {"second partial", {kOrderId, {}, 'F', '1', 2, 5000.5, 5001, 1}, 2},
        {"the first partial arriving late", {kOrderId, {}, 'F', '1', 1, 5000, 5000, 1}, 2},
        {"the last lot, claiming more than the cumulative moved", {kOrderId, {}, 'F', '2', 3, 5001, 5002, 2}, 3},
    };
    addRow();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        emitReport(step.report);
        EXPECT_EQ(liveQty(), step.liveQty);
    }
    TradeFilter filter;
    filter.includeOpen = true;
    const QList<JournalTrade> trades = TradeStore::instance().trades(filter);
    ASSERT_EQ(trades.size(), 1);
    // The fills are listed one by one because a sum of 3 would also come from lots merged into one
    // fill.
    QList<int> journaled;
    for (const JournalFill& fill : trades[0].entryFills)
        journaled.append(fill.qty);
    EXPECT_EQ(journaled, (QList<int>{1, 1, 1})) << "one journal fill per lot";
    EXPECT_EQ(shell->orderState->fillClips.size(), 0) << "a finished order is forgotten";

    // The per-order figures are gone by now, so they cannot stop a repeat; what stops it is that
    // the id no longer names an order in the registry.
    emitReport({kOrderId, {}, 'F', '2', 3, 5001, 5002, 1});
    EXPECT_EQ(liveQty(), 3) << "a repeated final report finds no order";
}

TEST_F(FixWiringTest, AReplacedOrderKeepsWhatFilledBeforeUnderItsNewId)
{
    addRow(QString::fromUtf8(kOrderId), OrdersModel::Working);
    emitReport({kOrderId, {}, 'F', '1', 1, 5000, 5000, 1});
    ASSERT_EQ(liveQty(), 1);
    // Puts the order in the state of a modify that was sent and not yet answered. The new terms
    // are stored under the old id, since that is the id the answer gives as its original.
    orderRegistry(shell.get()).updateOrder(QString::fromUtf8(kOrderId), OrdersModel::PendingModify, -1, 0);
    shell->pendingModifies.insert(QString::fromUtf8(kOrderId), {3, 4990, 0});
    const QByteArray replaceId = "rep-veltrane-000001-2";

    // The replace answer carries the earlier fill in its cumulative of 1. The count already booked
    // has to move to the new id with the order; if it started again from 0, the next report, also
    // with cumulative 1, would book that lot a second time.
    emitReport({replaceId, kOrderId, '5', '1', 1, 5000});
    emitReport({replaceId, {}, 'F', '1', 1, 5000, 5000, 1});
    EXPECT_EQ(liveQty(), 1) << "the pre-replace fill, reported again under the new id, is not booked twice";

    // The cumulative goes from 1 to 3, so 2 lots are added to the 1 held. The average fits the
    // whole order across the replace: (1 x 5000 + 2 x 4990) / 3 = 4993.33.
    emitReport({replaceId, {}, 'F', '2', 3, 4993.3333333333, 4990, 2});
    EXPECT_EQ(liveQty(), 3);
    EXPECT_EQ(shell->orderState->fillClips.size(), 0);
}

// Without cumulative figures a report cannot be checked; it is booked by its own quantity.
TEST_F(FixWiringTest, AFillReportWithoutCumulativeFiguresIsBookedByItsQuantity)
{
    addRow();
    // The two reports are identical, and both count. With a cumulative of 1 the second would be
    // dropped as a repeat, but a cumulative of 0 gives nothing to compare, so a broker that leaves
    // it out and sends a fill again has it booked twice.
    emitReport({kOrderId, {}, 'F', '1', 0, 0, 5000, 1});
    emitReport({kOrderId, {}, 'F', '1', 0, 0, 5000, 1});
    EXPECT_EQ(liveQty(), 2);
}

TEST_F(FixWiringTest, OrdersPanelMirrorsTheRegistryWhenOpenedLaterAndAfterItsSnapshotReloads)
{
    addRow();
    emitReport({kOrderId, {}, '0', '0'});
    // The panel is built after the order was acknowledged, so its row can only come from what the
    // registry holds when it is mirrored, not from the report itself.
    auto* panel = new OrdersWindow(shell.get());
    shell->tradeDockState->ordersWindow = panel;
    mirrorOrdersPanel(shell.get(), panel);
    OrdersModel& model = *panel->model();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.row(0).status, OrdersModel::Working);

    // The reload replaces the model's rows with the snapshot's, which does not have the broker
    // orders. They must be put back from the registry, or a working order would vanish from view
    // while still live.
    panel->onOrdersIngested();  // reloads from the (empty) orders snapshot
    ASSERT_EQ(model.rowCount(), 1) << "broker orders come back after the panel's own reload";

    emitReport({kOrderId, {}, 'F', '1', 1, 5000, 5000, 1});
    EXPECT_EQ(model.row(0).status, OrdersModel::Partial);
    EXPECT_DOUBLE_EQ(model.row(0).filled, 1);
    // The cumulative reaches the order's 3 lots, so the finished order leaves the panel as it
    // leaves the registry.
    emitReport({kOrderId, {}, 'F', '2', 3, 5000, 5000, 2});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(FixWiringTest, ReplacedAnswerReachesItsRowAppliesThePendingModifyAndRekeysIt)
{
    addRow(QString::fromUtf8(kOrderId), OrdersModel::Working);
    orderRegistry(shell.get()).updateOrder(QString::fromUtf8(kOrderId), OrdersModel::PendingModify, -1, 0);
    // The entry is keyed by the id the order had when the modify was asked for, and must be there
    // before the answer comes.
    shell->pendingModifies.insert(QString::fromUtf8(kOrderId), {2, 4990, 0});
    const QByteArray replaceId = "rep-veltrane-000001-2";

    // The answer itself names no new quantity or price. The terms checked below, 2 instead of 3
    // and 4990 instead of 5000, can therefore only come from the pending entry.
    emitReport({replaceId, kOrderId, '5', '0'});

    EXPECT_EQ(row(), nullptr) << "the order is known by the replace request's id now";
    const OrderRow* replaced = row(QString::fromUtf8(replaceId));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->status, OrdersModel::Working);
    EXPECT_DOUBLE_EQ(replaced->quantity, 2);
    EXPECT_DOUBLE_EQ(replaced->limitPrice, 4990);
    EXPECT_TRUE(shell->pendingModifies.isEmpty());

    // Two lots complete the order only because the modify cut it from 3 to 2, so the row's removal
    // also confirms the new quantity.
    emitReport({replaceId, {}, 'F', '2', 2, 4990, 4990, 2});
    EXPECT_EQ(liveQty(), 2) << "a fill of the replaced order is recorded";
    EXPECT_EQ(row(QString::fromUtf8(replaceId)), nullptr);
}

TEST_F(FixWiringTest, CancelAnswerNamedByItsOwnIdReachesTheOriginalRow)
{
    struct Case {
        const char* name;
        QByteArray origClOrdId;
    };
    // In the second case the report has no OrigClOrdID, and no cancel was sent from here that
    // could link the two ids. The row is reached through the order id inside the text of the
    // request id.
    const Case cases[] = {{"OrigClOrdID given", kOrderId}, {"only the request id", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addRow(QString::fromUtf8(kOrderId), OrdersModel::PendingCancel);
        emitReport({"cxl-veltrane-000001-7", c.origClOrdId, '4', '4'});
        EXPECT_EQ(row(), nullptr);
    }
}

TEST_F(FixWiringTest, RejectsEndANewOrderAndPutARefusedCancelOrModifyBackToWorking)
{
    struct Case {
        const char* name;
        uint8_t before;
        bool viaCancelReject;  // 35=9 rather than an ExecType 8 / session Reject
        double filled;
        std::optional<uint8_t> after;  // nullopt: the row is gone
        const char* status;
    };
    // What a reject does depends on the state of the row. A PendingNew order ends. A pending
    // cancel or modify falls back to what the order was: Working with nothing filled, Partial with
    // 1 of 3 filled.
    const Case cases[] = {
        {"new order rejected", OrdersModel::PendingNew, false, 0, std::nullopt,
         "Order rejected for veltrane-000001 — price out of band"},
        {"cancel rejected by a session reject", OrdersModel::PendingCancel, false, 0, OrdersModel::Working,
         "Order rejected for veltrane-000001 — price out of band"},
        {"cancel rejected (35=9)", OrdersModel::PendingCancel, true, 0, OrdersModel::Working,
         "Cancel rejected for veltrane-000001 — price out of band; the order is still working"},
        {"modify rejected (35=9) after a partial fill", OrdersModel::PendingModify, true, 1, OrdersModel::Partial,
         "Modify rejected for veltrane-000001 — price out of band; the order keeps its old terms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the row that the case before may have left, so that the id names just the row added
        // next. On the first pass there is none to end.
        orderRegistry(shell.get()).updateOrder(QString::fromUtf8(kOrderId), OrdersModel::Cancelled, -1, 0);
        addRow(QString::fromUtf8(kOrderId), OrdersModel::Working);
        // The row is added as Working and then moved, the way a request changes an order already
        // in the registry; for PendingModify this also sets the filled quantity of 1 that later
        // decides for Partial.
        orderRegistry(shell.get()).updateOrder(QString::fromUtf8(kOrderId), c.before, c.filled, 0);
        if (c.before == OrdersModel::PendingModify)
            shell->pendingModifies.insert(QString::fromUtf8(kOrderId), {2, 4990, 0});
        SoundEngine::instance().clearRaisedEvents();
        testing_support::SquawkTestRig squawk;

        const QString reason = QStringLiteral("price out of band");
        if (c.viaCancelReject)
            emit session->cancelRejected("cxl-veltrane-000001-9", kOrderId, reason);
        else
            emit session->brokerRejected(kOrderId, reason);

        EXPECT_TRUE(played(SoundEvent::order_reject));
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.status));
        EXPECT_EQ(squawk.drain().value(0), QStringLiteral("Rejected — the S and P."));
        // Refused terms must not stay behind, or a later replace answer for the same order could
        // apply them.
        EXPECT_TRUE(shell->pendingModifies.isEmpty());
        if (c.after) {
            ASSERT_NE(row(), nullptr);
            EXPECT_EQ(row()->status, *c.after);
        } else {
            EXPECT_EQ(row(), nullptr);
        }
    }
}

TEST_F(FixWiringTest, WorkingOrdersProviderReadsTheRegistry)
{
    // Three rows go in and two come out. An order waiting for its cancel is still listed, because
    // the broker may yet fill it; a row without an id is left out, as there is nothing to match it
    // by.
    addRow(QStringLiteral("A-1"), OrdersModel::Working);
    addRow(QStringLiteral("A-2"), OrdersModel::PendingCancel);
    addRow(QString(), OrdersModel::Working);
    const QList<FixSession::LocalWorkingOrder> orders = session->localWorkingOrders();
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0].clOrdId, QByteArray("A-1"));
    EXPECT_EQ(orders[1].clOrdId, QByteArray("A-2"));
    EXPECT_EQ(orders[1].symbol, QStringLiteral("ESZ5"));
    EXPECT_DOUBLE_EQ(orders[1].quantity, 3);
}

TEST_F(FixWiringTest, BrokerTextInBoxesIsNeverReadAsMarkup)
{
    // A QMessageBox left at its default text format guesses, and would render tags like these as
    // rich text. Both routes to a box are tried: the alarm's own text, and a symbol inside a
    // reconciliation report.
    emit session->sessionAlarm(FixSession::ReconcileMismatch, TraderText::shownAsIs(QStringLiteral("<b>broker</b> <img src=x>")));
    FixSession::ReconcileReport report;
    report.ordersAvail = report.ordersCompared = true;
    report.localOnly << FixSession::LocalWorkingOrder{"L-1", QStringLiteral("<i>ES</i>"), 1.0};
    emit session->reconciliationCompleted(report);
    // Boxes may be queued for the event loop instead of opened inside the emit; the second pass
    // handles what the first one posts.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(boxFormats.size(), 2u);
    EXPECT_EQ(boxFormats[0], Qt::PlainText);
    EXPECT_EQ(boxFormats[1], Qt::PlainText);
}

TEST(FixDefaultsTest, TheBuiltInTestBrokerSettings)
{
    const FixSessionConfig config = makeDefaultFixConfig();
    EXPECT_EQ(config.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config.port, 9876);
    EXPECT_EQ(config.senderCompId, QByteArray("VELTRANE"));
    EXPECT_EQ(config.targetCompId, QByteArray("BROKER"));
    EXPECT_EQ(config.heartBtIntSecs, 30);
    EXPECT_EQ(config.reconnectInitialBackoffSecs, 1);
    EXPECT_EQ(config.reconnectMaxBackoffSecs, 60);
    EXPECT_EQ(config.circuitFailures, 3);
    EXPECT_EQ(config.circuitWindowSecs, 300);
    EXPECT_FALSE(config.useTls);
    EXPECT_EQ(config.orderAckTimeoutSecs, 10);
    EXPECT_FALSE(config.reconcileOnLogon);
    EXPECT_EQ(config.reconcileTimeoutSecs, 20);
    // A braced list in a range-for needs one common element type, so a field added here has to be
    // a QString like the others.
    for (const QString& empty : {config.username, config.password, config.sequenceFile, config.tlsCaFile,
                                 config.tlsPeerName, config.brokerAccount, config.positionsClearingDate})
        EXPECT_TRUE(empty.isEmpty());
}

TEST_F(FixWiringTest, StartUpBuildsTheSessionFromBrokerJsonOrHoldsTheTestBroker)
{
    struct Case {
        const char* name;
        const char* brokerJson;  // null: no file
        const char* fixTest;     // VELTRANE_FIX_TEST, null: unset
        bool connects;
        const char* logLine;
        const char* host;
    };
    // The variable matters only when there is no file: unset or 0 holds the test broker without
    // connecting, and 1 connects to it. With a FIX block in the file the session connects even
    // when the variable is 0. A rithmic block changes what is logged about Rithmic and leaves the
    // FIX side as it was.
    const Case cases[] = {
        {"no file, variable unset", nullptr, nullptr, false,
         "FixSession: no broker.json — test-broker config held (host=127.0.0.1 port=9876, auto-connect off)",
         "127.0.0.1"},
        {"no file, variable 0", nullptr, "0", false, "auto-connect off)", "127.0.0.1"},
        {"no file, variable 1", nullptr, "1", true,
         "FixSession: no broker.json — test-broker config held (host=127.0.0.1 port=9876, auto-connect ON via "
         "VELTRANE_FIX_TEST)",
         "127.0.0.1"},
        {"FIX block in the file", R"({"host":"127.0.0.2","port":9})", nullptr, true, "FixSession: config loaded from ",
         "127.0.0.2"},
        {"FIX block in the file, variable 0", R"({"host":"127.0.0.2","port":9})", "0", true,
         "FixSession: config loaded from ", "127.0.0.2"},
        {"FIX and Rithmic blocks",
         R"({"host":"127.0.0.2","port":9,"rithmic":{"system_name":"Rithmic Test","user":"trader","password":"pw",)"
         R"("order_url":"wss://127.0.0.1:1"}})",
         nullptr, true, "FixSession: config loaded from ", "127.0.0.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = brokerConfigPath();
        // A file written by the case before would otherwise turn a "no file" case into a
        // configured one.
        QFile::remove(path);
        if (c.brokerJson) {
            QDir().mkpath(QFileInfo(path).path());
            // The QFile lives only in this block; leaving it closes the file and flushes the text
            // before the shell reads it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.brokerJson);
        }
        if (c.fixTest)
            qputenv("VELTRANE_FIX_TEST", c.fixTest);
        else
            qunsetenv("VELTRANE_FIX_TEST");
        // Taken before the shell is built, so lines logged by its constructor count for this case
        // and those of earlier cases do not.
        const std::size_t logFrom = logText().size();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);

        shell->completeStartup();
        // Unset before the first assertion, because a failing ASSERT leaves the test at once and
        // the variable would stay set for the tests after it.
        qunsetenv("VELTRANE_FIX_TEST");

        ASSERT_NE(shell->fixSession, nullptr);
        EXPECT_EQ(shell->fixSession->config().host, QString::fromUtf8(c.host));
        if (!c.brokerJson) {
            EXPECT_EQ(shell->fixSession->config().port, 9876);
            EXPECT_EQ(shell->fixSession->config().senderCompId, QByteArray("VELTRANE"));
            EXPECT_EQ(shell->fixSession->config().targetCompId, QByteArray("BROKER"));
        }
        // Counts attempts and not connections, so nothing has to be listening at the configured
        // address.
        EXPECT_EQ(shell->fixSession->connectAttempts(), c.connects ? 1 : 0);
        EXPECT_TRUE(logged(c.logLine, logFrom));
        // The line must be there exactly when no connection is tried, so its absence is checked in
        // the connecting cases too.
        EXPECT_EQ(logged("FixSession: constructed without auto-connect (no broker configured)", logFrom), !c.connects);
        const bool rithmicBlock = c.brokerJson && QByteArray(c.brokerJson).contains("rithmic");
        EXPECT_EQ(logged("RithmicSession: no rithmic block in broker.json -- Rithmic surface disabled", logFrom),
                  !rithmicBlock);
        EXPECT_EQ(logged("RithmicSession: integration disabled (ISV approval pending) -- not connecting", logFrom),
                  rithmicBlock);
        EXPECT_TRUE(shell->rithmicSession.isNull()) << "a Rithmic session is never made";
        shell.reset();
    }
}

// A password the keychain holds comes without a wait that holds the window: the session is
// set up, with it, once the keychain answered.
TEST_F(FixWiringTest, StartUpSetsUpTheSessionOnceTheKeychainGaveItsPassword)
{
    const QString path = brokerConfigPath();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"host":"127.0.0.2","port":9,"password_keychain":true})");
    // This QFile lives to the end of the test, so without the close the text could still sit in
    // its buffer when the shell reads the file.
    file.close();
    // Keeps keychain requests unanswered until answer() is called, which lets the test look at the
    // shell in between. It is installed before the new shell is built, so that start-up asks this
    // backend.
    auth_test::HeldKeychain held;
    held.answers.entries[QStringLiteral("fix")] = QStringLiteral("stored-pw");
    setKeychainBackend(&held);
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    const auth_test::ShutOutCounter shutOuts;

    shell->completeStartup();
    // Start-up may ask the keychain for other entries as well, so the job is found by its key and
    // not by its place.
    const auto fixJob = std::find_if(held.held.begin(), held.held.end(),
                                     [](const auth_test::HeldKeychain::Job& job) { return job.key == "fix"; });
    ASSERT_NE(fixJob, held.held.end());
    EXPECT_EQ(shell->fixSession, nullptr) << "set up before the keychain answered";

    // The answer is given by position in the list, hence the iterator turned into an index. The
    // session has to exist as soon as this call returns; no event loop runs before the next check.
    held.answer(std::size_t(fixJob - held.held.begin()));
    ASSERT_NE(shell->fixSession, nullptr);
    EXPECT_EQ(shell->fixSession->config().host, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(shell->fixSession->config().password, QStringLiteral("stored-pw"));
    EXPECT_EQ(shell->fixSession->connectAttempts(), 1);
    // The counter was created before completeStartup(), so it covers both the start-up and the
    // late answer.
    EXPECT_EQ(shutOuts.began, 0);
    // The order matters: the shell goes first, while the backend it asked still exists, then the
    // pointer to the local backend is cleared before that object leaves scope. The file is removed
    // so that a later start-up does not read it.
    shell.reset();
    setKeychainBackend(nullptr);
    QFile::remove(path);
}

} // namespace
} // namespace veltrane
