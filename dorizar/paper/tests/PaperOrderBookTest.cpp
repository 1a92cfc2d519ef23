// Order entry, moves and cancels, the booking of fills into one net position, the
// netting of protection orders and the matching of print symbols to books.
#include "paper/PaperZorevavEngine.h"

#include "marketdata/DepthBook.h"

#include "IsolatedHomeFixture.h"
#include "PaperTestSupport.h"
#include "TestNumbers.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::Leg;
using testing_support::paperApp;
using testing_support::protectionOf;

// Drives the paper engine through orders and prints, and checks its fills, positions, resting
// orders, signals and log lines. The fixture pins the clock, because the age of the last price
// decides whether a market order fills at once or rests for the next print. Most set-ups go
// through fillAt, which makes the last price stale, rests a market order and prints the wanted
// price, so a fill lands on an exact number. Table tests build a new engine for each case, while
// the recorded fills, the armed brackets and the log are shared by the whole test. The last test
// needs no engine and checks the matching of symbols alone.
constexpr int64_t kStartMs = 1772701622045;

const QString kEs = QStringLiteral("ES");

struct Fill {
    QString symbol;
    bool buy = false;
    int qty = 0;
    double price = 0.0;
    QString kind;
    bool child = false;
    // Prices are compared exactly. That works because the expected ones, such as 7500.125, are
    // binary fractions that a double holds without rounding.
    bool operator==(const Fill&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Fill;
// otherwise a failure prints raw bytes.
void PrintTo(const Fill& f, std::ostream* os)
{
    *os << f.symbol.toStdString() << (f.buy ? " BUY " : " SELL ") << f.qty << " @ " << f.price << ' '
        << f.kind.toStdString() << (f.child ? " child" : "");
}

// A book on a pinned clock, the logger open, its fills and armings recorded.
class PaperOrderBookTest : public testing_support::IsolatedHomeFixture {
protected:
    PaperOrderBookTest() { paperApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // The clock is pinned before an order is placed, so each price age in a test is an exact
        // number of milliseconds.
        setDepthClockMs(nowMs_);
        watch(book);
    }
    void TearDown() override
    {
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }

    // Also called for the local engines of the table tests. They all append to the same two
    // vectors, so a test looks at the back, compares sizes or clears first. The engine is the
    // context of its own connections, which end when it is destroyed.
    void watch(PaperZorevavEngine& engine)
    {
        QObject::connect(&engine, &PaperZorevavEngine::filled, &engine,
                         [this](const QString& symbol, bool buy, int qty, double price, const QString& kind,
                                bool child) { fills.push_back({symbol, buy, qty, price, kind, child}); });
        QObject::connect(&engine, &PaperZorevavEngine::bracketArmed, &engine,
                         [this](const QString&, double stop, double target) { armed.push_back({stop, target}); });
    }

    void advanceClock(int64_t ms)
    {
        nowMs_ += ms;
        setDepthClockMs(nowMs_);
    }

    // A fill at exactly `price`: with the last price gone stale a market order rests, and
    // the print fills it at the print price.
    void fillAt(PaperZorevavEngine& engine, bool buy, int qty, double price, int targetTicks = 0, int stopTicks = 0,
                int mode = 0)
    {
        // One millisecond past the limit, since a price exactly kFreshLastMs old still counts as
        // fresh and would fill the order at half a tick off.
        advanceClock(PaperZorevavEngine::kFreshLastMs + 1);
        // A non-zero id means the order rests; 0 would mean it filled at once or was refused.
        ASSERT_NE(engine.placeOrder(kEs, buy, qty, 0.0, true, targetTicks, stopTicks, 0.25, mode), 0u);
        const size_t before = fills.size();
        engine.onLiveTrade(kEs, price);
        // Exactly one new fill: a price that also triggered a resting stop or target would fail
        // here. The ASSERT leaves this helper, not the calling test.
        ASSERT_EQ(fills.size(), before + 1) << "the print filled the market order";
    }
    void fillAt(bool buy, int qty, double price, int targetTicks = 0, int stopTicks = 0, int mode = 0)
    {
        fillAt(book, buy, qty, price, targetTicks, stopTicks, mode);
    }

    int64_t nowMs_ = kStartMs;
    PaperZorevavEngine book;
    std::vector<Fill> fills;
    // The stop comes first and the target second; a leg that is absent is recorded as 0.
    std::vector<std::pair<double, double>> armed;
};

TEST_F(PaperOrderBookTest, FirstMarketOrderRestsThenAPrintFillsItUnderTheBookSymbol)
{
    QStringList events;
    QObject::connect(&book, &PaperZorevavEngine::filled, &book,
                     [&](const QString& s, bool, int, double, const QString&, bool) { events << "filled " + s; });
    QObject::connect(&book, &PaperZorevavEngine::positionChanged, &book,
                     [&](const QString& s) { events << "position " + s; });

    // No print has arrived yet, so there is no last price to fill at and the order rests with
    // price 0. The lower-case symbol is booked as "ES".
    EXPECT_EQ(book.placeOrder(QStringLiteral("es"), true, 1, 0, true, 0, 0, 0, 0), 1u);
    const QList<PaperOrder> resting = book.ordersFor(kEs);
    ASSERT_EQ(resting.size(), 1);
    EXPECT_EQ(resting[0].kind, QStringLiteral("MKT"));
    EXPECT_EQ(resting[0].price, 0.0);
    EXPECT_EQ(resting[0].tick, 0.0);
    EXPECT_TRUE(fills.empty());

    // The print carries a contract symbol, yet it reaches the "ES" book and the fill is reported
    // under the book's symbol.
    book.onLiveTrade(QStringLiteral("ESZ5"), 7500.0);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0], (Fill{kEs, true, 1, 7500.0, QStringLiteral("MKT"), false}));
    // The fill is signalled before the position change, so a listener hears of the trade first.
    EXPECT_EQ(events.mid(0, 2), (QStringList{"filled ES", "position ES"}));
    EXPECT_TRUE(book.ordersFor(kEs).isEmpty());

