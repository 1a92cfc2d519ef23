/*
 * Drives a PaperZorevavEngine with single prints and batches and checks which orders fill, at what
 * price, with what signals and what protective legs. Each test gets its own engine with a
 * SignalLog attached that turns signals into text lines, so one list comparison checks content and
 * order together. The usual path is to place orders, empty the log with take(), feed a print, then
 * compare the new lines with the engine's orders and positions. The parameterised suites put each
 * rule in a table row, and the row's name becomes the test name. The depth clock is pinned during
 * a test, because the age of the last price decides whether a market order fills at once or rests.
 */
#include "paper/PaperZorevavEngine.h"

#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/TradeTick.h"

#include "IsolatedHomeFixture.h"
#include "PaperTestSupport.h"
#include "TestNumbers.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::Leg;
using testing_support::paperApp;
using testing_support::protectionOf;

// Pinned start time of a test in milliseconds. Tests that need a price to age add to it: at +3000
// a market order still fills at once, at +60'000 it rests.
constexpr int64_t kNowMs = 1'780'000'000'000;

// Failures name the table row instead of dumping its bytes.
template <typename Case>
    requires requires(const Case& c) { c.name; }
// The constraint limits this printer to types with a name member, so other types keep their own
// way of printing. GoogleTest finds it by argument-dependent lookup, which is why it sits in the
// same namespace as the case structs.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

QString num(double value)
{
    // Shortest text that reads back to the same double: 7500.0 gives "7500" and 70.005 gives
    // "70.005". A fixed number of decimals could round away the half tick that many expectations
    // rest on.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Every signal of the engine as one line, in the order emitted.
class SignalLog {
public:
    // The lambdas hold this, so the log must stay at its address and outlive the last signal of
    // the engine. Qt calls slots in the order they were connected, so a log connected first writes
    // its line before a test's own handler reacts to the same signal.
    explicit SignalLog(PaperZorevavEngine& engine)
    {
        QObject::connect(&engine, &PaperZorevavEngine::orderBookChanged, [this](const QString& s) {
            lines << QStringLiteral("book %1").arg(s);
        });
        QObject::connect(&engine, &PaperZorevavEngine::filled,
                         [this](const QString& s, bool buy, int qty, double px, const QString& kind, bool child) {
                             // The replacements go in three steps: symbol and side, then the
                             // quantity, then price, kind and suffix. The suffix carries its own
                             // leading blank, so the line of an ordinary order ends at the kind
                             // and that of a bracket leg ends in " child".
                             lines << QStringLiteral("filled %1 %2 %3 @ %4 %5%6")
                                          .arg(s, buy ? "BUY" : "SELL")
                                          .arg(qty)
                                          .arg(num(px), kind, child ? " child" : "");
                         });
        QObject::connect(&engine, &PaperZorevavEngine::positionChanged, [this](const QString& s) {
            lines << QStringLiteral("position %1").arg(s);
        });
        QObject::connect(&engine, &PaperZorevavEngine::bracketArmed, [this](const QString& s, double stop, double target) {
            lines << QStringLiteral("armed %1 stop %2 target %3").arg(s, num(stop), num(target));
        });
    }

    // Returns the lines and empties the log, so the next check sees just what came after. Tests
    // call it after their set-up to drop the signals of placing orders.
    QStringList take()
    {
        QStringList out = lines;
        lines.clear();
        return out;
    }
    // Filters by the first word or words and leaves the log as it is. Two checks in a row
    // therefore see the same lines unless take() runs between them.
    QStringList matching(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : lines) {
            if (line.startsWith(prefix))
                out << line;
        }
        return out;
    }

    QStringList lines;
};

// Compares legs by position, so the expected list has to follow the order of the actual one. The
// size is asserted first because the loop indexes both vectors; that assertion leaves this helper,
// not the calling test.
void expectLegs(const std::vector<Leg>& actual, const std::vector<Leg>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].kind, expected[i].kind);
        EXPECT_EQ(actual[i].buy, expected[i].buy);
        EXPECT_EQ(actual[i].qty, expected[i].qty);
        EXPECT_DOUBLE_EQ(actual[i].price, expected[i].price);
    }
}

// Members are public because the lambdas in the case tables are not part of the class, yet call
// hold() on a fixture or through the class name.
class PaperFillsTest : public testing_support::IsolatedHomeFixture {
public:
    PaperFillsTest() { paperApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // Pinned after the base set-up and before the test body, so each last price a test creates
        // starts with a known age.
        setDepthClockMs(kNowMs);
    }
    void TearDown() override
    {
        // The clock is set through a free function and not through the engine, so a pinned time
        // would outlast this test if it were not reset here.
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }

    // A symbol with a last price young enough for market orders to fill at once. A limit
    // order refused for its price still creates the position that the print marks.
    static void markFresh(PaperZorevavEngine& book, const QString& symbol, double price)
    {
        book.placeOrder(symbol, true, 1, 0.0, false, 0, 0, 0.25, 0);
        // This print has to come second: a print marks positions that exist and creates none, so
        // without the refused order before it no last price would be kept.
        book.onLiveTrade(symbol, price);
    }
    void markFresh(const QString& symbol, double price) { markFresh(engine, symbol, price); }
    // Long or short `qty` at `price` with no bracket.
    static void hold(PaperZorevavEngine& book, const QString& symbol, bool buy, int qty, double price)
    {
        // With a tick of 0.25 a market order fills half a tick, 0.125, beyond the last price.
        // Starting that much short of the target lands on it: for a long at 7490 the print is
        // 7489.875 and the fill 7490.
        markFresh(book, symbol, buy ? price - 0.125 : price + 0.125);
        // Relies on the price just marked being fresh, since the order would otherwise rest and
        // leave no position. Both bracket distances are 0, so no legs are armed.
        book.placeOrder(symbol, buy, qty, 0.0, true, 0, 0, 0.25, 0);
    }
    void hold(const QString& symbol, bool buy, int qty, double price) { hold(engine, symbol, buy, qty, price); }

    PaperZorevavEngine engine;
    SignalLog log{engine};
};

// ---- Which orders a print fills, and at what price ----------------------------------

enum class Feed { Live, Replay };

// One order and one print. Market rows leave orderPrice at 0 and do not use it, live rows do not
// pass printSize on, and fillPrice is read just when fills is true.
struct TriggerCase {
    const char* name;
    const char* kind; // "MKT", "LMT" or "STP"
    bool buy;
    double orderPrice;
    int qty;
    Feed feed;
    bool queueAware;
    double printPrice;
    double printSize;
    bool fills;
    double fillPrice;
};

// WithParamInterface adds the table row to a fixture that is already a test class. TestWithParam
// would bring in a second Test base.
class PaperFillsTriggerTest : public PaperFillsTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(PaperFillsTriggerTest, FillsAtTheRulePrice)
{
    const TriggerCase& c = GetParam();
    engine.queueAwareLimits = c.queueAware;
    const QString kind = QString::fromLatin1(c.kind);
    // The engine has no last price for ES yet, so even the market order rests and returns an id.
    // Limit and stop orders go through the ticket call, where one flag tells them apart.
    const uint64_t id = kind == "MKT" ? engine.placeOrder("ES", c.buy, c.qty, 0.0, true, 0, 0, 0.25, 0)
                                      : engine.placeTicketOrder("ES", c.buy, c.qty, c.orderPrice, false, kind == "STP",
                                                                0.0, 0.0, 0.25);
    ASSERT_NE(id, 0u);
    // Placing an order announces a book change too. Dropping it here lets the "book" check below
    // speak about the print alone.
    log.take();

