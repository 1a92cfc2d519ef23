// Outcome tags of closed trades: the pure reading of a trade against levels and walls,
// and the shell's tagging of journal trades as they close.
#include "shell/ShellContextState.h"
#include "shell/ShellGammaState.h"
#include "shell/TradeOutcomeTags.h"

#include "charts/ChartCanvasV3.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "marketdata/DorizarGexLevel.h"
#include "shell/MainShellWindow.h"

#include "GuiThreadWorkRecorder.h"
#include "ShellTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrane {
namespace {

// Prices in these tests are whole multiples of this step, so a distance in ticks is the price gap
// divided by 0.25: 5000.75 against 5000.00 is three ticks.
constexpr double kOutcomeEsTick = 0.25;
// One fixed close time from which the open and touch times are counted back, so no result depends
// on the clock.
constexpr int64_t kOutcomeCloseMs = 1'709'650'000'000;

// Builds a closed one-contract trade with a single entry fill, so its average entry is exactly
// `entry`. An `intent` left at zero means no intended price: the table's trades without one expect
// no "Chased", though 5000 lies far above zero.
JournalTrade outcomeEsTrade(int direction, double entry, double intent = 0.0)
{
    JournalTrade trade;
    trade.id = 41;
    trade.account = QStringLiteral("PAPER");
    trade.symbol = QStringLiteral("ES");
    trade.direction = direction;
    trade.multiplier = 50.0;
    trade.openMs = kOutcomeCloseMs - 120000;
    trade.closeMs = kOutcomeCloseMs;
    JournalFill fill;
    fill.price = entry;
    // The quantity carries the side: a short's fill has -1.
    fill.qty = direction;
    fill.intentPrice = intent;
    trade.entryFills = {fill};
    return trade;
}

// One row of the table below. `tags` is compared as an ordered list, so a row fails on the right
// tags in the wrong order.
struct OutcomeCase {
    const char* name;
    JournalTrade trade;
    QList<double> walls;
    QList<double> levels;
    QStringList tags;
};

// Both amounts are money, not points: an `mfe` of 125.0 is ten ticks of 12.50. With that peak, a
// net of 40 (32 percent) counts as given back in the table while 50 (40 percent) does not.
JournalTrade outcomeWithExcursion(JournalTrade trade, double mfe, double net)
{
    trade.mfe = mfe;
    trade.netPnl = net;
    return trade;
}

// A close time of zero is what marks a trade as still open; the rest of the trade stays as it was
// built.
JournalTrade outcomeStillOpen(JournalTrade trade)
{
    trade.closeMs = 0;
    return trade;
}

// Most rows come in pairs, one on each side of a limit, so moving a limit by a single tick breaks
// one of them. Walls also depend on the side: one above the entry counts for a long, one below it
// for a short.
TEST(TradeOutcomeTagsTest, ClassifiesTheTradesPathAgainstLevelsAndWalls)
{
    // One ES tick is worth 12.50 at a multiplier of 50.
    const std::vector<OutcomeCase> cases = {
        {"level three ticks away", outcomeEsTrade(1, 5000.0), {}, {5000.75}, {"At my level"}},
        {"level four ticks away", outcomeEsTrade(1, 5000.0), {}, {5001.0}, {}},
        {"level below counts too", outcomeEsTrade(1, 5000.0), {}, {4999.25, 4999.5}, {"At my level"}},
        {"wall six ticks ahead of a long", outcomeEsTrade(1, 5000.0), {5001.5}, {}, {"Into the wall"}},
        {"wall seven ticks ahead", outcomeEsTrade(1, 5000.0), {5001.75}, {}, {}},
        {"wall behind a long", outcomeEsTrade(1, 5000.0), {4998.5}, {}, {}},
        {"wall below a short", outcomeEsTrade(-1, 5000.0), {4998.5}, {}, {"Into the wall"}},
        {"chased by five ticks", outcomeEsTrade(1, 5001.25, 5000.0), {}, {}, {"Chased"}},
        {"exactly four ticks is no chase", outcomeEsTrade(1, 5001.0, 5000.0), {}, {}, {}},
        {"a short chased downwards", outcomeEsTrade(-1, 4998.75, 5000.0), {}, {}, {"Chased"}},
        {"gave back a ten tick peak", outcomeWithExcursion(outcomeEsTrade(1, 5000.0), 125.0, 40.0), {}, {}, {"Gave it back"}},
        {"kept enough of the peak", outcomeWithExcursion(outcomeEsTrade(1, 5000.0), 125.0, 50.0), {}, {}, {}},
        {"a seven tick peak is too small", outcomeWithExcursion(outcomeEsTrade(1, 5000.0), 87.5, -20.0), {}, {}, {}},
        {"all four in order",
         outcomeWithExcursion(outcomeEsTrade(1, 5001.25, 5000.0), 125.0, 0.0),
         {5002.0},
         {5001.0},
         {"Gave it back", "At my level", "Into the wall", "Chased"}},
        {"open trades get nothing", outcomeStillOpen(outcomeEsTrade(1, 5000.0)), {5000.5}, {5000.0}, {}},
        {"zero and negative prices are no levels", outcomeEsTrade(1, 5000.0), {0.0, -5000.5}, {0.0, -5000.0}, {}},
    };
    for (const OutcomeCase& c : cases)
        EXPECT_EQ(classifyVitalsOutcome(c.trade, c.walls, c.levels, kOutcomeEsTick), c.tags) << c.name;

    // The level sits exactly on the entry, so distance cannot explain the empty result; only the
    // zero tick can.
    EXPECT_TRUE(classifyVitalsOutcome(outcomeEsTrade(1, 5000.0), {}, {5000.0}, 0.0).isEmpty()) << "no tick, no tags";
    JournalTrade unpriced = outcomeEsTrade(1, 5000.0);
    // With no quantity there is nothing to weight the entry price by, even though the fill still
    // has a price and the level matches it.
    unpriced.entryFills.first().qty = 0;
    EXPECT_TRUE(classifyVitalsOutcome(unpriced, {}, {5000.0}, kOutcomeEsTick).isEmpty()) << "no entry weight";
}

// Trades and levels live in process-wide stores, so they are cleared on both sides of each test.
// Tests that need a tag to be absent remove it themselves.
class TradeOutcomeShellTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        TradeStore::instance().clearTradesForTests();
        LevelsStore::instance().clearAll();
    }
    void TearDown() override
    {
        TradeStore::instance().clearTradesForTests();
        LevelsStore::instance().clearAll();
        SkippedStartupShellFixture::TearDown();
    }

    // A level the market has touched once.
    static void touchedLevel(const char* symbol, double price)
    {
        const int64_t id = LevelsStore::instance().upsert(testing_support::plainLevel(QLatin1String(symbol), price));
        ASSERT_GT(id, 0);
        LevelTouchRow touch;
        touch.tsMs = kOutcomeCloseMs - 600000;
        touch.price = price;
        ASSERT_TRUE(LevelsStore::instance().recordTouch(id, QLatin1String(symbol), touch));
    }

    // A close's tags land once its levels are read and the journal's writer stored the tags
    // it lacked; a close that asks for no read has none to wait for.
    void classifyAndWait(int64_t id)
    {
        // Both counters are read before the call. Read afterwards, `landed` could already include
        // this read, and the wait would run out.
        const int asked = shell->contextState->tradeOutcomeReads;
        const int landed = shell->contextState->tradeOutcomeReadsLanded;
        shell->classifyTradeOutcome(id);
        // The call counts a read before it returns, so an unchanged counter means none was
        // started. Waiting then would fail after five seconds.
        if (shell->contextState->tradeOutcomeReads == asked)
            return;
        waitForLevels(landed);
    }
    // Takes the landed count from before the request. The wait runs the event loop, which lets the
    // result reach the shell; the flush then lets the journal's writer finish before a test looks
    // at the tags.
    void waitForLevels(int landed)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->contextState->tradeOutcomeReadsLanded > landed; }, 5000));
        TradeStore::instance().flushWrites();
    }

    // An unknown trade gives an empty list, just as an untagged one does, so a test expecting no
    // tags must know that the trade exists.
    static QStringList contextTagsOf(int64_t id)
    {
        JournalTrade trade;
        QStringList names;
        if (!TradeStore::instance().tradeById(id, trade))
            return names;
        for (const JournalTag& tag : TradeStore::instance().tags())
            if (tag.kind == kOutcomeTagKind && trade.tagIds.contains(tag.id))
                names << tag.name;
        // Alphabetical order makes the expected lists independent of tag ids: "Chased" comes
        // before "Into the wall" here, while the classifier puts it last.
        names.sort(Qt::CaseInsensitive);
        return names;
    }

    // Context tags of that name, in any case; the journal's own groups may hold the name too.
    static int contextTagsNamed(const QString& name)
    {
        int count = 0;
        for (const JournalTag& tag : TradeStore::instance().tags())
            count += tag.kind == kOutcomeTagKind && tag.name.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
        return count;
    }
    static void forgetContextTagsNamed(const QString& name)
    {
        // The ids are gathered first, so no tag is deleted while the list is being walked.
        QList<int32_t> ids;
        for (const JournalTag& tag : TradeStore::instance().tags())
            if (tag.kind == kOutcomeTagKind && tag.name.compare(name, Qt::CaseInsensitive) == 0)
                ids << tag.id;
        for (int32_t id : ids)
            TradeStore::instance().deleteTag(id);
        TradeStore::instance().flushWrites();
    }
};