    advanceClock(PaperZorevavEngine::kFreshLastMs);
    EXPECT_EQ(book.placeOrder(kEs, true, 1, 0, true, 0, 0, 0, 0), 0u) << "3000 ms old is still fresh";
    ASSERT_EQ(fills.size(), 2u);
    // The tick given was 0 and counts as 0.25, so the buy pays 7500 + 0.125.
    EXPECT_EQ(fills[1].price, 7500.125);

    advanceClock(PaperZorevavEngine::kFreshLastMs + 1);
    EXPECT_EQ(book.placeOrder(kEs, true, 1, 0, true, 0, 0, 0, 0), 3u)
        << "a stale last rests the order; the one that filled at once took id 2";
    EXPECT_EQ(fills.size(), 2u);
}

TEST_F(PaperOrderBookTest, ImmediateMarketFillIsHalfATickAgainstTheTrader)
{
    struct Case {
        const char* name;
        bool ticket;
        bool buy;
        double tick;
        double expected;
    };
    // Half the tick is added for a buy and taken off for a sell: a tick of 1.0 sells at 7500 - 0.5
    // = 7499.5, and a ticket buy with 0.5 pays 7500.25. A tick that is zero, negative or not
    // finite is replaced by 0.25.
    const Case cases[] = {
        {"buy pays half a tick", false, true, 0.25, 7500.125},
        {"sell gives half a tick", false, false, 0.25, 7499.875},
        {"no tick counts as 0.25", false, true, 0.0, 7500.125},
        {"a point tick", false, false, 1.0, 7499.5},
        {"a NaN tick counts as 0.25", false, true, kNaN, 7500.125},
        {"a negative tick counts as 0.25", false, false, -1.0, 7499.875},
        {"ticket buy", true, true, 0.5, 7500.25},
        {"ticket sell with an infinite tick", true, false, kInf, 7499.875},
    };
    for (const Case& c : cases) {
        PaperZorevavEngine engine;
        watch(engine);
        // Leaves a last price of 7500 that is fresh, as the clock doesn't move before the next
        // order.
        fillAt(engine, true, 1, 7500.0);
        const uint64_t id = c.ticket ? engine.placeTicketOrder(kEs, c.buy, 2, 0.0, true, false, 0, 0, c.tick)
                                     : engine.placeOrder(kEs, c.buy, 2, 0.0, true, 0, 0, c.tick, 0);
        EXPECT_EQ(id, 0u) << c.name;
        // The back of the list, because the opening fill and those of earlier cases stand before
        // it.
        EXPECT_EQ(fills.back(), (Fill{kEs, c.buy, 2, c.expected, QStringLiteral("MKT"), false})) << c.name;
    }
}

