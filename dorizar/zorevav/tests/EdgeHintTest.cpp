/*
 * Checks the trading hint that edgeHintFor builds from closed trades and touched price levels.
 * Each fixture test writes trades and levels into the process-wide TradeStore and LevelsStore,
 * then asks for a hint by symbol, direction and price. Because those stores are shared, they are
 * emptied around each test, and a leftover trade would shift the counts and averages. The last
 * test needs no stored data and checks the colour and text given to signed amounts.
 */
#include "zorevav/EdgeHint.h"

#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "journal/tests/JournalTestSupport.h"
#include "ui/UiPalette.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

// Qt allows one application object per process, so an existing one is reused. QApplication keeps a
// reference to argc and uses argv for its whole life, which is why these are static and not
// locals.
QApplication& edgeHintTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "dorizar_zorevav_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown at process exit is not worth the crashes.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The defaults describe a trade that counts in the statistics, so a test sets only what it is
// about. A NaN r is stored as it is and stands for a trade without an R value.
struct EdgeTrip {
    double net = 0;
    int direction = 1;
    double entry = 5000;
    double r = std::nan("");
    QString account = QStringLiteral("PAPER");
    QString source;
    int feeSource = 1; // reported
};

EdgeTrip trip(double net, int direction = 1, double entry = 5000, double r = std::nan(""))
{
    EdgeTrip t;
    t.net = net;
    t.direction = direction;
    t.entry = entry;
    t.r = r;
    return t;
}

// Closed ES trips on an empty journal and an empty levels store.
class EdgeHintTest : public ::testing::Test {
protected:
    // The application comes first, then the journal, then the levels, which are cleared because a
    // touched level left behind could narrow a later hint.
    void SetUp() override
    {
        edgeHintTestApp();
        testing_support::journalTestStore();
        LevelsStore::instance().clearAll();
    }
    void TearDown() override
    {
        TradeStore::instance().clearTradesForTests();
        LevelsStore::instance().clearAll();
    }

    // Builds a trade with one entry and one exit fill. The exit is a copy with the opposite
    // quantity, so it shares the entry's price, source and fee flag. The net result is written
    // straight into the trade and has nothing to do with the fill prices. Ids grow across the
    // whole run, which also gives each trade its own close time.
    static void store(const EdgeTrip& t, const QString& symbol = QStringLiteral("ES"))
    {
        static int64_t nextId = 1;
        JournalTrade trade;
        trade.id = nextId++;
        trade.account = t.account;
        trade.symbol = symbol;
        trade.direction = t.direction;
        trade.openMs = 1000;
        trade.closeMs = 2000 + trade.id;
        trade.netPnl = t.net;
        trade.rMultiple = t.r;
        JournalFill entry;
        entry.price = t.entry;
        entry.qty = t.direction;
        entry.source = t.source;
        entry.feeSource = t.feeSource;
        JournalFill exit = entry;
        exit.qty = -t.direction;
        trade.entryFills.append(entry);
        trade.exitFills.append(exit);
        // Takes no arguments, so it can only work from what the trade already holds; it has to
        // follow the two appends and come before the trade is stored.
        trade.refreshFeeProvenance();
        TradeStore::instance().storeTrade(trade);
    }
    static void storeNets(const std::vector<double>& nets, int direction = 1)
    {
        for (const double net : nets)
            store(trip(net, direction));
    }
    // A level at `price`, touched `touches` times.
    static void level(double price, int touches, int kind = LevelObject::kPlainLevel, double price2 = 0)
    {
        LevelObject object;
        object.symbol = QStringLiteral("ES");
        object.kind = kind;
        object.price1 = price;
        object.price2 = price2;
        object.created_ms = 1;
        // Touches are recorded against the id that upsert returns, so the level has to be stored
        // first. With touches at 0 the level exists but carries no score.
        const int64_t id = LevelsStore::instance().upsert(object);
        for (int i = 0; i < touches; ++i) {
            LevelTouchRow row;
            row.tsMs = 10000 + i;
            row.price = price;
            LevelsStore::instance().recordTouch(id, object.symbol, row);
        }
    }
};

// Five trades are stored so that an empty result can only come from the blank symbol, not from a
// thin journal.
TEST_F(EdgeHintTest, AnEmptySymbolGivesAnInvalidHint)
{
    storeNets({1, 2, 3, 4, 5});
    const EdgeHint hint = edgeHintFor({QStringLiteral("   "), 0, 0});
    EXPECT_FALSE(hint.valid);
    EXPECT_EQ(hint.longSide.n, 0);
    EXPECT_TRUE(hint.provenance.isEmpty());
}