TEST_F(TradeOutcomeShellTest, AClosedTradeIsTaggedFromTouchedLevelsAndTheRootsWalls)
{
    // Six ticks above the intended price, three from the level and six below the wall, so three of
    // the four tags apply. The trade has no peak to give back.
    JournalTrade trade = outcomeEsTrade(1, 5000.0, 4998.5);
    trade.symbol = QStringLiteral("ESZ5");
    TradeStore::instance().storeTrade(trade);
    touchedLevel("ES", 5000.75);  // the root's level
    shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"), {DorizarGexLevel{5001.5, QStringLiteral("CALL WALL"), 0}});

    classifyAndWait(trade.id);
    EXPECT_EQ(contextTagsOf(trade.id), (QStringList{"At my level", "Chased", "Into the wall"}));
    // The journal may already hold this tag, so the test keeps the count and later checks that it
    // has not grown.
    const int chasedTags = contextTagsNamed(QStringLiteral("Chased"));
    EXPECT_GE(chasedTags, 1);

    // A second close signal leaves the tags as they are, and makes no second tag.
    classifyAndWait(trade.id);
    EXPECT_EQ(contextTagsOf(trade.id), (QStringList{"At my level", "Chased", "Into the wall"}));
    EXPECT_EQ(contextTagsNamed(QStringLiteral("Chased")), chasedTags);
}