TEST_F(PaperOrderBookTest, RefusedOrdersChangeEmitAndLogNothing)
{
    using Place = std::function<uint64_t(PaperZorevavEngine&)>;
    struct Case {
        const char* name;
        Place place;
        // Tells how far the engine got: an empty symbol or a bad quantity is refused before a
        // position record exists for the symbol, a bad price after.
        bool createsPosition;
    };
    const QString es = QStringLiteral(" es ");
    const std::vector<Case> cases = {
        {"empty symbol", [](auto& e) { return e.placeOrder(QStringLiteral("  "), true, 1, 0, true, 0, 0, 0, 0); },
         false},
        {"qty 0", [&](auto& e) { return e.placeOrder(es, true, 0, 7500, false, 0, 0, 0, 0); }, false},
        {"negative qty", [&](auto& e) { return e.placeOrder(es, true, -1, 0, true, 0, 0, 0, 0); }, false},
        {"ticket qty 0", [&](auto& e) { return e.placeTicketOrder(es, true, 0, 0, true, false, 0, 0, 0); }, false},
        {"limit at 0", [&](auto& e) { return e.placeOrder(es, true, 1, 0, false, 0, 0, 0, 0); }, true},
        {"limit below 0", [&](auto& e) { return e.placeOrder(es, false, 1, -5, false, 4, 4, 0, 0); }, true},
        {"limit NaN", [&](auto& e) { return e.placeOrder(es, true, 1, kNaN, false, 0, 0, 0, 0); }, true},
        {"limit infinite", [&](auto& e) { return e.placeOrder(es, true, 1, kInf, false, 0, 0, 0, 0); }, true},
        {"ticket limit at 0", [&](auto& e) { return e.placeTicketOrder(es, true, 1, 0, false, false, 0, 0, 0); },
         true},
        {"ticket limit NaN",
         [&](auto& e) { return e.placeTicketOrder(es, true, 1, kNaN, false, false, 7510, 7490, 0); }, true},
        {"ticket stop -inf", [&](auto& e) { return e.placeTicketOrder(es, false, 1, -kInf, false, true, 0, 0, 0); },
         true},
    };
    for (const Case& c : cases) {
        PaperZorevavEngine engine;
        QSignalSpy booked(&engine, &PaperZorevavEngine::orderBookChanged);
        QSignalSpy filledSpy(&engine, &PaperZorevavEngine::filled);
        QSignalSpy moved(&engine, &PaperZorevavEngine::positionChanged);
        EXPECT_EQ(c.place(engine), 0u) << c.name;
        EXPECT_EQ(booked.count() + filledSpy.count() + moved.count(), 0) << c.name;
        EXPECT_TRUE(engine.ordersFor(kEs).isEmpty()) << c.name;
        // The flat record left by a refused price doesn't make the symbol active.
        EXPECT_TRUE(engine.activeSymbols().isEmpty()) << c.name;
        // Only an existing position takes the print's price.
        engine.onLiveTrade(kEs, 7500.0);
        // This makes the hidden record visible: where one was created the print sets its last
        // price to 7500, elsewhere positionFor reports 0.
        EXPECT_EQ(engine.positionFor(kEs).last, c.createsPosition ? 7500.0 : 0.0) << c.name;
    }
    // Asked once at the end, as the log gathers the lines of all the cases.
    EXPECT_FALSE(logged("paper:"));
}

TEST_F(PaperOrderBookTest, RestingOrdersAreLoggedWithTheirKindAndTick)
{
    struct Case {
        const char* name;
        std::function<uint64_t(PaperZorevavEngine&)> place;
        Leg leg;
        double tick;
        std::string line;
    };
    // placeOrder leaves the kind out of its log line, while placeTicketOrder writes LMT or STP. A
    // missing or NaN tick is stored as 0.25, a valid one such as 0.05 as given. Each case has a
    // new engine, so each id is 1.
    const std::vector<Case> cases = {
        {"limit without a tick", [](auto& e) { return e.placeOrder(kEs, true, 2, 7480, false, 0, 0, 0, 0); },
         {true, "LMT", 2, 7480}, 0.25, "paper: rest BUY 2 ES @ 7480 (id 1)"},
        {"ticket stop with a NaN tick",
         [](auto& e) { return e.placeTicketOrder(kEs, false, 1, 7490.5, false, true, 0, 0, kNaN); },
         {false, "STP", 1, 7490.5}, 0.25, "paper: rest SELL 1 STP ES @ 7490.5 (id 1)"},
        {"ticket limit with an option tick",
         [](auto& e) { return e.placeTicketOrder(QStringLiteral("es"), true, 3, 12.35, false, false, 0, 0, 0.05); },
         {true, "LMT", 3, 12.35}, 0.05, "paper: rest BUY 3 LMT ES @ 12.35 (id 1)"},
    };
    for (const Case& c : cases) {
        PaperZorevavEngine engine;
        QSignalSpy booked(&engine, &PaperZorevavEngine::orderBookChanged);
        EXPECT_EQ(c.place(engine), 1u) << c.name;
        const QList<PaperOrder> resting = engine.ordersFor(kEs);
        ASSERT_EQ(resting.size(), 1) << c.name;
        EXPECT_EQ((Leg{resting[0].buy, resting[0].kind, resting[0].qty, resting[0].price}), c.leg) << c.name;
        EXPECT_EQ(resting[0].tick, c.tick) << c.name;
        EXPECT_EQ(resting[0].symbol, kEs) << c.name;
        EXPECT_EQ(booked.count(), 1) << c.name;
        EXPECT_TRUE(logged(c.line)) << c.name;
    }
}

