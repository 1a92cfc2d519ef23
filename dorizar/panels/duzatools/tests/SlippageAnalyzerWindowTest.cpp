/*
 * Checks slippage, the gap between the price a fill was meant to get and the price it got, first
 * as a pure calculation and then in a window. slippageOf() turns a list of trades into one row per
 * symbol, with cost in basis points and dollars, where a positive figure means worse than
 * intended. The window reads its trades from the one shared TradeStore, so the fixture empties
 * that store before and after each test. Flashes are measured against a clock the test can move.
 */
#include "panels/duzatools/SlippageAnalyzerWindow.h"

#include "journal/TradeStore.h"

#include "DuzaToolsTestKit.h"

#include <QImage>

namespace veltrane {
namespace {

// The sign of the quantity gives the side: negative is a sell. An intent of 0 means that none was
// recorded.
JournalFill fill(int qty, double price, double intent)
{
    JournalFill f;
    f.qty = qty;
    f.price = price;
    f.intentPrice = intent;
    return f;
}

// Entry and exit fills are both measured, so a single trade can add several samples to its symbol.
JournalTrade tradeOf(qint64 id, const char* symbol, QList<JournalFill> entries, QList<JournalFill> exits = {},
                     double multiplier = 50)
{
    JournalTrade trade;
    trade.id = id;
    trade.symbol = QString::fromLatin1(symbol);
    trade.multiplier = multiplier;
    trade.entryFills = std::move(entries);
    trade.exitFills = std::move(exits);
    trade.openMs = 1'700'000'000'000;
    trade.closeMs = trade.openMs + 60'000;
    return trade;
}

TEST(SlippageOfTest, BuysAndSellsAreWorseWhenTheyFillAwayFromTheirIntent)
{
    const struct {
        const char* name;
        JournalFill fill;
        double multiplier;
        double bps;
        double dollars;
        bool noIntent;
    } cases[] = {
        {"buy above intent", fill(2, 100.05, 100.00), 50, 5.0, 5.0, false},
        {"sell below intent", fill(-1, 99.95, 100.00), 50, 5.0, 2.5, false},
        {"buy below intent is better", fill(1, 99.90, 100.00), 1, -10.0, -0.1, false},
        {"no multiplier counts as 1", fill(1, 101, 100), 0, 100.0, 1.0, false},
        {"no intent", fill(3, 100.5, 0), 50, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SlippageTable table = slippageOf({tradeOf(1, "ES", {c.fill}, {}, c.multiplier)});
        ASSERT_EQ(table.rows.size(), 1);
        const SlippageRow& row = table.rows.front();
        EXPECT_NEAR(row.avgBps, c.bps, 1e-6);
        EXPECT_NEAR(row.totalDollars, c.dollars, 1e-6);
        EXPECT_EQ(row.noIntentFills, c.noIntent ? 1 : 0);
        EXPECT_EQ(row.withIntentFills, c.noIntent ? 0 : 1);
    }
}

TEST(SlippageOfTest, AveragesDivideByAllFillsAndRowsSortByDrag)
{
    // ES has one fill at 5 basis points and one without intent, which still counts in the divisor:
    // 5 / 2 = 2.5. Its third fill has quantity 0 and is skipped.
    const SlippageTable table = slippageOf({
        tradeOf(1, "ES", {fill(2, 100.05, 100.00), fill(1, 100.5, 0)}, {fill(0, 100, 100)}),
        tradeOf(2, "NQ", {fill(1, 200.2, 200.0)}, {fill(-1, 199.0, 200.0)}, 20),
        tradeOf(3, "", {fill(1, 10, 9)}),
    });
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(table.samples, 4) << "zero quantities and empty symbols are left out";
    // NQ loses 0.2 * 20 = 4 on the buy and 1 * 20 = 20 on the sell. Its 24 dollars outweigh the 5
    // of ES, so it comes first.
    EXPECT_EQ(table.rows.at(0).symbol, QStringLiteral("NQ"));
    const SlippageRow& es = table.rows.at(1);
    EXPECT_EQ(es.fills, 2);
    EXPECT_NEAR(es.avgBps, 2.5, 1e-6);
    EXPECT_NEAR(es.worstBps, 5.0, 1e-6);
    EXPECT_NEAR(table.totalDollars, 5.0 + 4.0 + 20.0, 1e-6);
}

class SlippageAnalyzerWindowTest : public test::DuzaToolsTest {
protected:
    // The store outlives each test, so leftovers from before would add rows here, and trades left
    // behind would reach the tests that follow.
    SlippageAnalyzerWindowTest() { TradeStore::instance().clearTradesForTests(); }
    ~SlippageAnalyzerWindowTest() override { TradeStore::instance().clearTradesForTests(); }
};

TEST_F(SlippageAnalyzerWindowTest, AGrowingDragFlashesItsRowDownFor120Ms)
{
    // Captured by reference in the clock below, so it is declared ahead of the window that keeps
    // the clock.
    std::int64_t now = 1'000'000;
    TradeStore::instance().storeTrade(tradeOf(1, "ES", {fill(1, 100.05, 100.00)}));
    SlippageAnalyzerWindow window;
    window.setClock([&now] { return now; });
    window.recompute();
    EXPECT_EQ(window.flashDeadline(QStringLiteral("ES")), 0) << "the first sight of a symbol does not flash";

    TradeStore::instance().storeTrade(tradeOf(2, "ES", {fill(1, 100.10, 100.00)}));
    // The total for ES grows from 2.50 to 7.50 dollars. The signal alone makes the open window
    // recompute, and a growing cost flashes downwards, -1.
    emit TradeStore::instance().tradeClosed(2);
    EXPECT_EQ(window.flashDeadline(QStringLiteral("ES")), now + 120);
    EXPECT_EQ(window.flashDirection(QStringLiteral("ES")), -1);
    now += 500;
    // The clock has moved but the total has not, so the deadline must stay at 1,000,120. Setting
    // it again on each recompute would keep the row flashing.
    window.recompute();
    EXPECT_EQ(window.flashDeadline(QStringLiteral("ES")), now - 500 + 120) << "an unchanged total keeps its flash";
}

TEST_F(SlippageAnalyzerWindowTest, RowsBeyondTheHeightAreCutAndTheTableShows)
{
    const char* symbols[] = {"ES", "NQ", "YM", "RTY", "CL", "GC", "SI", "HG", "NG", "ZB", "ZN", "ZF",
                             "6E", "6J", "6B", "6A", "MES", "MNQ", "M2K", "MYM", "MCL", "MGC"};
    qint64 id = 1;
    for (const char* symbol : symbols)
        TradeStore::instance().storeTrade(tradeOf(id++, symbol, {fill(1, 100.0 + double(id) / 100, 100.0)}));
    SlippageAnalyzerWindow window;
    window.resize(820, 360);
    // paintedRows() tells what the last painting drew, so the window has to be grabbed before it
    // is read.
    const QImage image = window.grab().toImage();
    // The table keeps all 22 symbols; only the painting is cut to the height.
    EXPECT_EQ(window.table().rows.size(), 22);
    EXPECT_GT(window.paintedRows(), 5);
    EXPECT_LT(window.paintedRows(), 22);
    // The rule under the column header is in the border colour somewhere on the row band.
    int lit = 0;
    // Samples every third pixel both ways and compares it with one near the left edge at half
    // height. More than 200 differing samples show that the area holds content and not just
    // background.
    for (int x = 0; x < image.width(); x += 3) {
        for (int y = 60; y < image.height() - 30; y += 3)
            lit += image.pixelColor(x, y) != image.pixelColor(2, image.height() / 2) ? 1 : 0;
    }
    EXPECT_GT(lit, 200);
}

TEST_F(SlippageAnalyzerWindowTest, AnEmptyJournalHasNoRows)
{
    SlippageAnalyzerWindow window;
    window.resize(820, 360);
    // Painting with no rows has to work too; the count below is then that of an actual painting.
    window.grab();
    EXPECT_TRUE(window.table().rows.isEmpty());
    EXPECT_EQ(window.paintedRows(), 0);
}

} // namespace
} // namespace veltrane