// The first close that needs an outcome tag the journal lacks: the journal's writer makes
// the tag, and the GUI thread runs no statement of the journal's for it.
TEST_F(TradeOutcomeShellTest, AnOutcomeTagTheJournalLacksIsMadeWithNoJournalStatementOnTheGuiThread)
{
    forgetContextTagsNamed(QStringLiteral("Chased"));
    const JournalTrade trade = outcomeEsTrade(1, 5001.5, 5000.0);
    TradeStore::instance().storeTrade(trade);
    {
        // The recorder covers the request, the landing and the flush, but not the storing of the
        // trade or the tag clean-up around it.
        const testing_support::WorkRecorder recorder;
        classifyAndWait(trade.id);
        for (const testing_support::WorkRecorder::Told& told : recorder.told)
            EXPECT_FALSE(told.kind == BlockingWork::DatabaseStatement && told.caller.startsWith("journal"))
                << told.caller.toStdString();
    }
    EXPECT_EQ(contextTagsOf(trade.id), QStringList{"Chased"});
    EXPECT_EQ(contextTagsNamed(QStringLiteral("Chased")), 1);
    forgetContextTagsNamed(QStringLiteral("Chased"));
}

TEST_F(TradeOutcomeShellTest, ALevelNeverTouchedSaysNothing)
{
    // One tick from the entry, close enough to count, so only the missing touch keeps the tag
    // away.
    ASSERT_GT(LevelsStore::instance().upsert(testing_support::plainLevel(QStringLiteral("ES"), 5000.25)), 0);
    const JournalTrade trade = outcomeEsTrade(1, 5000.0);
    TradeStore::instance().storeTrade(trade);
    classifyAndWait(trade.id);
    EXPECT_TRUE(contextTagsOf(trade.id).isEmpty());
}

