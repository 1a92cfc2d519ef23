// Switching a ladder's symbol, the per-symbol constants and settings, and the recent
// tick backfill that refills the footprint.
#include "DomTestSupport.h"

#include "marketdata/Symbols.h"
#include "ui/Fnv1a64.h"

#include <cmath>
#include <limits>

namespace veltrane::testing_support {
namespace {

constexpr int64_t kMinuteMs = 60000;
// Length of one backfill window: 898 seconds, two short of fifteen minutes.
constexpr int64_t kWindowMs = 898000;
// Whole minutes since the epoch, the same unit as a footprint bar's timeKey.
constexpr int64_t kNowMinute = kDomNowMs / kMinuteMs;

// Builds a tick from a minute number, so tests can name the bar it belongs to. The offset orders
// ticks inside that minute and must stay below 60000 to keep them there.
HistoricalTick tickAt(int64_t minute, double price, double size, bool isBuy, int64_t offsetMs = 0)
{
    return HistoricalTick{minute * kMinuteMs + offsetMs, price, size, isBuy};
}

// One symbol with everything the window should derive from it. The name becomes part of the test's
// name, so it may hold only letters and digits.
struct ConstantsCase {
    const char* name;
    const char* symbol;
    double baseTick;
    bool crypto;
    int gridTicks;
    int fadePrints;
    double bigVolume;
};

class DomSymbolConstantsTest : public DomFixture, public ::testing::WithParamInterface<ConstantsCase> {};

// Switches a real window to the symbol and reads the parts it set up. No book is ingested, so the
// base tick has to come from the symbol alone.
TEST_P(DomSymbolConstantsTest, FollowTheSymbol)
{
    const ConstantsCase& c = GetParam();
    auto window = makeWindow();
    window->setSymbol(QString::fromLatin1(c.symbol));
    EXPECT_DOUBLE_EQ(window->parts().grid.baseTick(), c.baseTick);
    EXPECT_EQ(window->parts().symbolConstants.isCrypto, c.crypto);
    EXPECT_EQ(window->parts().symbolConstants.clusterGridTicks, c.gridTicks);
    EXPECT_EQ(window->parts().symbolConstants.fadePrints, c.fadePrints);
    EXPECT_DOUBLE_EQ(window->parts().symbolConstants.clusterBigVolume, c.bigVolume);
}

// The contract NQZ5 takes its tick from the symbol table but not the thresholds of plain NQ: it
// gets 200 and 25 like other futures, where NQ gets 100 and 35.
INSTANTIATE_TEST_SUITE_P(
    Cases, DomSymbolConstantsTest,
    ::testing::Values(ConstantsCase{"NqTradesOnItsTableTick", "NQ", 0.25, false, 4, 100, 35},
                      ConstantsCase{"NqContractUsesTheTable", "NQZ5", tickSizeForSymbol(QStringLiteral("NQZ5")), false,
                                    4, 200, 25},
                      ConstantsCase{"Gold", "GC", tickSizeForSymbol(QStringLiteral("GC")), false, 4, 200, 25},
                      ConstantsCase{"Bund", "FGBL", 0.01, false, 4, 200, 25},
                      ConstantsCase{"Dax", "FDAX", 1, false, 4, 200, 25},
                      // Before its record a pair trades on its kind's default, never a whole point.
                      ConstantsCase{"DashedCrypto", "BTC-USD", 0.01, true, 1, 200, 0},
                      ConstantsCase{"PlainCrypto", "ETHUSDT", 0.01, true, 1, 200, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives the tests two kinds of ladder: one that already holds a market, to see what a switch
// clears, and one with a fake fetcher, to answer backfill requests by hand.
class DomSymbolTest : public DomFixture {
protected:
    // A ladder on ES with a book at 4500, one print and one footprint bar.
    std::unique_ptr<DomV2Window> tradedLadder()
    {
        auto window = makeWindow();
        window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(4500.0, 0.25, 10, 5, 1));
        window->ingestTradeAtTime(QStringLiteral("ES"), 4500.25, 3, true, kDomNowMs);
        return window;
    }

    // A ladder that backfills through a fake fetcher, signed in.
    std::unique_ptr<DomV2Window> backfillingLadder()
    {
        auto window = makeWindow(true);
        // The window takes ownership, so the pointer kept here is good only while that window
        // lives. Each call replaces it, which lets a loop build a new ladder for every case.
        fetcher_ = new FakeTickFetcher;
        window->setHistoricalTickFetcher(fetcher_);
        return window;
    }

    // Lives as long as the test, since a ladder without a session token sends no backfill request.
    ScopedSessionToken token_{QStringLiteral("token-for-tests")};
    FakeTickFetcher* fetcher_ = nullptr; // owned by the window
};

TEST_F(DomSymbolTest, SameSymbolKeepsTheLadder)
{
    auto window = tradedLadder();
    ASSERT_TRUE(window->parts().quote.hasBook);
    ASSERT_EQ(window->footprintBars().size(), 1u);
    // A copy, so the rows after the switch are compared with the earlier ones and not with
    // themselves.
    const std::vector<DomRow> rows = window->parts().grid.rows();

    window->setSymbol(QStringLiteral("ES"));
    EXPECT_TRUE(window->parts().quote.hasBook);
    EXPECT_DOUBLE_EQ(window->parts().grid.anchorPrice(), 4500.0);
    EXPECT_EQ(window->parts().grid.rows(), rows);
    EXPECT_EQ(window->footprintBars().size(), 1u);
    EXPECT_DOUBLE_EQ(window->parts().prints.lastTradePrice(), 4500.25);
}

// Fills each part of the ladder with ES data, then switches to NQ and goes through the parts one
// by one. Anything that survived would be drawn at the new symbol's prices.
TEST_F(DomSymbolTest, AnotherSymbolLeavesNothingOfTheOldMarket)
{
    // Stored ahead of the switch, because changing the symbol is what reads them: the ladder must
    // end with a group of 2 and five-minute bars.
    store(QStringLiteral("dom/tick_group/NQ"), 2);
    store(QStringLiteral("dom/fp_tf/NQ"), 5);
    auto window = tradedLadder();
    // A working order and a scroll offset are added because the book and the print alone would
    // leave those two parts empty, and their checks would pass without any clearing.
    PaperOrder order;
    order.id = 7;
    order.symbol = QStringLiteral("ES");
    order.price = 4499.0;
    window->setWorkingOrders({order});
    window->domshotApplyScroll(5);

    window->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(window->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(window->symbolHash(), fnv1a64(QStringLiteral("NQ")));
    EXPECT_FALSE(window->parts().quote.hasBook);
    EXPECT_DOUBLE_EQ(window->parts().grid.anchorPrice(), 0.0);
    EXPECT_DOUBLE_EQ(window->parts().grid.bookTick(), 0.0);
    EXPECT_EQ(window->parts().grid.scrollTicks(), 0);
    EXPECT_DOUBLE_EQ(window->parts().quote.bid, 0.0);
    EXPECT_DOUBLE_EQ(window->parts().prints.lastTradePrice(), 0.0);
    EXPECT_EQ(window->parts().prints.lastTradeMs(), 0);
    EXPECT_TRUE(window->footprintBars().empty());
    EXPECT_TRUE(window->parts().prints.sessionProfile().isEmpty());
    EXPECT_TRUE(window->parts().prints.tape().empty());
    EXPECT_TRUE(window->parts().orders.workingOrders().isEmpty());
    EXPECT_TRUE(window->parts().bookMemory.depthProfileBids().isEmpty());
    EXPECT_EQ(window->parts().prints.printSeq(), 0u);
    // The largest delta goes back to 1, not 0, when there are no prints.
    EXPECT_DOUBLE_EQ(window->parts().prints.maxPriceDelta(), 1.0);
    EXPECT_EQ(window->parts().grid.tickGroup(), 2);
    EXPECT_EQ(window->parts().settings.fpTimeframeMin, 5);
    // The rows are blanked, not removed: the grid keeps one for each visible line.
    ASSERT_EQ(window->parts().grid.rows().size(), size_t(window->parts().grid.visibleRows()));
    for (const DomRow& row : window->parts().grid.rows()) {
        EXPECT_EQ(row, DomRow{});
    }

    // The next book places the anchor again.
    window->ingestDepthBook(QStringLiteral("NQ"), makeLadderBook(18000.0, 0.25, 10, 5, 1));
    // The anchor was reset to 0, so the first NQ book sets it to 18000 and the ladder does not
    // stay around 4500.
    EXPECT_TRUE(window->parts().quote.hasBook);
    EXPECT_DOUBLE_EQ(window->parts().grid.anchorPrice(), 18000.0);
}

// Takes away one condition at a time: with both a token and history switched on there is one
// request, and without either of them there is none.
TEST_F(DomSymbolTest, BackfillAsksForTheLastFifteenMinutesOnlyWhenAllowed)
{
    struct Case {
        const char* name;
        bool historyFetch;
        const char* token;
        size_t requests;
    };
    const Case cases[] = {
        {"Allowed", true, "token-for-tests", 1},
        {"SignedOut", true, "", 0},
        {"HistoryOff", false, "token-for-tests", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stands in for the fixture's token during this case, which is how the signed-out case
        // gets an empty one.
        ScopedSessionToken token(QString::fromLatin1(c.token));
        auto window = backfillingLadder();
        // Has to come before setSymbol, since the switch itself decides whether to ask.
        window->setHistoryFetchEnabled(c.historyFetch);
        window->setSymbol(QStringLiteral("NQ"));
        ASSERT_EQ(fetcher_->requests.size(), c.requests);
        if (c.requests == 0) {
            // A refused backfill must not note the symbol as asked for, or a later try for the
            // same symbol would be skipped.
            EXPECT_TRUE(window->parts().tickBackfill.symbol().isEmpty());
            continue;
        }
        EXPECT_EQ(fetcher_->requests[0].symbol, QStringLiteral("NQ"));
        EXPECT_EQ(fetcher_->requests[0].fromMs, kDomNowMs - kWindowMs);
        EXPECT_EQ(fetcher_->requests[0].toMs, kDomNowMs);
        EXPECT_EQ(window->parts().tickBackfill.symbol(), QStringLiteral("NQ"));
    }
}

// Setting the symbol a ladder already has keeps its market, but still starts a backfill if none
// was asked for. The second call finds ES already requested and sends nothing.
TEST_F(DomSymbolTest, SameSymbolBackfillsOnlyWhenNotYetRequested)
{
    auto window = backfillingLadder();
    window->setSymbol(QStringLiteral("ES")); // ES was never backfilled
    EXPECT_EQ(fetcher_->requests.size(), 1u);
    window->setSymbol(QStringLiteral("ES"));
    EXPECT_EQ(fetcher_->requests.size(), 1u);
}

// Each answer with ticks makes the ladder ask for the window before it, up to three in all. Three
// windows of 898 s reach back 2694 s, just under the 45 minutes the footprint keeps.
TEST_F(DomSymbolTest, BackfillWalksBackAtMostThreeWindows)
{
    auto window = backfillingLadder();
    window->setSymbol(QStringLiteral("NQ"));
    // Four answers for three possible requests: the last one shows that the walk has ended and
    // does not start again.
    for (int i = 0; i < 4; ++i)
        fetcher_->answer({tickAt(kNowMinute - 15 * i, 18000.0, 1, true)});
    ASSERT_EQ(fetcher_->requests.size(), 3u);
    for (size_t i = 1; i < fetcher_->requests.size(); ++i) {
        // The windows join without a gap, each one ending at the millisecond where the newer one
        // starts.
        EXPECT_EQ(fetcher_->requests[i].toMs, fetcher_->requests[i - 1].fromMs);
        EXPECT_EQ(fetcher_->requests[i].fromMs, fetcher_->requests[i - 1].fromMs - kWindowMs);
    }
    EXPECT_EQ(window->parts().tickBackfill.windowsLeft(), 0);
}

// Ticks backfilled before the first book land in footprint rows of the instrument's own tick.
TEST_F(DomSymbolTest, ABackfillBeforeTheFirstBookBuildsRowsOnTheInstrumentsTick)
{
    // Ticks of very different size, each with a price that lies on its own grid. A single default
    // tick could not pass for all three.
    const struct {
        const char* symbol;
        double price;
        double tick;
    } cases[] = {{"6E", 1.0852, 0.00005}, {"CL", 71.43, 0.01}, {"NQ", 18000.0, 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        auto window = backfillingLadder();
        window->setSymbol(QString::fromLatin1(c.symbol));
        // The two ticks are exactly one price step apart. The answer is marked as truncated, which
        // ends the walk after this window.
        fetcher_->answer({tickAt(kNowMinute, c.price, 1, true), tickAt(kNowMinute, c.price + c.tick, 2, false)},
                         true);
        ASSERT_FALSE(window->footprintBars().empty());
        EXPECT_DOUBLE_EQ(window->footprintBars().back().tick, c.tick);
    }
}

// Two answers that stop the walk at once: a truncated window, although it brought a tick, and a
// window with no ticks at all. In both the first request stays the only one.
TEST_F(DomSymbolTest, EndsOfTheWalk)
{
    struct Case {
        const char* name;
        bool truncated;
        bool empty;
    };
    const Case cases[] = {{"TruncatedFirstWindow", true, false}, {"EmptyFirstWindow", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = backfillingLadder();
        window->setSymbol(QStringLiteral("NQ"));
        QList<HistoricalTick> ticks;
        if (!c.empty)
            ticks.append(tickAt(kNowMinute, 18000.0, 1, true));
        fetcher_->answer(ticks, c.truncated);
        EXPECT_EQ(fetcher_->requests.size(), 1u);
    }
}

TEST_F(DomSymbolTest, LateAnswerForThePreviousSymbolChangesNothing)
{
    auto window = backfillingLadder();
    window->setSymbol(QStringLiteral("NQ"));
    // Taken by value, because the next switch adds a request to the same list and could leave a
    // reference dangling.
    const FakeTickFetcher::Request nq = fetcher_->requests.back();
    window->setSymbol(QStringLiteral("CL"));
    ASSERT_EQ(fetcher_->requests.size(), 2u);

    // Sends the old NQ answer by hand after the ladder has moved to CL. It has to be matched by
    // symbol and dropped: no bar at 18000, no profile, and no request for an older window.
    emit fetcher_->windowReady(nq.symbol, nq.fromMs, nq.toMs, {tickAt(kNowMinute, 18000.0, 4, true)}, false, false);
    EXPECT_TRUE(window->footprintBars().empty());
    EXPECT_TRUE(window->parts().prints.sessionProfile().isEmpty());
    EXPECT_EQ(fetcher_->requests.size(), 2u);
}

// Mixes four usable ticks with five that must be left out: a price that is not a number, an
// endless size, a zero price, a zero size and a negative price. They lie in the same minute as
// good ticks, so one that slipped through would change that bar's levels, high or volume.
TEST_F(DomSymbolTest, FoldsUsableTicksIntoMinuteBarsAndSeedsTheProfile)
{
    auto window = backfillingLadder();
    window->setSymbol(QStringLiteral("NQ"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    fetcher_->answer({
        tickAt(kNowMinute - 2, 18000.00, 2, true),
        tickAt(kNowMinute - 2, 18000.25, 1, false, 10),
        tickAt(kNowMinute - 2, 18000.00, 3, false, 20),
        tickAt(kNowMinute - 2, nan, 5, true, 30),
        tickAt(kNowMinute - 2, 18001.00, inf, true, 31),
        tickAt(kNowMinute - 2, 0.0, 5, true, 32),
        tickAt(kNowMinute - 2, 18001.00, 0, true, 33),
        tickAt(kNowMinute - 2, -18001.00, 1, true, 34),
        tickAt(kNowMinute - 1, 17999.75, 4, true),
    });
    const std::deque<FootprintBar>& bars = window->footprintBars();
    ASSERT_EQ(bars.size(), 2u);
    const FootprintBar& first = bars[0];
    EXPECT_EQ(first.timeKey, kNowMinute - 2);
    EXPECT_DOUBLE_EQ(first.tick, 0.25); // no book yet
    ASSERT_EQ(first.levels.size(), 2);
    // A level's key is its price in ticks: 18000 / 0.25 = 72000.
    const int64_t level = std::llround(18000.0 / 0.25);
    EXPECT_DOUBLE_EQ(first.levels.value(level).buy, 2);
    EXPECT_DOUBLE_EQ(first.levels.value(level).sell, 3);
    EXPECT_EQ(first.pocKey, level);
    // Bought and sold volume count together, so the level at 18000 holds 2 + 3 = 5.
    EXPECT_DOUBLE_EQ(first.maxLevelVolume, 5);
    // The dropped ticks at 18001 would have raised this high.
    EXPECT_DOUBLE_EQ(first.high, 18000.25);
    EXPECT_DOUBLE_EQ(first.low, 18000.0);
    EXPECT_EQ(bars[1].timeKey, kNowMinute - 1);

    const DomProfile& profile = window->parts().prints.sessionProfile();
    // The profile spans the whole session, so the prices of both minutes are in it: 18000,
    // 18000.25 and 17999.75.
    ASSERT_EQ(profile.size(), 3);
    EXPECT_DOUBLE_EQ(profile.value(ladderPriceKey(18000.0)).buy, 2);
    EXPECT_DOUBLE_EQ(profile.value(ladderPriceKey(18000.0)).sell, 3);
    // Bought less sold is -1 at 18000 and at 18000.25, and +4 at 17999.75.
    EXPECT_DOUBLE_EQ(window->parts().prints.maxPriceDelta(), 4); // 17999.75: four bought
}

// Both levels hold three contracts, one bought and the other sold. On a tie the point of control
// stays at the level that reached the volume first, here 18000.
TEST_F(DomSymbolTest, PointOfControlMovesOnlyOnAStrictlyLargerLevel)
{
    auto window = backfillingLadder();
    window->setSymbol(QStringLiteral("NQ"));
    fetcher_->answer({tickAt(kNowMinute, 18000.0, 3, true), tickAt(kNowMinute, 18001.0, 3, false, 5)});
    ASSERT_EQ(window->footprintBars().size(), 1u);
    EXPECT_EQ(window->footprintBars()[0].pocKey, std::llround(18000.0 / 0.25));
}

// Answers come newest first, so bars of an older window go in front of those already there. The
// minute that both windows share has to become one bar with the volumes of both, not two bars with
// the same key.
TEST_F(DomSymbolTest, OlderWindowMergesItsOverlappingMinuteAndGoesInFront)
{
    auto window = backfillingLadder();
    window->setSymbol(QStringLiteral("NQ"));
    // Far enough back that the first window's three ticks leave its oldest bar at the minute where
    // the older window ends.
    const int64_t m = kNowMinute - 14;
    fetcher_->answer({tickAt(m, 18000.0, 2, true), tickAt(m + 1, 18001.0, 1, true), tickAt(m + 2, 18002.0, 1, true)});
    ASSERT_EQ(window->footprintBars().size(), 3u);

    // The older window ends inside the ladder's oldest minute.
    fetcher_->answer({tickAt(m - 2, 17990.0, 1, false), tickAt(m - 1, 17995.0, 1, false),
                      tickAt(m, 18000.0, 5, false, 100), tickAt(m, 17999.0, 1, true, 200)});
    const std::deque<FootprintBar>& bars = window->footprintBars();
    // Three bars and then three more minutes with one shared: 3 + 3 - 1 = 5, from m - 2 to m + 2.
    ASSERT_EQ(bars.size(), 5u);
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i].timeKey, m - 2 + int64_t(i));
    }
    // Minute m, where the windows meet. At 18000 it has 2 bought from the newer answer and 5 sold
    // from the older, 7 in all, and the older answer also adds the level and the low at 17999.
    const FootprintBar& merged = bars[2];
    const int64_t level = std::llround(18000.0 / 0.25);
    EXPECT_DOUBLE_EQ(merged.levels.value(level).buy, 2);
    EXPECT_DOUBLE_EQ(merged.levels.value(level).sell, 5);
    EXPECT_EQ(merged.levels.size(), 2);
    EXPECT_EQ(merged.pocKey, level);
    EXPECT_DOUBLE_EQ(merged.maxLevelVolume, 7);
    EXPECT_DOUBLE_EQ(merged.low, 17999.0);
    EXPECT_DOUBLE_EQ(merged.high, 18000.0);
}

// Fifty one-minute bars arrive in a single answer. The five oldest are dropped from the front, so
// the first one left is 44 minutes before the current one.
TEST_F(DomSymbolTest, FootprintKeepsTheNewestFortyFiveMinutes)
{
    auto window = backfillingLadder();
    window->setSymbol(QStringLiteral("NQ"));
    QList<HistoricalTick> ticks;
    for (int i = 0; i < 50; ++i)
        ticks.append(tickAt(kNowMinute - 49 + i, 18000.0 + i, 1, true));
    fetcher_->answer(ticks);
    const std::deque<FootprintBar>& bars = window->footprintBars();
    ASSERT_EQ(bars.size(), 45u);
    EXPECT_EQ(bars.front().timeKey, kNowMinute - 44);
    EXPECT_EQ(bars.back().timeKey, kNowMinute);
}

// Merges two bars built on different ticks. Level keys count ticks, so the source's keys must be
// converted to the destination's tick or its volume would land at another price.
TEST(DomFootprintMergeTest, RescalesLevelsOfAnotherTick)
{
    FootprintBar destination;
    destination.tick = 0.25;
    destination.high = 100.0;
    // Zero stands for no low yet. Taken as a price it would win over 100.5 and stay as the merged
    // low.
    destination.low = 0; // unset
    FootprintBar source;
    source.tick = 0.5;
    // Key 201 on a tick of 0.5 is 100.5, and on the destination's tick of 0.25 the same price is
    // key 402.
    source.levels.insert(201, DomBuySell{2, 1}); // 100.5
    source.high = 100.5;
    source.low = 100.5;
    DomPrintMemory::mergeFootprintBar(destination, source);
    ASSERT_EQ(destination.levels.size(), 1);
    EXPECT_DOUBLE_EQ(destination.levels.value(402).buy, 2);
    EXPECT_DOUBLE_EQ(destination.levels.value(402).sell, 1);
    EXPECT_EQ(destination.pocKey, 402);
    EXPECT_DOUBLE_EQ(destination.high, 100.5);
    EXPECT_DOUBLE_EQ(destination.low, 100.5);
}

// Bars of several minutes are grouped by the clock and not from the first tick received, so the
// same minutes fall into the same bar whenever the backfill began.
TEST_F(DomSymbolTest, ThreeMinuteBarsStartOnWallClockBoundaries)
{
    auto window = backfillingLadder();
    window->setSymbol(QStringLiteral("NQ"));
    // kNowMinute is a multiple of 3 (29545350), so these span two three-minute groups.
    ASSERT_EQ(kNowMinute % 3, 0);
    // The first tick is in the last minute of one group, and the other three fill the group that
    // starts at kNowMinute.
    fetcher_->answer({tickAt(kNowMinute - 1, 18000.0, 2, true), tickAt(kNowMinute, 18000.0, 1, true),
                      tickAt(kNowMinute + 1, 18001.0, 1, true), tickAt(kNowMinute + 2, 17999.0, 1, false)});
    const std::vector<FootprintBarSummary> summaries
        = summarizeFootprintBars(window->parts().prints.footprintBarsOf(3), false);
    ASSERT_EQ(summaries.size(), 2u);
    // The bar is keyed by the start of its group, although its only tick came two minutes later.
    EXPECT_EQ(summaries[0].timeKey, kNowMinute - 3);
    EXPECT_DOUBLE_EQ(summaries[0].buy, 2);
    EXPECT_EQ(summaries[1].timeKey, kNowMinute);
    // Two buys of one contract, at 18000 and 18001; the third tick, at 17999, is the sell.
    EXPECT_DOUBLE_EQ(summaries[1].buy, 2);
    EXPECT_DOUBLE_EQ(summaries[1].sell, 1);
    EXPECT_EQ(summaries[1].levels, 3);
    // Three levels of one contract each: the tie goes to the lowest level.
    EXPECT_EQ(summaries[1].pocKey, std::llround(17999.0 / 0.25));
    EXPECT_DOUBLE_EQ(summaries[1].maxLevelVolume, 1);
    EXPECT_DOUBLE_EQ(summaries[1].high, 18001.0);
    EXPECT_DOUBLE_EQ(summaries[1].low, 17999.0);
    EXPECT_FALSE(summaries[1].flag);
    // Asked for single minutes, the same prints still give four bars, so grouping by three did not
    // change what is stored.
    EXPECT_EQ(summarizeFootprintBars(window->parts().prints.footprintBarsOf(1), false).size(), 4u);
}

} // namespace
} // namespace veltrane::testing_support