TEST_F(PaperOrderBookTest, FillsNetIntoOnePosition)
{
    struct Step {
        bool buy;
        int qty;
        double price;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int qty;
        double avg;
        double realized;
        std::string line;
    };
    // Realized profit is points times contracts, with no contract multiplier. Selling 5 at 7510
    // against long 2 from 7500 closes 2 for 2 x 10 = 20 and opens short 3 at 7510. Adding averages
    // by quantity, (7500 + 7504) / 2 = 7502; a partial close leaves the average alone, and going
    // flat sets it to 0.
    const std::vector<Case> cases = {
        {"long 2 then sell 5 flips short 3", {{true, 2, 7500}, {false, 5, 7510}}, -3, 7510, 20,
         "paper: FILL SELL 5 ES @ 7510 -> pos -3 @ 7510"},
        {"adding averages the entry", {{true, 1, 7500}, {true, 1, 7504}}, 2, 7502, 0,
         "paper: FILL BUY 1 ES @ 7504 -> pos 2 @ 7502"},
        {"a partial close keeps the entry", {{false, 3, 7500}, {true, 1, 7490}}, -2, 7500, 10,
         "paper: FILL BUY 1 ES @ 7490 -> pos -2 @ 7500"},
        {"going flat clears the entry", {{true, 2, 7500}, {false, 2, 7497.5}}, 0, 0, -5,
         "paper: FILL SELL 2 ES @ 7497.5 -> pos 0 @ 0"},
        {"a short flips long", {{false, 1, 7500}, {true, 3, 7490}}, 2, 7490, 10,
         "paper: FILL BUY 3 ES @ 7490 -> pos 2 @ 7490"},
    };
    for (const Case& c : cases) {
        PaperZorevavEngine engine;
        watch(engine);
        for (const Step& s : c.steps)
            fillAt(engine, s.buy, s.qty, s.price);
        const PaperPosition p = engine.positionFor(kEs);
        EXPECT_EQ(p.qty, c.qty) << c.name;
        EXPECT_DOUBLE_EQ(p.avg, c.avg) << c.name;
        EXPECT_DOUBLE_EQ(p.realized, c.realized) << c.name;
        EXPECT_EQ(p.last, c.steps.back().price) << c.name;
        // The last price is stamped with the pinned clock, which is what its age is later measured
        // from.
        EXPECT_EQ(p.lastMs, nowMs_) << c.name;
        EXPECT_TRUE(logged(c.line)) << c.name;
    }
}

// A bracket arms for what the fill opened: the remainder of a flip with netting, the
// whole fill with hedging.
TEST_F(PaperOrderBookTest, BracketArmsForTheContractsTheFillOpened)
{
    struct Case {
        const char* name;
        bool hedging;
        bool buy;
        int qty;
        int armedQty; // 0: nothing armed
    };
    // Each case starts long 2. Selling 5 closes 2 and opens 3, so netting arms 3 while hedging
    // arms all 5. Selling 1 opens nothing, so netting arms nothing.
    const Case cases[] = {
        {"netting flip arms the remainder", false, false, 5, 3},
        {"hedging flip arms the whole fill", true, false, 5, 5},
        {"netting partial close arms nothing", false, false, 1, 0},
        {"hedging partial close arms it all", true, false, 1, 1},
        {"adding arms the added contracts", false, true, 1, 1},
    };
    for (const Case& c : cases) {
        PaperZorevavEngine engine;
        watch(engine);
        // Brackets of earlier cases were recorded here too and would spoil the count below.
        armed.clear();
        engine.setHedgingAllowed(c.hedging);
        fillAt(engine, true, 2, 7500.0);
        fillAt(engine, c.buy, c.qty, 7510.0, 4, 4);
        const std::vector<Leg> legs = protectionOf(engine, kEs);
        if (c.armedQty == 0) {
            EXPECT_TRUE(armed.empty()) << c.name;
            EXPECT_TRUE(legs.empty()) << c.name;
            continue;
        }
        // One signal covers both legs of a bracket.
        EXPECT_EQ(armed.size(), 1u) << c.name;
        // An ASSERT, since the next lines index both legs.
        ASSERT_EQ(legs.size(), 2u) << c.name;
        EXPECT_EQ(legs[0].qty, c.armedQty) << c.name;
        EXPECT_EQ(legs[1].qty, c.armedQty) << c.name;
    }
}