TEST_F(TradeOutcomeShellTest, TheMainChartsSymbolIsSearchedForLevelsToo)
{
    // The chart's symbol has to be set before the close is classified. The trade itself is in ES,
    // so the level can be found only through the chart.
    shell->onAddChartCanvasV3Panel();
    ASSERT_NE(shell->chartCanvas, nullptr);
    shell->chartCanvas->setSymbol(QStringLiteral("ES_ALT"));
    touchedLevel("ES_ALT", 5000.5);
    const JournalTrade trade = outcomeEsTrade(1, 5000.0);
    TradeStore::instance().storeTrade(trade);
    classifyAndWait(trade.id);
    EXPECT_EQ(contextTagsOf(trade.id), QStringList{"At my level"});
}

TEST_F(TradeOutcomeShellTest, AnExistingContextTagIsReusedWhateverItsCase)
{
    // Removes the name in any case, so the lower-case tag made next is the only one and the final
    // count of 1 has meaning.
    forgetContextTagsNamed(QStringLiteral("Chased"));
    const int32_t existing = TradeStore::instance().createTag(QStringLiteral("chased"), kOutcomeTagKind, 5, 0);
    ASSERT_GT(existing, 0);
    const JournalTrade trade = outcomeEsTrade(1, 5001.5, 5000.0);
    TradeStore::instance().storeTrade(trade);
    classifyAndWait(trade.id);
    EXPECT_EQ(contextTagsOf(trade.id), QStringList{"chased"});
    EXPECT_EQ(contextTagsNamed(QStringLiteral("Chased")), 1);
    forgetContextTagsNamed(QStringLiteral("Chased"));
}

TEST_F(TradeOutcomeShellTest, DrillsReplaysAndUnknownTradesAreLeftAlone)
{
    // The account is matched whatever its case, a replay is recognised by part of the name, and a
    // blank account is skipped too.
    const struct {
        const char* account;
        int64_t id;
    } cases[] = {{"SIM", 51}, {"sim", 52}, {"X-REPLAY", 53}, {"replay-2", 54}, {"  ", 55}};
    for (const auto& c : cases) {
        // Six ticks past the intended price would earn "Chased" on an ordinary account, so an
        // empty result comes from the account alone.
        JournalTrade trade = outcomeEsTrade(1, 5001.5, 5000.0);
        trade.id = c.id;
        trade.account = QLatin1String(c.account);
        TradeStore::instance().storeTrade(trade);
        classifyAndWait(c.id);
        EXPECT_TRUE(contextTagsOf(c.id).isEmpty()) << c.account;
    }
    const qsizetype tags = TradeStore::instance().tags().size();
    const int asked = shell->contextState->tradeOutcomeReads;
    shell->classifyTradeOutcome(0);
    shell->classifyTradeOutcome(-3);
    shell->classifyTradeOutcome(999);
    EXPECT_EQ(TradeStore::instance().tags().size(), tags);
    EXPECT_EQ(shell->contextState->tradeOutcomeReads, asked) << "none of them asks for the levels";
}

