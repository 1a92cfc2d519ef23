#include "shell/MainShellWindow.h"
#include "shell/ShellChartState.h"
#include "shell/ShellOrderHelpers.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "dom/DomV2Window.h"
#include "fix/FixSession.h"
#include "journal/JournalDb.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "paper/PaperZorevavEngine.h"
#include "RecordedSession.h"
#include "shell/OrderRegistry.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "zorevav/OrdersModel.h"
#include "zorevav/OrdersWindow.h"

#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <optional>

namespace veltrane {
namespace {

const QString kEs = QStringLiteral("ES");
constexpr double kTick = 0.25;

// The shell as the terminal builds it for trading: the stream's sources, the orders
// panel and the main ladder from their creators, the ladder holding a book.
class LadderPaperRoundTripTest : public testing_support::StreamSourcesShellFixture {
protected:
    void SetUp() override
    {
        StreamSourcesShellFixture::SetUp();
        testing_support::journalTestStore();
        testing_support::restartTestRecording();
        giveShellItsSources();
        shell->symbolBus->setSymbol(kEs);
        shell->onAddOrdersPanel();
        shell->onAddDomV2Panel();
        ladder = shell->tradeDockState->domV2Window;
        ASSERT_NE(ladder, nullptr);
        ASSERT_NE(shell->tradeDockState->ordersWindow, nullptr);
        emit client->depthBookReceived(kEs, testing_support::ladderBook(5000.0, kTick));
        testing_support::deliverQueuedCalls();
    }

    // A click on a ladder row: a limit at that price with the ladder's size and bracket.
    void clickRow(bool buy, double price)
    {
        emit ladder->orderClickRequested(ladder->symbol(), buy, ladder->parts().trading.qty(), price,
                                         ladder->parts().trading.tpTicks(), ladder->parts().trading.slTicks(), kTick,
                                         ladder->parts().trading.bracketMode());
        testing_support::landPaperBook(shell->paperEngine);
    }

    // One print through the trade bus's ring, drained as its timer drains it.
    void print(double price)
    {
        tradeBus->publish(kEs, price, 1.0, true, QDateTime::currentMSecsSinceEpoch() * 1000);
        tradeBus->drain();
        testing_support::deliverQueuedCalls();
        testing_support::landPaperBook(shell->paperEngine);
    }

    const OrderRow* panelRow(uint64_t paperId) const
    {
        const OrdersModel* model = shell->tradeDockState->ordersWindow->model();
        const int at = model->rowForOrderId(paperOrderRowId(paperId));
        return at < 0 ? nullptr : &model->row(at);
    }