TEST_F(PaperOrderBookTest, ClosingFillTakesProtectionOffTheOldestBracketFirst)
{
    struct Step {
        bool buy;
        int qty;
        double price;
        int targetTicks = 0;
        int stopTicks = 0;
        int mode = 0;
        // Set for each step, so a case can arm brackets under hedging and then close with netting.
        bool hedging = false;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps; // the last one is the closing fill
        std::vector<Leg> left;
        int qty;
        std::string line;
    };
    const QString lmt = QStringLiteral("LMT");
    const QString stp = QStringLiteral("STP");
    // The legs follow from 0.25 a tick: bought at 7500 with 4 and 4 ticks, the target is 7501 and
    // the stop 7499. The closing price 7500.5 lies between them, so the print triggers neither. In
    // the two-target case the stop shrinks from 2 to 1 and the target at 7501 stays. In the flip
    // case short 1 and buy 3 give long 2, and selling 3 ends at short 1: the sell legs go, the buy
    // legs of the first short stay.
    const std::vector<Case> cases = {
        {"one bracket shrinks with the position",
         {{true, 3, 7500, 4, 4}, {false, 1, 7500.5}},
         {{false, lmt, 2, 7501}, {false, stp, 2, 7499}},
         2,
         "paper: netting — protection reduced by 1 on ES"},
        {"of two one-lot brackets the older goes",
         {{true, 1, 7500, 4, 4}, {true, 1, 7500.25, 4, 4}, {false, 1, 7500.5}},
         {{false, lmt, 1, 7501.25}, {false, stp, 1, 7499.25}},
         1,
         "paper: netting — protection reduced by 1 on ES"},
        {"two targets: the stop shrinks and the far target goes",
         {{true, 2, 7500, 4, 8, 2}, {false, 1, 7500.5}},
         {{false, lmt, 1, 7501}, {false, stp, 1, 7498}},
         1,
         "paper: netting — protection reduced by 1 on ES"},
        {"going flat cancels the closing side",
         {{true, 2, 7500, 4, 4}, {false, 2, 7500.5}},
         {},
         0,
         "paper: netting — long protection cancelled (ES flat/flipped)"},
        {"a flip keeps the other side's protection",
         {{false, 1, 7500, 4, 4, 0, true}, {true, 3, 7500, 4, 4, 0, true}, {false, 3, 7500.5}},
         {{true, lmt, 1, 7499}, {true, stp, 1, 7501}},
         -1,
         "paper: netting — long protection cancelled (ES flat/flipped)"},
        {"with hedging the protection keeps working",
         {{true, 3, 7500, 4, 4, 0, true}, {false, 1, 7500.5, 0, 0, 0, true}},
         {{false, lmt, 3, 7501}, {false, stp, 3, 7499}},
         2,
         ""},
    };
    for (const Case& c : cases) {
        PaperZorevavEngine engine;
        watch(engine);
        for (const Step& s : c.steps) {
            engine.setHedgingAllowed(s.hedging);
            fillAt(engine, s.buy, s.qty, s.price, s.targetTicks, s.stopTicks, s.mode);
        }
        // The legs are compared in order, each target before its stop.
        EXPECT_EQ(protectionOf(engine, kEs), c.left) << c.name;
        EXPECT_EQ(engine.positionFor(kEs).qty, c.qty) << c.name;
        // The hedging case expects no netting, so it has no line to look for.
        if (!c.line.empty()) {
            EXPECT_TRUE(logged(c.line)) << c.name;
        }
    }
}

TEST_F(PaperOrderBookTest, HedgingSwitchSignalsOnlyRealChanges)
{
    QSignalSpy changed(&book, &PaperZorevavEngine::hedgingChanged);
    // A new engine starts with hedging off, so switching it off again is no change and sends no
    // signal.
    book.setHedgingAllowed(false);
    EXPECT_EQ(changed.count(), 0);
    book.setHedgingAllowed(true);
    book.setHedgingAllowed(true);
    ASSERT_EQ(changed.count(), 1);
    // The signal carries the new state as its argument.
    EXPECT_TRUE(changed[0][0].toBool());
    EXPECT_TRUE(book.hedgingAllowed());
    EXPECT_TRUE(logged("paper: hedging ALLOWED"));
    book.setHedgingAllowed(false);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(logged("paper: hedging OFF (netting)"));
}

TEST_F(PaperOrderBookTest, ModifyOrderSnapsToTheInstrumentsTickNotTheOnePlacedWith)
{
    enum class Kind { Limit, Stop, Market };
    struct Case {
        const char* name;
        Kind kind;
        double tick;
        double to;
        bool moved;
        double price; // where it rests afterwards
    };
    // Worked on 0.25: 7500.13 is 30000.52 ticks, rounded to 30001, or 7500.25. 7502.4 becomes
    // 7502.5, where the point tick it was placed with would give 7502. 7500.10 rounds back to 7500
    // and 0.1 rounds to 0; both are refused, and so is a price that is negative or not finite.
    const Case cases[] = {
        {"to the nearest tick", Kind::Limit, 0.25, 7500.13, true, 7500.25},
        {"half a tick rounds away from zero", Kind::Limit, 0.25, 7500.125, true, 7500.25},
        {"no tick given moves on 0.25", Kind::Limit, 0.0, 7499.8, true, 7499.75},
        {"a stop placed on a point tick moves on the instrument's quarter", Kind::Stop, 1.0, 7502.4, true, 7502.5},
        {"snaps back to its own price", Kind::Limit, 0.25, 7500.10, false, 7500},
        {"snaps to zero", Kind::Limit, 0.25, 0.1, false, 7500},
        {"not above zero", Kind::Limit, 0.25, -7500, false, 7500},
        {"NaN", Kind::Stop, 0.25, kNaN, false, 7500},
        {"infinite", Kind::Limit, 0.25, kInf, false, 7500},
        {"a market order never moves", Kind::Market, 0.25, 7500, false, 0},
    };
    for (const Case& c : cases) {
        PaperZorevavEngine engine;
        uint64_t id = 0;
        // Stops can be placed through the ticket call, which takes the stop flag.
        switch (c.kind) {
        case Kind::Limit: id = engine.placeOrder(kEs, true, 1, 7500, false, 0, 0, c.tick, 0); break;
        case Kind::Stop: id = engine.placeTicketOrder(kEs, true, 1, 7500, false, true, 0, 0, c.tick); break;
        case Kind::Market: id = engine.placeOrder(kEs, true, 1, 0, true, 0, 0, c.tick, 0); break;
        }
        ASSERT_EQ(id, 1u) << c.name;
        QSignalSpy booked(&engine, &PaperZorevavEngine::orderBookChanged);
        EXPECT_EQ(engine.modifyOrder(id, c.to), c.moved) << c.name;
        // Read after refused moves as well: the order has to be there still at its old price.
        EXPECT_EQ(engine.ordersFor(kEs).at(0).price, c.price) << c.name;
        EXPECT_EQ(booked.count(), c.moved ? 1 : 0) << c.name;
        if (c.moved) {
            // The log gives the price after snapping, not the one asked for.
            EXPECT_TRUE(logged(fmt::format("paper: modify id 1 7500 -> {}", c.price))) << c.name;
        }
    }
    // This book holds no order, so the id is unknown and the move is refused without harm.
    EXPECT_FALSE(book.modifyOrder(42, 7500));
}

