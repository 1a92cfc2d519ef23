/*
 * Checks which trades a filter lets through and in what order, and what the journal records hold
 * by default and after a move. The fixture fills the one shared TradeStore with five closed trades
 * and two open trips, and clears it before and after each test so that nothing carries over. A
 * table of filters then compares the ids that come back. The two record tests at the end need no
 * store.
 */
#include "journal/TradeStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace veltrane {
namespace {

// The quantity is signed: 1 buys and -1 sells, so the exit of a long is -1.
JournalFill fill(int qty, const char* source = "", int feeSource = 1)
{
    JournalFill f;
    f.qty = qty;
    f.source = QString::fromLatin1(source);
    f.feeSource = feeSource;
    return f;
}

// The single entry fill takes its quantity from the direction. An open trip is made with a
// negative id and closeMs 0.
JournalTrade trade(int64_t id, const char* account, const char* symbol, int direction, int64_t openMs,
                   int64_t closeMs)
{
    JournalTrade t;
    t.id = id;
    t.account = QString::fromLatin1(account);
    t.symbol = QString::fromLatin1(symbol);
    t.direction = direction;
    t.openMs = openMs;
    t.closeMs = closeMs;
    t.entryFills.append(fill(direction));
    return t;
}

// Keeps the order of the list, so one comparison checks both which trades came back and how they
// were sorted.
QList<int64_t> ids(const QList<JournalTrade>& trades)
{
    QList<int64_t> out;
    for (const JournalTrade& t : trades)
        out.append(t.id);
    return out;
}

class TradeStoreFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TradeStore& store = TradeStore::instance();
        store.clearTradesForTests();
        // Each trade differs in what a filter looks at: the case of the symbol or account, the
        // side, another market. The times rise with each trade, which makes the expected order
        // easy to read off.
        store.storeTrade(trade(1, "PAPER", "ES", 1, 100, 200));
        store.storeTrade(trade(2, "PAPER", "es", -1, 300, 400));
        store.storeTrade(trade(3, "sim", "ES", 1, 500, 600));
        store.storeTrade(trade(4, "LIVE1", "NQ", 1, 700, 800));
        // Shares account, symbol and side with trade 1. The source name is on its exit fill alone,
        // so a filter that looked only at entry fills would let it through.
        JournalTrade theo = trade(5, "PAPER", "ES", 1, 900, 1000);
        theo.exitFills.append(fill(-1, "sim_theo"));
        store.storeTrade(theo);
        store.storeTrade(trade(-6, "PAPER", "ES", 1, 1100, 0));
        store.storeTrade(trade(-7, "PAPER", "ES", -1, 1200, 0));
    }
    void TearDown() override { TradeStore::instance().clearTradesForTests(); }
};

TEST_F(TradeStoreFilterTest, FilterConditionsCombineAndOpenTripsComeFirstThenNewestClosed)
{
    // Starts from a default filter and changes it in one place, so a case shows the effect of that
    // condition alone.
    const auto with = [](auto change) {
        TradeFilter filter;
        change(filter);
        return filter;
    };
    // Open trips come latest opened first, -7 (1200) before -6 (1100), then closed trades from
    // close 1000 down to 200. "Es" drops only NQ trade 4, while account LIVE1 drops the open trips
    // as well, since they are on PAPER.
    const struct {
        const char* name;
        TradeFilter filter;
        QList<int64_t> expected;
    } cases[] = {
        {"default: everything, open trips first", TradeFilter{}, {-7, -6, 5, 4, 3, 2, 1}},
        {"symbol ignoring case", with([](TradeFilter& f) { f.symbol = QStringLiteral("Es"); }),
         {-7, -6, 5, 3, 2, 1}},
        {"account exact", with([](TradeFilter& f) { f.account = QStringLiteral("LIVE1"); }), {4}},
        {"excluded account ignoring case", with([](TradeFilter& f) { f.excludedAccount = QStringLiteral("SIM"); }),
         {-7, -6, 5, 4, 2, 1}},
        {"excluded fill source on an exit fill",
         with([](TradeFilter& f) { f.excludedFillSource = QStringLiteral("SIM_THEO"); }), {-7, -6, 4, 3, 2, 1}},
        {"shorts only", with([](TradeFilter& f) { f.direction = -1; }), {-7, 2}},
        {"closed only", with([](TradeFilter& f) { f.includeOpen = false; }), {5, 4, 3, 2, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(TradeStore::instance().trades(c.filter)), c.expected) << c.name;
}

TEST_F(TradeStoreFilterTest, OpenTripsHaveTheirFeeFlagsRecomputedFromTheirFills)
{
    JournalTrade open = trade(-8, "PAPER", "CL", 1, 50, 0);
    // Two fills with different fee sources must raise both flags. The trip is stored with both set
    // to false, so true can only come from looking at the fills.
    open.entryFills = {fill(1, "", 2), fill(1, "", 0)};
    open.feesEstimated = false;
    open.feesMissing = false;
    TradeStore::instance().storeTrade(open);
    TradeFilter filter;
    // No other trade has the symbol CL, so the filter finds this trip alone.
    filter.symbol = QStringLiteral("CL");
    const QList<JournalTrade> found = TradeStore::instance().trades(filter);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].feesEstimated);
    EXPECT_TRUE(found[0].feesMissing);
}

TEST(JournalRecordsTest, DefaultsLeavePlanFieldsUnsetAndTheFilterOpen)
{
    const TradeFilter filter;
    EXPECT_TRUE(filter.includeOpen);
    EXPECT_EQ(filter.direction, 0);
    EXPECT_EQ(filter.minRating, 0);
    EXPECT_FALSE(filter.from.isValid());
    EXPECT_FALSE(filter.matchAllTags);

    const JournalTrade trade;
    EXPECT_DOUBLE_EQ(trade.multiplier, 1.0);
    // Unset prices and ratios are NaN, because 0 could be taken for a real value. Test them with
    // isnan: NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(trade.plannedStop));
    EXPECT_TRUE(std::isnan(trade.rMultiple));
    EXPECT_EQ(trade.playbookSnapshotId, -1);
    EXPECT_EQ(trade.playbookColorIndex, -1);
}

TEST(JournalRecordsTest, MovingATradeTakesItsListsAndLeavesItsOtherFields)
{
    JournalTrade source;
    source.symbol = QStringLiteral("ES");
    source.netPnl = 125;
    source.entryFills.append(JournalFill{});
    source.tagIds.append(3);
    source.screenshots.append(QStringLiteral("a.png"));
    // The source is read after the move on purpose. Its lists must be empty, while the symbol and
    // the net result stay as they were, so code may still use those after handing the trade on.
    const JournalTrade moved(std::move(source));
    EXPECT_EQ(moved.entryFills.size(), 1);
    EXPECT_EQ(moved.tagIds, QList<int32_t>{3});
    EXPECT_TRUE(source.entryFills.isEmpty());
    EXPECT_TRUE(source.tagIds.isEmpty());
    EXPECT_TRUE(source.screenshots.isEmpty());
    EXPECT_EQ(source.symbol, QStringLiteral("ES"));
    EXPECT_DOUBLE_EQ(source.netPnl, 125);
}

} // namespace
} // namespace veltrane