TEST_F(TradeOutcomeShellTest, TheCloseReadsTheLevelsOffTheGuiThreadAndAZoneCountsAtItsOtherEdge)
{
    LevelsStore& levels = LevelsStore::instance();
    ASSERT_TRUE(levels.isDbBacked());
    JournalTrade trade = outcomeEsTrade(1, 5000.0);
    trade.symbol = QStringLiteral("ESZ5");
    TradeStore::instance().storeTrade(trade);
    // The zone runs from 4990.00 to 5000.50. Its first edge is 40 ticks from the entry and its
    // second only two, so the tag depends on `price2`.
    LevelObject zone = testing_support::plainLevel(QStringLiteral("ES"), 4990.0);
    zone.kind = LevelObject::kZone;
    zone.price2 = 5000.5;
    const int64_t zoneId = levels.upsert(zone);
    ASSERT_GT(zoneId, 0);
    LevelTouchRow touch;
    touch.tsMs = kOutcomeCloseMs - 1000;
    touch.price = 5000.5;
    ASSERT_TRUE(levels.recordTouch(zoneId, QStringLiteral("ES"), touch)); // just before the close

    const int64_t reads = levels.connectionReads();
    const int landed = shell->contextState->tradeOutcomeReadsLanded;
    shell->classifyTradeOutcome(trade.id);
    // Checked before the event loop runs again, so a read made inside the call itself would show
    // up here.
    EXPECT_EQ(levels.connectionReads(), reads) << "the close queried the levels on the GUI thread";
    EXPECT_TRUE(contextTagsOf(trade.id).isEmpty()) << "tagged before the read landed";
    waitForLevels(landed);
    EXPECT_EQ(contextTagsOf(trade.id), QStringList{"At my level"});
}

TEST_F(TradeOutcomeShellTest, ATradeDeletedBeforeItsLevelsLandGetsNoTagAndMakesNone)
{
    forgetContextTagsNamed(QStringLiteral("Chased"));
    const JournalTrade trade = outcomeEsTrade(1, 5001.5, 5000.0);
    TradeStore::instance().storeTrade(trade);
    const int landed = shell->contextState->tradeOutcomeReadsLanded;
    shell->classifyTradeOutcome(trade.id);
    // The trade goes after the read was asked for and before its result is handled.
    ASSERT_TRUE(TradeStore::instance().deleteTrade(trade.id));
    waitForLevels(landed);
    EXPECT_EQ(contextTagsNamed(QStringLiteral("Chased")), 0);
    // The trade is brought back first; otherwise the next check would pass merely because the
    // trade cannot be found.
    EXPECT_GT(testing_support::undoneDelete(TradeStore::instance()), 0);
    EXPECT_TRUE(contextTagsOf(trade.id).isEmpty());
}

TEST_F(TradeOutcomeShellTest, ATradeGivenAnotherIdWhileItsLevelsAreReadIsTaggedUnderTheNewOne)
{
    TradeStore& store = TradeStore::instance();
    JournalTrade trade = outcomeEsTrade(1, 5001.5, 5000.0);
    store.storeTrade(trade);
    const int landed = shell->contextState->tradeOutcomeReadsLanded;
    shell->classifyTradeOutcome(trade.id);
    // As the journal re-keys a close its writer refused.
    const int64_t rowId = trade.id;
    ASSERT_TRUE(store.deleteTrade(rowId));
    trade.id = -7;
    store.storeTrade(trade);
    // Sent by hand, and before the wait, so the shell learns the new id while the read is still
    // pending. The old id no longer leads to a trade.
    emit store.tradeIdChanged(rowId, trade.id);
    waitForLevels(landed);
    EXPECT_EQ(contextTagsOf(-7), QStringList{"Chased"});
}

} // namespace
} // namespace veltrane
