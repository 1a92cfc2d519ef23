/*
 * Feeds a chart canvas with trades, book levels and stored heat episodes and checks what it keeps,
 * read back through c.parts(). Small builders make the inputs; the fixture supplies the chart, its
 * bars and a clock the tests move by hand. A trade that passes the instrument and value checks
 * sets the last price, joins the print history if it came in a batch, and changes the running bar
 * if the chart is live and the price did not jump. Book levels go to the heat store, whose
 * generation number shows when a redraw was due. A symbol change clears all this, so bars are
 * loaded after it.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/DepthBook.h"
#include "marketdata/TradeBatchSymbols.h"
#include "marketdata/TradeTick.h"
#include "TestNumbers.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;
using testing_support::kChartNowMs;

// Leaves the trade's own time at its default, because the chart stamps a print with its arrival
// time, as BatchPrintsCarryTheArrivalTimeInOrder shows.
TradeTick tick(const char* symbol, double price, double size = 1.0, bool buy = true)
{
    TradeTick t;
    t.symbol = QString::fromLatin1(symbol);
    t.price = price;
    t.size = size;
    t.isBuy = buy;
    return t;
}

// Takes both sides by value and moves them into the book. The asks may be left out, which gives a
// one-sided book; the result is a shared pointer to a const book, as ingestDepthBook is given it.
std::shared_ptr<const DepthBook> book(std::vector<DepthLevel> bids, std::vector<DepthLevel> asks = {})
{
    DepthBook b;
    b.bids = std::move(bids);
    b.asks = std::move(asks);
    return std::make_shared<const DepthBook>(std::move(b));
}

// The JSON counterpart of book(): both keys are present even when a side is empty, so an empty
// array stands for a side without levels.
QJsonObject snapshot(const QJsonArray& bids, const QJsonArray& asks = {})
{
    return QJsonObject{{QStringLiteral("bids"), bids}, {QStringLiteral("asks"), asks}};
}

// Uses the long keys of a snapshot level. The heat history has short keys of its own, see
// episode(), so the two builders cannot stand in for each other.
QJsonObject level(double price, double size)
{
    return QJsonObject{{QStringLiteral("price"), price}, {QStringLiteral("size"), size}};
}

// The start and end are epoch milliseconds passed as double, since a JSON number is one. Times of
// this size lie far below 2^53, so no millisecond is lost on the way.
QJsonObject episode(double price, double size, double t0, double t1)
{
    return QJsonObject{{QStringLiteral("p"), price}, {QStringLiteral("s"), size}, {QStringLiteral("t0"), t0},
                       {QStringLiteral("t1"), t1}};
}

// Adds a chart with a running bar to the fixture. Tests that need no bars call makeChart directly
// and rely on its starting symbol, ES.
class ChartLiveTest : public ChartOwnerFixture {
protected:
    // A live one-minute chart of `symbol` whose last bar is the running one.
    ChartCanvasV3& liveChart(const char* symbol, double firstClose)
    {
        ChartCanvasV3& c = makeChart();
        // The symbol comes before the bars: NewSymbolStartsWithNoLiveStateOrHeat shows that a
        // change of symbol makes the live bar invalid, so bars loaded earlier would not leave one
        // here.
        c.setSymbol(QString::fromLatin1(symbol));
        c.setTimeframe(QStringLiteral("1m"));
        loadBars(BarSeries{.firstClose = firstClose});
        return c;
    }
};

// Sends the same trades down both entry points, setLastTrade and setLastTrades, which must agree
// on what belongs to the chart. ESZ5 is ES with a month letter and a year digit and is taken; ESTC
// also begins with ES, but TC is no such suffix. A refused trade leaves the last price at 0.
TEST_F(ChartLiveTest, PrintsReachTheChartOnlyForItsInstrument)
{
    struct Case {
        const char* name;
        TradeTick print;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"same symbol", tick("ES", 5010.0), true},
        {"contract month of the root", tick("ESZ5", 5010.0), true},
        {"other case", tick("es", 5010.0), true},
        {"longer symbol, not a month", tick("ESTC", 5010.0), false},
        {"other instrument", tick("NQ", 5010.0), false},
        {"price zero", tick("ES", 0.0), false},
        {"negative price", tick("ES", -1.0), false},
        {"unreadable price", tick("ES", kNaN), false},
        {"negative size", tick("ES", 5010.0, -1.0), false},
        {"unreadable size", tick("ES", 5010.0, kNaN), false},
    };
    for (const Case& tc : cases) {
        for (const bool batch : {false, true}) {
            // A new chart for each case and path, so the print counter starts at 0 and a price
            // left by an earlier case cannot pass for this one's.
            ChartCanvasV3& c = makeChart();
            // The table is written for a chart of ES. If the fixture's starting symbol changed,
            // the expectations below would mean nothing, so the test stops here.
            ASSERT_EQ(c.symbol(), QStringLiteral("ES"));
            if (batch)
                c.setLastTrades({tc.print});
            else
                c.setLastTrade(tc.print.symbol, tc.print.price, tc.print.size, tc.print.isBuy);
            const char* path = batch ? "batch" : "single";
            EXPECT_EQ(c.parts().liveFeed.lastPrice, tc.taken ? tc.print.price : 0.0) << tc.name << ", " << path;
            EXPECT_EQ(c.parts().liveFeed.printsSincePoll(), tc.taken ? 1 : 0) << tc.name << ", " << path;
            // The condition reads as (taken and batch): a single trade moves the last price and
            // the counter but is not put in the print history, while a trade from a batch is.
            EXPECT_EQ(c.parts().liveFeed.prints().size(), tc.taken && batch ? 1 : 0) << tc.name << ", " << path;
        }
    }
}

// Each instrument of a batch is matched once: one that repeats, between others, keeps its answer.
TEST_F(ChartLiveTest, ABatchOfInterleavedInstrumentsTakesEachOfTheChartsPrintsOnly)
{
    ChartCanvasV3& c = makeChart();
    // One round holds three prints for ES: 5010, 5010.25 under the lower-case name and 5010.5
    // under the contract. The fourth ES entry has no readable price and is dropped although its
    // symbol matches.
    const QList<TradeTick> round = {tick("ESTC", 1.0), tick("ES", 5010.0), tick("NQ", 2.0), tick("es", 5010.25),
                                    tick("ESZ5", 5010.5), tick("ES", kNaN), tick("NQ", 3.0)};
    // Two rounds of three and the closing 5011 make the 7 prints expected below. The batch ends on
    // an NQ trade, so a last price of 5011 also shows that the final entry was passed over.
    c.setLastTrades(round + round + QList<TradeTick>{tick("ESTC", 4.0), tick("ES", 5011.0), tick("NQ", 5.0)});
    EXPECT_EQ(c.parts().liveFeed.printsSincePoll(), 7);
    EXPECT_EQ(c.parts().liveFeed.prints().size(), 7);
    EXPECT_EQ(c.parts().liveFeed.lastPrice, 5011.0);
}

// A batch grouped once for several charts gives each chart its own instrument's prints, and
// those of several symbols it takes (its contract, another case) in the batch's order.
TEST_F(ChartLiveTest, AGroupedBatchGivesEachChartItsOwnPrintsInBatchOrder)
{
    const QList<TradeTick> batch = {tick("ES", 5000.0),  tick("NQ", 18000.0), tick("ESZ5", 5000.25),
                                    tick("ES", kNaN),    tick("es", 5000.5),   tick("NQ", 18000.25),
                                    tick("ES", 5000.75), tick("ESTC", 4.0)};
    // Built once and captured by reference, so the three charts below read the same grouping. The
    // batch is a named variable declared before it and therefore outlives it.
    const TradeBatchSymbols grouped(batch);
    const auto pricesOf = [this, &grouped](const char* symbol) {
        ChartCanvasV3& c = makeChart();
        c.setSymbol(QString::fromLatin1(symbol));
        settle();
        c.setGroupedTrades(grouped);
        QList<double> prices;
        // The clock does not move in this test, so the prints arrive at kChartNowMs and a window
        // of one millisecond from there holds them.
        for (const ChartPrint& p : c.parts().liveFeed.prints().printsBetween(kChartNowMs, kChartNowMs + 1))
            prices.append(p.price);
        // The counter has to equal the number of stored prints: a trade counted twice, or counted
        // without being stored, shows up here even if the prices look right.
        EXPECT_EQ(c.parts().liveFeed.printsSincePoll(), prices.size()) << symbol;
        return prices;
    };
    // The ES chart merges three symbol groups, ES, ESZ5 and es. Reading group after group would
    // give 5000, 5000.75, 5000.25, 5000.5, so the rising prices prove that the order of the batch
    // was restored.
    EXPECT_EQ(pricesOf("ES"), (QList<double>{5000.0, 5000.25, 5000.5, 5000.75}));
    EXPECT_EQ(pricesOf("NQ"), (QList<double>{18000.0, 18000.25}));
    // An instrument with no entry in the batch yields an empty list and a counter of 0, not a
    // failure.
    EXPECT_TRUE(pricesOf("CL").isEmpty());
}

// A chart remembers which instruments are its own: one that changes its symbol takes the new
// instrument's prints from the strings it had matched before, and no longer the old one's.
TEST_F(ChartLiveTest, AChartThatChangesItsSymbolTakesTheNewInstrumentFromTheSameStrings)
{
    ChartCanvasV3& c = makeChart();
    const QString es = QStringLiteral("ES");
    const QString nq = QStringLiteral("NQ");
    // Starts from an empty symbol and then assigns es or nq. A QString copy shares its data, so
    // both batches carry the very same strings; tick("ES", ...) would create a new string on each
    // call and would not test what the chart remembers about them.
    const auto batch = [&](double offset) {
        TradeTick a = tick("", 5000.0 + offset);
        a.symbol = es;
        TradeTick b = tick("", 18000.0 + offset);
        b.symbol = nq;
        return QList<TradeTick>{a, b};
    };
    c.setLastTrades(batch(0));
    EXPECT_EQ(c.parts().liveFeed.lastPrice, 5000.0);
    c.setSymbol(nq);
    settle();
    // The second batch holds ES at 5001 and NQ at 18001. A match remembered from before the change
    // would take the first and miss the second.
    c.setLastTrades(batch(1));
    EXPECT_EQ(c.parts().liveFeed.lastPrice, 18001.0);
    const QList<ChartPrint> taken = c.parts().liveFeed.prints().printsBetween(kChartNowMs, kChartNowMs + 1);
    // Stops on an empty list, which would make last() invalid and let the loop below pass without
    // checking a print.
    ASSERT_FALSE(taken.isEmpty());
    EXPECT_EQ(taken.last().price, 18001.0);
    for (const ChartPrint& p : taken)
        EXPECT_NE(p.price, 5001.0) << "the old instrument's print after the change";
}

TEST_F(ChartLiveTest, BatchPrintsCarryTheArrivalTimeInOrder)
{
    ChartCanvasV3& c = makeChart();
    TradeTick first = tick("ES", 5000.0, 2.0, true);
    first.timeUs = 1'000'000; // the tick's own time is not used
    c.setLastTrades({first, tick("NQ", 18000.0), tick("ES", 5000.25, 3.0, false)});
    // Moves the clock between the batches, so the first two prints lie at +0 ms and the third at
    // +250 ms. The window of one millisecond below then finds 2 prints and the one of 251 finds 3.
    clockMs += 250;
    c.setLastTrades({tick("ES", 5000.5, 1.0, true)});

    const QList<ChartPrint> firstBatch = c.parts().liveFeed.prints().printsBetween(kChartNowMs, kChartNowMs + 1);
    ASSERT_EQ(firstBatch.size(), 2);
    EXPECT_EQ(firstBatch[0].price, 5000.0);
    EXPECT_EQ(firstBatch[0].size, 2.0);
    EXPECT_TRUE(firstBatch[0].buy);
    EXPECT_EQ(firstBatch[1].price, 5000.25);
    EXPECT_FALSE(firstBatch[1].buy);
    EXPECT_EQ(c.parts().liveFeed.prints().printsBetween(kChartNowMs, kChartNowMs + 251).size(), 3);
    EXPECT_EQ(c.parts().liveFeed.printsSincePoll(), 3);
    EXPECT_EQ(c.parts().liveFeed.lastPrice, 5000.5);
}

// Follows a live chart through an ordinary trade, a jump and a trade near the jump's price,
// comparing the running bar with a copy taken before the jump.
TEST_F(ChartLiveTest, AJumpMovesTheLastPriceButNotTheBar)
{
    // Tick 0.01, bars walking up to a last close of 100: 100 → 109 is 9 % and 900 ticks,
    // a jump; 109 → 107 is not.
    ChartCanvasV3& c = liveChart("AAPL", 100.0 - 0.25 * 49);
    // The first close is 100 - 12.25 = 87.75, and 49 steps of 0.25 bring the last of 50 bars to
    // 100. The tick size is checked because the 900 ticks of the jump depend on it.
    ASSERT_DOUBLE_EQ(c.parts().identity.tickSize, 0.01);
    ASSERT_TRUE(c.parts().flags.live);
    ASSERT_TRUE(c.parts().liveFeed.liveBar.valid);
    // Puts the last price and the bar's secondaryClose at 100, so the next trade is compared with
    // a known price.
    c.setLastTrade(QStringLiteral("AAPL"), 100.0, 1.0, true);
    const ChartLiveBar before = c.parts().liveFeed.liveBar;
    // The high has to start below 107, or the later check that the trade at 107 raised it would
    // prove nothing.
    ASSERT_LT(before.high, 107.0);

    c.setLastTrade(QStringLiteral("AAPL"), 109.0, 5.0, true);
    EXPECT_EQ(c.parts().liveFeed.lastPrice, 109.0);
    EXPECT_EQ(c.parts().liveFeed.liveBar.high, before.high);
    EXPECT_EQ(c.parts().liveFeed.liveBar.secondaryClose, 100.0);
    EXPECT_EQ(c.parts().liveFeed.liveBar.volume, before.volume);

    // Compared with 109, which the jump left as the last price, this is a step of 2 points or 200
    // ticks, so it enters the bar. Had the jump not moved the last price, the step would be 7
    // points from 100.
    c.setLastTrade(QStringLiteral("AAPL"), 107.0, 5.0, false);
    EXPECT_EQ(c.parts().liveFeed.lastPrice, 107.0);
    EXPECT_EQ(c.parts().liveFeed.liveBar.high, 107.0);
    EXPECT_EQ(c.parts().liveFeed.liveBar.secondaryClose, 107.0);
    // Adds the 5 of this trade alone to the copy's volume; the 5 of the jump must not appear, or
    // the sum would be 10 higher. As the trade is a sale, the sell volume takes it and the buy
    // volume stays.
    EXPECT_EQ(c.parts().liveFeed.liveBar.volume, before.volume + 5.0);
    EXPECT_EQ(c.parts().liveFeed.liveBar.sellVolume, before.sellVolume + 5.0);
    EXPECT_EQ(c.parts().liveFeed.liveBar.buyVolume, before.buyVolume);
}

TEST_F(ChartLiveTest, APrintOnAChartThatIsNotLiveLeavesTheBar)
{
    ChartCanvasV3& c = makeChart();
    c.setTimeframe(QStringLiteral("1m"));
    // The last bar ended an hour ago: the chart is not live.
    loadBars(BarSeries{.lastMs = kChartNowMs - 3'600'000});
    ASSERT_FALSE(c.parts().flags.live);
    // The bar is valid although the chart is not live, so the unchanged values below come from the
    // live flag and not from a missing bar.
    ASSERT_TRUE(c.parts().liveFeed.liveBar.valid);
    const ChartLiveBar before = c.parts().liveFeed.liveBar;
    // Ten points above the high, so the trade would raise it if it reached the bar. The last price
    // still follows it: being live matters for the bar alone.
    c.setLastTrade(QStringLiteral("ES"), before.high + 10.0, 4.0, true);
    EXPECT_EQ(c.parts().liveFeed.lastPrice, before.high + 10.0);
    EXPECT_EQ(c.parts().liveFeed.liveBar.high, before.high);
    EXPECT_EQ(c.parts().liveFeed.liveBar.volume, before.volume);
}

// Calls the matching rule directly, without a chart. The rule has a direction: ESZ5 feeds a chart
// of ES, but ES does not feed a chart of ESZ5. A shared beginning is not enough, as SIRI on SI
// shows, and an empty name on either side matches nothing.
TEST(ChartDepthSymbolTest, BooksMatchTheChartsInstrumentAsPrintsDo)
{
    struct Case {
        const char* incoming;
        const char* chart;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"", "ES", false},      {"ES", "", false},        {"ES", "ES", true},      {"ESZ5", "ES", true},
        {"ES", "ESZ5", false},  {"es", "ES", true},       {"NQ", "ES", false},     {"AAPL", "AA", false},
        {"SIRI", "SI", false},  {"ESTC", "ES", false},    {"BTC-PERP", "BTC-PERP", true},
    };
    for (const Case& tc : cases)
        EXPECT_EQ(ChartLiveFeed::feedsChart(QString::fromLatin1(tc.incoming), QString::fromLatin1(tc.chart)),
                  tc.matches)
            << tc.incoming << " on " << tc.chart;
}

TEST_F(ChartLiveTest, BooksFeedTheHeatOnlyForTheChartsInstrument)
{
    struct Case {
        const char* name;
        const char* symbol;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"no symbol", "", false}, {"contract month", "ESZ5", true}, {"other instrument", "NQ", false}};
    for (const Case& tc : cases) {
        ChartCanvasV3& c = makeChart();
        const QString symbol = QString::fromLatin1(tc.symbol);
        // One bid and one ask at different prices give 2 heat levels; the book that follows brings
        // a third price, so the counts go from 2 to 3 and not back to 1. New levels add to the
        // store instead of replacing it.
        c.ingestDepthSnapshot(symbol, snapshot({level(5000.0, 12.0)}, {level(5000.25, 7.0)}));
        EXPECT_EQ(c.parts().heatLayer.store().size(), tc.taken ? 2 : 0) << tc.name << ", snapshot";
        c.ingestDepthBook(symbol, book({{4999.75, 3}}));
        EXPECT_EQ(c.parts().heatLayer.store().size(), tc.taken ? 3 : 0) << tc.name << ", book";
    }
}

// Mixes bad levels with one good one, so a chart that gave up on the entire book at the first bad
// level would fail as well.
TEST_F(ChartLiveTest, UnusableBookLevelsAreSkipped)
{
    ChartCanvasV3& c = makeChart();
    // A null book has to be accepted and change nothing; the count of 1 below includes this call.
    c.ingestDepthBook(QStringLiteral("ES"), nullptr);
    c.ingestDepthBook(QStringLiteral("ES"), book({{0.0, 5}, {-1.0, 5}, {5000.0, 0}, {kNaN, 5}}, {{5001.0, 9}}));
    // The last entry has a price but no size key, so a missing size is treated like the sizes 0
    // and -2: the level is skipped.
    c.ingestDepthSnapshot(QStringLiteral("ES"), snapshot({level(0.0, 5.0), level(5002.0, 0.0), level(5003.0, -2.0),
                                                          QJsonObject{{QStringLiteral("price"), 5004.0}}}));
    ASSERT_EQ(c.parts().heatLayer.store().size(), 1);
    // The store is looked up by a key made from the price, not by the price itself, so a lookup
    // has to go through keyFor.
    const HeatLevel* kept = c.parts().heatLayer.store().level(DepthHeatStore::keyFor(5001.0));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->peakSize, 9u);
    EXPECT_EQ(kept->currentStartMs, kChartNowMs);
}

TEST_F(ChartLiveTest, LiveBooksRedrawTheHeatAtMostEveryFiveSeconds)
{
    struct Step {
        int64_t atMs;
        double price;
        bool heatmapOn;
        bool redraws;
    };
    // The wait runs from the last redraw and ends at exactly 5000 ms: the step at 4999 is held
    // back and the one at 5000 is not. That redraw starts a new wait, which is why 5001 and 6000
    // are held back too.
    const std::vector<Step> steps = {
        {0, 5000.0, true, true},       {1000, 5001.0, true, false},  {4999, 5002.0, true, false},
        {5000, 5003.0, true, true},    {5001, 5003.0, true, false},  {6000, 5004.0, true, false},
        {30000, 5005.0, false, false}, {40000, 5006.0, true, true},
    };
    ChartCanvasV3& c = makeChart();
    uint64_t generation = c.parts().heatLayer.generation();
    for (const Step& step : steps) {
        clockMs = kChartNowMs + step.atMs;
        c.setHeatmapEnabled(step.heatmapOn);
        // Read after the switch is set, since turning the heatmap on or off raises the generation
        // by itself. Read before, the steps at 30000 and 40000 would count one redraw too many.
        generation = c.parts().heatLayer.generation();
        c.ingestDepthBook(QStringLiteral("ES"), book({{step.price, 10}}));
        EXPECT_EQ(c.parts().heatLayer.generation() - generation, step.redraws ? 1u : 0u)
            << "at +" << step.atMs << " ms";
    }
}

TEST_F(ChartLiveTest, TheLevelWithTheSmallestPeakMakesRoom)
{
    ChartCanvasV3& c = makeChart();
    std::vector<DepthLevel> levels;
    // Fills the store to its limit. The level at 1007 gets a peak of 1 and the others 50, so there
    // is a single candidate for removal.
    for (int i = 0; i < kMaxHeatLevels; ++i)
        levels.push_back({1000.0 + i, i == 7 ? 1 : 50});
    c.ingestDepthBook(QStringLiteral("ES"), book(levels));
    ASSERT_EQ(c.parts().heatLayer.store().size(), kMaxHeatLevels);

    // Its size of 20 is less than the 50 of the other levels but more than 1, so 1007 goes and the
    // newcomer stays. The number of levels remains at the limit.
    c.ingestDepthBook(QStringLiteral("ES"), book({{9000.0, 20}}));
    EXPECT_EQ(c.parts().heatLayer.store().size(), kMaxHeatLevels);
    EXPECT_EQ(c.parts().heatLayer.store().level(DepthHeatStore::keyFor(1007.0)), nullptr);
    EXPECT_NE(c.parts().heatLayer.store().level(DepthHeatStore::keyFor(9000.0)), nullptr);
}

TEST_F(ChartLiveTest, SeededEpisodesShowAtOnceWithoutTheThrottle)
{
    ChartCanvasV3& c = makeChart();
    const double now = double(kChartNowMs);
    const uint64_t start = c.parts().heatLayer.generation();

    c.seedHeatHistory(QJsonArray{});
    EXPECT_EQ(c.parts().heatLayer.generation(), start) << "nothing to seed";

    // Both seeds run at the same clock time. Under the five-second wait for live books the second
    // would not redraw, so the rise by 2 proves that seeding goes round it.
    c.seedHeatHistory(QJsonArray{episode(5000.0, 30.0, now - 60'000, now - 10'000)});
    c.seedHeatHistory(QJsonArray{episode(5001.0, 30.0, now - 60'000, now - 10'000)});
    EXPECT_EQ(c.parts().heatLayer.generation(), start + 2) << "each seed redraws, however close together";
    const HeatLevel* current = c.parts().heatLayer.store().level(DepthHeatStore::keyFor(5000.0));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->currentStartMs, kChartNowMs - 60'000) << "ended 10 s ago: still the current episode";

    // The episode starts 16 s after the clock and is refused, and as nothing was stored there is
    // no redraw either.
    c.seedHeatHistory(QJsonArray{episode(5002.0, 30.0, now + 16'000, now + 20'000)});
    EXPECT_EQ(c.parts().heatLayer.store().level(DepthHeatStore::keyFor(5002.0)), nullptr) << "more than 15 s ahead";
    EXPECT_EQ(c.parts().heatLayer.generation(), start + 2);

    c.setHeatmapEnabled(false);
    // Taken after the switch, whose own rise must not be mistaken for one caused by the seed
    // below.
    const uint64_t off = c.parts().heatLayer.generation();
    c.seedHeatHistory(QJsonArray{episode(5003.0, 30.0, now - 60'000, now - 10'000)});
    EXPECT_NE(c.parts().heatLayer.store().level(DepthHeatStore::keyFor(5003.0)), nullptr)
        << "kept while the heatmap is off";
    EXPECT_EQ(c.parts().heatLayer.generation(), off);
}

TEST_F(ChartLiveTest, LayerSwitchesActOnlyOnAChange)
{
    using Setter = void (ChartCanvasV3::*)(bool);
    using Getter = bool (ChartOverlaySwitches::*)() const;
    // One row per switch, with its setter and getter as member pointers. The last two flags tell
    // what a change has to throw away: the layer pictures, the heat, or neither.
    struct Case {
        const char* name;
        Setter set;
        Getter get;
        bool byDefault;
        bool dropsLayers;
        bool redrawsHeat;
    };
    const std::vector<Case> cases = {
        {"heatmap", &ChartCanvasV3::setHeatmapEnabled, &ChartOverlaySwitches::isHeatmapEnabled, true, false, true},
        {"volume profile", &ChartCanvasV3::setVolumeProfileEnabled, &ChartOverlaySwitches::isVolumeProfileEnabled, true,
         true, false},
        {"session volume profile", &ChartCanvasV3::setSessionVolumeProfileEnabled,
         &ChartOverlaySwitches::isSessionVolumeProfileEnabled, false, true, false},
        {"naked POC", &ChartCanvasV3::setNakedPocEnabled, &ChartOverlaySwitches::isNakedPocEnabled, false, true, false},
        {"developing VA", &ChartCanvasV3::setDevelopingVaEnabled, &ChartOverlaySwitches::isDevelopingVaEnabled, false,
         true, false},
        {"cluster bubbles", &ChartCanvasV3::setClusterBubblesEnabled, &ChartOverlaySwitches::isClusterBubblesEnabled,
         true, true, false},
        {"session stats", &ChartCanvasV3::setSessionStatsEnabled, &ChartOverlaySwitches::isSessionStatsEnabled, true,
         false, false},
        {"price limits", &ChartCanvasV3::setPriceLimitsEnabled, &ChartOverlaySwitches::isPriceLimitsEnabled, false,
         false, false},
    };
    for (const Case& tc : cases) {
        // Each switch gets a chart of its own, so the counters show the effect of one setter and
        // not the sum of the rows before.
        ChartCanvasV3& c = makeChart();
        ASSERT_EQ((c.parts().overlaySwitches.*tc.get)(), tc.byDefault) << tc.name;
        const int layers = c.parts().layerPictures.invalidations;
        const uint64_t heat = c.parts().heatLayer.generation();

        (c.*tc.set)(tc.byDefault);
        EXPECT_EQ(c.parts().layerPictures.invalidations, layers) << tc.name << ": same value";
        EXPECT_EQ(c.parts().heatLayer.generation(), heat) << tc.name << ": same value";

        (c.*tc.set)(!tc.byDefault);
        EXPECT_EQ((c.parts().overlaySwitches.*tc.get)(), !tc.byDefault) << tc.name;
        // An exact count and not just a change: a setter that dropped the pictures twice would
        // cost a second repaint and fails here.
        EXPECT_EQ(c.parts().layerPictures.invalidations - layers, tc.dropsLayers ? 1 : 0) << tc.name;
        EXPECT_EQ(c.parts().heatLayer.generation() - heat, tc.redrawsHeat ? 1u : 0u) << tc.name;
        // The key stays at 0 in each row, also in the one that turns the price limits on: the
        // setter alone does not fill it.
        EXPECT_EQ(c.parts().overlays.priceLimits.key(), 0u) << tc.name;
    }
}

TEST_F(ChartLiveTest, HeatmapOffAndOnDropsTheHeatCachesEachTime)
{
    ChartCanvasV3& c = makeChart();
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPicture picture;
    {
        // The inner block ends the painter, and with it the recording, before the picture is
        // handed to the heat layer.
        QPainter painter(&picture);
        painter.drawLine(0, 0, 4, 4);
    }
    // Plants caches without painting a frame, so hasLayer() has something to lose. The image and
    // the picture only have to be non-empty; their content is not compared.
    c.steer().heatLayer.setLayerForTest(image, picture);
    c.setHeatmapEnabled(true);
    EXPECT_TRUE(c.parts().heatLayer.hasLayer()) << "unchanged: the caches stay";

    c.setHeatmapEnabled(false);
    EXPECT_FALSE(c.parts().heatLayer.hasLayer());
    // Planted again because switching off has just dropped them. Without this the check after
    // switching on would pass on caches that were already gone.
    c.steer().heatLayer.setLayerForTest(image, picture);
    c.setHeatmapEnabled(true);
    EXPECT_FALSE(c.parts().heatLayer.hasLayer());
}

TEST_F(ChartLiveTest, NewSymbolStartsWithNoLiveStateOrHeat)
{
    ChartCanvasV3& c = liveChart("ES", 5000.0);
    // Sent as a batch on purpose, since a single trade would leave the print history empty and the
    // later check for 0 prints would prove nothing.
    c.setLastTrades({tick("ES", 5012.0)});
    c.ingestDepthBook(QStringLiteral("ES"), book({{5000.0, 10}}));
    ASSERT_TRUE(c.parts().liveFeed.liveBar.valid);
    ASSERT_EQ(c.parts().liveFeed.prints().size(), 1);
    ASSERT_EQ(c.parts().heatLayer.store().size(), 1);
    c.steer().heatLayer.setLayerForTest(QImage(4, 4, QImage::Format_RGB32), QPicture());
    ASSERT_TRUE(c.parts().heatLayer.hasLayer());
    const uint64_t heat = c.parts().heatLayer.generation();
    // Keeps the fixture from answering the history of NQ. New bars could otherwise make the live
    // bar valid again and hide whether the change had cleared it.
    owner->answerHistory = false;

    c.setSymbol(QStringLiteral("NQ"));

    EXPECT_EQ(c.parts().liveFeed.lastPrice, 0.0);
    EXPECT_FALSE(c.parts().liveFeed.liveBar.valid);
    EXPECT_EQ(c.parts().liveFeed.prints().size(), 0);
    // Asks for the full range of times besides the size, so prints that were still stored but no
    // longer counted would be found.
    EXPECT_TRUE(c.parts().liveFeed.prints().printsBetween(0, std::numeric_limits<int64_t>::max()).isEmpty());
    EXPECT_EQ(c.parts().heatLayer.store().size(), 0);
    EXPECT_GT(c.parts().heatLayer.generation(), heat);
    EXPECT_FALSE(c.parts().heatLayer.hasLayer());
}

} // namespace
} // namespace veltrane
