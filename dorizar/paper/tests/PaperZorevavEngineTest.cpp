/*
 * Drives the paper engine with hand-made prints and checks what it tells through its signals and
 * what its book then holds. A print sets a symbol's last price and can fill what rests there;
 * market orders fill at the last price, or wait for one. The fixture records the fills and armed
 * brackets of its own book, while the table tests build a new engine for each case. Signals arrive
 * inside the call that causes them, so no event loop runs and results can be read on the next
 * line.
 */
#include "paper/PaperZorevavEngine.h"

#include <gtest/gtest.h>

#include <QList>

#include <limits>

namespace veltrane {
namespace {

// One told fill, compared as a whole. The defaulted comparison is exact on price too, which holds
// because the prices here are binary fractions such as 4990.0.
struct Fill {
    QString symbol;
    bool buy = false;
    int qty = 0;
    double price = 0.0;
    QString kind;
    bool child = false;
    bool operator==(const Fill&) const = default;
};

// A book whose fills are kept in order.
class PaperBookTest : public testing::Test {
protected:
    // Connected before a test can send a print, so both lists start with the book's first event.
    // Sender and receiver live in one thread, so the lambdas run directly during the engine call.
    PaperBookTest()
    {
        QObject::connect(&book, &PaperZorevavEngine::filled, &book,
                         [this](const QString& symbol, bool buy, int qty, double price, const QString& kind,
                                bool child) { fills.append(Fill{symbol, buy, qty, price, kind, child}); });
        QObject::connect(&book, &PaperZorevavEngine::bracketArmed, &book,
                         [this](const QString&, double stop, double target) { armed.append({stop, target}); });
    }

