/*
 * Feeds hand-made prints, depth books and ticks to a shell window and checks what its ladders,
 * alerts, level touches, ticker, price panels and depth summaries make of them. Data goes in
 * either through the trade bus and the stream client, where it arrives once queued calls are
 * delivered, or by a direct call to a handler or ladder. The shell finds its receivers through its
 * own ladder list and dock states, so a test registers a window there before it feeds it. The
 * depth clock is pinned and the level store and touch engine are emptied before each test, which
 * makes exact times and touch counts comparable.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPrintState.h"
#include "shell/ShellTradeDockState.h"

#include "alerts/AlertsWindow.h"
#include "dom/DomV2Window.h"
#include "journal/LevelTouchEngine.h"
#include "journal/LevelsStore.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TickEvent.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "zorevav/PositionsWindow.h"
#include "zorevav/WatchlistWindow.h"

#include "ShellTestSupport.h"
#include "TestNumbers.h"

#include <DockManager.h>
#include <DockWidget.h>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::deliverQueuedCalls;

constexpr int64_t kPinnedNowMs = 1'790'000'000'000;

// Levels in the order given; sizes are whole units.
std::shared_ptr<const DepthBook> makeBook(const std::vector<DepthLevel>& bids, const std::vector<DepthLevel>& asks)
{
    // The best prices come from a scan of all levels, not from the first one, so a book whose
    // levels are listed worst first still carries the right best bid and ask.
    auto book = std::make_shared<DepthBook>();
    book->bids = bids;
    book->asks = asks;
    for (const DepthLevel& level : bids)
        book->bestBid = std::max(book->bestBid, level.price);
    // A best ask of zero counts as not set yet; a plain minimum would stay at zero. Asks of 5003
    // and then 5000.25 give 5003 first and 5000.25 after.
    for (const DepthLevel& level : asks)
        book->bestAsk = book->bestAsk == 0 ? level.price : std::min(book->bestAsk, level.price);
    return book;
}

// `count` levels one tick apart from `best`, best first; sizes 1, 2, 3, ...
std::vector<DepthLevel> ladderSide(double best, double step, int count)
{
    // The sign of the step picks the side: best 100, step -1, count 2 gives bids of 100 with size
    // 1 and 99 with size 2, while best 101, step 1 gives asks of 101 and 102.
    std::vector<DepthLevel> levels;
    for (int i = 0; i < count; ++i)
        levels.push_back({best + step * i, i + 1});
    return levels;
}

TickEvent tickEvent(uint8_t kind, const char* symbol, double price)
{
    TickEvent event;
    event.kind = kind;
    event.price = price;
    setTickSymbol(event, QString::fromUtf8(symbol));
    return event;
}

using testing_support::print;

// Base of the tests below. It gives each of them a clock that stands still, so that a stamped time
// can be compared for equality, and a level store and touch engine with nothing left from the test
// before.
class ShellFeedsTest : public testing_support::StreamSourcesShellFixture {
protected:
    // A stored level whose symbol's prints the touch engine watches.
    static int64_t watchedLevel(const QString& symbol, double price)
    {
        // The store comes first: the engine is handed what the store returns for the symbol, and
        // the returned id is the key by which the test later asks for touches.
        const int64_t id = LevelsStore::instance().upsert(testing_support::plainLevel(symbol, price));
        LevelTouchEngine::instance().setLevels(symbol, LevelsStore::instance().forSymbol(symbol));
        return id;
    }

    void SetUp() override
    {
        // The clock is pinned before the fixture sets up the shell, so a time read from it during
        // set-up is already the fixed one.
        setDepthClockMs(kPinnedNowMs);
        // After the fixture's own set-up: the levels live in the journal it opens in the
        // test's home, not in one opened before it, which the next test would inherit.
        StreamSourcesShellFixture::SetUp();
        // Both objects are singletons that outlive a single test, so levels watched or stored by
        // an earlier test would otherwise take touches from this one's prints.
        LevelTouchEngine::instance().clear();
        LevelsStore::instance().clearAll();
    }

    void TearDown() override
    {
        // The shell goes first and the clock is reset after it, so the clock does not change under
        // a shell that is still being taken down.
        StreamSourcesShellFixture::TearDown();
        setDepthClockMs(0);
    }

    // Entering the ladder in domWindows is what puts it in reach of the shell's feeds. An empty
    // symbol makes a ladder that takes the prints and books of any instrument.
    DomV2Window* addLadder(const char* symbol)
    {
        auto* ladder = new DomV2Window(nullptr, shell.get());
        ladder->setSymbol(QString::fromUtf8(symbol));
        shell->domWindows.append(ladder);
        return ladder;
    }
};

// -- depth-ladder feed fan-out --

TEST_F(ShellFeedsTest, LadderFeedsWaitForBothSourcesThenConnectOnce)
{
    // This ladder exists before the sources do. The call that finds no sources has to leave the
    // flag false, or the later call would take the feeds for connected and the ladder would stay
    // empty.
    DomV2Window* early = addLadder("");
    shell->connectDomFeeds();
    EXPECT_FALSE(shell->domFeedsConnected);

    giveShellItsSources();
    shell->connectDomFeeds();
    // The repeated call must not add a second connection. If it did, the single print injected
    // below would be on the tape twice and the size check of 1 would fail.
    shell->connectDomFeeds();
    EXPECT_TRUE(shell->domFeedsConnected);

    emit client->depthBookReceived(QStringLiteral("ES"), makeBook(ladderSide(100, -1, 2), ladderSide(101, 1, 2)));
    tradeBus->inject(QStringLiteral("ES"), 100.25, 3, true);
    // The feeds reach the ladder through queued calls, so its quote and tape are looked at only
    // after those have been delivered.
    deliverQueuedCalls();
    EXPECT_TRUE(early->parts().quote.hasBook);
    EXPECT_DOUBLE_EQ(early->parts().quote.bid, 100);
    EXPECT_EQ(early->parts().prints.tape().size(), 1u);
}

TEST_F(ShellFeedsTest, OneDrainReachesEveryLiveLadderInPrintOrder)
{
    giveShellItsSources();
    DomV2Window* esFirst = addLadder("ES");
    DomV2Window* nq = addLadder("NQ");
    DomV2Window* esSecond = addLadder("ES");
    DomV2Window* anySymbol = addLadder("");
    shell->connectDomFeeds();
    int batches = 0;
    // Counts the bus's emissions, not the prints: the four prints drained below have to arrive as
    // one batch.
    QObject::connect(tradeBus, &TradeBus::tradesReceived, shell.get(), [&] { ++batches; });

    // ESZ5 is a contract of ES, so an ES ladder keeps 5000.25, 5000.5 and 5000 and leaves out the
    // NQ print, while the ladder without a symbol keeps all four.
    drainThroughBus({print("ES", 5000.25, 2, true), print("NQ", 18000, 1, false), print("ESZ5", 5000.5, 4, false),
                     print("ES", 5000, 7, true)});

    EXPECT_EQ(batches, 1);
    for (DomV2Window* ladder : {esFirst, esSecond}) {
        ASSERT_EQ(ladder->parts().prints.tape().size(), 3u);
        const std::vector<double> prices
            = {ladder->parts().prints.tape()[0].price, ladder->parts().prints.tape()[1].price,
               ladder->parts().prints.tape()[2].price};
        EXPECT_EQ(prices, (std::vector<double>{5000.25, 5000.5, 5000}));
        // The newest print is at the back of the tape. Its size of 7 and buy side show that a
        // print's other values stay with its price.
        const DomTapePrint& last = ladder->parts().prints.tape().back();
        EXPECT_EQ(last.size, 7);
        EXPECT_TRUE(last.isBuy);
        EXPECT_DOUBLE_EQ(ladder->parts().prints.lastTradePrice(), 5000);
    }
    ASSERT_EQ(nq->parts().prints.tape().size(), 1u);
    EXPECT_FALSE(nq->parts().prints.tape()[0].isBuy);
    EXPECT_EQ(anySymbol->parts().prints.tape().size(), 4u);
}

TEST_F(ShellFeedsTest, ClosedLadderIsPrunedAndTheOthersGetTheSameBook)
{
    giveShellItsSources();
    DomV2Window* first = addLadder("");
    DomV2Window* closed = addLadder("");
    DomV2Window* last = addLadder("");
    shell->connectDomFeeds();
    // The middle one of three is deleted, so a prune that stepped over the following entry would
    // show up as a last ladder without a book.
    delete closed;

    const auto book = makeBook(ladderSide(99, -1, 3), ladderSide(100, 1, 3));
    emit client->depthBookReceived(QStringLiteral("CL"), book);
    deliverQueuedCalls();

    EXPECT_EQ(shell->domWindows.size(), 2);
    for (DomV2Window* ladder : {first, last}) {
        EXPECT_TRUE(ladder->parts().quote.hasBook);
        EXPECT_DOUBLE_EQ(ladder->parts().quote.bid, 99);
        EXPECT_DOUBLE_EQ(ladder->parts().quote.ask, 100);
    }

    // The same pruning is now asked of the print path: one more ladder is gone, and the trade has
    // to take the list from two entries to one and still reach the survivor.
    delete first;
    tradeBus->inject(QStringLiteral("CL"), 99.5, 1, false);
    deliverQueuedCalls();
    EXPECT_EQ(shell->domWindows.size(), 1);
    EXPECT_EQ(last->parts().prints.tape().size(), 1u);
}

TEST_F(ShellFeedsTest, LadderKeepsOnlyWhatConcernsItsSymbol)
{
    struct Case {
        const char* name;
        const char* ladderSymbol;
        const char* feedSymbol;
        double size;
        double price;
        bool kept;
    };
    // ESZ5 belongs to ES because a month letter and a year digit follow the root; ESTC shares the
    // first two letters but has no such ending. A missing symbol on either side matches, and the
    // last four rows have the right symbol but an unusable size or price.
    const Case cases[] = {
        {"own symbol", "ES", "ES", 1, 5000, true},
        {"own contract", "ES", "ESZ5", 1, 5000, true},
        {"other symbol", "ES", "NQ", 1, 5000, false},
        {"bare prefix is another symbol", "ES", "ESTC", 1, 5000, false},
        {"feed without symbol", "ES", "", 1, 5000, true},
        {"ladder without symbol", "", "NQ", 1, 5000, true},
        {"zero size", "ES", "ES", 0, 5000, false},
        {"negative size", "ES", "ES", -2, 5000, false},
        {"unreadable size", "ES", "ES", kNaN, 5000, false},
        {"unreadable price", "ES", "ES", 1, kInf, false},
    };
    // The ladder is new for each row and stands outside the shell, so a tape size of 1 or 0 speaks
    // for that row alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DomV2Window ladder;
        ladder.setSymbol(QString::fromUtf8(c.ladderSymbol));
        ladder.ingestTradeAtTime(QString::fromUtf8(c.feedSymbol), c.price, c.size, true, -1, false);
        EXPECT_EQ(ladder.parts().prints.tape().size(), c.kept ? 1u : 0u);
        // A bad size or price concerns the print alone. The zero-size row, for example, has
        // matching symbols and would take a book although its kept is false, so just the rows that
        // test symbols go on to the book.
        if (c.size == 1 && std::isfinite(c.price)) {
            // One bid and no asks is enough for the ladder to report a book.
            ladder.ingestDepthBook(QString::fromUtf8(c.feedSymbol), makeBook(ladderSide(1, -1, 1), {}), false);
            EXPECT_EQ(ladder.parts().quote.hasBook, c.kept);
        }
    }
}

// -- print consumers --

TEST_F(ShellFeedsTest, OneDrainReachesAlertsAndLevelTouchesInPrintOrder)
{
    giveShellItsSources();
    auto* alerts = new AlertsWindow(shell.get());
    // The alert handler is given the shell and a batch, and finds the panel through this dock
    // state.
    shell->marketDockState->alertsWindow = alerts;
    AlertEntry nq;
    nq.symbol = QStringLiteral("NQ");
    // NQ fires on its first print, as 18000 is above 17999. ES has to cross 5000.1 downwards,
    // which takes two prints: 5000.25 above it and then 5000 below it.
    nq.threshold = 17999;
    AlertEntry es;
    es.symbol = QStringLiteral("ES");
    es.op = AlertEntry::CrossesDown;
    es.threshold = 5000.1;
    alerts->model()->addAlert(nq);
    alerts->model()->addAlert(es);
    QStringList firedSymbols;
    QList<double> firedPrices;
    QObject::connect(alerts->model(), &AlertsModel::alertFired, [&](const AlertEntry& entry, double price) {
        firedSymbols.append(entry.symbol);
        firedPrices.append(price);
    });
    // Both consumers are connected as queued, so they run from the event loop after the bus has
    // emitted, each with the whole batch in print order.
    QObject::connect(tradeBus, &TradeBus::tradesReceived, shell.get(),
                     [win = shell.get()](const QList<TradeTick>& batch) { onTradesForAlerts(win, batch); },
                     Qt::QueuedConnection);
    QObject::connect(tradeBus, &TradeBus::tradesReceived, shell.get(),
                     &onTradesForLevelTouches,
                     Qt::QueuedConnection);
    const int64_t level = watchedLevel(QStringLiteral("ES"), 5001);

    drainThroughBus({print("ES", 5003), print("ES", 5000.25), print("NQ", 18000), print("ES", 5000)});

    // The ES cross needs the second ES print as its previous price.
    EXPECT_EQ(firedSymbols, (QStringList{QStringLiteral("NQ"), QStringLiteral("ES")}));
    EXPECT_EQ(firedPrices, (QList<double>{18000, 5000}));
    // 5003 then 5000.25 jumps the level: in any other order the break would be at 5000.
    const QList<LevelTouchRow> touches = LevelsStore::instance().touchesFor(level, 10);
    // One row, not two: once the level is broken at 5000.25, the later print at 5000 adds no
    // further touch.
    ASSERT_EQ(touches.size(), 1);
    EXPECT_EQ(LevelTouchKind(touches[0].kind), LevelTouchKind::Broken);
    EXPECT_DOUBLE_EQ(touches[0].price, 5000.25);
}

TEST_F(ShellFeedsTest, ClosedAlertsPanelLeavesTheLevelTouchesFed)
{
    shell->marketDockState->alertsWindow = new AlertsWindow(shell.get());
    // Deleting the panel nulls the guarded pointer in the dock state, so the alert handler meets a
    // null panel and must return without harm to the consumer that follows.
    delete shell->marketDockState->alertsWindow.data();

    const int64_t level = watchedLevel(QStringLiteral("GC"), 2400);
    // The two prints jump the level at 2400 from above, 2402 to 2398, which is enough for one
    // touch.
    const QList<TradeTick> batch = {print("GC", 2402), print("GC", 2398)};
    onTradesForAlerts(shell.get(), batch);
    onTradesForLevelTouches(batch);
    EXPECT_EQ(LevelsStore::instance().touchesFor(level, 10).size(), 1);
}

// A root and its contracts are one market: the prints of a month touch the levels of the
// root's chart and of that month's, never another month's.
TEST_F(ShellFeedsTest, APrintTouchesTheLevelsOfItsRootAndOfItsOwnMonth)
{
    giveShellItsSources();
    LevelsStore& store = LevelsStore::instance();
    LevelTouchEngine& engine = LevelTouchEngine::instance();
    // The order matters: the touches array in each case and the list of level ids below are
    // indexed by it.
    const QStringList charted{QStringLiteral("ES"), QStringLiteral("ESZ5"), QStringLiteral("ESH6")};
    // Each chart, as the shell makes it, has the engine watch its own symbol's levels.
    shell->symbolBus->setSymbol(charted[0]);
    // This chart takes its symbol from the symbol bus, which is why ES is set there first. The
    // charts of the two months are opened with their symbol given directly.
    shell->onAddChartCanvasV3Panel();
    ASSERT_NE(shell->chartCanvas, nullptr);
    for (const QString& symbol : charted.mid(1))
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, shell->openExtraChartDock(symbol, QString()));
    QObject::connect(tradeBus, &TradeBus::tradesReceived, shell.get(), &onTradesForLevelTouches, Qt::QueuedConnection);

    struct Case {
        const char* print;
        bool touches[3];  // the levels of ES, ESZ5, ESH6
    };
    // A month's print counts for the root and for itself, but a print of the bare root does not
    // count for the months. Case is ignored. ESZ2025 and ESTX50 are not read as contracts of ES,
    // so they touch nothing.
    const Case cases[] = {
        {"ESZ5", {true, true, false}},   {"ES", {true, false, false}},      {"ESH6", {true, false, true}},
        {"esz5", {true, true, false}},   {"ESZ2025", {false, false, false}}, {"ESTX50", {false, false, false}},
        {"NQZ5", {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.print);
        // Fresh levels each time, stored in the journal and taken up by the charts' watch.
        QList<int64_t> levels;
        for (const QString& symbol : charted) {
            levels.append(store.upsert(testing_support::plainLevel(symbol, 5000)));
            ASSERT_GT(levels.last(), 0);
            // Taken up once the store tells the level is on disk.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return engine.stateOf(symbol) && engine.stateOf(symbol)->classifiers.contains(levels.last()); },
                5000))
                << symbol.toStdString();
        }
        // A respected visit of 5000: from above, into the band and back up four ticks.
        std::vector<TradeTick> visit;
        // The dip to 4999.75 goes one tick of 0.25 below the level and still counts as respected,
        // because the price returns to 5001 rather than carrying on down.
        for (const double price : {5002.0, 5000.25, 4999.75, 5001.0})
            visit.push_back(print(c.print, price));
        drainThroughBus(visit);
        // Nothing removes the levels of earlier rounds, which lie at the same 5000 and may be
        // touched again. Asking by this round's ids keeps the expected count at one or zero.
        for (qsizetype i = 0; i < levels.size(); ++i) {
            SCOPED_TRACE(charted[i].toStdString());
            const QList<LevelTouchRow> touches = store.touchesFor(levels[i], 10);
            ASSERT_EQ(touches.size(), c.touches[i] ? 1 : 0);
            if (c.touches[i]) {
                EXPECT_EQ(LevelTouchKind(touches[0].kind), LevelTouchKind::Respected);
            }
            // In the journal file once written, and on the card of that symbol's chart as its
            // level's own.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return testing_support::readJournalFile(
                               QStringLiteral("SELECT COUNT(*) FROM level_touches WHERE level_id = %1").arg(levels[i]))
                               .toInt()
                        == (c.touches[i] ? 1 : 0);
                },
                5000));
            // The summary is looked up by level id; for a level that has none, the lookup gives a
            // default one, which has to read as zero touches.
            EXPECT_EQ(store.summariesForSymbol(charted[i]).value(levels[i]).touchCount, c.touches[i] ? 1 : 0);
        }
    }
}

// -- market ticker --

TEST_F(ShellFeedsTest, TickerCountsOnlyPrintsOfTheActiveInstrument)
{
    struct Case {
        const char* name;
        const char* active;
        const char* printSymbol;
        bool counts;
    };
    // A year of one or two digits is accepted, with or without a month letter, but four digits are
    // not, nor is a month letter without a year. For the crypto pair the bare base and the
    // spelled-out perpetual match, while BTCUSDT and a longer ending do not.
    const Case cases[] = {
        {"same contract", "ES", "ESZ5", true},
        {"other case", "ES", "es", true},
        {"two-digit year", "ES", "ESZ25", true},
        {"year without month", "ES", "ES25", true},
        {"four-digit year", "ES", "ESZ2025", false},
        {"month without year", "ES", "ESZ", false},
        {"letters after the year", "ES", "ESX5A", false},
        {"month letter only", "ES", "ESM", false},
        {"other root", "ES", "NQZ5", false},
        {"same crypto pair", "BTC-PERP", "btc-perp", true},
        {"bare crypto base", "BTC-PERP", "BTC", true},
        {"other quote currency", "BTC-PERP", "BTCUSDT", false},
        {"the perpetual spelled out", "BTC-PERP", "BTC-PERPETUAL", true},
        {"longer text after the pair", "BTC-PERP", "BTC-PERPX", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString active = QString::fromUtf8(c.active);
        // The active symbol's own print sets the reference; the candidate moves away from it.
        const MarketTicks ticks =
            countMarketTicks(shell.get(), active, {print(c.active, 100), print(c.printSymbol, 101)});
        // The step from 100 to 101 is an uptick when the second print belongs to the active
        // symbol. Otherwise it is skipped, the reference stays at 100 and the count is zero.
        EXPECT_EQ(ticks.upticks, c.counts ? 1 : 0);
        // With the symbol cleared, the next case begins like a change of instrument: its first
        // print sets the reference instead of being compared with the price this case left behind.
        shell->printState->tickerSymbol.clear();
    }
}

TEST_F(ShellFeedsTest, TickerComparesEachPrintWithTheOneBefore)
{
    const QString es = QStringLiteral("ES");
    // In order: 100 sets the reference, 101 is up, 100.5 is down, the second 100.5 is neither, and
    // the NQ print is ignored. The last price kept is therefore 100.5 and not 90.
    MarketTicks ticks =
        countMarketTicks(shell.get(), es, {print("ES", 100, 5), print("ES", 101, 30), print("ES", 100.5, 2),
                                     print("ES", 100.5, 50), print("NQ", 90, 60)});
    EXPECT_EQ(ticks.upticks, 1);  // the first print after the change only sets the reference
    EXPECT_EQ(ticks.downticks, 1);
    EXPECT_DOUBLE_EQ(ticks.intensity, 1.0);  // 30 of 20, capped; the equal print's 50 does not count
    EXPECT_EQ(shell->printState->tickerLastPrice, 100.5);

    // The reference outlives the call: 100.75 is an uptick against the 100.5 kept from the
    // previous batch. Its size of 4 out of 20 gives the intensity of 0.2.
    ticks = countMarketTicks(shell.get(), es, {print("ES", 100.75, 4)});
    EXPECT_EQ(ticks.upticks, 1);
    EXPECT_DOUBLE_EQ(ticks.intensity, 0.2);

    // Both prints equal the kept 100.75, so they count in neither direction, whether they come
    // under the root or the contract.
    ticks = countMarketTicks(shell.get(), es, {print("ES", 100.75, 9), print("ESZ5", 100.75, 9)});
    EXPECT_EQ(ticks.upticks + ticks.downticks, 0);

    // A new active symbol drops the old reference. Held against the 100.75 of ES, the print at
    // 18000 would be a second uptick.
    ticks = countMarketTicks(shell.get(), QStringLiteral("NQ"), {print("NQ", 18000), print("NQ", 18001)});
    EXPECT_EQ(shell->printState->tickerSymbol, QStringLiteral("NQ"));
    EXPECT_EQ(ticks.upticks, 1);
}

TEST_F(ShellFeedsTest, TickerIsSilentWithoutAnActiveSymbol)
{
    // The second print would be an uptick if an empty active symbol matched everything, as it does
    // for a ladder.
    const MarketTicks ticks = countMarketTicks(shell.get(), {}, {print("ES", 100), print("ES", 101)});
    EXPECT_EQ(ticks.upticks + ticks.downticks, 0);
    EXPECT_TRUE(shell->printState->tickerSymbol.isEmpty());
}

// -- tick handler --

class ShellTickTest : public ShellFeedsTest {
protected:
    void SetUp() override
    {
        // The base comes first because the panels are created with the shell that it sets up.
        ShellFeedsTest::SetUp();
        openPanels();
    }

    // Fresh panels: a watchlist of ES and NQ, and a long position of two ES at 4990.
    void openPanels()
    {
        // On the first call both pointers are null and the deletes do nothing; on later calls they
        // remove the previous panels, so counts and marks start again from zero.
        delete watchlist;
        delete positions;
        watchlist = new WatchlistWindow(nullptr, shell.get());
        watchlist->model()->setRows({WatchlistRow{QStringLiteral("ES")}, WatchlistRow{QStringLiteral("NQ")}});
        positions = new PositionsWindow(nullptr, shell.get());
        // The 50 is the factor in the open profit: two contracts marked at 5000 against 4990 give
        // 2 * 10 * 50 = 1000.
        positions->model()->resetRows({PositionRow{QStringLiteral("ES"), 2, 4990, 0, 50}});
        // The tick handler gets just the shell, so new panels have to be entered here again after
        // each reopening.
        shell->tradeDockState->watchlistWindow = watchlist;
        shell->tradeDockState->positionsWindow = positions;
    }

    // Guarded pointers, since tests delete the panels themselves: they turn null then, and a
    // further delete is harmless.
    QPointer<WatchlistWindow> watchlist;
    QPointer<PositionsWindow> positions;
};

TEST_F(ShellTickTest, PriceTicksMarkTheRowsTheyMay)
{
    struct Case {
        const char* name;
        uint8_t kind;
        const char* symbol;
        double price;
        bool watchlistMarked;
        bool positionsMarked;
    };
    // The two panels differ on a negative price, which marks the position but not the watchlist.
    // Zero, not a number and infinity mark neither.
    const Case cases[] = {
        {"price tick", 1, "ES", 5000, true, true},
        {"heartbeat", 4, "ES", 5000, false, false},
        {"symbol in neither panel", 1, "CL", 80, false, false},
        {"symbol only in the watchlist", 1, "NQ", 18000, true, false},
        {"zero price", 1, "ES", 0, false, false},
        {"negative price", 1, "ES", -5, false, true},
        {"not a number", 1, "ES", kNaN, false, false},
        {"infinite price", 1, "ES", kInf, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openPanels();
        const QString symbol = QString::fromUtf8(c.symbol);
        onCoalescedTick(shell.get(), tickEvent(c.kind, c.symbol, c.price));

        EXPECT_EQ(watchlist->tickCount, c.watchlistMarked ? 1 : 0);
        EXPECT_EQ(watchlist->lastQuoteMs, c.watchlistMarked ? kPinnedNowMs : 0);
        if (c.watchlistMarked) {
            // The row is looked up only when a mark is expected, because a symbol such as CL has
            // no row in the watchlist.
            const int row = watchlist->model()->rowForSymbol(symbol);
            EXPECT_EQ(watchlist->model()->row(row).last, c.price);
            EXPECT_EQ(watchlist->model()->row(row).flashStartMs, kPinnedNowMs);
            EXPECT_EQ(watchlist->freshness.value(symbol).kind, FreshnessKind::LiveTick);
            EXPECT_EQ(watchlist->freshness.value(symbol).lastUpdateMs, kPinnedNowMs);
        }
        EXPECT_EQ(positions->tickCount, c.positionsMarked ? 1 : 0);
        EXPECT_EQ(positions->tickLabel()->text().endsWith(QLatin1String("Ticks: 1")), c.positionsMarked)
            << "the footer is refreshed after a mark";
        EXPECT_EQ(positions->model()->row(0).mark, c.positionsMarked ? c.price : 0);
    }
}

TEST_F(ShellTickTest, MarkingAPositionComputesItsOpenPnl)
{
    onCoalescedTick(shell.get(), tickEvent(1, "ES", 5000));
    EXPECT_DOUBLE_EQ(positions->model()->row(0).openPnl, 2 * (5000 - 4990) * 50.0);
}

TEST_F(ShellTickTest, EmptyStateNoticeGivesWayToAMarkedRow)
{
    // The notice is shown by hand to have something to hide. NQ is in the watchlist but not among
    // the positions, so its tick marks no position and must leave the notice up.
    positions->emptyStateLabel()->show();
    onCoalescedTick(shell.get(), tickEvent(1, "NQ", 18000));
    EXPECT_TRUE(positions->emptyStateLabel()->isVisibleTo(positions));

    onCoalescedTick(shell.get(), tickEvent(1, "ES", 5000));
    EXPECT_FALSE(positions->emptyStateLabel()->isVisibleTo(positions));
}

TEST_F(ShellTickTest, ClosedPanelIsSkippedAndTheOtherStillMarked)
{
    // The shell's guarded pointer turns null with the panel. The handler has to check each panel
    // on its own, as returning at the first missing one would leave the position unmarked.
    delete watchlist;
    onCoalescedTick(shell.get(), tickEvent(1, "ES", 5000));
    EXPECT_EQ(positions->tickCount, 1);

    delete positions;
    onCoalescedTick(shell.get(), tickEvent(1, "ES", 5001));
    EXPECT_TRUE(shell->tradeDockState->watchlistWindow.isNull());
    EXPECT_TRUE(shell->tradeDockState->positionsWindow.isNull());
}

// -- depth summary --

TEST_F(ShellFeedsTest, DepthSummarySumsAtMostTenLevelsPerSide)
{
    // Three bids against twelve asks: levels is the smaller count, 3, while each side is summed on
    // its own, up to ten. The asks of size 11 and 12 are left out, which gives 55 and not 78.
    const auto book = makeBook(ladderSide(5000, -0.25, 3), ladderSide(5000.25, 0.25, 12));
    // The symbol goes in as lower case and the summary is found under the upper-case key.
    shell->onDepthBook(QStringLiteral("es"), book);

    ASSERT_TRUE(shell->printState->depthTopSummaries.contains(QStringLiteral("ES")));
    const DepthTopSummary summary = shell->printState->depthTopSummaries.value(QStringLiteral("ES"));
    EXPECT_EQ(summary.levels, 3);
    EXPECT_EQ(summary.bidTopN, 1 + 2 + 3);
    EXPECT_EQ(summary.askTopN, 55);  // 1 + ... + 10
    EXPECT_EQ(summary.bestBid, 5000);
    EXPECT_EQ(summary.bestAsk, 5000.25);
    EXPECT_EQ(summary.receivedMs, kPinnedNowMs);
}

TEST_F(ShellFeedsTest, DepthSummaryTakesTheBestLevelsWhateverTheirOrder)
{
    // Reversed, the asks begin with size 12 at 5003. Adding the first ten as they stand would give
    // 75 instead of 55.
    std::vector<DepthLevel> asksWorstFirst = ladderSide(5000.25, 0.25, 12);
    std::reverse(asksWorstFirst.begin(), asksWorstFirst.end());
    // Likewise the eleven bids begin with the lowest, of size 11; the first ten as they stand
    // would add up to 65.
    std::vector<DepthLevel> bidsWorstFirst = ladderSide(5000, -0.25, 11);
    std::reverse(bidsWorstFirst.begin(), bidsWorstFirst.end());
    shell->onDepthBook(QStringLiteral("ES"), makeBook(bidsWorstFirst, asksWorstFirst));

    const DepthTopSummary summary = shell->printState->depthTopSummaries.value(QStringLiteral("ES"));
    EXPECT_EQ(summary.levels, 10);
    EXPECT_EQ(summary.bidTopN, 55);  // sizes of the ten highest bids, not the lowest eleventh
    EXPECT_EQ(summary.askTopN, 55);
}

TEST_F(ShellFeedsTest, BookWithoutLevelsOnBothSidesKeepsTheLastSummary)
{
    struct Case {
        const char* name;
        std::shared_ptr<const DepthBook> book;
    };
    const Case cases[] = {
        {"no levels", makeBook({}, {})},
        {"bids only", makeBook(ladderSide(5000, -0.25, 4), {})},
        {"asks only", makeBook({}, ladderSide(5000.25, 0.25, 4))},
        {"no book", nullptr},
    };
    shell->onDepthBook(QStringLiteral("ES"), makeBook(ladderSide(4999, -1, 2), ladderSide(5001, 1, 2)));
    const DepthTopSummary before = shell->printState->depthTopSummaries.value(QStringLiteral("ES"));
    // Moving the clock on makes a rewritten summary visible: it would carry a time 5000 ms later
    // than the one stored.
    setDepthClockMs(kPinnedNowMs + 5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell->onDepthBook(QStringLiteral("ES"), c.book);
        const DepthTopSummary after = shell->printState->depthTopSummaries.value(QStringLiteral("ES"));
        EXPECT_EQ(after.receivedMs, before.receivedMs);
        EXPECT_EQ(after.bestBid, 4999);
        EXPECT_EQ(after.levels, 2);
        EXPECT_EQ(shell->printState->depthTopSummaries.size(), 1);
    }
}

} // namespace
} // namespace veltrane
