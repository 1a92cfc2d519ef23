/*
 * Checks that prints and depth books reach their consumers: the order flow tracker, the studies
 * feed, the sound ticker, the charts and grid, and the shell's book summary. One fixture wires a
 * shell by calling wirePrintConsumers() itself; the other builds a whole main window and relies on
 * the wiring its construction does. Tests push a batch or emit a book, let queued calls run, and
 * then read each consumer's state. The tracker, studies feed and sound engine are process-wide, so
 * both fixtures reset them before and after each test, and a fixed clock makes time stamps
 * comparable.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellChartState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellPrintState.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "marketdata/LinkGroupManager.h"
#include "localfeed/LocalDataServer.h"
#include "localfeed/OrderFlowTracker.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "services/KeychainBackend.h"
#include "services/SessionToken.h"
#include "voice/StudyMarketFeed.h"

#include "ShellTestSupport.h"
#include "StreamServerFixture.h"

#include <QSettings>
#include <QTimer>

#include <optional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::deliverQueuedCalls;
using testing_support::ladderBook;
using testing_support::print;

// Both fixtures set the depth clock to this value, so stamps can be compared for equality instead
// of within a range.
constexpr int64_t kConsumersNowMs = 1'790'000'000'000;

// The process-wide consumers start each test closed and empty, and are left that way.
void resetPrintConsumers()
{
    OrderFlowTracker::instance().setCollecting(false);
    studies::StudyMarketFeed::instance().reset();
    SoundEngine& sound = SoundEngine::instance();
    sound.setMuted(false);
    // Deviceless mixing counts as an open device for the ticker, so these tests can run it on a
    // machine without sound output.
    sound.setDevicelessMix(true);
    sound.stopMarketTicker();
    sound.clearMarketTicks();
}

// Every consumer that has a gate, with its gate open.
void openPrintConsumers()
{
    OrderFlowTracker::instance().setCollecting(true);
    studies::StudyMarketFeed::instance().setEnabled(true);
    // This starts the ticker only because resetPrintConsumers() has left the engine unmuted and in
    // deviceless mixing.
    SoundEngine::instance().setMarketTickerEnabled(true);
}

class PrintConsumersTest : public testing_support::StreamSourcesShellFixture {
protected:
    void SetUp() override
    {
        // The clock is fixed before the base fixture sets anything up, so nothing in the test is
        // stamped with real time.
        setDepthClockMs(kConsumersNowMs);
        StreamSourcesShellFixture::SetUp();
        resetPrintConsumers();
        // The shell gets its sources before the consumers are wired to them. All gates are still
        // closed here; a test opens the ones it needs.
        giveShellItsSources();
        wirePrintConsumers(shell.get(), *client);
    }

    void TearDown() override
    {
        resetPrintConsumers();
        // This has to follow resetPrintConsumers(), which turns deviceless mixing on.
        SoundEngine::instance().setDevicelessMix(false);
        StreamSourcesShellFixture::TearDown();
        setDepthClockMs(0);
    }
};

TEST_F(PrintConsumersTest, OneDrainReachesTrackerStudiesFeedTickerChartAndGrid)
{
    openPrintConsumers();
    // The ticker compares prints of the active symbol only, so ES is made active before the batch.
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* chart = shell->chartCanvas;
    ASSERT_NE(chart, nullptr);
    chart->setSymbol(QStringLiteral("ES"));
    shell->onAddChartGridPanel();
    ChartGridPanel* grid = shell->chartState->chartGridPanel;
    ASSERT_NE(grid, nullptr);
    // Out of the main chart's group, so the cells' own symbols leave it on ES.
    shell->linkGroupManager->assign(QStringLiteral("chartGrid"), 0);
    grid->setGridLayout(1);
    grid->setCellSymbols({QStringLiteral("NQ"), QStringLiteral("CL")});
    ASSERT_EQ(grid->cells().size(), 2);
    ChartCanvasV3* cell = grid->cells().first();
    ChartCanvasV3* otherCell = grid->cells().last();

    // One mixed batch serves all the checks below. ES has three prints: buys of 2 and 30 make 32,
    // the sell is 4, and the last price is back at 5000. The NQ print sits between them to show
    // that each consumer sorts by symbol.
    drainThroughBus({print("ES", 5000, 2, true), print("ES", 5000.25, 30, true), print("NQ", 18000, 1, false),
                     print("ES", 5000, 4, false)});

    OrderFlowTracker::Snapshot es;
    ASSERT_TRUE(OrderFlowTracker::instance().snapshot(QStringLiteral("ES"), &es));
    EXPECT_EQ(es.lastPrice, 5000);
    EXPECT_EQ(es.lastPrintMs, kConsumersNowMs) << "stamped by the tracker";
    OrderFlowTracker::TapeWindow tape;
    ASSERT_TRUE(OrderFlowTracker::instance().tapeWindow(QStringLiteral("ES"), &tape));
    EXPECT_EQ(tape.prints, 3);
    EXPECT_EQ(tape.buyVolume, 32);
    EXPECT_EQ(tape.sellVolume, 4);
    EXPECT_EQ(OrderFlowTracker::instance().symbols(), (QStringList{QStringLiteral("ES"), QStringLiteral("NQ")}));

    const auto feedEs = studies::StudyMarketFeed::instance().findEntry(QStringLiteral("ES"));
    ASSERT_TRUE(feedEs);
    const auto feedTape = feedEs->newestPrints(16);
    ASSERT_EQ(feedTape.prints.size(), 3);
    EXPECT_EQ(feedTape.prints.last().timeMs, kConsumersNowMs);
    EXPECT_TRUE(studies::StudyMarketFeed::instance().findEntry(QStringLiteral("NQ")));

    // 5000 sets the reference, 5000.25 is an uptick and the return to 5000 a downtick; the NQ
    // print is skipped. The size of 30 over 20 would be 1.5, so the intensity stops at 1.
    const QList<SoundEngine::MarketTicks> expected{{1, 1, 1.0f}};  // 30 of 20, capped
    EXPECT_EQ(SoundEngine::instance().notedMarketTicks(), expected);

    EXPECT_EQ(chart->parts().liveFeed.lastPrice, 5000);
    EXPECT_EQ(chart->parts().liveFeed.printsSincePoll(), 3);
    EXPECT_EQ(cell->parts().liveFeed.lastPrice, 18000) << "the grid's cell keeps its own symbol's print";
    // A count of 2 would mean that the cell was fed by two routes, for instance through the grid
    // and again as a chart of its own.
    EXPECT_EQ(cell->parts().liveFeed.printsSincePoll(), 1) << "once, as every chart takes it";
    // The second cell shows CL, which has no print in the batch, so its counter stays at zero.
    EXPECT_EQ(otherCell->parts().liveFeed.printsSincePoll(), 0);
}

TEST_F(PrintConsumersTest, ABookReachesTheSummaryTrackerStudiesFeedAndChart)
{
    openPrintConsumers();
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* chart = shell->chartCanvas;
    ASSERT_NE(chart, nullptr);
    chart->setSymbol(QStringLiteral("ES"));
    // Five levels a side, 0.25 apart, with the best bid at 5000 and the best ask one step up at
    // 5000.25.
    const auto book = ladderBook(5000, 0.25, 5, 10);

    // The signal is emitted on the client directly, so no server is involved. The queued calls
    // must run before the consumers are read.
    emit client->depthBookReceived(QStringLiteral("ES"), book);
    deliverQueuedCalls();

    EXPECT_EQ(shell->printState->depthTopSummaries.value(QStringLiteral("ES")).levels, 5);
    OrderFlowTracker::Snapshot es;
    ASSERT_TRUE(OrderFlowTracker::instance().snapshot(QStringLiteral("ES"), &es));
    EXPECT_TRUE(es.hasBook);
    EXPECT_EQ(es.bestBid, 5000);
    EXPECT_EQ(es.bestAsk, 5000.25);
    EXPECT_EQ(es.bookMs, kConsumersNowMs);
    const auto entry = studies::StudyMarketFeed::instance().findEntry(QStringLiteral("ES"));
    ASSERT_TRUE(entry);
    int64_t at = 0;
    // This compares shared pointers, so an equal book at another address would fail.
    EXPECT_EQ(entry->depthCopy(&at), book) << "the same shared book, not a copy";
    EXPECT_EQ(at, kConsumersNowMs);
    // Five bid levels and five ask levels make the 10 entries.
    EXPECT_EQ(chart->parts().heatLayer.store().size(), 10) << "both sides reach the chart's depth heat";
}

TEST_F(PrintConsumersTest, AOneSidedBookStillReachesTheTrackerButLeavesTheSummary)
{
    openPrintConsumers();
    auto oneSided = std::make_shared<DepthBook>();
    // Only bids are filled. The summary gets no entry for such a book, while the tracker keeps the
    // side it has and reports the missing best ask as 0.
    oneSided->bids = {{4999.75, 7}};
    emit client->depthBookReceived(QStringLiteral("ES"), oneSided);
    deliverQueuedCalls();

    EXPECT_FALSE(shell->printState->depthTopSummaries.contains(QStringLiteral("ES")));
    OrderFlowTracker::Snapshot es;
    ASSERT_TRUE(OrderFlowTracker::instance().snapshot(QStringLiteral("ES"), &es));
    EXPECT_EQ(es.bestBid, 4999.75);
    EXPECT_EQ(es.bestAsk, 0);
}

TEST_F(PrintConsumersTest, ClosedGatesKeepNothing)
{
    // An active symbol is set so that the ticker's silence below comes from its closed gate and
    // not from having nothing to follow.
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    drainThroughBus({print("ES", 5000), print("ES", 5001)});
    emit client->depthBookReceived(QStringLiteral("ES"), ladderBook(5000, 0.25));
    deliverQueuedCalls();

    EXPECT_TRUE(OrderFlowTracker::instance().symbols().isEmpty());
    EXPECT_EQ(studies::StudyMarketFeed::instance().entryCount(), 0);
    EXPECT_TRUE(SoundEngine::instance().notedMarketTicks().isEmpty());
    EXPECT_TRUE(shell->printState->tickerSymbol.isEmpty()) << "a silent ticker keeps no reference";
    EXPECT_EQ(shell->printState->tickerLastPrice, 0);
    EXPECT_TRUE(shell->printState->depthTopSummaries.contains(QStringLiteral("ES"))) << "the summary has no gate";
}

TEST_F(PrintConsumersTest, TickerSoundsTheActiveSymbolsUpAndDownTicks)
{
    // An empty sounded value means that the batch must leave no entry at all, which differs from
    // an entry with zero ticks.
    struct Case {
        const char* name;
        const char* active;
        std::vector<TradeTick> batch;
        std::optional<SoundEngine::MarketTicks> sounded;
        bool deviceOpen = true;
        bool tickerRunning = true;
    };
    // Intensity is a ticking print's size over 20, capped at 1. In the second case 101 is up with
    // size 10 and 100.5 is down with size 2, and the larger gives 10 / 20 = 0.5; adding the sizes
    // would give 0.6. ESZ5 at 101 is compared with ES at 100, so a contract and its root share one
    // reference, and size 1 gives 0.05.
    const Case cases[] = {
        {"the first print only sets the reference", "ES", {print("ES", 100, 9)}, std::nullopt},
        {"an uptick and a downtick", "ES", {print("ES", 100, 5), print("ES", 101, 10), print("ES", 100.5, 2)},
         SoundEngine::MarketTicks{1, 1, 0.5f}},
        {"equal prices sound nothing", "ES", {print("ES", 100), print("ES", 100, 50)}, std::nullopt},
        {"intensity is capped at one", "ES", {print("ES", 100), print("ES", 99, 45)},
         SoundEngine::MarketTicks{0, 1, 1.0f}},
        {"other symbols are not compared", "ES", {print("ES", 100), print("NQ", 50, 40), print("ES", 100.25, 4)},
         SoundEngine::MarketTicks{1, 0, 0.2f}},
        {"a contract of the active root counts", "ES", {print("ES", 100), print("ESZ5", 101, 1)},
         SoundEngine::MarketTicks{1, 0, 0.05f}},
        {"another quote currency does not count", "BTC-PERP", {print("BTC-PERP", 100), print("BTCUSDT", 101)},
         std::nullopt},
        {"no active symbol", "", {print("ES", 100), print("ES", 101)}, std::nullopt},
        {"no device", "ES", {print("ES", 100), print("ES", 101)}, std::nullopt, false, true},
        {"ticker stopped", "ES", {print("ES", 100), print("ES", 101)}, std::nullopt, true, false},
    };
    SoundEngine& sound = SoundEngine::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference outlives a batch, so without this reset the first print of a case would be
        // compared with the last price of the case before it.
        shell->printState->tickerSymbol.clear();
        shell->printState->tickerLastPrice = 0;
        sound.clearMarketTicks();
        sound.setDevicelessMix(true);
        sound.setMarketTickerEnabled(c.tickerRunning);
        // The device is taken away after the ticker was switched on, so this case covers a loss of
        // the device and not just a refused start.
        if (!c.deviceOpen)
            sound.setDevicelessMix(false);
        shell->symbolBus->setSymbol(QString::fromUtf8(c.active));

        drainThroughBus(c.batch);

        const QList<SoundEngine::MarketTicks>& noted = sound.notedMarketTicks();
        // A delivery adds at most one entry, which sums up all its ticks.
        ASSERT_EQ(noted.size(), c.sounded ? 1 : 0);
        if (c.sounded) {
            EXPECT_EQ(noted[0].upticks, c.sounded->upticks);
            EXPECT_EQ(noted[0].downticks, c.sounded->downticks);
            EXPECT_FLOAT_EQ(noted[0].intensity, c.sounded->intensity);
        }
    }
}

TEST_F(PrintConsumersTest, TheTickerStartsOnlyWhenSwitchedOnUnmutedWithADeviceOutsideMinimalMode)
{
    struct Case {
        const char* name;
        bool enabled;
        bool muted;
        bool deviceOpen;
        bool minimalMode;
        bool running;
    };
    // The first row meets every condition, and each other row changes exactly one of them, so a
    // failure points at the condition that was ignored.
    const Case cases[] = {
        {"switched on", true, false, true, false, true},   {"switched off", false, false, true, false, false},
        {"muted", true, true, true, false, false},         {"no device", true, false, false, false, false},
        {"minimal mode", true, false, true, true, false},
    };
    SoundEngine& sound = SoundEngine::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A ticker left running by the previous case could hide a failed start, or fail a case
        // that expects silence.
        sound.stopMarketTicker();
        testing_support::TestSettings().setValue(QStringLiteral("ui/minimal_mode"), c.minimalMode);
        testing_support::TestSettings().setValue(QLatin1String(SoundEngine::kMarketTickerKey), c.enabled);
        sound.setMuted(c.muted);
        sound.setDevicelessMix(c.deviceOpen);
        // The switch comes last, once the settings, mute state and device are in place, because
        // the running state is read straight after it.
        sound.setMarketTickerEnabled(c.enabled);
        EXPECT_EQ(sound.isMarketTickerRunning(), c.running);
    }
}

// The ambient bed's activity is a / (a + 300) of the eased print rate, ticker on or off.
TEST_F(PrintConsumersTest, PrintDeliveriesSetTheAmbientActivity)
{
    SoundEngine& sound = SoundEngine::instance();
    // The eased rate depends on what came before, so the exact value below needs a known start.
    shell->printState->smoothedPrintRate = 0.0;
    // Prints of all symbols count here, NQ included. Three in a delivery at 60 deliveries a second
    // is 180 a second; 5% of that is 9, and 9 / (9 + 300) is about 0.029.
    drainThroughBus({print("ES", 100), print("ES", 101), print("NQ", 18000)});
    // Three prints in one delivery: 5% of the way from 0 to 180 a second.
    EXPECT_DOUBLE_EQ(shell->printState->smoothedPrintRate, 9.0);
    EXPECT_FLOAT_EQ(sound.ambientActivity(), float(9.0 / 309.0));

    // Sixty prints a delivery is 3600 a second. Each delivery closes 5% of the gap, so after 300
    // the remainder is 0.95 to the power 300 of the start, under a thousandth of a print a second.
    // The activity settles at 3600 / 3900, about 0.923.
    std::vector<TradeTick> sixty;
    for (int i = 0; i < 60; ++i)
        sixty.push_back(print("ES", 100 + i));
    for (int delivery = 0; delivery < 300; ++delivery)
        drainThroughBus(sixty);
    EXPECT_NEAR(shell->printState->smoothedPrintRate, 3600.0, 1.0);
    EXPECT_NEAR(sound.ambientActivity(), 3600.0 / 3900.0, 1e-3) << "twelve thirteenths";
    // resetPrintConsumers() does not touch the ambient activity, and the engine is shared by the
    // whole process, so it is put back here.
    sound.setAmbientActivity(0.0f);
}

TEST_F(PrintConsumersTest, AChangeOfActiveSymbolResetsTheTickersLastPrice)
{
    SoundEngine::instance().setMarketTickerEnabled(true);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    drainThroughBus({print("ES", 100)});
    EXPECT_EQ(shell->printState->tickerLastPrice, 100);

    // For NQ, 18000 sets a new reference and 18001 with size 4 is an uptick of 4 / 20 = 0.2. Back
    // on ES, 101 only sets the reference again. Had the old 100 survived the switch, a second
    // entry would have been noted.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    drainThroughBus({print("NQ", 18000), print("NQ", 18001, 4)});
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    drainThroughBus({print("ES", 101)});

    const QList<SoundEngine::MarketTicks> expected{{1, 0, 0.2f}};
    EXPECT_EQ(SoundEngine::instance().notedMarketTicks(), expected) << "ES at 101 is compared with nothing";
    EXPECT_EQ(shell->printState->tickerSymbol, QStringLiteral("ES"));
    EXPECT_EQ(shell->printState->tickerLastPrice, 101);
}

// -- the real start-up wiring --

class NoKeychain final : public KeychainBackend {
public:
    // Every operation is answered with "entry not found", so no test depends on the machine's
    // keychain. The zero timer runs the callback from the event loop, after start() has returned,
    // so callers see an asynchronous answer.
    void start(KeychainOperation, const QString&, const QString&, const QString&, Done done) override
    {
        QTimer::singleShot(0, [done = std::move(done)] { done({kKeychainEntryNotFound, QStringLiteral("none"), {}}); });
    }
};

// This fixture leaves building the window to the test body. Gates, keychain backend and stream
// address are therefore in place before the constructor runs.
class StartupPrintConsumersTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        setDepthClockMs(kConsumersNowMs);
        ShellFixture::SetUp();
        resetPrintConsumers();
        setKeychainBackend(&keychain);
        qputenv("VELTRANE_WS_URL", stream.baseUrl().toUtf8());
    }
    void TearDown() override
    {
        // The backend is a member of this fixture and was registered by raw pointer, so it is
        // withdrawn before the fixture is destroyed.
        setKeychainBackend(nullptr);
        setSessionToken(QString());
        qunsetenv("VELTRANE_WS_URL");
        resetPrintConsumers();
        ShellFixture::TearDown();
        setDepthClockMs(0);
    }

    NoKeychain keychain;
    test::StreamServer stream;
};

TEST_F(StartupPrintConsumersTest, TheStartUpWiringFeedsTrackerStudiesFeedTickerAndSummary)
{
    // The tracker's gate follows the local feed's setting as the shell applies it.
    testing_support::TestSettings().setValue(QLatin1String(kLocalFeedEnabledKey), true);
    // These two gates are opened by hand. The tracker's was closed by the reset and is not opened
    // here, so the isCollecting() check below proves that the window's construction opened it.
    studies::StudyMarketFeed::instance().setEnabled(true);
    SoundEngine::instance().setMarketTickerEnabled(true);
    // The window is local to the test, so it is gone before TearDown() withdraws the keychain
    // backend and the stream address.
    auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, false);
    ASSERT_TRUE(OrderFlowTracker::instance().isCollecting());
    ASSERT_TRUE(shell->tradeBus && shell->streamClient);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));

    // The prints enter through the window's own trade bus, so they reach the consumers only if the
    // start-up code connected them.
    for (const TradeTick& tick : {print("ES", 5000, 2), print("ES", 5000.25, 10)})
        shell->tradeBus->inject(tick.symbol, tick.price, tick.size, tick.isBuy);
    emit shell->streamClient->depthBookReceived(QStringLiteral("ES"), ladderBook(5000, 0.25));
    deliverQueuedCalls();

    OrderFlowTracker::TapeWindow tape;
    ASSERT_TRUE(OrderFlowTracker::instance().tapeWindow(QStringLiteral("ES"), &tape));
    EXPECT_EQ(tape.prints, 2);
    OrderFlowTracker::Snapshot es;
    ASSERT_TRUE(OrderFlowTracker::instance().snapshot(QStringLiteral("ES"), &es));
    EXPECT_TRUE(es.hasBook);
    const auto entry = studies::StudyMarketFeed::instance().findEntry(QStringLiteral("ES"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->newestPrints(8).prints.size(), 2);
    EXPECT_TRUE(entry->hasDepth);
    // 5000 sets the reference, then 5000.25 with size 10 is one uptick at 10 / 20 = 0.5.
    const QList<SoundEngine::MarketTicks> expected{{1, 0, 0.5f}};
    EXPECT_EQ(SoundEngine::instance().notedMarketTicks(), expected);
    EXPECT_TRUE(shell->printState->depthTopSummaries.contains(QStringLiteral("ES")));
}

} // namespace
} // namespace veltrane