TEST_F(PaperOrderBookTest, MovedLimitOrderGoesToTheBackOfTheQueue)
{
    book.queueAwareLimits = true;
    const uint64_t id = book.placeOrder(kEs, true, 3, 7500, false, 0, 0, 0.25, 0);
    // Two contracts trade at the limit price. That is less than the order's 3, so they are counted
    // toward it and nothing fills.
    book.onReplayTrade(kEs, 7500, 2, false);
    ASSERT_EQ(book.ordersFor(kEs).at(0).tradedAtPrice, 2.0);
    ASSERT_TRUE(book.modifyOrder(id, 7499.75));
    EXPECT_EQ(book.ordersFor(kEs).at(0).tradedAtPrice, 0.0);
    // Had the count survived the move, 2 + 2 = 4 would cover the 3 contracts and fill the order
    // here.
    book.onReplayTrade(kEs, 7499.75, 2, false);
    EXPECT_TRUE(fills.empty()) << "2 of 3 at the new price";
}

TEST_F(PaperOrderBookTest, CancelOrderRemovesThatOrderAlone)
{
    // No print arrives in this test, so both orders keep resting whatever their prices.
    const uint64_t limit = book.placeOrder(kEs, true, 1, 7480, false, 0, 0, 0.25, 0);
    const uint64_t stop = book.placeTicketOrder(kEs, true, 1, 7520, false, true, 0, 0, 0.25);
    QSignalSpy booked(&book, &PaperZorevavEngine::orderBookChanged);
    EXPECT_FALSE(book.cancelOrder(99));
    EXPECT_EQ(booked.count(), 0);
    EXPECT_TRUE(book.cancelOrder(limit));
    EXPECT_EQ(booked.count(), 1);
    EXPECT_TRUE(logged(fmt::format("paper: cancel id {}", limit)));
    ASSERT_EQ(book.ordersFor(kEs).size(), 1);
    EXPECT_EQ(book.ordersFor(kEs).at(0).id, stop);
    // The id is gone after the first cancel, so a second one reports false.
    EXPECT_FALSE(book.cancelOrder(limit));
}

TEST_F(PaperOrderBookTest, CancellingABracketStopLeavesItsTargetWorking)
{
    fillAt(true, 1, 7500, 4, 4);
    const QList<PaperOrder> legs = book.ordersFor(kEs);
    ASSERT_EQ(legs.size(), 2);
    // The target is listed first and the stop second; the next line checks that before the stop is
    // cancelled.
    const PaperOrder stop = legs.at(1);
    ASSERT_EQ(stop.kind, QStringLiteral("STP"));
    ASSERT_TRUE(book.cancelOrder(stop.id));
    // Cancelling one leg by hand doesn't take the other with it.
    EXPECT_EQ(protectionOf(book, kEs), (std::vector<Leg>{{false, QStringLiteral("LMT"), 1, 7501}}));
    // The target still closes the position when its price trades.
    book.onLiveTrade(kEs, 7501);
    EXPECT_EQ(book.positionFor(kEs).qty, 0);
    // The child flag marks a fill that came from a bracket leg, not from an order placed directly.
    EXPECT_TRUE(fills.back().child);
}