    PaperZorevavEngine book;
    QList<Fill> fills;
    // Stop first, then target, as the signal gives them; placeTicketOrder takes the two the other
    // way round.
    QList<std::pair<double, double>> armed;
};

TEST_F(PaperBookTest, MarketOrderFillsHalfATickAgainstTheTraderAtTheLastPrice)
{
    struct Case {
        const char* name;
        bool buy;
        double tick;
        double expected;
    };
    const Case cases[] = {
        {"buy pays half a tick", true, 0.25, 5000.125},
        {"sell gives half a tick", false, 0.25, 4999.875},
        {"no tick counts as 0.25", true, 0.0, 5000.125},
        {"a point tick", false, 1.0, 4999.5},
    };
    for (const Case& c : cases) {
        // A new engine for each case keeps the position check at exactly 2 or -2; a shared one
        // would carry over the earlier cases' contracts.
        PaperZorevavEngine engine;
        QList<double> prices;
        QObject::connect(&engine, &PaperZorevavEngine::filled, &engine,
                         [&](const QString&, bool, int, double price, const QString& kind, bool) {
                             prices.append(price);
                             EXPECT_EQ(kind, QStringLiteral("MKT")) << c.name;
                         });
        // The print names the symbol in lower case and the order in upper case: both must reach
        // the same book, or the order would find no last price.
        engine.onReplayTrade(QStringLiteral("es"), 5000.0, 1, true);
        EXPECT_NE(engine.placeOrder(QStringLiteral("ES"), c.buy, 2, 0.0, true, 0, 0, c.tick, 0), 0) << c.name;
        // Stops the test when nothing filled, since first() on an empty list is not allowed.
        ASSERT_EQ(prices.size(), 1) << c.name;
        EXPECT_DOUBLE_EQ(prices.first(), c.expected) << c.name;
        EXPECT_EQ(engine.positionFor(QStringLiteral("es")).qty, c.buy ? 2 : -2) << c.name;
    }
}

TEST_F(PaperBookTest, MarketOrderWithoutALastPriceRestsAndFillsOnTheNextPrint)
{
    const PaperOrder* placed =
        book.placeTicketOrder(QStringLiteral("NQ"), true, 1, 0.0, true, false, 0.0, 0.0, 0.25);
    ASSERT_NE(placed, nullptr);
    // Read before the print, because the fill takes the order off the book.
    EXPECT_EQ(placed->kind, QStringLiteral("MKT"));
    EXPECT_TRUE(fills.isEmpty());
    book.onReplayTrade(QStringLiteral("NQ"), 18000.0, 1, false);
    ASSERT_EQ(fills.size(), 1);
    EXPECT_DOUBLE_EQ(fills.first().price, 18000.125);
    EXPECT_TRUE(book.ordersFor(QStringLiteral("NQ")).isEmpty());
}

TEST_F(PaperBookTest, RestingOrdersFillOnlyWhenAPrintReachesThem)
{
    struct Case {
        const char* name;
        bool buy;
        bool stop;
        double first;   // a print that must not fill
        double second;  // a print that fills
    };
    const Case cases[] = {
        {"buy limit fills at or below", true, false, 5000.25, 5000.0},
        {"sell limit fills at or above", false, false, 4999.75, 5000.0},
        {"buy stop fills at or above", true, true, 4999.75, 5000.0},
        {"sell stop fills at or below", false, true, 5000.25, 5000.0},
    };
    for (const Case& c : cases) {
        PaperZorevavEngine engine;
        QList<double> prices;
        QObject::connect(&engine, &PaperZorevavEngine::filled, &engine,
                         [&](const QString&, bool, int, double price, const QString&, bool) { prices.append(price); });
        ASSERT_NE(engine.placeTicketOrder(QStringLiteral("ES"), c.buy, 1, 5000.0, false, c.stop, 0, 0, 0.25), nullptr);
        // One tick short of the order's price, on the side where it must keep resting. The second
        // print touches 5000 exactly, which is enough, and the fill is at 5000.0 with no half tick
        // added.
        engine.onReplayTrade(QStringLiteral("ES"), c.first, 1, true);
        EXPECT_TRUE(prices.isEmpty()) << c.name;
        engine.onReplayTrade(QStringLiteral("ES"), c.second, 1, true);
        EXPECT_EQ(prices, QList<double>{5000.0}) << c.name;
    }
}

TEST_F(PaperBookTest, TicketBracketArmsAtTheFillAndItsLegsCancelEachOther)
{
    book.placeTicketOrder(QStringLiteral("ES"), true, 2, 5000.0, false, false, 5010.0, 4990.0, 0.25);
    book.onReplayTrade(QStringLiteral("ES"), 5000.0, 1, true);
    ASSERT_EQ(armed.size(), 1);
    EXPECT_EQ(armed.first(), std::make_pair(4990.0, 5010.0));
    // Taken before the next print, as the stop's fill empties the list.
    const QList<PaperOrder> legs = book.ordersFor(QStringLiteral("ES"));
    ASSERT_EQ(legs.size(), 2);
    EXPECT_TRUE(legs[0].bracketChild && legs[1].bracketChild);

    book.onReplayTrade(QStringLiteral("ES"), 4990.0, 1, false);
    ASSERT_EQ(fills.size(), 2);
    EXPECT_EQ(fills.last(), (Fill{QStringLiteral("ES"), false, 2, 4990.0, QStringLiteral("STP"), true}));
    EXPECT_TRUE(book.ordersFor(QStringLiteral("ES")).isEmpty()) << "the target went with the stop";
    const PaperPosition flat = book.positionFor(QStringLiteral("ES"));
    EXPECT_EQ(flat.qty, 0);
    // The result is in points times contracts, (4990 - 5000) * 2 = -20, with no contract
    // multiplier.
    EXPECT_DOUBLE_EQ(flat.realizedPnl, -20.0) << "10 points lost on 2 contracts";
}

TEST_F(PaperBookTest, TickBracketSplitsTheTargetWhenAskedTo)
{
    book.onReplayTrade(QStringLiteral("ES"), 5000.0, 1, true);
    // Distances are in ticks and count from the fill, not from the last price 5000: 8 * 0.25 puts
    // the stop at 5000.125 - 2 = 4998.125, and 4 * 0.25 the first target at 5001.125. Of 3
    // contracts the nearer target takes 2.
    book.placeOrder(QStringLiteral("ES"), true, 3, 0.0, true, 4, 8, 0.25, 1);
    // Filled at 5000.125: targets 1 and 2 points up, the stop 2 points down.
    QList<std::pair<int, double>> targets;
    for (const PaperOrder& leg : book.ordersFor(QStringLiteral("ES"))) {
        EXPECT_FALSE(leg.buy);
        if (leg.kind == QStringLiteral("LMT"))
            targets.append({leg.qty, leg.price});
        else
            EXPECT_DOUBLE_EQ(leg.price, 4998.125);
    }
    EXPECT_EQ(targets, (QList<std::pair<int, double>>{{2, 5001.125}, {1, 5002.125}}));
}

TEST_F(PaperBookTest, RealizedResultFollowsReducingAndReversingFills)
{
    book.onReplayTrade(QStringLiteral("ES"), 5000.0, 1, true);
    book.placeTicketOrder(QStringLiteral("ES"), true, 2, 5000.0, false, false, 0, 0, 0.25);
    book.onReplayTrade(QStringLiteral("ES"), 5000.0, 1, true);
    // Sells more than is held: 2 of the 5 close the long for 10 points each, and the other 3 open
    // a short at 5010, which becomes the new average and adds nothing to the result.
    book.placeTicketOrder(QStringLiteral("ES"), false, 5, 5010.0, false, false, 0, 0, 0.25);
    book.onReplayTrade(QStringLiteral("ES"), 5010.0, 1, true);
    const PaperPosition position = book.positionFor(QStringLiteral("ES"));
    EXPECT_EQ(position.qty, -3);
    EXPECT_DOUBLE_EQ(position.avg, 5010.0);
    EXPECT_DOUBLE_EQ(position.realizedPnl, 20.0);
    EXPECT_DOUBLE_EQ(position.last, 5010.0);
}

TEST_F(PaperBookTest, RefusedOrdersNeverBecomeOtherOrders)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // No last price exists yet, so a market order let through would rest and show up in
    // activeSymbols below.
    EXPECT_EQ(book.placeOrder(QString(), true, 1, 0, true, 0, 0, 0.25, 0), 0);
    EXPECT_EQ(book.placeOrder(QStringLiteral("ES"), true, 0, 0, true, 0, 0, 0.25, 0), 0);
    EXPECT_EQ(book.placeOrder(QStringLiteral("ES"), true, 1, 0.0, false, 0, 0, 0.25, 0), 0);
    // A limit without a usable price must be refused rather than turned into a market order.
    EXPECT_EQ(book.placeTicketOrder(QStringLiteral("ES"), true, 1, nan, false, false, 0, 0, 0.25), nullptr);
    book.onReplayTrade(QString(), 5000.0, 1, true);
    book.onReplayTrade(QStringLiteral("ES"), 0.0, 1, true);
    EXPECT_TRUE(book.activeSymbols().isEmpty());
    EXPECT_DOUBLE_EQ(book.lastPrice(QStringLiteral("ES")), 0.0);
}

TEST_F(PaperBookTest, FlattenCancelsRestingOrdersAndClosesAtMarket)
{
    book.onReplayTrade(QStringLiteral("ES"), 5000.0, 1, true);
    book.placeOrder(QStringLiteral("ES"), false, 2, 0.0, true, 0, 0, 0.25, 0);
    book.placeTicketOrder(QStringLiteral("ES"), false, 1, 5005.0, false, false, 0, 0, 0.25);
    // Passing 0.0 still costs half of 0.25 over the last price, 5000.125, as for a market order
    // without a tick.
    book.flatten(QStringLiteral("es"), 0.0);
    EXPECT_EQ(book.positionFor(QStringLiteral("ES")).qty, 0);
    EXPECT_TRUE(book.ordersFor(QStringLiteral("ES")).isEmpty());
    EXPECT_EQ(fills.last().buy, true);
    EXPECT_DOUBLE_EQ(fills.last().price, 5000.125);
}

TEST_F(PaperBookTest, ActiveSymbolsListPositionsBeforeRestingOrders)
{
    // AAA comes first both by time and by alphabet, so only ZZZ's open position can put it ahead.
    book.placeTicketOrder(QStringLiteral("AAA"), true, 1, 10.0, false, false, 0, 0, 0.01);
    book.onReplayTrade(QStringLiteral("ZZZ"), 10.0, 1, true);
    book.placeOrder(QStringLiteral("ZZZ"), true, 1, 0, true, 0, 0, 0.01, 0);
    EXPECT_EQ(book.activeSymbols(), (QStringList{QStringLiteral("ZZZ"), QStringLiteral("AAA")}));
}

} // namespace
} // namespace veltrane