TEST_F(EdgeHintTest, TheSymbolIsTrimmedAndOnlyTheAskedSideIsFilled)
{
    storeNets({5, 5, 5, 5, 5}, +1);
    storeNets({7, 7}, -1);
    // Direction +1 or -1 asks for one side and 0 for both. The side that was not asked for keeps
    // NaN averages, so it cannot be mistaken for a true result of zero.
    const EdgeHint hint = edgeHintFor({QStringLiteral(" es "), +1, 0});
    EXPECT_TRUE(hint.valid);
    EXPECT_EQ(hint.symbol, QStringLiteral("ES"));
    EXPECT_EQ(hint.longSide.n, 5);
    EXPECT_EQ(hint.shortSide.n, 0);
    EXPECT_TRUE(std::isnan(hint.shortSide.avgNet));
    EXPECT_TRUE(std::isnan(hint.shortSide.winRatePct));

    const EdgeHint both = edgeHintFor({QStringLiteral("ES"), 0, 0});
    EXPECT_EQ(both.longSide.n, 5);
    EXPECT_EQ(both.shortSide.n, 2);
}

// The nets sum to 50 over 5 trades, so the average is 10 and the scratch is part of the divisor.
// The win rate leaves the scratch out: 3 winners of 4 decided trades is 75, where dividing by 5
// would give 60.
TEST_F(EdgeHintTest, FiveTradesGiveWinRateAndNetPerTradeWithScratchesInNOnly)
{
    storeNets({10, 20, -5, 0, 25});
    const SideEdge s = edgeHintFor({QStringLiteral("ES"), +1, 0}).longSide;
    EXPECT_EQ(s.n, 5);
    EXPECT_EQ(s.winners, 3);
    EXPECT_EQ(s.losers, 1);
    EXPECT_DOUBLE_EQ(s.winRatePct, 75);
    EXPECT_DOUBLE_EQ(s.avgNet, 10);
}

// One trade below the minimum of five: the average net, the provenance and the commission note
// stay empty, while the win rate of 3 out of 4 is still given.
TEST_F(EdgeHintTest, FourTradesQuoteNoNetAndNoProvenance)
{
    storeNets({10, 20, -5, 25});
    const EdgeHint hint = edgeHintFor({QStringLiteral("ES"), +1, 0});
    EXPECT_EQ(hint.longSide.n, 4);
    EXPECT_TRUE(std::isnan(hint.longSide.avgNet));
    EXPECT_DOUBLE_EQ(hint.longSide.winRatePct, 75) << "the win rate needs only one decided trade";
    EXPECT_TRUE(hint.provenance.isEmpty());
    EXPECT_TRUE(hint.commissionNote.isEmpty());
}

