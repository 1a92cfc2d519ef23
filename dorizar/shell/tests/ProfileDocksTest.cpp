/*
 * Builds the shell's account, tape, options, journal, TPO and footprint docks and checks how they
 * are placed, filled, fed and retitled, and how a journal trade gets to the chart or the film
 * room. A test acts on the shell by calling its methods, emitting signals of its windows and buses
 * or clicking their buttons, then reads the outcome from the shell's state structs, the windows
 * and the recorded toasts. The snapshot store, trade store and toast manager are singletons that
 * outlive a shell, so state put there has to be set up and removed with care. Table tests that
 * replace the shell must repeat the setup they rely on, such as the toast recorder or the stream
 * sources. Profile windows appear some time after their dock is shown, so tests wait for them.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"

#include "charts/ChartCanvasV3.h"
#include "journal/JournalRecords.h"
#include "journal/JournalWindow.h"
#include "journal/TradeStore.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "panels/framework/TerminalPolish.h"
#include "panels/gamma/OptionsChainWindow.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TimeSalesWindow.h"
#include "profiles/TpoV2Window.h"
#include "shell/ShellChartState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "ui/ToastManager.h"
#include "zorevav/AccountWindow.h"

#include "ShellTestSupport.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

using testing_support::deliverQueuedCalls;

constexpr qint64 kOpenMs = 1'790'000'000'000;
// Ten minutes after the open, so minute bars from open to close, both ends included, number
// 600'000 / 60'000 + 1 = 11.
constexpr qint64 kCloseMs = kOpenMs + 600'000;
constexpr qint64 kMinuteMs = 60'000;

// Keeps the text of recorded toasts, so a test can check the exact wording as well as that nothing
// was said.
class ProfileDocksTest : public testing_support::StreamSourcesShellFixture {
protected:
    void SetUp() override
    {
        StreamSourcesShellFixture::SetUp();
        recordToasts();
    }

    // After the shell, whose build step installs its own recorder.
    void recordToasts()
    {
        // Emptied so that toasts raised while the shell was being built are not counted against
        // the test.
        toasts.clear();
        ToastManager::instance().setRecorder([this](int, const QString& text) { toasts.append(text); });
    }

    void TearDown() override
    {
        // The recorder captures this fixture and the toast manager outlives it, so the recorder is
        // removed before the fixture goes.
        ToastManager::instance().setRecorder({});
        StreamSourcesShellFixture::TearDown();
    }

    // Null when no dock is filed under the key. Most builders leave the filing to their slot, so a
    // dock from such a builder alone is not found here.
    ads::CDockWidget* dock(const char* key) const { return shell->panelState->singletonDocks.value(QLatin1String(key)); }

    // The main chart docked in the centre, laid out once, with minute bars stored and
    // built over [from, to].
    ChartCanvasV3* dockChart(qint64 fromMs, qint64 toMs)
    {
        ads::CDockWidget* chartDock = shell->createChartCanvasV3Dock();
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, chartDock);
        // Shown only once the chart is docked, because the wait below needs a plot that has been
        // given a width.
        showShell();
        ChartCanvasV3* chart = shell->chartCanvas;
        QJsonArray bars;
        // Both ends are included, but bars step from fromMs: when the span is not a whole number
        // of minutes, the last bar lies before toMs.
        for (qint64 ms = fromMs; ms <= toMs; ms += kMinuteMs)
            bars.append(QJsonObject{{"time", double(ms)}, {"open", 5000.0}, {"high", 5001.0}, {"low", 4999.0},
                                    {"close", 5000.0}, {"volume", 10.0}});
        // Stored under the chart's own symbol and timeframe key, since the chart would not look
        // for the bars under another.
        SnapshotStore::instance().ingestHistory(chart->symbol(), storeTimeframeKey(chart->parts().identity.timeframe),
                                                QJsonDocument(QJsonObject{{"ohlc", bars}}).toJson());
        // The chart builds its bars on a worker and lays its plot out when it paints them; a
        // count alone could be met by other bars (its own history asked of the stand-in), so
        // the wait is for these bars, over the whole span.
        const int64_t wanted = (toMs - fromMs) / kMinuteMs + 1;
        // The time of the last stored bar, not toMs. From kOpenMs - 1 to kCloseMs + 1 is 600'002
        // ms, which gives 11 bars, the last at kCloseMs - 1.
        const qint64 lastMs = fromMs + (wanted - 1) * kMinuteMs;
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion cannot be used in a function
        // that returns a value. The zoom is part of the condition, so the chart is already zoomed
        // to the full span when this returns.
        EXPECT_TRUE(testing_support::waitFor([&] {
            return chart->barCount() >= wanted && chart->parts().plotGeometry.width > 1.0f &&
                   chart->zoomToTimeRange(fromMs, lastMs);
        })) << chart->barCount() << " bars, plot " << chart->parts().plotGeometry.width;
        return chart;
    }

    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void showShell()
    {
        shell->resize(1200, 800);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }

    QStringList toasts;
};

// The sign of qty is the side, positive for a buy and negative for a sell; fields not set here
// keep their defaults.
JournalFill fill(qint64 ms, double price, int qty)
{
    JournalFill made;
    made.unixMs = ms;
    made.price = price;
    made.qty = qty;
    return made;
}

// A closed one-lot-per-side ES round trip of 2 contracts, 50 per point.
JournalTrade roundTrip(qint64 id, const char* symbol, int direction)
{
    JournalTrade trade;
    trade.id = id;
    trade.symbol = QString::fromLatin1(symbol);
    trade.direction = direction;
    trade.qtyMax = 2;
    trade.multiplier = 50;
    // A long enters with +2 and leaves with -2; a short, direction -1, enters with -2 and leaves
    // with +2. The prices stay 5000 and 5010 either way.
    trade.entryFills = {fill(kOpenMs, 5000, 2 * direction)};
    trade.exitFills = {fill(kCloseMs, 5010, -2 * direction)};
    // A fixed figure that does not follow from the fills. Its third decimal lets the context lines
    // show rounding: 987.654 is written 987.65.
    trade.netPnl = 987.654;
    trade.openMs = kOpenMs;
    trade.closeMs = kCloseMs;
    // Money for the whole position, not points: 1500 / (2 * 50) is 15 points in favour and -500 /
    // (2 * 50) is 5 against. ShowOnChartDrawsTheTradeOnTheChartedSymbol expects prices worked out
    // this way.
    trade.mfe = 1500;
    trade.mae = -500;
    // Both times are counted from the open, not from the epoch.
    trade.timeToMfeMs = 120'000;
    trade.timeToMaeMs = 30'000;
    return trade;
}

// -- builders --

TEST_F(ProfileDocksTest, BuildersReturnNamedUnplacedDocksThatOnlyHideOnClose)
{
    // One row per builder; translated says whether the dock should carry the i18nEnglish property.
    struct Case {
        const char* name;
        ads::CDockWidget* (MainShellWindow::*build)();
        const char* objectName;
        const char* title;
        bool translated;
    };
    const std::vector<Case> cases = {
        {"account", &MainShellWindow::createAccountDock, "account-panel", "Account", true},
        {"time and sales", &MainShellWindow::createTimeSalesDock, "time-and-sales-panel", "Time & Sales", false},
        {"options chain", &MainShellWindow::createOptionsChainDock, "options-chain-panel", "Options Chain", true},
        {"journal board", &MainShellWindow::createJournalBoardDock, "journal-board-panel", "Journal Board", true},
        {"TPO", &MainShellWindow::createTpoV2Dock, "tpo-v2-panel", "TPO", false},
        {"footprint", &MainShellWindow::createFootprintV2Dock, "footprint-v2-panel", "Footprint", false},
    };
    for (const Case& c : cases) {
        // The builders run one after another on the same shell, so the empty registry checked
        // below also shows that no earlier case has filed its dock.
        ads::CDockWidget* built = (shell.get()->*c.build)();
        ASSERT_NE(built, nullptr) << c.name;
        EXPECT_EQ(built->objectName(), QLatin1String(c.objectName)) << c.name;
        EXPECT_EQ(built->windowTitle(), QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(built->property("i18nEnglish").isValid(), c.translated) << c.name;
        // With this flag the dock would be destroyed when closed and could not be brought back
        // with its content.
        EXPECT_FALSE(built->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose)) << c.name;
        EXPECT_NE(built->widget(), nullptr) << c.name;
        EXPECT_EQ(built->dockAreaWidget(), nullptr) << c.name << ": left unplaced";
        EXPECT_TRUE(shell->panelState->singletonDocks.isEmpty()) << c.name << ": the caller keeps it";
    }
}

TEST_F(ProfileDocksTest, SlotsBuildOncePlaceAndBringTheSameDockBackAfterClose)
{
    struct Case {
        const char* name;
        void (MainShellWindow::*open)();
        const char* key;
    };
    const std::vector<Case> cases = {
        {"account", &MainShellWindow::onAddAccountPanel, "account"},
        {"time and sales", &MainShellWindow::onAddTimeSalesPanel, "timeSales"},
        {"options chain", &MainShellWindow::onAddOptionsChainPanel, "optionsChain"},
        {"journal board", &MainShellWindow::onAddJournalPanel, "journal"},
        {"TPO", &MainShellWindow::onAddTpoV2Panel, "tpoV2"},
        {"footprint", &MainShellWindow::onAddFootprintV2Panel, "footprintV2"},
    };
    for (const Case& c : cases) {
        (shell.get()->*c.open)();
        // A QPointer turns null when its dock is deleted, so the check after reopening can tell a
        // kept dock from a new one at the same address.
        const QPointer<ads::CDockWidget> first = dock(c.key);
        ASSERT_NE(first, nullptr) << c.name;
        EXPECT_NE(first->dockAreaWidget(), nullptr) << c.name << ": docked at home";
        EXPECT_FALSE(first->isClosed()) << c.name;

        // Closed first, so that the second call of the slot has something to bring back and cannot
        // pass by doing nothing.
        first->closeDockWidget();
        ASSERT_TRUE(first->isClosed()) << c.name;
        (shell.get()->*c.open)();
        ASSERT_FALSE(first.isNull()) << c.name << ": closing never deletes";
        EXPECT_EQ(dock(c.key), first.data()) << c.name << ": built once";
        EXPECT_FALSE(first->isClosed()) << c.name << ": brought back";
    }
}

// -- account --

TEST_F(ProfileDocksTest, AccountShowsTheStoredSnapshotAtOnceAndRefreshesOnEachIngest)
{
    // Ingested before the dock is built, so the window can only get these values by reading the
    // store while it is being built.
    ASSERT_TRUE(SnapshotStore::instance().ingestAccount(
        R"({"account":{"id":"DU100","type":"margin","cash_balance":1234.5,"equity":5000}})"));
    ads::CDockWidget* built = shell->createAccountDock();
    AccountWindow* window = shell->panelState->accountWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(built->widget(), window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Account"));
    EXPECT_EQ(window->minimumSize(), QSize(380, 360));
    EXPECT_EQ(window->valueLabel(QStringLiteral("Account ID"))->text(), QStringLiteral("DU100")) << "shown when built";
    EXPECT_EQ(window->valueLabel(QStringLiteral("Cash Balance"))->text(), QStringLiteral("$1,234.50"));

    // The window already exists here, so this value has to arrive through the store's change and
    // not through the build.
    ASSERT_TRUE(SnapshotStore::instance().ingestAccount(R"({"account":{"id":"DU100","equity":5250.25}})"));
    EXPECT_EQ(window->valueLabel(QStringLiteral("Equity"))->text(), QStringLiteral("$5,250.25"));
    // The store outlives the shell, so the account must not remain for later tests.
    SnapshotStore::instance().clear();
}

// -- time and sales --

TEST_F(ProfileDocksTest, TimeSalesStartsOnTheBusSymbolAndTitlesItself)
{
    // windowSymbol is what the tape itself ends up on, which differs from busSymbol in both cases:
    // "nq" is upper-cased and the empty text is not taken over.
    struct Case {
        const char* name;
        const char* busSymbol;
        const char* title;
        const char* windowSymbol;
    };
    const std::vector<Case> cases = {
        {"bus on a symbol", "nq", "Time & Sales · NQ", "NQ"},
        {"empty bus keeps the tape's own default", "", "Time & Sales", "ES"},
    };
    for (const Case& c : cases) {
        // A new shell per case, so that the tape's symbol comes from this build and not from the
        // previous case.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // Set before the build, because the test is about the symbol the tape starts on.
        shell->symbolBus->setSymbol(QString::fromLatin1(c.busSymbol));
        ads::CDockWidget* built = shell->createTimeSalesDock();
        EXPECT_EQ(built->windowTitle(), QString::fromUtf8(c.title)) << c.name;
        ASSERT_NE(shell->marketDockState->timeSalesWindow, nullptr) << c.name;
        EXPECT_EQ(shell->marketDockState->timeSalesWindow->symbol(), QLatin1String(c.windowSymbol)) << c.name;
    }
}

// The tape sets its own row height when built; the polish of a dock opened after start-up
// still gives it the terminal's.
TEST_F(ProfileDocksTest, ATapeOpenedAfterStartUpGetsTheTerminalRowMetrics)
{
    // Installed before the panel is opened, so that the table meets the polish when it is first
    // polished.
    testing_support::ensureTerminalPolishInstalled();
    shell->onAddTimeSalesPanel();
    ASSERT_NE(shell->marketDockState->timeSalesWindow, nullptr);
    auto* table = shell->marketDockState->timeSalesWindow->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    // Polishes the table now; Qt would otherwise put it off until the widget is first shown.
    table->ensurePolished();
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), kTableRowHeightPx);
    EXPECT_EQ(table->verticalHeader()->minimumSectionSize(), kTableMinimumRowHeightPx);
    EXPECT_EQ(table->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
}

TEST_F(ProfileDocksTest, TimeSalesWithoutTheStreamClientTakesNoPrints)
{
    // A plain bus given to the shell without the stream sources, so prints can be emitted although
    // no stream client stands behind them.
    tradeBus = new TradeBus(60, 1024, shell.get());
    shell->tradeBus = tradeBus;
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddTimeSalesPanel();
    TimeSalesWindow* window = shell->marketDockState->timeSalesWindow;
    ASSERT_NE(window, nullptr);

    emit tradeBus->tradesReceived({TradeTick{QStringLiteral("ES"), 5000.25, 1, true, 0}});
    deliverQueuedCalls();
    // Pending prints are pushed into the model before counting, so zero rows means that none was
    // taken and not that one is still waiting.
    window->model()->flushPending();
    EXPECT_EQ(window->model()->rowCount(), 0);
    EXPECT_EQ(window->liveCount(), 0);
    // isHidden() is false unless the widget was hidden explicitly, so the check also holds while a
    // parent is not on screen.
    EXPECT_FALSE(window->emptyOverlay()->isHidden());
}

TEST_F(ProfileDocksTest, TimeSalesDropsPrintsItCannotRead)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    giveShellItsSources();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddTimeSalesPanel();
    TimeSalesWindow* window = shell->marketDockState->timeSalesWindow;
    ASSERT_NE(window, nullptr);

    // Four of the five fail on one field: a NaN price, an infinite price, a NaN size and a
    // negative size. Only the last, 3 at 5000.5, may become a row.
    emit tradeBus->tradesReceived({
        TradeTick{QStringLiteral("ES"), kNaN, 1, true, 0},
        TradeTick{QStringLiteral("ES"), kInf, 1, true, 0},
        TradeTick{QStringLiteral("ES"), 5000, kNaN, true, 0},
        TradeTick{QStringLiteral("ES"), 5000, -2, false, 0},
        TradeTick{QStringLiteral("ES"), 5000.5, 3, false, 0},
    });
    deliverQueuedCalls();
    window->model()->flushPending();
    // Fatal, because print(0) below needs a row to read.
    ASSERT_EQ(window->model()->rowCount(), 1);
    EXPECT_EQ(window->model()->print(0).price, 5000.5);
    EXPECT_EQ(window->liveCount(), 1);
}

// -- journal board --

TEST_F(ProfileDocksTest, JournalBoardTellsTheBrokerStateAndOpensTheFilmRoomForItsRequests)
{
    // Set before the board is built, so that the board has to pick up the broker state at its
    // creation.
    shell->fixOnline = true;
    shell->createJournalBoardDock();
    JournalWindow* window = shell->panelState->journalWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->brokerSessionLive);
    EXPECT_FALSE(window->sourceBanner->text().contains(QStringLiteral("offline")));

    // Emitted by hand, so this covers the way from the window's signals to the shell's requests;
    // the buttons themselves are clicked in the next test.
    emit window->replayRequested(QStringLiteral("ES"), 10, 20, QStringLiteral("LONG ES · 1.00"));
    emit window->retradeRequested(QStringLiteral("NQ"), 30, 40, QStringLiteral("SHORT NQ · -2.00"), 77);
    // Fatal, because both entries are indexed below.
    ASSERT_EQ(shell->chartState->filmRoomRequests.size(), 2);
    const auto& replay = shell->chartState->filmRoomRequests[0];
    EXPECT_EQ(replay.symbol, QStringLiteral("ES"));
    EXPECT_EQ(replay.fromMs, 10);
    EXPECT_EQ(replay.toMs, 20);
    EXPECT_FALSE(replay.practice);
    EXPECT_EQ(replay.contextLine, QStringLiteral("LONG ES · 1.00"));
    // Zero stands for no trade: a replay is not tied to one, while a retrade carries the id it was
    // given.
    EXPECT_EQ(replay.retradeTradeId, 0);
    const auto& retrade = shell->chartState->filmRoomRequests[1];
    EXPECT_EQ(retrade.symbol, QStringLiteral("NQ"));
    EXPECT_TRUE(retrade.practice);
    EXPECT_FALSE(retrade.blind);
    EXPECT_EQ(retrade.retradeTradeId, 77);
}

TEST_F(ProfileDocksTest, TheJournalBoardsReplayAndDrillButtonsOpenTheFilmRoom)
{
    // Cleared at the start as well, so that no trade of another test is in the board's list.
    TradeStore& store = TradeStore::instance();
    store.clearTradesForTests();
    JournalTrade trade;
    trade.id = 880'001;
    trade.account = QStringLiteral("PAPER");
    trade.symbol = QStringLiteral("ES");
    trade.direction = 1;
    trade.qtyMax = 1;
    // Relative to the current time, so the trade is a recent one; it closes three minutes after it
    // opens.
    trade.openMs = QDateTime::currentMSecsSinceEpoch() - 600'000;
    trade.closeMs = trade.openMs + 180'000;
    trade.entryFills = {JournalFill{trade.openMs, 5000.0, 1, 4.5, {}, 0.0, {}, {}, 1}};
    trade.exitFills = {JournalFill{trade.closeMs, 5010.0, -1, 0.0, {}, 0.0, {}, {}, 1}};
    // 500 less 4.5 in fees is the 495.50 that the context line below shows; the gross figure would
    // read 500.00.
    trade.grossPnl = 500.0;
    trade.fees = 4.5;
    trade.netPnl = 495.5;
    store.storeTrade(trade);
    shell->createJournalBoardDock();
    JournalWindow* window = shell->panelState->journalWindow;
    ASSERT_NE(window, nullptr);
    // The range is widened before selecting, because the trade has to be in the listed range to be
    // selected.
    window->selectAllRange();
    ASSERT_TRUE(window->selectTradeForTest(trade.id));
    // Requests made up to this point are dropped, so the two counted below come from the two
    // clicks.
    shell->chartState->filmRoomRequests.clear();

    QTest::mouseClick(window->replayTradeButton, Qt::LeftButton);
    QTest::mouseClick(window->retradeButton, Qt::LeftButton);
    ASSERT_EQ(shell->chartState->filmRoomRequests.size(), 2);
    const auto& replay = shell->chartState->filmRoomRequests[0];
    EXPECT_EQ(replay.symbol, QStringLiteral("ES"));
    // A replay has a minute of room on either side of the trade. The retrade below starts two
    // minutes before the entry and runs ten minutes past the exit.
    EXPECT_EQ(replay.fromMs, trade.openMs - 60'000);
    EXPECT_EQ(replay.toMs, trade.closeMs + 60'000);
    EXPECT_FALSE(replay.practice);
    // Compared as a std::string, so a failure prints readable text.
    EXPECT_EQ(replay.contextLine.toStdString(), "LONG 1 · 5000.00 → 5010.00 · +$495.50");
    const auto& retrade = shell->chartState->filmRoomRequests[1];
    EXPECT_TRUE(retrade.practice);
    EXPECT_EQ(retrade.fromMs, trade.openMs - 120'000);
    EXPECT_EQ(retrade.toMs, trade.closeMs + 600'000);
    EXPECT_EQ(retrade.retradeTradeId, trade.id);
    store.clearTradesForTests();
}

// -- show on chart --

TEST_F(ProfileDocksTest, ShowOnChartDrawsTheTradeOnTheChartedSymbol)
{
    // zoomTo is the right end of the expected zoom and also the expected exit time of the overlay.
    // A price of 0 means that no excursion is placed.
    struct Case {
        const char* name;
        JournalTrade trade;
        qint64 zoomTo;
        double mfePrice;
        double maePrice;
    };
    // A close time of 0 with no exit fills is a trade that is still open.
    JournalTrade open = roundTrip(9101, "ES", 1);
    open.closeMs = 0;
    open.exitFills.clear();
    JournalTrade scaledIn = roundTrip(9102, "es", 1);
    // The two entries average 5000, the same as the single fill of the other cases, so the missing
    // excursions are due to the number of fills and not to the price.
    scaledIn.entryFills = {fill(kOpenMs, 4999, 1), fill(kOpenMs + 1000, 5001, 1)};
    JournalTrade flat = roundTrip(9103, "ES", 1);
    flat.mfe = 0;
    flat.mae = 0;
    // The trade holds 2 contracts at 50 per point, so 1500 and -500 are 15 and 5 points from the
    // entry at 5000. A long has them at 5015 and 4995, a short at 4985 and 5005.
    const std::vector<Case> cases = {
        {"long", roundTrip(9104, "ES", 1), kCloseMs, 5015, 4995},
        {"short negates the points", roundTrip(9105, "ES", -1), kCloseMs, 4985, 5005},
        {"open trade zooms to its entry alone", open, kOpenMs, 0, 0},
        {"two entry fills place no excursions", scaledIn, kCloseMs, 0, 0},
        {"no excursion amounts", flat, kCloseMs, 0, 0},
    };
    // An hour of bars before the entry and after the exit makes 131 bars, with the entry on bar
    // 60. The 8 bars of room therefore fit on both sides without being cut at the ends.
    ChartCanvasV3* chart = dockChart(kOpenMs - 3'600'000, kCloseMs + 3'600'000);
    ads::CDockWidget* chartDock = dock("chartCanvas");
    ASSERT_NE(chartDock, nullptr);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    for (const Case& c : cases) {
        TradeStore::instance().storeTrade(c.trade);
        // The dock is closed before each call, so that finding it open afterwards is the work of
        // showTradeOnChart.
        chartDock->toggleView(false);
        // Read anew for each case because one chart serves them all; exactly one more means the
        // overlay was set once, without a separate clearing.
        const int revision = chart->parts().overlays.trading.tradeOverlayRevision();

        shell->showTradeOnChart(c.trade.id);

        EXPECT_TRUE(shell->chartState->filmRoomRequests.isEmpty()) << c.name;
        // The list is not emptied between cases, so a toast from an earlier case would show up
        // here too.
        EXPECT_TRUE(toasts.isEmpty()) << c.name;
        EXPECT_FALSE(chartDock->isClosed()) << c.name << ": the chart is shown";
        // Fitted with 8 bars of room on each side; the bars start an hour before the entry.
        EXPECT_EQ(chart->parts().timeScale.view().firstBar, 60u - 8u) << c.name;
        // For a closed trade 600'000 / 60'000 + 1 is 11 bars, and 16 of room make 27; the open
        // trade has the single entry bar and gets 17.
        EXPECT_EQ(chart->parts().timeScale.view().barCount, (c.zoomTo - kOpenMs) / kMinuteMs + 1 + 16) << c.name;
        EXPECT_EQ(chart->parts().overlays.trading.tradeOverlayRevision(), revision + 1) << c.name;
        const ChartTradeOverlay& overlay = chart->parts().overlays.trading.tradeOverlay();
        EXPECT_TRUE(overlay.shown) << c.name;
        EXPECT_EQ(overlay.tradeId, c.trade.id) << c.name;
        EXPECT_EQ(overlay.entryMs, kOpenMs) << c.name;
        // An open trade ends at its entry, so the overlay never carries the close time of 0.
        EXPECT_EQ(overlay.exitMs, c.zoomTo) << c.name;
        EXPECT_DOUBLE_EQ(overlay.netPnl, c.trade.netPnl) << c.name;
        EXPECT_DOUBLE_EQ(overlay.mfePrice, c.mfePrice) << c.name;
        EXPECT_DOUBLE_EQ(overlay.maePrice, c.maePrice) << c.name;
        // The times are set even when the excursion prices are 0, so the price alone tells whether
        // an excursion is placed.
        EXPECT_EQ(overlay.mfeMs, kOpenMs + c.trade.timeToMfeMs) << c.name;
        EXPECT_EQ(overlay.maeMs, kOpenMs + c.trade.timeToMaeMs) << c.name;
        // One mark per fill: 3 for the trade with two entries, 1 for the open one and 2 for the
        // rest.
        ASSERT_EQ(overlay.fills.size(), c.trade.entryFills.size() + c.trade.exitFills.size()) << c.name;
        // Entry fills come first, then exits. With two entries and one exit, marks 0 and 1 are the
        // entries and mark 2 reads exitFills[2 - 2].
        for (qsizetype i = 0; i < overlay.fills.size(); ++i) {
            const bool entry = i < c.trade.entryFills.size();
            const JournalFill& source =
                entry ? c.trade.entryFills[i] : c.trade.exitFills[i - c.trade.entryFills.size()];
            EXPECT_EQ(overlay.fills[i].entry, entry) << c.name << " mark " << i;
            EXPECT_EQ(overlay.fills[i].timeMs, source.unixMs) << c.name << " mark " << i;
            EXPECT_DOUBLE_EQ(overlay.fills[i].price, source.price) << c.name << " mark " << i;
        }
    }
}

// The blotter's "Show this trade on Chart" reaches the chart through the journal board's window.
TEST_F(ProfileDocksTest, TheJournalBoardsShowOnChartDrawsTheTradeOnTheChart)
{
    ChartCanvasV3* chart = dockChart(kOpenMs - 3'600'000, kCloseMs + 3'600'000);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    const JournalTrade trade = roundTrip(9150, "ES", 1);
    TradeStore::instance().storeTrade(trade);
    shell->createJournalBoardDock();
    JournalWindow* window = shell->panelState->journalWindow;
    ASSERT_NE(window, nullptr);

    // The signal is emitted in place of the blotter's menu, so this checks the window's connection
    // to the shell.
    emit window->showTradeOnChartRequested(trade.id);

    // The toasts go into the failure text because a refused trade says its reason there.
    EXPECT_TRUE(chart->parts().overlays.trading.tradeOverlay().shown)
        << toasts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(chart->parts().overlays.trading.tradeOverlay().tradeId, trade.id);
    EXPECT_TRUE(shell->chartState->filmRoomRequests.isEmpty());
}

TEST_F(ProfileDocksTest, ShowOnChartSendsATradeItCannotDrawToTheFilmRoomAndSaysWhy)
{
    // barsFrom is the first bar's time, unused when withChart is false; toast and contextLine are
    // the exact texts expected.
    struct Case {
        const char* name;
        JournalTrade trade;
        bool withChart;
        qint64 barsFrom;
        const char* toast;
        const char* contextLine;
    };
    const QString title = QStringLiteral("Show on Chart");
    // A short with a loss, so the context line has to show both the other side and a negative
    // amount with two decimals.
    JournalTrade loser = roundTrip(9202, "ES", -1);
    loser.netPnl = -12.5;
    // In the first case the bars begin 1 ms before the entry, so only the symbol stands in the
    // way; in the second they begin 1 ms after it, which is enough to count as outside. The third
    // has an NQ trade while the bus is on ES, yet without a chart it gets the range message and
    // not the symbol one.
    const std::vector<Case> cases = {
        {"another symbol", roundTrip(9201, "NQ", 1), true, kOpenMs - 1,
         "Show on Chart works on the charted symbol (ES) — opening this NQ trade in the Vora Rivu.",
         "LONG NQ · 987.65"},
        {"outside the loaded bars", loser, true, kOpenMs + 1,
         "This trade is outside the loaded chart range — opening it in the Vora Rivu instead.", "SHORT ES · -12.50"},
        {"no main chart", roundTrip(9203, "NQ", 1), false, 0,
         "This trade is outside the loaded chart range — opening it in the Vora Rivu instead.",
         "LONG NQ · 987.65"},
    };
    for (const Case& c : cases) {
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // Must follow the new shell, whose construction replaces the recorder; it also empties the
        // list, so each case counts its own toasts.
        recordToasts();
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        ChartCanvasV3* chart = c.withChart ? dockChart(c.barsFrom, kCloseMs + 1) : nullptr;
        if (chart)
            chart->setTradeOverlay(ChartTradeOverlay{1, 2, 3, 4, 5, 6, 7, 8, true, {}});
        TradeStore::instance().storeTrade(c.trade);

        shell->showTradeOnChart(c.trade.id);

        if (chart) {
            EXPECT_FALSE(chart->parts().overlays.trading.tradeOverlay().shown)
                << c.name << ": the old overlay is cleared";
        }
        ASSERT_EQ(toasts.size(), 1) << c.name;
        // recordText joins title and text in the form the recorder receives, so the test does not
        // repeat that format.
        EXPECT_EQ(toasts[0], ToastManager::recordText(title, QString::fromUtf8(c.toast))) << c.name;
        ASSERT_EQ(shell->chartState->filmRoomRequests.size(), 1) << c.name;
        const auto& request = shell->chartState->filmRoomRequests[0];
        EXPECT_EQ(request.symbol, c.trade.symbol) << c.name;
        // The same minute of room on either side as a replay from the journal board, and likewise
        // not a practice session.
        EXPECT_EQ(request.fromMs, kOpenMs - kMinuteMs) << c.name;
        EXPECT_EQ(request.toMs, kCloseMs + kMinuteMs) << c.name;
        EXPECT_FALSE(request.practice) << c.name;
        EXPECT_EQ(request.contextLine, QString::fromUtf8(c.contextLine)) << c.name;
    }
}

TEST_F(ProfileDocksTest, ShowOnChartOfNoTradeOrAnUnknownOneDoesNothing)
{
    // The chart is there and on the charted symbol, so the id is the only reason left for nothing
    // to happen.
    ChartCanvasV3* chart = dockChart(kOpenMs, kCloseMs);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    // Zero for no trade, then a negative and a positive id that the test has not stored.
    for (const qint64 id : {qint64(0), qint64(-424242), qint64(987654321)}) {
        shell->showTradeOnChart(id);
        // A revision still at 0 shows that the overlay was neither drawn nor cleared.
        EXPECT_EQ(chart->parts().overlays.trading.tradeOverlayRevision(), 0) << id;
        EXPECT_TRUE(toasts.isEmpty()) << id;
        EXPECT_TRUE(shell->chartState->filmRoomRequests.isEmpty()) << id;
    }
}

// -- TPO and footprint --

TEST_F(ProfileDocksTest, ProfileDockFillsOnceWhenItsTabIsFirstSelected)
{
    // window is a function because the window does not exist when the table is made and each case
    // has its own shell; subscription points to the state field that holds the symbol whose prints
    // the window takes.
    struct Case {
        const char* name;
        ads::CDockWidget* (MainShellWindow::*build)();
        std::function<QWidget*(MainShellWindow&)> window;
        QString ShellMarketDockState::*subscription;
        const char* title;
    };
    const std::vector<Case> cases = {
        {"TPO", &MainShellWindow::createTpoV2Dock,
         [](MainShellWindow& s) { return s.marketDockState->tpoV2Window.data(); }, &ShellMarketDockState::tpoTradeSymbol,
         "TPO · ES"},
        {"footprint", &MainShellWindow::createFootprintV2Dock,
         [](MainShellWindow& s) { return s.marketDockState->footprintV2Window.data(); },
         &ShellMarketDockState::footprintTradeSymbol, "Footprint · ES"},
    };
    for (const Case& c : cases) {
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // The new shell has no sources until this call, so it is repeated for each case.
        giveShellItsSources();
        showShell();
        ads::CDockWidget* chartDock = shell->createChartCanvasV3Dock();
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, chartDock);
        ads::CDockWidget* profileDock = (shell.get()->*c.build)();
        // Tabbed with the chart in one area, so that only one of the two is visible at a time; the
        // chart is then put in front.
        shell->dockManager->addDockWidgetTabToArea(profileDock, chartDock->dockAreaWidget());
        chartDock->setAsCurrentTab();
        // Lets the event loop run, so that a fill wrongly started for the hidden tab would have
        // happened before the checks.
        QTest::qWait(20);
        EXPECT_EQ(c.window(*shell), nullptr) << c.name << ": a hidden tab stays a placeholder";
        EXPECT_TRUE(((*shell->marketDockState).*c.subscription).isEmpty()) << c.name << ": nothing subscribed yet";

        profileDock->setAsCurrentTab();
        // The window is filled in after the tab change and not within it, hence the wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.window(*shell) != nullptr; })) << c.name;
        QWidget* window = c.window(*shell);
        EXPECT_EQ(profileDock->widget(), window) << c.name;
        EXPECT_EQ(profileDock->windowTitle(), QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ((*shell->marketDockState).*c.subscription, QStringLiteral("ES")) << c.name;

        // Leaving the tab and coming back is a second showing, which must not fill the dock again.
        chartDock->setAsCurrentTab();
        profileDock->setAsCurrentTab();
        QTest::qWait(20);
        EXPECT_EQ(c.window(*shell), window) << c.name << ": built once";
        // Counts the windows inside the dock, which would also reveal a second one that the
        // shell's pointer does not name.
        EXPECT_EQ(profileDock->findChildren<ProfileSymbolWindow*>().size(), 1) << c.name;
    }
}

TEST_F(ProfileDocksTest, TpoFollowsTheTimeframeBusOnceFilled)
{
    showShell();
    // Set before the panel is opened, so the window has to take over the current timeframe and
    // cannot rely on a change signal.
    shell->timeframeBus->setTimeframe(QStringLiteral("30m"));
    shell->onAddTpoV2Panel();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shell->marketDockState->tpoV2Window != nullptr; }));
    TpoV2Window* window = shell->marketDockState->tpoV2Window;
    EXPECT_EQ(window->timeframe(), QStringLiteral("30m")) << "the bus's timeframe applied once";
    // Taken after the fill, so that the builds done while filling are left out and the next change
    // must add exactly one.
    const int rebuilds = window->rebuildCount();

    shell->timeframeBus->setTimeframe(QStringLiteral("5m"));
    EXPECT_EQ(window->timeframe(), QStringLiteral("5m"));
    EXPECT_EQ(window->rebuildCount(), rebuilds + 1);
}

TEST_F(ProfileDocksTest, TpoTakesPrintsOfItsSymbolFromTheBusAndTheGammaLevelsOfItsMarket)
{
    giveShellItsSources();
    showShell();
    const QList<DorizarGexLevel> esLevels = {{5050, QStringLiteral("Call Wall"), DorizarGexLevel::CallWall}};
    // Cached before the window exists, so the levels seen right after the fill come from the cache
    // and not from a fan-out.
    shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"), esLevels);
    shell->onAddTpoV2Panel();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shell->marketDockState->tpoV2Window != nullptr; }));
    TpoV2Window* window = shell->marketDockState->tpoV2Window;
    EXPECT_EQ(window->levelMarkers, esLevels) << "the cached levels at once";

    // One batch with both symbols: the window must end at 5001.25 and never take over the 18000.5
    // of NQ.
    drainThroughBus({TradeTick{QStringLiteral("NQ"), 18000.5, 1, true, 0},
                     TradeTick{QStringLiteral("ES"), 5001.25, 2, false, 0}});
    EXPECT_EQ(window->lastPrice(), 5001.25) << "the print of its symbol, not the other";

    const QList<DorizarGexLevel> moved = {{5075, QStringLiteral("Put Wall"), DorizarGexLevel::PutWall}};
    // Replaces the cached list under the same key; the window is then told through
    // fanOutGexLevels().
    shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"), moved);
    shell->fanOutGexLevels();
    EXPECT_EQ(window->levelMarkers, moved) << "each fan-out refreshes them";
}

TEST_F(ProfileDocksTest, FootprintTakesTheGexSwitchAndTheCachedLevelsOfItsMarket)
{
    const QList<DorizarGexLevel> esLevels = {{5050, QStringLiteral("Call Wall"), DorizarGexLevel::CallWall},
                                             {4950, QStringLiteral("Put Wall"), DorizarGexLevel::PutWall}};
    // showLevels is the expected state of the window's switch and does not depend on whether any
    // levels are cached.
    struct Case {
        const char* name;
        int action;  // -1 none, 0 unchecked, 1 checked
        bool cached;
        bool showLevels;
    };
    const std::vector<Case> cases = {
        {"no menu entry shows them", -1, true, true},
        {"entry off", 0, true, false},
        {"entry on", 1, true, true},
        {"nothing cached for the market", 1, false, true},
    };
    for (const Case& c : cases) {
        // A new shell for each case, since the first one needs a shell without the menu action.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        showShell();
        if (c.action >= 0) {
            // Made before the panel is opened, because the window is expected to read the switch
            // when it is filled.
            shell->gexLevelsAction = new QAction(QStringLiteral("&GEX Levels"), shell.get());
            shell->gexLevelsAction->setCheckable(true);
            shell->gexLevelsAction->setChecked(c.action == 1);
        }
        // Present in all cases, so that the one without ES levels can show that those of another
        // market are not used instead.
        shell->gammaState->gexLevelCache.insert(QStringLiteral("NQ"),
                                    {{18000, QStringLiteral("Flip"), DorizarGexLevel::GammaFlip}});
        if (c.cached)
            shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"), esLevels);
        shell->onAddFootprintV2Panel();
        ASSERT_TRUE(QTest::qWaitFor([this] { return shell->marketDockState->footprintV2Window != nullptr; })) << c.name;
        FootprintV2Window* window = shell->marketDockState->footprintV2Window;
        EXPECT_EQ(window->showLevels, c.showLevels) << c.name;
        // The markers are handed over even when the switch is off; the switch alone decides
        // whether they are shown.
        EXPECT_EQ(window->levelMarkers, c.cached ? esLevels : QList<DorizarGexLevel>{}) << c.name;
    }
}

TEST_F(ProfileDocksTest, SymbolPickedInAProfileWindowLeavesTheLinkGroup)
{
    giveShellItsSources();
    showShell();
    shell->onAddFootprintV2Panel();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shell->marketDockState->footprintV2Window != nullptr; }));
    FootprintV2Window* window = shell->marketDockState->footprintV2Window;
    ads::CDockWidget* footprintDock = dock("footprintV2");
    const QString name = footprintDock->objectName();
    // Joined by the dock's object name, the key by which the group manager knows it.
    shell->linkGroupManager->assign(name, 3);
    // Proves that the link works before it is cut; otherwise the last check could pass with a dock
    // that was never linked.
    shell->linkGroupManager->publish(3, QStringLiteral("NQ"));
    EXPECT_EQ(window->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(shell->marketDockState->footprintTradeSymbol, QStringLiteral("NQ"));
    EXPECT_EQ(footprintDock->windowTitle(), QStringLiteral("Footprint · NQ"));

    // Stands for a choice made in the window itself. It has to move the print subscription and the
    // title as well as take the dock out of its group.
    emit window->userPickedSymbol(QStringLiteral("CL"));
    // Group 0 means that the dock belongs to none.
    EXPECT_EQ(shell->linkGroupManager->groupOf(name), 0);
    EXPECT_EQ(shell->marketDockState->footprintTradeSymbol, QStringLiteral("CL"));
    EXPECT_EQ(footprintDock->windowTitle(), QStringLiteral("Footprint · CL"));

    // Published to the former group, so a membership left in place would move the subscription
    // from CL to RTY.
    shell->linkGroupManager->publish(3, QStringLiteral("RTY"));
    EXPECT_EQ(shell->marketDockState->footprintTradeSymbol, QStringLiteral("CL")) << "its former group no longer reaches it";
    EXPECT_EQ(footprintDock->windowTitle(), QStringLiteral("Footprint · CL"));
}

} // namespace
} // namespace veltrane