TEST_F(PaperOrderBookTest, CancelAllForCountsAndStaysQuietWhenEmpty)
{
    QSignalSpy booked(&book, &PaperZorevavEngine::orderBookChanged);
    // No list of orders exists for this symbol yet; further down the same call meets a list that
    // has been emptied. Both return 0 and send no signal.
    EXPECT_EQ(book.cancelAllFor(QStringLiteral("NQ")), 0);
    book.placeOrder(kEs, true, 1, 7480, false, 4, 4, 0.25, 0);
    book.placeTicketOrder(kEs, false, 1, 7520, false, false, 0, 0, 0.25);
    // Drops the signals sent by placing the two orders.
    booked.clear();
    // The count is 2, since the bracket asked for with the first order has no legs until that
    // order fills.
    EXPECT_EQ(book.cancelAllFor(QStringLiteral(" es")), 2);
    // One signal for the whole batch, not one for each order.
    EXPECT_EQ(booked.count(), 1);
    EXPECT_TRUE(book.ordersFor(kEs).isEmpty());
    EXPECT_EQ(book.cancelAllFor(kEs), 0) << "an emptied list";
    EXPECT_EQ(booked.count(), 1);
    EXPECT_FALSE(logged("paper: cancel id"));
}

TEST_F(PaperOrderBookTest, FlattenAtLastClosesAtAnOldLastPrice)
{
    fillAt(true, 2, 7500, 4, 4);
    // An hour, far beyond the age at which a market order would rest. flattenAtLast uses the old
    // price all the same: 7500 - 0.125 = 7499.875.
    advanceClock(3'600'000);
    EXPECT_TRUE(book.flattenAtLast(QStringLiteral("es"), 0.25));
    EXPECT_EQ(fills.back(), (Fill{kEs, false, 2, 7499.875, QStringLiteral("MKT"), false}));
    EXPECT_EQ(book.positionFor(kEs).qty, 0);
    // The stop and target of the closed position are gone as well, so no leg is left to open a new
    // one.
    EXPECT_TRUE(book.ordersFor(kEs).isEmpty());
    const size_t count = fills.size();
    // True means there is nothing left to close, so a flat or unknown symbol also succeeds,
    // without a fill.
    EXPECT_TRUE(book.flattenAtLast(kEs, 0.25)) << "nothing to close";
    EXPECT_TRUE(book.flattenAtLast(QStringLiteral("NQ"), 0.25)) << "no position at all";
    EXPECT_EQ(fills.size(), count);
}

TEST_F(PaperOrderBookTest, FlattenClosesAtMarketOrRestsUntilTheNextPrint)
{
    fillAt(false, 2, 7500, 4, 4);
    EXPECT_EQ(book.ordersFor(kEs).size(), 2);
    // The last price is still fresh here, so the short is bought back at once; the tick of 0
    // counts as 0.25.
    book.flatten(kEs, 0.0);
    EXPECT_EQ(fills.back(), (Fill{kEs, true, 2, 7500.125, QStringLiteral("MKT"), false}));
    EXPECT_TRUE(book.ordersFor(kEs).isEmpty());

    fillAt(true, 1, 7500);
    // Now the last price is stale, so the close is left as a resting market order with price 0.
    advanceClock(PaperZorevavEngine::kFreshLastMs + 1);
    book.flatten(kEs, 0.25);
    const QList<PaperOrder> resting = book.ordersFor(kEs);
    ASSERT_EQ(resting.size(), 1);
    EXPECT_EQ((Leg{resting[0].buy, resting[0].kind, resting[0].qty, resting[0].price}),
              (Leg{false, QStringLiteral("MKT"), 1, 0}));
}

// A sell at the last price less half a tick would book a price at or below 0.
TEST_F(PaperOrderBookTest, MarketFillAtOrBelowZeroIsRefused)
{
    struct Case {
        const char* name;
        std::function<uint64_t(PaperZorevavEngine&)> place;
    };
    // 0.0625 - 0.125 = -0.0625, so the sell has no valid price. flatten returns nothing, and its
    // lambda supplies the 0 to let all three share one loop.
    const std::vector<Case> cases = {
        {"placeOrder", [](auto& e) { return e.placeOrder(kEs, false, 1, 0, true, 4, 4, 0.25, 0); }},
        {"placeTicketOrder", [](auto& e) { return e.placeTicketOrder(kEs, false, 1, 0, true, false, 0, 0, 0.25); }},
        {"flatten", [](auto& e) { e.flatten(kEs, 0.25); return uint64_t(0); }},
    };
    for (const Case& c : cases) {
        PaperZorevavEngine engine;
        watch(engine);
        // The buy itself is accepted, because a print fills a resting order at its own price, with
        // no half tick.
        fillAt(engine, true, 1, 0.0625);
        const size_t count = fills.size();
        QSignalSpy booked(&engine, &PaperZorevavEngine::orderBookChanged);
        // 0 is also what an immediate fill returns, so the fill count and the position below are
        // what show the refusal.
        EXPECT_EQ(c.place(engine), 0u) << c.name;
        EXPECT_EQ(fills.size(), count) << c.name;
        EXPECT_EQ(engine.positionFor(kEs).qty, 1) << c.name;
        // The refused order isn't kept for a later print either.
        EXPECT_TRUE(engine.ordersFor(kEs).isEmpty()) << c.name;
        EXPECT_EQ(booked.count(), 0) << c.name;
    }
    EXPECT_TRUE(logged("paper: market fill refused — price -0.0625 for ES"));
}