TEST_F(EdgeHintTest, AverageRNeedsMoreThanFourTradesWithAStop)
{
    const struct {
        const char* name;
        int withR;
        bool averaged;
    } cases[] = {{"four of five carry R", 4, false}, {"five of five carry R", 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run inside one test, so the journal is emptied by hand; otherwise the second
        // case would count ten trades.
        TradeStore::instance().clearTradesForTests();
        for (int i = 0; i < 5; ++i)
            store(trip(10, 1, 5000, i < c.withR ? 2.0 : std::nan("")));
        const SideEdge s = edgeHintFor({QStringLiteral("ES"), +1, 0}).longSide;
        EXPECT_EQ(s.rCount, c.withR);
        EXPECT_EQ(!std::isnan(s.avgR), c.averaged);
        if (c.averaged) {
            EXPECT_DOUBLE_EQ(s.avgR, 2);
        }
    }
}

// The two excluded trades are marked in different ways, one by account and one by fill source. If
// either were counted, the average net of 10 would turn sharply negative. They still change the
// provenance text, so the excluded trades are seen when the source is named.
TEST_F(EdgeHintTest, DrillAndSyntheticTradesChangeNoStatisticButNameTheSource)
{
    storeNets({10, 10, 10, 10, 10});
    EXPECT_EQ(edgeHintFor({QStringLiteral("ES"), +1, 0}).provenance, QStringLiteral("paper only"));

    EdgeTrip drill = trip(-500);
    drill.account = QStringLiteral("SIM");
    store(drill);
    EdgeTrip theo = trip(-300);
    theo.source = QStringLiteral("SIM_THEO");
    store(theo);
    const EdgeHint hint = edgeHintFor({QStringLiteral("ES"), +1, 0});
    EXPECT_EQ(hint.longSide.n, 5);
    EXPECT_DOUBLE_EQ(hint.longSide.avgNet, 10);
    EXPECT_EQ(hint.provenance, QStringLiteral("simulated only"));
}

// With a 0.25 tick, 5000.75 is 3 ticks from the level at 5000 and counts, while 5001.00 is 4 ticks
// away and does not. The asked price of 5000.50 is 2 ticks away, which switches the narrowing on.
// The losing trades would pull the average below 20 if they slipped in.
TEST_F(EdgeHintTest, APriceNearATouchedLevelNarrowsToTradesEnteredThere)
{
    level(5000.00, 2);
    level(5100.00, 0); // never touched: no scope
    for (int i = 0; i < 5; ++i)
        store(trip(20, 1, 5000.75)); // 3 ticks away: counted
    store(trip(-100, 1, 5001.00));  // 4 ticks away
    store(trip(-100, 1, 5100.00));  // at the untouched level

    const EdgeHint scoped = edgeHintFor({QStringLiteral("ES"), +1, 5000.50});
    EXPECT_TRUE(scoped.atScoredLevels);
    EXPECT_EQ(scoped.longSide.n, 5);
    EXPECT_DOUBLE_EQ(scoped.longSide.avgNet, 20);

    // 5100.25 is one tick from a level with no touches, so the hint falls back to all 7 trades of
    // the symbol.
    const EdgeHint untouched = edgeHintFor({QStringLiteral("ES"), +1, 5100.25});
    EXPECT_FALSE(untouched.atScoredLevels);
    EXPECT_EQ(untouched.longSide.n, 7);

    const EdgeHint noPrice = edgeHintFor({QStringLiteral("ES"), +1, 0});
    EXPECT_FALSE(noPrice.atScoredLevels);
}

// The plain level also has a second price, 5030, which must be ignored because only a zone has two
// edges. The untouched zone adds neither 5040 nor 5050.
TEST_F(EdgeHintTest, ScoredLevelsTakeBothEdgesOfATouchedZoneOnly)
{
    level(5000, 1, LevelObject::kZone, 5010);
    level(5020, 1, LevelObject::kPlainLevel, 5030);
    level(5040, 0, LevelObject::kZone, 5050);
    EXPECT_EQ(scoredLevelPrices(QStringLiteral("ES")), (QList<double>{5000, 5010, 5020}));
}

// The trade without fee data is the fifth, so the sample just reaches the size at which notes
// appear. It counts under missing data and not under estimated fees, and the note uses the
// singular for one trade.
TEST_F(EdgeHintTest, FeeFlagsOfCountedTradesMakeTheCommissionNote)
{
    for (int i = 0; i < 4; ++i)
        store(trip(10));
    EdgeTrip missing = trip(10);
    missing.feeSource = 0;
    store(missing);
    const EdgeHint hint = edgeHintFor({QStringLiteral("ES"), +1, 0});
    EXPECT_EQ(hint.longSide.noFeeData, 1);
    EXPECT_EQ(hint.longSide.estimatedFees, 0);
    EXPECT_EQ(hint.commissionNote, QStringLiteral("Commissions: no fee data on 1 trade — those nets are gross"));
}

TEST(EdgeSignTextTest, SignColourAndSignedMoneyText)
{
    edgeHintTestApp();
    const UiPalette& palette = uiPalette();
    const struct {
        // The plus sign goes before the dollar sign but the minus goes after it, and zero has no
        // sign at all. One cent of loss is already enough for the negative colour.
        double x;
        QColor colour;
        const char* text;
    } cases[] = {
        {12.5, palette.positive, "+$12.50"},
        {-0.01, palette.negative, "$-0.01"},
        {-3.25, palette.negative, "$-3.25"},
        {0, palette.textMuted, "$0.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signColor(c.x), c.colour) << c.x;
        EXPECT_EQ(signedMoneyText(c.x), QString::fromUtf8(c.text)) << c.x;
    }
    // NaN compares false with everything, so it has to end in the muted colour and not in a gain
    // or loss colour.
    EXPECT_EQ(signColor(std::nan("")), palette.textMuted);
    EXPECT_EQ(QColor(0x3b, 0x82, 0xf6), palette.positive);
    EXPECT_EQ(QColor(0xa0, 0xa5, 0xaa), palette.textMuted);
}

} // namespace
} // namespace veltrane