    DomV2Window* ladder = nullptr;
};

TEST_F(LadderPaperRoundTripTest, ABidRowClickRestsFillsFromPrintsAndClosesIntoAJournalRoundTrip)
{
    testing_support::setLadderArmed(*ladder, true);
    ASSERT_TRUE(ladder->isArmed());
    QSet<int64_t> storedBefore;
    for (const JournalTrade& trade : JournalDb::instance().loadTrades())
        storedBefore.insert(trade.id);

    clickRow(true, 4999.75);

    PaperZorevavEngine* book = shell->paperEngine;
    ASSERT_NE(book, nullptr);
    const QList<PaperOrder> resting = book->ordersFor(kEs);
    ASSERT_EQ(resting.size(), 1);
    const PaperOrder entry = resting.first();
    EXPECT_TRUE(entry.buy);
    EXPECT_EQ(entry.kind, QStringLiteral("LMT"));
    EXPECT_DOUBLE_EQ(entry.price, 4999.75);
    ASSERT_EQ(ladder->parts().orders.workingOrders().size(), 1);
    EXPECT_EQ(ladder->parts().orders.workingOrders().first().id, entry.id);
    const OrderRow* row = panelRow(entry.id);
    ASSERT_NE(row, nullptr) << "the orders panel shows the paper order";
    EXPECT_EQ(row->symbol, kEs);
    EXPECT_EQ(row->side, 0);
    EXPECT_EQ(row->status, OrdersModel::Working);
    EXPECT_DOUBLE_EQ(row->limitPrice, 4999.75);
    EXPECT_DOUBLE_EQ(row->quantity, 1.0);
    const auto* emptyNotice = shell->tradeDockState->ordersWindow->findChild<QLabel*>(QStringLiteral("ordersEmptyState"));
    ASSERT_NE(emptyNotice, nullptr);
    EXPECT_TRUE(emptyNotice->isHidden()) << "the panel no longer says it has no working orders";

    print(5000.25);
    EXPECT_EQ(ladder->parts().orders.position().qty, 0) << "a print above a buy limit fills nothing";
    print(4999.75);
    EXPECT_EQ(ladder->parts().orders.position().qty, 1);
    EXPECT_DOUBLE_EQ(ladder->parts().orders.position().avg, 4999.75);
    EXPECT_TRUE(ladder->parts().orders.workingOrders().isEmpty());
    EXPECT_EQ(panelRow(entry.id), nullptr) << "a filled order leaves the orders panel";

    clickRow(false, 5001.0);
    ASSERT_EQ(book->ordersFor(kEs).size(), 1);
    print(5001.0);
    EXPECT_EQ(ladder->parts().orders.position().qty, 0);
    book->flushState(); // the fills reach the journal once the book holding them is on disk

    QList<JournalTrade> written;
    for (const JournalTrade& trade : JournalDb::instance().loadTrades()) {
        if (!storedBefore.contains(trade.id))
            written.append(trade);
    }
    ASSERT_EQ(written.size(), 1) << "the round trip is written to journal.db";
    EXPECT_TRUE(JournalDb::instance().path().startsWith(testing_support::journalHome().path()));
    const JournalTrade& trip = written.first();
    EXPECT_EQ(trip.account, QStringLiteral("PAPER"));
    EXPECT_EQ(trip.symbol, kEs);
    EXPECT_EQ(trip.direction, 1);
    ASSERT_EQ(trip.entryFills.size(), 1);
    ASSERT_EQ(trip.exitFills.size(), 1);
    EXPECT_DOUBLE_EQ(trip.entryFills.first().price, 4999.75);
    EXPECT_DOUBLE_EQ(trip.exitFills.first().price, 5001.0);
}

TEST_F(LadderPaperRoundTripTest, APaperRowOfTheOrdersPanelCancelsAndMovesOnThePaperBook)
{
    clickRow(true, 4999.0);
    PaperZorevavEngine* book = shell->paperEngine;
    ASSERT_EQ(book->ordersFor(kEs).size(), 1);
    const uint64_t id = book->ordersFor(kEs).first().id;

    shell->orderState->askModifyPrice = [](const QString&, double) { return std::optional<double>(4998.5); };
    emit shell->tradeDockState->ordersWindow->modifyRequested(paperOrderRowId(id));
    EXPECT_DOUBLE_EQ(book->ordersFor(kEs).first().price, 4998.5);
    EXPECT_DOUBLE_EQ(ladder->parts().orders.workingOrders().first().price, 4999.0)
        << "shown once the book holding it is on disk";
    book->flushState();
    ASSERT_NE(panelRow(id), nullptr);
    EXPECT_DOUBLE_EQ(panelRow(id)->limitPrice, 4998.5);
    EXPECT_DOUBLE_EQ(ladder->parts().orders.workingOrders().first().price, 4998.5);

    EXPECT_TRUE(shell->onOrderCancelRequested(paperOrderRowId(id)));
    EXPECT_TRUE(book->ordersFor(kEs).isEmpty());
    book->flushState();
    EXPECT_EQ(panelRow(id), nullptr);
    EXPECT_TRUE(ladder->parts().orders.workingOrders().isEmpty());
    EXPECT_TRUE(orderRegistry(shell.get()).rows().isEmpty()) << "nothing went to a broker";
}

TEST_F(LadderPaperRoundTripTest, PaperRowsComeBackAfterThePanelReloadsItsRows)
{
    clickRow(true, 4999.0);
    const uint64_t id = shell->paperEngine->ordersFor(kEs).first().id;

    shell->tradeDockState->ordersWindow->model()->setOrders({});

    EXPECT_NE(panelRow(id), nullptr);
}

TEST_F(LadderPaperRoundTripTest, ALadderOrderItsFillAndAnAlertShowOnEveryChartOfTheSymbol)
{
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* main = shell->chartCanvas;
    ASSERT_NE(main, nullptr);
    shell->onAddAnotherChartV3();
    ads::CDockWidget* nqDock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    auto* nq = qobject_cast<ChartCanvasV3*>(nqDock->widget());
    auto* extra = qobject_cast<ChartCanvasV3*>(shell->extraPanels.first().window.data());
    ASSERT_TRUE(extra && nq);
    ASSERT_EQ(extra->symbol(), kEs);
    shell->onAddChartGridPanel();
    shell->chartState->chartGridPanel->setGridLayout(0);
    shell->chartState->chartGridPanel->setCellSymbols({kEs});
    ASSERT_EQ(shell->chartState->chartGridPanel->cells().size(), 1);
    ChartCanvasV3* cell = shell->chartState->chartGridPanel->cells().first();
    // Bars around the ladder's prices, so the main chart draws the order in its plot.
    QJsonArray bars;
    const qint64 lastMs = QDateTime::currentMSecsSinceEpoch() / 60'000 * 60'000;
    for (int i = 59; i >= 0; --i)
        bars.append(QJsonObject{{"time", double(lastMs - i * 60'000)}, {"open", 5000.0}, {"high", 5001.5},
                                {"low", 4998.5}, {"close", 5000.0}, {"volume", 10.0}});
    SnapshotStore::instance().ingestHistory(kEs, storeTimeframeKey(main->parts().identity.timeframe),
                                            QJsonDocument(QJsonObject{{"ohlc", bars}}).toJson());
    shell->resize(1400, 900);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    QCoreApplication::sendPostedEvents();

    clickRow(true, 4999.75);
    const QList<PaperOrder> resting = shell->paperEngine->ordersFor(kEs);
    ASSERT_EQ(resting.size(), 1);
    for (ChartCanvasV3* chart : {main, extra, cell}) {
        ASSERT_EQ(chart->parts().overlays.trading.workingOrders().size(), 1) << chart->symbol().toStdString();
        EXPECT_EQ(chart->parts().overlays.trading.workingOrders().first().id, resting.first().id);
    }
    EXPECT_TRUE(nq->parts().overlays.trading.workingOrders().isEmpty()) << "another market's chart shows none";
    main->resize(900, 500);
    QCoreApplication::sendPostedEvents();
    main->grab();
    ASSERT_EQ(main->parts().overlays.trading.orderTagHits().size(), 1) << "the order's tag is drawn on the main chart";
    EXPECT_EQ(main->parts().overlays.trading.orderTagHits().first().orderId, resting.first().id);

    print(4999.75);
    for (ChartCanvasV3* chart : {main, extra, cell}) {
        EXPECT_TRUE(chart->parts().overlays.trading.workingOrders().isEmpty()) << "filled";
        EXPECT_EQ(chart->parts().overlays.trading.position().qty, 1);
        EXPECT_DOUBLE_EQ(chart->parts().overlays.trading.position().avg, 4999.75);
    }
    EXPECT_EQ(nq->parts().overlays.trading.position().qty, 0);

    ASSERT_TRUE(shell->armPriceAlert(kEs, 5001.0, true));
    for (ChartCanvasV3* chart : {main, extra, cell}) {
        ASSERT_EQ(chart->parts().overlays.trading.alertLines().size(), 1);
        EXPECT_DOUBLE_EQ(chart->parts().overlays.trading.alertLines().first().price, 5001.0);
    }
    EXPECT_TRUE(nq->parts().overlays.trading.alertLines().isEmpty());

    // A chart moved onto the symbol takes its position and alerts at once.
    nq->setSymbol(kEs);
    EXPECT_EQ(nq->parts().overlays.trading.position().qty, 1);
    EXPECT_EQ(nq->parts().overlays.trading.alertLines().size(), 1);
    extra->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(extra->parts().overlays.trading.position().qty, 0);
    EXPECT_TRUE(extra->parts().overlays.trading.alertLines().isEmpty());
}

// -- refusals of ladder and chart entries --

enum class Route { LadderLimit, LadderMarket, LadderStop, ChartLimit, ChartStop };

struct RefusalCase {
    const char* name;
    Route route;
    int qty;                  // the ladder's own quantity for chart orders
    bool locked;
    int maxOrderQty;          // 0: no cap
    int maxPositionQty;       // 0: no cap
    const char* statusText;   // empty: refused without a word
};

class LadderEntryRefusalTest : public testing_support::SkippedStartupShellFixture,
                               public ::testing::WithParamInterface<RefusalCase> {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        ToastManager::instance().setRecorder([this](int, const QString& text) { toasts.append(text); });
        shell->symbolBus->setSymbol(kEs);
        shell->onAddChartCanvasV3Panel();
        shell->onAddDomV2Panel();
        ladder = shell->tradeDockState->domV2Window;
        ASSERT_NE(ladder, nullptr);
        ladder->ingestDepthBook(kEs, testing_support::ladderBook(5000.0, kTick), false);
        testing_support::setLadderArmed(*ladder, true);
        ASSERT_TRUE(ladder->isArmed());
        testing_support::restartTestRecording();
        SoundEngine::instance().clearRaisedEvents();
    }

    void TearDown() override
    {
        ToastManager::instance().setRecorder({});
        SkippedStartupShellFixture::TearDown();
    }

    void place(Route route, int qty)
    {
        switch (route) {
        case Route::LadderLimit:
            emit ladder->orderClickRequested(kEs, true, qty, 4999.75, 8, 4, kTick, 2);
            break;
        case Route::LadderMarket:
            emit ladder->marketOrderRequested(kEs, true, qty, 8, 4, kTick, 0);
            break;
        case Route::LadderStop:
            emit ladder->stopOrderRequested(kEs, true, qty, 5002.0, 8, 4, kTick);
            break;
        case Route::ChartLimit:
        case Route::ChartStop:
            emit shell->chartCanvas->chartOrderRequested(kEs, true, route == Route::ChartStop ? 5002.0 : 4999.75,
                                                         route == Route::ChartStop);
            break;
        }
    }

    QStringList toasts;
    DomV2Window* ladder = nullptr;
};

TEST_P(LadderEntryRefusalTest, IsRefusedBeforeTheBookWithTheReasonOnTheStatusLine)
{
    const RefusalCase& c = GetParam();
    // A chart order trades the ladder's size, chosen before the caps were lowered.
    ASSERT_TRUE(ladder->hotkeyQtyPreset(c.qty == 3 ? 3 : 1));
    ASSERT_EQ(ladder->parts().trading.qty(), std::max(c.qty, 1));
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("risk/max_order_qty"), c.maxOrderQty);
    settings.setValue(QStringLiteral("risk/max_position_qty"), c.maxPositionQty);
    // The guard's own flag: the ladder stays armed, so the chart's route reaches the guard.
    shell->riskLocked = c.locked;
    if (c.maxPositionQty > 0)
        testing_support::holdPaperPosition(*shell->ensurePaperEngine(), kEs, 1, 5000.0);
    shell->statusBar()->clearMessage();
    testing_support::restartTestRecording();
    SoundEngine::instance().clearRaisedEvents();
    toasts.clear();

    place(c.route, c.qty);

    const QList<PaperOrder> resting = shell->ensurePaperEngine()->ordersFor(kEs);
    EXPECT_TRUE(resting.isEmpty()) << resting.size() << " order(s) reached the book";
    EXPECT_TRUE(testing_support::recordedEvents().isEmpty()) << "nothing is logged as submitted";
    EXPECT_TRUE(SoundEngine::instance().raisedEvents().isEmpty()) << "a refusal plays no submit cue";
    const QString status = shell->statusBar()->currentMessage();
    const QString expected = QString::fromUtf8(c.statusText);
    if (expected.isEmpty()) {
        EXPECT_TRUE(status.isEmpty()) << status.toStdString();
        EXPECT_TRUE(toasts.isEmpty());
    } else {
        EXPECT_EQ(status, expected);
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_TRUE(toasts.first().endsWith(expected)) << toasts.first().toStdString();
    }
}

constexpr char kLockedOrder[] = "Ladder order refused — daily loss limit hit. Exits, cancels and F2 flatten stay "
                                "available; trading unlocks at the 18:00-ET session.";
constexpr char kLockedStop[] = "Ladder stop refused — daily loss limit hit. Exits, cancels and F2 flatten stay "
                               "available; trading unlocks at the 18:00-ET session.";
constexpr char kOverOrderCap[] = "Order of 3 refused — max order size is 2 (Settings → Risk).";
constexpr char kOverPositionCap[] = "Position would reach 4 ES — max position is 2 (Settings → Risk).";

INSTANTIATE_TEST_SUITE_P(
    Routes, LadderEntryRefusalTest,
    ::testing::Values(RefusalCase{"LockedLadderLimit", Route::LadderLimit, 1, true, 0, 0, kLockedOrder},
                      RefusalCase{"LockedLadderMarket", Route::LadderMarket, 1, true, 0, 0, kLockedOrder},
                      RefusalCase{"LockedLadderStop", Route::LadderStop, 1, true, 0, 0, kLockedStop},
                      RefusalCase{"LockedChartLimit", Route::ChartLimit, 1, true, 0, 0, kLockedOrder},
                      RefusalCase{"LockedChartStop", Route::ChartStop, 1, true, 0, 0, kLockedStop},
                      RefusalCase{"OverOrderCapLadderLimit", Route::LadderLimit, 3, false, 2, 0, kOverOrderCap},
                      RefusalCase{"OverOrderCapLadderMarket", Route::LadderMarket, 3, false, 2, 0, kOverOrderCap},
                      RefusalCase{"OverOrderCapLadderStop", Route::LadderStop, 3, false, 2, 0, kOverOrderCap},
                      RefusalCase{"OverOrderCapChartLimit", Route::ChartLimit, 3, false, 2, 0, kOverOrderCap},
                      RefusalCase{"OverOrderCapChartStop", Route::ChartStop, 3, false, 2, 0, kOverOrderCap},
                      RefusalCase{"OverPositionCapLadderLimit", Route::LadderLimit, 3, false, 0, 2, kOverPositionCap},
                      RefusalCase{"OverPositionCapChartStop", Route::ChartStop, 3, false, 0, 2, kOverPositionCap},
                      RefusalCase{"QuantityZeroLadderLimit", Route::LadderLimit, 0, false, 0, 0, ""},
                      RefusalCase{"QuantityZeroLadderMarket", Route::LadderMarket, 0, false, 0, 0, ""},
                      RefusalCase{"QuantityZeroLadderStop", Route::LadderStop, 0, false, 0, 0, ""}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Under the lockout the refusal reads in the language shown: its title, its reason and the
// order it names.
TEST_F(LadderEntryRefusalTest, ALockedLadderOrderIsRefusedInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* title;
        const char* reason;
    } cases[] = {
        {"de", "RISIKO GESPERRT",
         "Leiter-Order abgelehnt — Tagesverlustlimit erreicht. Ausstiege, Stornos und F2-Glattstellen bleiben möglich; "
         "der Handel wird zur 18:00-ET-Session entsperrt."},
        {"ja", "リスクロック中",
         "ラダー注文 は拒否されました — 日次損失上限に到達。決済・取消・F2 の全決済は引き続き使えます。取引は 18:00 ET "
         "のセッションで解除されます。"},
        {"ar", "المخاطر مقفلة",
         "رُفض أمر السلّم — بلغ حد الخسارة اليومية. تبقى عمليات الخروج والإلغاء والتسييل بـ F2 متاحة؛ يُفتح التداول مع جلسة "
         "18:00 بتوقيت ET."},
    };
    shell->riskLocked = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        shell->statusBar()->clearMessage();
        toasts.clear();
        place(Route::LadderLimit, 1);
        EXPECT_TRUE(shell->ensurePaperEngine()->ordersFor(kEs).isEmpty());
        EXPECT_EQ(shell->statusBar()->currentMessage().toStdString(), c.reason);
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts.first().toStdString(), std::string(c.title) + " — " + c.reason);
    }
}

TEST_F(LadderEntryRefusalTest, WhileALiveBrokerIsOnlineLadderAndChartEntriesAreRefusedWithTheNotice)
{
    const QString notice = QStringLiteral(
        "Live broker connected — ladder live routing is the next phase; paper trading is disabled meanwhile.");
    shell->setupFixSession(FixSessionConfig{}, false);
    emit shell->fixSession->stateChanged(FixSession::Online);
    ASSERT_TRUE(shell->liveBrokerOnline());

    for (const Route route : {Route::LadderLimit, Route::LadderMarket, Route::LadderStop, Route::ChartLimit}) {
        SCOPED_TRACE(int(route));
        shell->statusBar()->clearMessage();
        testing_support::restartTestRecording();
        SoundEngine::instance().clearRaisedEvents();
        toasts.clear();

        place(route, 1);

        EXPECT_TRUE(shell->ensurePaperEngine()->ordersFor(kEs).isEmpty());
        EXPECT_EQ(toasts, QStringList{QStringLiteral("Ladder — ") + notice});
        EXPECT_EQ(shell->statusBar()->currentMessage(), notice);
        EXPECT_TRUE(testing_support::recordedEvents().isEmpty());
        EXPECT_TRUE(SoundEngine::instance().raisedEvents().isEmpty());
    }
}

TEST_F(LadderEntryRefusalTest, ABookThatRefusesALadderOrderIsReportedNotDropped)
{
    // Half a tick under a last of 0.004 would be a fill below zero: the book refuses it.
    // Its master record came and named no tick: cents, its kind's default.
    InstrumentCatalogue::instance().noteRecordMissing(QStringLiteral("PENNY"));
    testing_support::givePaperLast(*shell->ensurePaperEngine(), QStringLiteral("PENNY"), 0.004);
    shell->statusBar()->clearMessage();
    testing_support::restartTestRecording();

    emit ladder->marketOrderRequested(QStringLiteral("PENNY"), false, 1, 0, 0, kTick, 0);

    EXPECT_EQ(shell->paperEngine->positionFor(QStringLiteral("PENNY")).qty, 0);
    EXPECT_TRUE(shell->statusBar()->currentMessage().startsWith(QStringLiteral("Order NOT placed")))
        << shell->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(testing_support::recordedEvents().isEmpty());
}

} // namespace
} // namespace veltrane