TEST_F(PaperOrderBookTest, FlattenAtLastFallsBackWhenTheCloseWouldBeAtOrBelowZero)
{
    fillAt(true, 1, 0.0625);
    // With the last price stale, the fallback can rest its order; a fresh one would lead to the
    // refusal of the test above.
    advanceClock(PaperZorevavEngine::kFreshLastMs + 1);
    const size_t count = fills.size();
    // False says the position is still open, with its close waiting.
    EXPECT_FALSE(book.flattenAtLast(kEs, 0.25));
    EXPECT_EQ(fills.size(), count);
    const QList<PaperOrder> resting = book.ordersFor(kEs);
    ASSERT_EQ(resting.size(), 1) << "the close waits for the next print";
    EXPECT_EQ((Leg{resting[0].buy, resting[0].kind, resting[0].qty, resting[0].price}),
              (Leg{false, QStringLiteral("MKT"), 1, 0}));
}

TEST_F(PaperOrderBookTest, NonFiniteBracketPricesAreNoLeg)
{
    fillAt(true, 1, 7500);
    armed.clear();
    EXPECT_EQ(book.placeTicketOrder(kEs, true, 2, 0, true, false, kNaN, 7490, 0.25), 0u);
    // The NaN target is dropped and recorded as 0, while the valid stop at 7490 is armed by
    // itself.
    EXPECT_EQ(armed, (std::vector<std::pair<double, double>>{{7490, 0}}));
    EXPECT_EQ(book.placeTicketOrder(kEs, true, 1, 0, true, false, kInf, -kInf, 0.25), 0u);
    EXPECT_EQ(armed.size(), 1u) << "no leg, no bracket";
    // A NaN tick for a tick bracket counts as 0.25: 8 ticks are 2 points from the fill.
    EXPECT_EQ(book.placeOrder(kEs, true, 2, 0, true, 8, 8, kNaN, 0), 0u);
    ASSERT_EQ(armed.size(), 2u);
    // The immediate fill is at 7500.125, so the stop is expected at 7498.125 and the target at
    // 7502.125, measured from the fill and not from the last price.
    const double entry = fills.back().price;
    EXPECT_EQ(armed.back(), (std::pair<double, double>{entry - 2.0, entry + 2.0}));
}

TEST_F(PaperOrderBookTest, ActiveSymbolsListPositionsBeforeOrders)
{
    fillAt(true, 1, 7500);
    // "AAA" sorts before "ES", so the order expected below can't come from sorting by name.
    book.placeTicketOrder(QStringLiteral("aaa"), true, 1, 10.0, false, false, 0, 0, 0.01);
    book.placeOrder(QStringLiteral("NQ"), true, 1, 0, false, 0, 0, 0, 0); // refused, but NQ gets a position
    // NQ has a record but is flat and has no order, so it is left out.
    EXPECT_EQ(book.activeSymbols(), (QStringList{kEs, QStringLiteral("AAA")}));
    book.flattenAtLast(kEs, 0.25);
    // Once flat, ES drops out of the list too.
    EXPECT_EQ(book.activeSymbols(), QStringList{QStringLiteral("AAA")});
}

TEST(PaperPrintMatch, PrintSymbolMatchesItsBook)
{
    struct Case {
        const char* book;
        const char* print;
        bool matches;
    };
    // A futures print matches its root followed by one or two digits, with or without a single
    // letter before them: ESZ5, ESZ25 and ES5 pass, while ESZ, ESM2025 and ESZ5X do not. It works
    // in one direction, so a book on ESZ5 ignores a print for ES. Letter case, outer spaces and
    // the separators in crypto pairs don't count, and BTC takes BTC-PERP. An empty symbol on
    // either side matches nothing.
    const Case cases[] = {
        {"ES", "ES", true},
        {"ES", "ESZ5", true},
        {"ES", "ESZ25", true},
        {"ES", "ES5", true},
        {"ES", "ESZ", false},
        {"ES", "ESM2025", false},
        {"ES", "ESZ5X", false},
        {"ES", "ESTC", false},
        {"ES", "MES", false},
        {"NQ", "nqh6", true},
        {"NQ", "NQH6A", false},
        {"es", " esz5 ", true},
        {"ESZ5", "ES", false},
        {"", "ES", false},
        {"ES", "", false},
        {"BTC-USD", "BTCUSD", true},
        {"BTC-USDT", "btc/usdt", true},
        {"BTC", "BTC-PERP", true},
        {"BTC-USDT", "BTCUSD", false},
        {"BTC-USD", "BTC-EUR", false},
        {"ETH-USD", "BTC-USD", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaperZorevavEngine::printMatchesSymbol(QString::fromLatin1(c.book), QString::fromLatin1(c.print)),
                  c.matches)
            << c.book << " vs " << c.print;
    }
}

} // namespace
} // namespace veltrane