    if (c.feed == Feed::Live)
        engine.onLiveTrade("ES", c.printPrice);
    else
        engine.onReplayTrade("ES", c.printPrice, c.printSize, true);

    if (c.fills) {
        // The quantity in the line is the whole order, and the list has to hold exactly this line,
        // so a fill split into parts would fail.
        const QString fill = QStringLiteral("filled ES %1 %2 @ %3 %4")
                                 .arg(c.buy ? "BUY" : "SELL")
                                 .arg(c.qty)
                                 .arg(num(c.fillPrice), kind);
        EXPECT_EQ(log.matching("filled"), QStringList{fill});
        EXPECT_TRUE(engine.ordersFor("ES").isEmpty());
        EXPECT_EQ(engine.positionFor("ES").qty, c.buy ? c.qty : -c.qty);
    } else {
        EXPECT_TRUE(log.matching("filled").isEmpty());
        EXPECT_TRUE(log.matching("book").isEmpty()) << "a print that fills nothing announces nothing";
        ASSERT_EQ(engine.ordersFor("ES").size(), 1);
        EXPECT_EQ(engine.positionFor("ES").qty, 0);
    }
}

// Stops fill at the print, limits at their own price: a buy stop at 7500 hit by 7501.5 pays
// 7501.5, while a buy limit at 7500 hit by 7499 pays 7500. The queue model matters just for limits
// in replay. There a print at the limit has to bring enough volume, so 1 lot leaves an order for 3
// waiting, but a print through the limit fills it even with size 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, PaperFillsTriggerTest,
    ::testing::Values(
        TriggerCase{"MarketBuyFillsAtThePrint", "MKT", true, 0, 1, Feed::Live, false, 7490, 0, true, 7490},
        TriggerCase{"MarketSellFillsAtThePrint", "MKT", false, 0, 2, Feed::Live, false, 7490, 0, true, 7490},
        TriggerCase{"MarketFillsInReplayWithQueue", "MKT", true, 0, 3, Feed::Replay, true, 7490, 1, true, 7490},
        TriggerCase{"BuyStopBelowWaits", "STP", true, 7500, 1, Feed::Live, false, 7499.75, 0, false, 0},
        TriggerCase{"BuyStopAtFillsAtPrint", "STP", true, 7500, 1, Feed::Live, false, 7500, 0, true, 7500},
        TriggerCase{"BuyStopThroughFillsAtPrint", "STP", true, 7500, 1, Feed::Live, false, 7501.5, 0, true, 7501.5},
        TriggerCase{"SellStopAboveWaits", "STP", false, 7500, 1, Feed::Live, false, 7500.25, 0, false, 0},
        TriggerCase{"SellStopThroughFillsAtPrint", "STP", false, 7500, 1, Feed::Live, false, 7499, 0, true, 7499},
        TriggerCase{"BuyLimitThroughFillsAtLimit", "LMT", true, 7500, 1, Feed::Live, false, 7499, 0, true, 7500},
        TriggerCase{"BuyLimitAtFills", "LMT", true, 7500, 2, Feed::Live, false, 7500, 0, true, 7500},
        TriggerCase{"BuyLimitAboveWaits", "LMT", true, 7500, 1, Feed::Live, false, 7500.25, 0, false, 0},
        TriggerCase{"SellLimitThroughFillsAtLimit", "LMT", false, 7500, 1, Feed::Live, false, 7500.5, 0, true, 7500},
        TriggerCase{"SellLimitBelowWaits", "LMT", false, 7500, 1, Feed::Live, false, 7499.75, 0, false, 0},
        TriggerCase{"LiveIgnoresQueueModel", "LMT", true, 7500, 3, Feed::Live, true, 7500, 0, true, 7500},
        TriggerCase{"ReplayWithoutQueueModel", "LMT", true, 7500, 3, Feed::Replay, false, 7500, 1, true, 7500},
        TriggerCase{"QueueBuyAtPriceWaitsForVolume", "LMT", true, 7500, 3, Feed::Replay, true, 7500, 1, false, 0},
        TriggerCase{"QueueBuyOneLotOneContract", "LMT", true, 7500, 1, Feed::Replay, true, 7500, 1, true, 7500},
        TriggerCase{"QueueSellTradedThrough", "LMT", false, 7500, 3, Feed::Replay, true, 7500.5, 0, true, 7500},
        TriggerCase{"QueueSellAwayWaits", "LMT", false, 7500, 3, Feed::Replay, true, 7499.75, 5, false, 0}),
    [](const ::testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

// ---- The replay queue model ----------------------------------------------------------

struct QueueCase {
    const char* name;
    // The tick sets how near to the limit a print must be to count, and it affects how much volume
    // the order waits for.
    double tick;
    // Fed in this order, as the volume traded at the limit builds up from print to print.
    std::vector<std::pair<double, double>> prints; // price, size
    bool fills;
    double tradedAtPrice; // while it still rests
};

class PaperFillsQueueTest : public PaperFillsTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(PaperFillsQueueTest, LimitBuyOfThreeAt7500)
{
    const QueueCase& c = GetParam();
    engine.queueAwareLimits = true;
    // No market price exists yet, so the limit rests and its count of traded volume starts from
    // nothing.
    ASSERT_NE(engine.placeOrder("ES", true, 3, 7500, false, 0, 0, c.tick, 0), 0u);
    log.take();

    for (const auto& [price, size] : c.prints)
        engine.onReplayTrade("ES", price, size, false);

    if (c.fills) {
        EXPECT_EQ(log.matching("filled"), QStringList{"filled ES BUY 3 @ 7500 LMT"});
        EXPECT_TRUE(engine.ordersFor("ES").isEmpty());
    } else {
        EXPECT_TRUE(log.matching("filled").isEmpty());
        ASSERT_EQ(engine.ordersFor("ES").size(), 1);
        // A resting order keeps its running volume, so this tells a print that was counted from
        // one that was passed over, which the lack of a fill alone cannot show.
        EXPECT_DOUBLE_EQ(engine.ordersFor("ES").first().tradedAtPrice, c.tradedAtPrice);
    }
}

// With tick 0.25 the order for 3 fills when 1 + 1 + 1 lots have traded at 7500, and two lots leave
// the count at 2. A print at 7500.125 is half a tick away and its 2 lots count; one at 7500.25 is
// a full tick away and adds nothing. With tick 5.0 a single lot is enough.
INSTANTIATE_TEST_SUITE_P(
    Queue, PaperFillsQueueTest,
    ::testing::Values(QueueCase{"TwoLotsLeaveItWaiting", 0.25, {{7500, 1}, {7500, 1}}, false, 2},
                      QueueCase{"ThirdLotFillsIt", 0.25, {{7500, 1}, {7500, 1}, {7500, 1}}, true, 0},
                      QueueCase{"TradeThroughFillsAtOnce", 0.25, {{7499.75, 1}}, true, 0},
                      QueueCase{"PrintAboveNeitherFillsNorAdds", 0.25, {{7500.25, 5}}, false, 0},
                      QueueCase{"SizeZeroAddsNothing", 0.25, {{7500, 0}, {7500, 0}}, false, 0},
                      QueueCase{"HalfTickWithinPriceCounts", 0.25, {{7500.125, 2}}, false, 2},
                      QueueCase{"WideTickNeedsOneContract", 5.0, {{7500, 1}}, true, 0}),
    [](const ::testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

// ---- One print, its signals and its books --------------------------------------------

TEST_F(PaperFillsTest, RestingMarketOrderFillsUnderTheBookOnTheNextContractPrint)
{
    // A new engine numbers its orders from 1. The symbol is given in lower case, yet the order is
    // found under "ES", so names are brought to one form before they are stored.
    EXPECT_EQ(engine.placeOrder("es", true, 1, 0, true, 0, 0, 0, 0), 1u);
    ASSERT_EQ(engine.ordersFor("ES").size(), 1);
    EXPECT_EQ(engine.ordersFor("ES").first().kind, "MKT");
    log.take();

    // The contract's print reaches the book of its root, and the signals name the book, not the
    // contract. No position line comes before the fill, because a flat position does not announce
    // a moved mark.
    engine.onLiveTrade("ESZ5", 7500);
    EXPECT_EQ(log.take(), (QStringList{"filled ES BUY 1 @ 7500 MKT", "position ES", "book ES"}));

    setDepthClockMs(kNowMs + 3000);
    // The price is three seconds old and still fresh, so the order fills at once and returns 0
    // instead of an id. The fill line below shows that 0 does not mean a refusal here.
    EXPECT_EQ(engine.placeOrder("ES", true, 1, 0, true, 0, 0, 0, 0), 0u);
    EXPECT_EQ(log.matching("filled"), QStringList{"filled ES BUY 1 @ 7500.125 MKT"});
}

TEST_F(PaperFillsTest, AnOrderGivenNoTickFillsHalfTheInstrumentsOwnTickAway)
{
    // The expected prices follow from half of each instrument's tick: 0.125 for ES, 0.005 for CL
    // and 0.5 for YM. The last row uses a contract name, so the tick is also found from a symbol
    // with month and year.
    const struct {
        const char* symbol;
        double last;
        const char* fill;
    } cases[] = {
        {"ES", 7500, "filled ES BUY 1 @ 7500.125 MKT"},
        {"CL", 70, "filled CL BUY 1 @ 70.005 MKT"},
        {"YMZ5", 40000, "filled YMZ5 BUY 1 @ 40000.5 MKT"},
    };
    for (const auto& c : cases) {
        const QString symbol = QString::fromLatin1(c.symbol);
        markFresh(symbol, c.last);
        log.take();
        // The tick argument, next to last, is 0 and leaves the choice to the engine. With 0.25
        // passed here the CL row would fill at 70.125 instead of 70.005.
        ASSERT_EQ(engine.placeOrder(symbol, true, 1, 0, true, 0, 0, 0, 0), 0u) << c.symbol;
        EXPECT_EQ(log.matching("filled"), QStringList{QString::fromLatin1(c.fill)}) << c.symbol;
    }
}

// An instrument whose record is still on its way has only its kind's guess of a tick: an
// exit then fills at the print itself, never half a guessed tick away or at a limit off
// the instrument's grid.
TEST_F(PaperFillsTest, WhileTheRecordIsOnItsWayAnExitFillsAtThePrint)
{
    // The catalogue is shared by the whole process, so it is emptied before use and again at the
    // end to keep this test apart from the others.
    InstrumentCatalogue& catalogue = InstrumentCatalogue::instance();
    catalogue.forget();
    // A requester that does nothing: the record is asked for and does not arrive, which holds the
    // catalogue in its waiting state for the whole test.
    catalogue.setRecordRequester([](const QString&) {});
    const QString perp = QStringLiteral("SOL-PERP");
    // Opened before want(), so the entry fills by the usual half-tick rule at 142.45 and just the
    // two exits run while the record is awaited.
    hold(perp, true, 2, 142.45);
    catalogue.want(perp);
    ASSERT_TRUE(catalogue.awaitingRecord(perp));
    const double guess = catalogue.tickFor(perp);
    log.take();

    // The sell limit at 142.37 is passed by the print at 142.40. Normally it would fill at 142.37;
    // while the record is awaited it fills at 142.4, the print.
    engine.placeOrder(perp, false, 1, 142.37, false, 0, 0, guess, 0);
    engine.onLiveTrade(perp, 142.40);
    EXPECT_EQ(log.matching("filled"), QStringList{"filled SOL-PERP SELL 1 @ 142.4 LMT"});
    log.take();
    // The market exit takes the last price as it stands. The usual rule would take half of the
    // guessed tick off 142.4.
    EXPECT_EQ(engine.placeOrder(perp, false, 1, 0.0, true, 0, 0, guess, 0), 0u);
    EXPECT_EQ(log.matching("filled"), QStringList{"filled SOL-PERP SELL 1 @ 142.4 MKT"});
    EXPECT_EQ(engine.positionFor(perp).qty, 0);

    // An empty requester replaces the lambda before the records are dropped, so later tests do not
    // inherit a catalogue that waits for nothing.
    catalogue.setRecordRequester({});
    catalogue.forget();
}

TEST_F(PaperFillsTest, EntryWithBracketEmitsFillThenArmingThenBook)
{
    hold("ES", true, 1, 7490); // a non-flat position that the print marks first
    // The distances are 10 ticks to the target and 5 to the stop, in that order: 7480 + 2.5 =
    // 7482.5 and 7480 - 1.25 = 7478.75.
    ASSERT_NE(engine.placeOrder("ES", true, 1, 7480, false, 10, 5, 0.25, 0), 0u);
    log.take();

    engine.onLiveTrade("ES", 7480);
    // The first position line is the moved mark of the open long, the second the changed holding.
    // The book is announced twice, once for the entry leaving it and once for the legs entering
    // it.
    EXPECT_EQ(log.take(), (QStringList{"position ES", "filled ES BUY 1 @ 7480 LMT", "position ES", "book ES",
                                       "armed ES stop 7478.75 target 7482.5", "book ES"}));
    // The average is (7490 + 7480) / 2 = 7485. The legs above are measured from the entry's own
    // fill at 7480, not from this average.
    EXPECT_TRUE(logged("paper: FILL BUY 1 ES @ 7480 -> pos 2 @ 7485"));
}

TEST_F(PaperFillsTest, PrintMarksMatchingPositionsAndCreatesNone)
{
    hold("ES", true, 2, 7500);
    // A flat position keeps a last price too. The print below has to update it, but without a
    // signal.
    markFresh("ESZ5", 7400); // flat
    log.take();

    setDepthClockMs(kNowMs + 10);
    engine.onLiveTrade("esz5", 7502);
    EXPECT_EQ(log.take(), QStringList{"position ES"}) << "only the non-flat position is announced";
    EXPECT_DOUBLE_EQ(engine.positionFor("ES").last, 7502);
    EXPECT_DOUBLE_EQ(engine.positionFor("ESZ5").last, 7502);
    EXPECT_EQ(engine.positionFor("ES").lastMs, kNowMs + 10);

    setDepthClockMs(kNowMs + 20);
    // A repeated price still renews the time of the last price. Without that, a market that trades
    // at one price would seem stale and market orders would start to rest.
    engine.onLiveTrade("ESZ5", 7502);
    EXPECT_TRUE(log.take().isEmpty()) << "an unchanged price announces nothing";
    EXPECT_EQ(engine.positionFor("ES").lastMs, kNowMs + 20);

    engine.onLiveTrade("CLZ5", 70);
    // Asking for an unknown symbol returns an empty position. The next check runs after this call
    // on purpose: neither the print nor the question may have added the symbol.
    EXPECT_EQ(engine.positionFor("CLZ5"), PaperPosition{});
    EXPECT_FALSE(engine.activeSymbols().contains("CLZ5"));
}

// Each listed book gets one resting market order, which the first print that reaches the book
// fills. The books that filled are thus the books the print matched.
struct MatchCase {
    const char* name;
    QStringList books;
    QString print;
    QStringList filledBooks;
};

class PaperFillsMatchTest : public PaperFillsTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(PaperFillsMatchTest, PrintFillsTheBooksItBelongsTo)
{
    const MatchCase& c = GetParam();
    for (const QString& book : c.books)
        ASSERT_NE(engine.placeOrder(book, true, 1, 0, true, 0, 0, 0.25, 0), 0u);
    log.take();

    engine.onLiveTrade(c.print, 7500);
    QStringList filled;
    // Takes the second word of a fill line, which is the symbol. The first word is "filled".
    for (const QString& line : log.matching("filled"))
        filled << line.section(' ', 1, 1);
    // The test does not depend on the order in which books are walked. Because of this sort, the
    // rows have to list filledBooks in sorted order.
    filled.sort();
    EXPECT_EQ(filled, c.filledBooks);
}

// Matching goes one way: a print of ESZ5 fills ES and ESZ5, a print of ES leaves ESZ5 alone. What
// follows the root must look like a contract month, so NQH6 belongs to NQ and NQH6A does not.
INSTANTIATE_TEST_SUITE_P(
    Books, PaperFillsMatchTest,
    ::testing::Values(MatchCase{"RootAndContractBothTakeTheContract", {"ES", "ESZ5"}, "ESZ5", {"ES", "ESZ5"}},
                      MatchCase{"ContractBookIgnoresTheRoot", {"ES", "ESZ5"}, "ES", {"ES"}},
                      MatchCase{"LongerRootIsNotAContract", {"NQ"}, "NQH6A", {}},
                      MatchCase{"LowerCasePrint", {"NQ"}, "nqh6", {"NQ"}},
                      MatchCase{"OtherRootUntouched", {"ES", "NQ"}, "NQZ5", {"NQ"}}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// One print that has to be refused, either for its price, its size or its symbol. Live rows do not
// pass their size on.
struct BadPrintCase {
    const char* name;
    QString symbol;
    double price;
    double size;
    Feed feed;
};

class PaperFillsBadPrintTest : public PaperFillsTest, public ::testing::WithParamInterface<BadPrintCase> {};

TEST_P(PaperFillsBadPrintTest, IsIgnoredEntirely)
{
    const BadPrintCase& c = GetParam();
    // Position, market order and queue-aware limit together make an accepted print visible: it
    // would move the mark, fill the market order or add to the volume counted for the limit.
    hold("ES", true, 1, 7500);
    setDepthClockMs(kNowMs + 60'000); // stale: market orders rest
    ASSERT_NE(engine.placeOrder("ES", true, 1, 0, true, 0, 0, 0.25, 0), 0u);
    engine.queueAwareLimits = true;
    ASSERT_NE(engine.placeOrder("ES", true, 1, 7500, false, 0, 0, 0.25, 0), 0u);
    // Copies taken just before the print, so the comparison covers the stored state as well as the
    // signals, which could stay silent while a field changes.
    const PaperPosition before = engine.positionFor("ES");
    const QList<PaperOrder> ordersBefore = engine.ordersFor("ES");
    log.take();

    if (c.feed == Feed::Live)
        engine.onLiveTrade(c.symbol, c.price);
    else
        engine.onReplayTrade(c.symbol, c.price, c.size, true);

    EXPECT_TRUE(log.take().isEmpty());
    EXPECT_EQ(engine.positionFor("ES"), before);
    EXPECT_EQ(engine.ordersFor("ES"), ordersBefore);
}

// Prices have to be finite and above zero and sizes finite and not negative; a size of 0 is valid,
// as the trigger table shows. A symbol of blanks counts as empty. The replay rows with a bad size
// carry a good price, so the size alone has to stop them.
INSTANTIATE_TEST_SUITE_P(Prints, PaperFillsBadPrintTest,
                         ::testing::Values(BadPrintCase{"NaNPrice", "ES", kNaN, 0, Feed::Live},
                                           BadPrintCase{"InfinitePrice", "ES", kInf, 0, Feed::Live},
                                           BadPrintCase{"NegativeInfinitePrice", "ES", -kInf, 0, Feed::Live},
                                           BadPrintCase{"ReplayNaNSize", "ES", 7500, kNaN, Feed::Replay},
                                           BadPrintCase{"ReplayInfiniteSize", "ES", 7500, kInf, Feed::Replay},
                                           BadPrintCase{"ReplayNegativeSize", "ES", 7500, -1, Feed::Replay},
                                           BadPrintCase{"ZeroPrice", "ES", 0, 0, Feed::Live},
                                           BadPrintCase{"NegativePrice", "ES", -7500, 0, Feed::Live},
                                           BadPrintCase{"EmptySymbol", "", 7500, 0, Feed::Live},
                                           BadPrintCase{"BlankSymbol", "  ", 7500, 1, Feed::Replay}),
                         [](const ::testing::TestParamInfo<BadPrintCase>& info) { return std::string(info.param.name); });

// ---- Handlers that call back during a print ------------------------------------------

TEST_F(PaperFillsTest, OrderPlacedByAHandlerWaitsForTheNextPrint)
{
    // Rests, as there is no last price, and gives the coming print one fill from which the handler
    // can act.
    ASSERT_NE(engine.placeOrder("ES", true, 1, 0, true, 0, 0, 0.25, 0), 0u);
    uint64_t sameBook = 0;
    uint64_t newBook = 0;
    QObject::connect(&engine, &PaperZorevavEngine::filled, [&] {
        // The second print fills more orders and calls this handler again. The guard keeps it from
        // placing another pair each time.
        if (sameBook != 0)
            return;
        // Both would trigger on the print being processed.
        sameBook = engine.placeOrder("ES", true, 1, 7600, false, 0, 0, 0.25, 0);
        // This book does not exist until the handler creates it in the middle of the print,
        // whereas the ES book is being walked at that moment. Both cases have to leave the new
        // order alone.
        newBook = engine.placeOrder("ESZ5", true, 1, 7600, false, 0, 0, 0.25, 0);
    });
    log.take();

    engine.onLiveTrade("ESZ5", 7500);
    EXPECT_EQ(log.matching("filled"), QStringList{"filled ES BUY 1 @ 7500 MKT"});
    EXPECT_EQ(engine.ordersFor("ES").size(), 1);
    EXPECT_EQ(engine.ordersFor("ESZ5").size(), 1);
    log.take();

    // The same price again now fills both, which shows that they waited for a new print and not
    // for a better price. They pay their limit of 7600.
    engine.onLiveTrade("ESZ5", 7500);
    QStringList fills = log.matching("filled");
    fills.sort();
    EXPECT_EQ(fills, (QStringList{"filled ES BUY 1 @ 7600 LMT", "filled ESZ5 BUY 1 @ 7600 LMT"}));
    // An id of 0 would mean that the handler did not run or that its order was refused.
    EXPECT_NE(sameBook, 0u);
    EXPECT_NE(newBook, 0u);
}

TEST_F(PaperFillsTest, OrderPlacedByAHandlerInABookNotYetWalkedWaits)
{
    // Both books match the coming ESZ5 print, so one of them is still ahead in the walk when the
    // first fill is announced.
    ASSERT_NE(engine.placeOrder("ES", true, 1, 0, true, 0, 0, 0.25, 0), 0u);
    ASSERT_NE(engine.placeOrder("ESZ5", true, 1, 0, true, 0, 0, 0.25, 0), 0u);
    QStringList placedIn;
    QObject::connect(&engine, &PaperZorevavEngine::filled, [&](const QString& symbol) {
        if (!placedIn.isEmpty())
            return;
        // Whichever book fills first, the other one is walked after this.
        const QString other = symbol == "ES" ? QStringLiteral("ESZ5") : QStringLiteral("ES");
        // A buy limit at 7600 is already reached by the print at 7500. It would fill within the
        // same print if the walk picked up orders added on the way.
        if (engine.placeOrder(other, true, 1, 7600, false, 0, 0, 0.25, 0) != 0)
            placedIn << other;
    });
    log.take();

    engine.onLiveTrade("ESZ5", 7500);
    ASSERT_EQ(placedIn.size(), 1);
    EXPECT_EQ(log.matching("filled").size(), 2) << "the two market orders only";
    EXPECT_EQ(engine.ordersFor(placedIn.first()).size(), 1);
}

TEST_F(PaperFillsTest, OrderCancelledByAHandlerIsSkipped)
{
    // Quantities 1, 2 and 3 tell the orders apart in the fill lines, and the final position of 1 +
    // 3 = 4 confirms which one was left out.
    const uint64_t first = engine.placeOrder("ES", true, 1, 7500, false, 0, 0, 0.25, 0);
    const uint64_t second = engine.placeOrder("ES", true, 2, 7500, false, 0, 0, 0.25, 0);
    const uint64_t third = engine.placeOrder("ES", true, 3, 7500, false, 0, 0, 0.25, 0);
    ASSERT_TRUE(first && second && third);
    bool cancelled = false;
    QObject::connect(&engine, &PaperZorevavEngine::filled, [&] {
        // Runs during the first fill, when the print at 7499 has reached all three orders. The
        // second must drop out of the walk and the third must still get its turn.
        if (!cancelled)
            cancelled = engine.cancelOrder(second);
    });
    log.take();

    engine.onLiveTrade("ES", 7499);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(log.matching("filled"), (QStringList{"filled ES BUY 1 @ 7500 LMT", "filled ES BUY 3 @ 7500 LMT"}));
    EXPECT_EQ(engine.positionFor("ES").qty, 4);
    EXPECT_TRUE(engine.ordersFor("ES").isEmpty());
}

TEST_F(PaperFillsTest, OrderMovedByAHandlerFillsAsItNowStands)
{
    ASSERT_NE(engine.placeOrder("ES", true, 1, 7500, false, 0, 0, 0.25, 0), 0u);
    const uint64_t second = engine.placeOrder("ES", true, 1, 7500, false, 0, 0, 0.25, 0);
    bool moved = false;
    QObject::connect(&engine, &PaperZorevavEngine::filled, [&] {
        // Moves the limit while the print is being handled. The print at 7499 had reached the
        // order at 7500, so it still fills in its turn although 7499 does not reach 7450, and it
        // pays the price it holds by then.
        if (!moved)
            moved = engine.modifyOrder(second, 7450);
    });
    log.take();

    engine.onLiveTrade("ES", 7499);
    EXPECT_TRUE(moved);
    EXPECT_EQ(log.matching("filled"), (QStringList{"filled ES BUY 1 @ 7500 LMT", "filled ES BUY 1 @ 7450 LMT"}));
}

// ---- Brackets ------------------------------------------------------------------------

struct ArmCase {
    // One way into a position and the protection expected from it. The lambda gets the fixture for
    // hold() and the engine for everything else; a failed ASSERT inside it leaves the lambda and
    // not the test.
    const char* name;
    std::function<void(PaperFillsTest&, PaperZorevavEngine&)> enter;
    // Names a single stop and a single target, with 0 for a side that has no leg. With two targets
    // it gives the nearer one.
    QString armed; // the bracketArmed line, empty when none
    std::vector<Leg> legs;
};

class PaperFillsArmTest : public PaperFillsTest, public ::testing::WithParamInterface<ArmCase> {};

TEST_P(PaperFillsArmTest, ArmsProtectionFromTheEntryFill)
{
    const ArmCase& c = GetParam();
    c.enter(*this, engine);
    // The log is not emptied after the set-up, so it also holds the lines of hold(). Those entries
    // carry no bracket and add no "armed" line.
    const QStringList armed = log.matching("armed");
    EXPECT_EQ(armed, c.armed.isEmpty() ? QStringList{} : QStringList{c.armed});
    expectLegs(protectionOf(engine, "ES"), c.legs);
    // The legs take their tick from the entry. Group 1 shows that entries without a bracket did
    // not use up a group number.
    for (const PaperOrder& order : engine.ordersFor("ES")) {
        EXPECT_EQ(order.groupId, 1u) << "one group per arming";
        EXPECT_EQ(order.tick, 0.25);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Brackets, PaperFillsArmTest,
    ::testing::Values(
        ArmCase{"MarketBuyAtFreshLast",
                [](PaperFillsTest&, PaperZorevavEngine& e) {
                    e.placeOrder("ES", true, 1, 0.0, false, 0, 0, 0, 0);
                    e.onLiveTrade("ES", 7500);
                    // Fills at once at 7500 + 0.125. The legs start from that fill and not from
                    // the last price: 8 ticks are 2.00, giving 7502.125 and 7498.125.
                    EXPECT_EQ(e.placeOrder("ES", true, 2, 0, true, 8, 8, 0.25, 0), 0u);
                    EXPECT_DOUBLE_EQ(e.positionFor("ES").avg, 7500.125);
                },
                "armed ES stop 7498.125 target 7502.125",
                {{false, "LMT", 2, 7502.125}, {false, "STP", 2, 7498.125}}},
        ArmCase{"RestingMarketSellWithoutLast",
                [](PaperFillsTest&, PaperZorevavEngine& e) {
                    ASSERT_NE(e.placeOrder("ES", false, 1, 0, true, 4, 6, 0.25, 0), 0u);
                    EXPECT_TRUE(e.ordersFor("ES").first().kind == "MKT");
                    // A resting market order fills at the print itself, without the half tick. For
                    // a short the target lies below, 7490 - 4 x 0.25 = 7489, and the stop above,
                    // 7490 + 6 x 0.25 = 7491.5.
                    e.onLiveTrade("ES", 7490);
                },
                "armed ES stop 7491.5 target 7489",
                {{true, "LMT", 1, 7489}, {true, "STP", 1, 7491.5}}},
        ArmCase{"LimitBuyOnItsPrint",
                [](PaperFillsTest&, PaperZorevavEngine& e) {
                    ASSERT_NE(e.placeOrder("ES", true, 1, 7480, false, 10, 5, 0.25, 0), 0u);
                    e.onLiveTrade("ES", 7481);
                    EXPECT_TRUE(e.ordersFor("ES").size() == 1) << "nothing is armed while it rests";
                    e.onLiveTrade("ES", 7480);
                },
                "armed ES stop 7478.75 target 7482.5",
                {{false, "LMT", 1, 7482.5}, {false, "STP", 1, 7478.75}}},
        ArmCase{"TicketTargetOnly",
                [](PaperFillsTest&, PaperZorevavEngine& e) {
                    // A ticket gives its target and stop as prices instead of distances. The
                    // target 7510.3 is kept as given although it is no multiple of 0.25, and the
                    // stop of 0 arms no leg.
                    ASSERT_NE(e.placeTicketOrder("ES", true, 3, 7500, false, false, 7510.3, 0, 0.25), 0u);
                    e.onLiveTrade("ES", 7500);
                },
                "armed ES stop 0 target 7510.3",
                {{false, "LMT", 3, 7510.3}}},
        ArmCase{"TicketStopOnlyFromStopEntry",
                [](PaperFillsTest&, PaperZorevavEngine& e) {
                    ASSERT_NE(e.placeTicketOrder("ES", false, 2, 7500, false, true, 0, 7512, 0.25), 0u);
                    // The sell stop fills at 7499.5, half a point past its price, and the
                    // protective stop stays at 7512 because it does not depend on the fill.
                    e.onLiveTrade("ES", 7499.5);
                },
                "armed ES stop 7512 target 0",
                {{true, "STP", 2, 7512}}},
        ArmCase{"SplitThreeLots",
                [](PaperFillsTest&, PaperZorevavEngine& e) {
                    // Mode 1 splits the exit in two. The odd lot goes to the nearer target, 2 at
                    // 7501 and 1 at 7502, with the second target twice as far away, while one stop
                    // covers all 3.
                    ASSERT_NE(e.placeOrder("ES", true, 3, 7500, false, 4, 4, 0.25, 1), 0u);
                    e.onLiveTrade("ES", 7500);
                },
                "armed ES stop 7499 target 7501",
                {{false, "LMT", 2, 7501}, {false, "LMT", 1, 7502}, {false, "STP", 3, 7499}}},
        ArmCase{"SplitSellEntryMode2",
                [](PaperFillsTest&, PaperZorevavEngine& e) {
                    // Mode 2 splits the targets in the same way. The stop distance is 0, so there
                    // is no stop leg and the line reports 0 for it.
                    ASSERT_NE(e.placeOrder("ES", false, 2, 7500, false, 4, 0, 0.25, 2), 0u);
                    e.onLiveTrade("ES", 7500);
                },
                "armed ES stop 0 target 7499",
                {{true, "LMT", 1, 7499}, {true, "LMT", 1, 7498}}},
        ArmCase{"ModeOneWithOneLotHasOneTarget",
                [](PaperFillsTest&, PaperZorevavEngine& e) {
                    // A single lot cannot be split, so it gets one target for its whole size in
                    // spite of mode 1.
                    ASSERT_NE(e.placeOrder("ES", true, 1, 7500, false, 4, 4, 0.25, 1), 0u);
                    e.onLiveTrade("ES", 7500);
                },
                "armed ES stop 7499 target 7501",
                {{false, "LMT", 1, 7501}, {false, "STP", 1, 7499}}},
        ArmCase{"ClosingLimitArmsNothingWithNetting",
                [](PaperFillsTest& t, PaperZorevavEngine& e) {
                    t.hold("ES", true, 2, 7500);
                    // Selling 2 against a long of 2 leaves nothing to protect. Legs armed here
                    // would open a new position later.
                    ASSERT_NE(e.placeOrder("ES", false, 2, 7510, false, 4, 4, 0.25, 0), 0u);
                    e.onLiveTrade("ES", 7510);
                    EXPECT_EQ(e.positionFor("ES").qty, 0);
                },
                "",
                {}},
        ArmCase{"FlipArmsTheRemainder",
                [](PaperFillsTest& t, PaperZorevavEngine& e) {
                    t.hold("ES", true, 2, 7500);
                    // Two of the five lots close the long and three open a short, so the legs
                    // cover 3. They protect a short: target 1.00 below the fill at 7510, stop 1.00
                    // above.
                    ASSERT_NE(e.placeOrder("ES", false, 5, 7510, false, 4, 4, 0.25, 0), 0u);
                    e.onLiveTrade("ES", 7510);
                    EXPECT_EQ(e.positionFor("ES").qty, -3);
                },
                "armed ES stop 7511 target 7509",
                {{true, "LMT", 3, 7509}, {true, "STP", 3, 7511}}},
        ArmCase{"HedgingArmsTheFullQuantity",
                [](PaperFillsTest& t, PaperZorevavEngine& e) {
                    // Set before any position exists. With hedging the sell of 5 counts as a
                    // position of its own beside the long, so all 5 lots are protected, where
                    // netting would protect 3.
                    e.setHedgingAllowed(true);
                    t.hold("ES", true, 2, 7500);
                    ASSERT_NE(e.placeOrder("ES", false, 5, 7510, false, 4, 4, 0.25, 0), 0u);
                    e.onLiveTrade("ES", 7510);
                },
                "armed ES stop 7511 target 7509",
                {{true, "LMT", 5, 7509}, {true, "STP", 5, 7511}}}),
    [](const ::testing::TestParamInfo<ArmCase>& info) { return std::string(info.param.name); });

// A bracket around a price so low that a leg would land at zero or below. The skipLine has to
// match the engine's log text exactly, with the price in its shortest form.
struct LegSkipCase {
    const char* name;
    double last;
    bool buy;
    int targetTicks;
    int stopTicks;
    const char* skipLine;
    QString armed;
    std::vector<Leg> legs;
};

class PaperFillsLegSkipTest : public PaperFillsTest, public ::testing::WithParamInterface<LegSkipCase> {};

// Tick 0.25: a market order fills half a tick off the last price; 8 ticks is 2.00.
TEST_P(PaperFillsLegSkipTest, ProtectionAtOrBelowZeroIsSkipped)
{
    const LegSkipCase& c = GetParam();
    markFresh("XYZ", c.last);
    EXPECT_EQ(engine.placeOrder("XYZ", c.buy, 1, 0, true, c.targetTicks, c.stopTicks, 0.25, 0), 0u);
    // Skipping a leg does not undo the entry: the position stands even when no protection could be
    // armed.
    EXPECT_EQ(engine.positionFor("XYZ").qty, c.buy ? 1 : -1);
    EXPECT_TRUE(logged(c.skipLine)) << c.skipLine;
    EXPECT_EQ(log.matching("armed"), c.armed.isEmpty() ? QStringList{} : QStringList{c.armed});
    expectLegs(protectionOf(engine, "XYZ"), c.legs);

    // The next arming still gets a group of its own.
    ASSERT_NE(engine.placeOrder("ES", true, 1, 7500, false, 4, 0, 0.25, 0), 0u);
    engine.onLiveTrade("ES", 7500);
    ASSERT_EQ(engine.ordersFor("ES").size(), 1);
    EXPECT_EQ(engine.ordersFor("ES").first().groupId, 2u) << "the skipped arming drew group 1";
}

// Buying at 1.0 fills at 1.125, and 2.00 either side gives 3.125 and -0.875. Selling fills at
// 0.875, so the target falls to -1.125 and the stop is 2.875. In the last row the sell fills at
// 0.75 and three ticks take the target to exactly 0, which is skipped like a negative price. With
// no leg left, no arming is announced.
INSTANTIATE_TEST_SUITE_P(
    Legs, PaperFillsLegSkipTest,
    ::testing::Values(LegSkipCase{"BuyStopBelowZero", 1.0, true, 8, 8,
                                  "paper: bracket leg skipped — stop price -0.875 on XYZ",
                                  "armed XYZ stop 0 target 3.125", {{false, "LMT", 1, 3.125}}},
                      LegSkipCase{"SellTargetBelowZero", 1.0, false, 8, 8,
                                  "paper: bracket leg skipped — target price -1.125 on XYZ",
                                  "armed XYZ stop 2.875 target 0", {{true, "STP", 1, 2.875}}},
                      LegSkipCase{"OnlyLegSkippedArmsNothing", 1.0, false, 7, 0,
                                  "paper: bracket leg skipped — target price -0.875 on XYZ", "", {}},
                      LegSkipCase{"TargetExactlyZero", 0.875, false, 3, 0,
                                  "paper: bracket leg skipped — target price 0 on XYZ", "", {}}),
    [](const ::testing::TestParamInfo<LegSkipCase>& info) { return std::string(info.param.name); });

// Mode 1 moves the stop to the entry after the first target; mode 2 leaves it.
struct ScaleOutCase {
    const char* name;
    int mode;
    // Price of the stop that remains for the second lot once the first target has filled.
    double stopAfterFirst;
    bool breakEvenLogged;
};

class PaperFillsScaleOutTest : public PaperFillsTest, public ::testing::WithParamInterface<ScaleOutCase> {};

TEST_P(PaperFillsScaleOutTest, TwoTargetsThenTheStopGoes)
{
    const ScaleOutCase& c = GetParam();
    markFresh("ES", 7500);
    // Fills at 7500.125, so the targets are 4 and 8 ticks up, at 7501.125 and 7502.125, and the
    // stop is 4 ticks down at 7499.125 for both lots.
    ASSERT_EQ(engine.placeOrder("ES", true, 2, 0, true, 4, 4, 0.25, c.mode), 0u);
    expectLegs(protectionOf(engine, "ES"),
               {{false, "LMT", 1, 7501.125}, {false, "LMT", 1, 7502.125}, {false, "STP", 2, 7499.125}});
    log.take();

    engine.onLiveTrade("ES", 7501.25);
    EXPECT_EQ(log.matching("filled"), QStringList{"filled ES SELL 1 @ 7501.125 LMT child"});
    // The stop shrinks from 2 lots to 1 with the position. At its old size it would sell more than
    // is held and open a short.
    expectLegs(protectionOf(engine, "ES"), {{false, "LMT", 1, 7502.125}, {false, "STP", 1, c.stopAfterFirst}});
    // Compares with the flag instead of expecting true, so the mode 2 row also proves that no move
    // to break-even was logged.
    EXPECT_EQ(logged("paper: bracket stop -> break-even @ 7500.125"), c.breakEvenLogged);
    EXPECT_TRUE(log.matching("armed").isEmpty()) << "arming is announced once";
    log.take();

    // Reaches the second target. That closes the position, so the remaining stop has to leave the
    // book with it.
    engine.onLiveTrade("ES", 7502.25);
    EXPECT_EQ(log.matching("filled"), QStringList{"filled ES SELL 1 @ 7502.125 LMT child"});
    EXPECT_TRUE(engine.ordersFor("ES").isEmpty());
    EXPECT_EQ(engine.positionFor("ES").qty, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PaperFillsScaleOutTest,
                         ::testing::Values(ScaleOutCase{"BreakEven", 1, 7500.125, true},
                                           ScaleOutCase{"NoMove", 2, 7499.125, false}),
                         [](const ::testing::TestParamInfo<ScaleOutCase>& info) { return std::string(info.param.name); });

TEST_F(PaperFillsTest, StopFillCancelsOnlyItsOwnGroup)
{
    markFresh("ES", 7500);
    ASSERT_EQ(engine.placeOrder("ES", true, 1, 0, true, 4, 4, 0.25, 0), 0u);  // 7500.125: 7501.125 / 7499.125
    // This entry starts from 7500.125, where the first one filled, not from the print at 7500.
    // Another half tick gives 7500.25, and 8 ticks either side give its legs.
    ASSERT_EQ(engine.placeOrder("ES", true, 1, 0, true, 8, 8, 0.25, 0), 0u);  // 7500.25: 7502.25 / 7498.25
    QList<uint64_t> groups;
    for (const PaperOrder& order : engine.ordersFor("ES"))
        groups << order.groupId;
    EXPECT_EQ(groups, (QList<uint64_t>{1, 1, 2, 2})) << "a second entry arms a separate group";
    log.take();

    // Lies below the first stop at 7499.125 and above the second at 7498.25, so one group ends and
    // the other has to stay untouched.
    engine.onLiveTrade("ES", 7499);
    EXPECT_EQ(log.matching("filled"), QStringList{"filled ES SELL 1 @ 7499 STP child"});
    expectLegs(protectionOf(engine, "ES"), {{false, "LMT", 1, 7502.25}, {false, "STP", 1, 7498.25}});
    EXPECT_EQ(engine.positionFor("ES").qty, 1);

    // The surviving group still works as a whole.
    engine.onLiveTrade("ES", 7502.5);
    EXPECT_TRUE(engine.ordersFor("ES").isEmpty());
    EXPECT_EQ(engine.positionFor("ES").qty, 0);
}

TEST_F(PaperFillsTest, LegsOfOneGroupTriggeredByOnePrintFillOnce)
{
    // A target moved onto the stop's side: one print triggers both legs.
    markFresh("ES", 7500);
    ASSERT_EQ(engine.placeOrder("ES", true, 1, 0, true, 4, 4, 0.25, 0), 0u);
    const QList<PaperOrder> legs = engine.ordersFor("ES");
    ASSERT_EQ(legs.size(), 2);
    // The target comes first in the book. As a sell limit at 7499 it is reached by a print at
    // 7499, and so is the sell stop at 7499.125.
    ASSERT_TRUE(engine.modifyOrder(legs.at(0).id, 7499)); // target now at 7499
    log.take();

    engine.onLiveTrade("ES", 7499);
    // The first leg to fill closes the lot and must take the other out of the same walk. Two fills
    // would turn the long of 1 into a short of 1.
    EXPECT_EQ(log.matching("filled").size(), 1);
    EXPECT_TRUE(engine.ordersFor("ES").isEmpty());
    EXPECT_EQ(engine.positionFor("ES").qty, 0);
}

// ---- A batch of live prints ----------------------------------------------------------

TradeTick livePrint(const QString& symbol, double price)
{
    // Sets symbol, price and size and leaves the other fields at their defaults. The one-by-one
    // path passes just symbol and price, so nothing else may influence a comparison of the two.
    TradeTick print;
    print.symbol = symbol;
    print.price = price;
    print.size = 1;
    return print;
}

QList<TradeTick> livePrints(std::initializer_list<std::pair<const char*, double>> prints)
{
    QList<TradeTick> batch;
    for (const auto& [symbol, price] : prints)
        batch.append(livePrint(QString::fromLatin1(symbol), price));
    return batch;
}

// Drops the position lines before a batch is compared with single prints. They differ by design:
// single prints tell each moved mark, a batch tells it once per position after its prints.
QStringList withoutPositionLines(const QStringList& lines)
{
    QStringList kept;
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1String("position ")))
            kept << line;
    }
    return kept;
}

struct BatchCase {
    const char* name;
    // Orders and positions both engines start from.
    std::function<void(PaperZorevavEngine&)> setUp;
    // May hold bad prints and symbols with odd case or blanks, as both paths have to treat them
    // alike.
    QList<TradeTick> batch;
};

class PaperFillsBatchTest : public PaperFillsTest, public ::testing::WithParamInterface<BatchCase> {};

// The batch walks the same prints against the same orders as one call per print: the same
// fills, brackets and book changes in the same order, and the same book afterwards.
QJsonObject stateWithoutFillKeys(const PaperZorevavEngine& book)
{
    QJsonObject document = QJsonDocument::fromJson(book.stateToJson()).object();
    QJsonArray fills = document.value(QStringLiteral("fills")).toArray();
    // Iterates over references into the array, so assigning the changed object writes it back. The
    // object itself is a copy, and removing the key from it alone would change nothing.
    for (QJsonValueRef fill : fills) {
        QJsonObject object = fill.toObject();
        object.remove(QStringLiteral("key"));
        fill = object;
    }
    // The array was a copy as well and has to be put back into the document before the comparison.
    document.insert(QStringLiteral("fills"), fills);
    return document;
}

TEST_P(PaperFillsBatchTest, FillsExactlyAsPrintByPrint)
{
    const BatchCase& c = GetParam();
    // A second engine with its own log, used as the reference. Both run under the same pinned
    // clock, so the times of their last prices agree.
    PaperZorevavEngine printByPrint;
    SignalLog printLog{printByPrint};
    c.setUp(engine);
    c.setUp(printByPrint);
    log.take();
    printLog.take();

    engine.onLiveTrades(c.batch);
    for (const TradeTick& print : c.batch)
        printByPrint.onLiveTrade(print.symbol, print.price);

    const QStringList batchLines = log.take();
    const QStringList printLines = printLog.take();
    // Without this check a row whose prints trigger nothing would pass by comparing two empty
    // lists.
    EXPECT_FALSE(withoutPositionLines(printLines).isEmpty()) << "the case fills nothing";
    EXPECT_EQ(withoutPositionLines(batchLines), withoutPositionLines(printLines));
    // Each fill has a key of its own in either book.
    EXPECT_EQ(stateWithoutFillKeys(engine), stateWithoutFillKeys(printByPrint));
    // Compares the positions directly as well, including the last price that each print leaves
    // behind.
    for (const QString& symbol : printByPrint.activeSymbols())
        EXPECT_EQ(engine.positionFor(symbol), printByPrint.positionFor(symbol)) << symbol.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Batches, PaperFillsBatchTest,
    ::testing::Values(
        BatchCase{"BracketEntryThenTargetAcrossSymbols",
                  [](PaperZorevavEngine& e) {
                      PaperFillsTest::hold(e, "NQ", true, 1, 21000);
                      // The entry fills at 7480 and arms targets at 7482 and 7484 with a stop at
                      // 7479. The batch reaches both in turn, after mode 1 has moved the stop,
                      // while NQ prints between them move another open position and CL matches no
                      // book.
                      e.placeOrder("ES", true, 2, 7480, false, 8, 4, 0.25, 1);
                  },
                  livePrints({{"NQZ5", 21001}, {"ES", 7481}, {"es", 7480}, {"NQZ5", 21002}, {" ESZ5 ", 7481},
                              {"ES", 7482}, {"ES", 7484}, {"CL", 70}, {"ES", 7486}, {"NQZ5", 21003}})},
        BatchCase{"StopTakesItsTargetsThenBadPrintsAreSkipped",
                  [](PaperZorevavEngine& e) {
                      // The print at 7499 does not reach this sell limit; the one at 7500 does.
                      // The invalid prints stand between valid ones, so the batch has to skip them
                      // and carry on.
                      e.placeOrder("ES", false, 1, 7500, false, 0, 0, 0.25, 0);
                      e.placeTicketOrder("ES", true, 1, 7510, false, true, 7520, 7505, 0.25);
                  },
                  livePrints({{"ES", 7499}, {"ES", kNaN}, {"ES", 7500}, {"", 7511}, {"ES", 7510}, {"ES", -1},
                              {"ES", 7512}, {"ES", 7505}, {"ES", 7504}})},
        BatchCase{"FlatThenReopenedByALaterPrint",
                  [](PaperZorevavEngine& e) {
                      PaperFillsTest::hold(e, "ES", true, 1, 7500);
                      // The print at 7505 closes the long, 7507 meets a flat position, and 7510
                      // opens a short through the next order. The batch therefore cannot settle at
                      // its start which positions are open.
                      e.placeOrder("ES", false, 1, 7505, false, 0, 0, 0.25, 0);
                      e.placeOrder("ES", false, 1, 7510, false, 0, 0, 0.25, 0);
                  },
                  livePrints({{"ES", 7503}, {"ES", 7505}, {"ES", 7507}, {"ES", 7510}, {"ES", 7511}}) }),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

TEST_F(PaperFillsTest, BatchTellsAMovedMarkOncePerOpenPositionAfterItsPrints)
{
    hold("ES", true, 1, 7500);
    hold("NQ", false, 1, 21000);
    markFresh("CL", 70); // flat
    QList<double> marksSeen;
    // Reads the position while the signal is being handled, so it shows that the batch tells the
    // mark after its final value is stored.
    QObject::connect(&engine, &PaperZorevavEngine::positionChanged,
                     [&](const QString& symbol) { marksSeen << engine.positionFor(symbol).last; });
    log.take();

    // ES moves to 7501 and 7502 and then repeats, NQ moves to 21001 and 20999. Each gives one
    // line, and the flat CL is updated without one.
    engine.onLiveTrades(livePrints(
        {{"ESZ5", 7501}, {"NQZ5", 21001}, {"CL", 71}, {"ESZ5", 7502}, {"ESZ5", 7502}, {"NQZ5", 20999}}));
    EXPECT_EQ(log.take(), (QStringList{"position ES", "position NQ"}));
    EXPECT_EQ(marksSeen, (QList<double>{7502, 20999})) << "each heard once, at its last price";
    EXPECT_DOUBLE_EQ(engine.positionFor("CL").last, 71);

    engine.onLiveTrades(livePrints({{"ESZ5", 7502}, {"NQZ5", 20999}}));
    EXPECT_TRUE(log.take().isEmpty()) << "unchanged prices tell nothing";
}

TEST_F(PaperFillsTest, BatchLeavesAMarkToTheFillThatToldItAlready)
{
    hold("ES", true, 2, 7500);
    // Two exits of one lot each: the first batch takes the long from 2 to 1, the second closes it,
    // so a mark is left to tell after the first fill but not after the second.
    ASSERT_NE(engine.placeOrder("ES", false, 1, 7505, false, 0, 0, 0.25, 0), 0u);
    ASSERT_NE(engine.placeOrder("ES", false, 1, 7510, false, 0, 0, 0.25, 0), 0u);
    log.take();

    // The mark before the first fill is told by that fill; the one after it at the end.
    engine.onLiveTrades(livePrints({{"ES", 7503}, {"ES", 7505}, {"ES", 7507}}));
    // Unlike a single print, the batch gives no position line before the fill: the mark at 7503 is
    // still untold when the fill at 7505 announces the position. The last line belongs to 7507.
    EXPECT_EQ(log.take(), (QStringList{"filled ES SELL 1 @ 7505 LMT", "position ES", "book ES", "position ES"}));

    // A fill that closes the position tells it; nothing is left to tell after the batch.
    engine.onLiveTrades(livePrints({{"ES", 7508}, {"ES", 7510}, {"ES", 7511}}));
    // The print at 7511 still follows the closing fill, but it meets a flat position and is not
    // announced.
    EXPECT_EQ(log.take(), (QStringList{"filled ES SELL 1 @ 7510 LMT", "position ES", "book ES"}));
    EXPECT_EQ(engine.positionFor("ES").qty, 0);
}

} // namespace
} // namespace veltrane
