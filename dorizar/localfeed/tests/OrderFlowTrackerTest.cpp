/*
 * Exercises the in-memory store of prints and depth books per symbol: when it records, what it
 * refuses, how it ranks and totals a ladder, and which symbol it forgets when full. Tests push
 * data in through `notePrint` and `noteBook` and read it back through `snapshot`, `tapeWindow`,
 * `depthTotals`, `sizesAtLevel` and `symbols`. Recording depends on a gate that follows two
 * settings, so some tests write settings and sync the gate first. Store and gate belong to one
 * shared instance, and the fixture resets both, along with the depth clock, around every test.
 */
#include "localfeed/AlertWebhook.h"
#include "localfeed/LocalDataServer.h"
#include "localfeed/OrderFlowTracker.h"
#include "marketdata/DepthBook.h"

#include "HeldSettingsWriter.h"
#include "IsolatedHomeFixture.h"

#include <QCoreApplication>
#include <QSettings>

#include <limits>
#include <vector>

namespace veltrane {
namespace {

// The pinned clock value. A print noted with time 0 is expected to carry exactly this stamp.
constexpr int64_t kTrackerNowMs = 1'790'000'000'000;

// Qt keeps referring to `argc` and `argv` for as long as the application object lives, so they are
// static, and the object is deliberately never deleted. The result is null when an application
// already existed, so callers should not rely on the pointer.
QCoreApplication* localFeedTestApp()
{
    static int argc = 1;
    static char name[] = "dorizar_localfeed_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app;
}

// `count` levels `step` apart from `first`, sizes from `size` up by one.
std::vector<DepthLevel> levelRun(double first, double step, int count, int32_t size)
{
    // A negative step walks downwards, as bids need: `levelRun(4999.75, -0.25, 10, 100)` ends at
    // 4997.50 with size 109.
    std::vector<DepthLevel> levels;
    for (int i = 0; i < count; ++i)
        levels.push_back({first + step * i, size + i});
    return levels;
}

// Levels are stored in the order given, without sorting or filtering, so tests can hand over
// unsorted, pulled or non-finite ones. Passing 0 for `tick` makes a book that states no tick size.
DepthBook bookOf(std::vector<DepthLevel> bids, std::vector<DepthLevel> asks, double tick = 0.25)
{
    DepthBook book;
    book.tickSize = tick;
    book.bids = std::move(bids);
    book.asks = std::move(asks);
    return book;
}

// Ten levels a side around 5000, a quarter apart: bids 100 up, asks 120 up.
DepthBook esTenLevelBook()
{
    return bookOf(levelRun(4999.75, -0.25, 10, 100), levelRun(5000.25, 0.25, 10, 120));
}

// Pins the depth clock and empties the shared tracker before each test.
class OrderFlowTrackerTest : public testing_support::IsolatedHomeFixture {
protected:
    OrderFlowTrackerTest() { localFeedTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        setDepthClockMs(kTrackerNowMs);
        // The close drops earlier state and the open starts afresh; the pair is needed because
        // opening alone clears nothing.
        tracker.setCollecting(false);
        tracker.setCollecting(true);
    }
    void TearDown() override
    {
        tracker.setCollecting(false);
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }

    // Uses `EXPECT_TRUE` because the `ASSERT` macros can't be used in a function that returns a
    // value. When the symbol has no snapshot, the test is marked failed and goes on with a default
    // one.
    OrderFlowTracker::Snapshot snap(const char* symbol)
    {
        OrderFlowTracker::Snapshot out;
        EXPECT_TRUE(tracker.snapshot(QString::fromUtf8(symbol), &out)) << symbol;
        return out;
    }

    OrderFlowTracker& tracker = OrderFlowTracker::instance();
};

// Either setting alone keeps the gate open; it closes when both are off.
TEST_F(OrderFlowTrackerTest, GateFollowsEitherSettingAndClosingDropsEverything)
{
    struct Case {
        const char* name;
        bool feed;
        bool webhook;
        bool collecting;
    };
    const Case cases[] = {
        {"both off", false, false, false},
        {"local feed on", true, false, true},
        {"webhook on", false, true, true},
        {"both on", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracker.setCollecting(true);
        // Gives the tracker something to lose. After the sync, one symbol left shows that an open
        // gate kept its data, and none left shows that closing dropped it.
        tracker.notePrint(QStringLiteral("ES"), 5000, 1, true, 0);
        testing_support::TestSettings settings;
        settings.setValue(QLatin1String(kLocalFeedEnabledKey), c.feed);
        settings.setValue(QLatin1String(kWebhookEnabledKey), c.webhook);
        tracker.syncGate();
        EXPECT_EQ(tracker.isCollecting(), c.collecting);
        EXPECT_EQ(tracker.symbols().size(), c.collecting ? 1 : 0);
    }

    // Closed: nothing is recorded; reopened: the window starts afresh.
    tracker.setCollecting(false);
    tracker.notePrint(QStringLiteral("ES"), 5000, 1, true, 0);
    tracker.noteBook(QStringLiteral("ES"), esTenLevelBook(), 0);
    EXPECT_TRUE(tracker.symbols().isEmpty());
    tracker.setCollecting(true);
    tracker.notePrint(QStringLiteral("ES"), 5000, 2, false, 0);
    OrderFlowTracker::TapeWindow tape;
    ASSERT_TRUE(tracker.tapeWindow(QStringLiteral("ES"), &tape));
    // One print of size 2 means that neither the buy taken before the close nor the one offered
    // while closed is counted.
    EXPECT_EQ(tape.prints, 1);
    EXPECT_EQ(tape.sellVolume, 2);
}

// The preferences dialog applies the switches it has just handed to the settings writer:
// the gate follows them before the file holds them.
TEST_F(OrderFlowTrackerTest, TheGateFollowsASwitchStillOnItsWayToTheFile)
{
    // The file says off, so a gate that opens below can have followed nothing but the pending
    // write.
    testing_support::TestSettings().setValue(QLatin1String(kWebhookEnabledKey), false);
    testing_support::HeldSettingsWriter held;
    tracker.setCollecting(false);
    writeSettingsBehind({{QLatin1String(kWebhookEnabledKey), true}});
    tracker.syncGate();
    EXPECT_TRUE(tracker.isCollecting());
    // A second pending write for the same key must win over the first, or the gate would stay
    // open.
    writeSettingsBehind({{QLatin1String(kWebhookEnabledKey), false}});
    tracker.syncGate();
    EXPECT_FALSE(tracker.isCollecting());
    // The held writes are let go and waited for before the test ends, so none is left to reach the
    // settings of a later test.
    held.release();
    waitForSettingsBehind();
}

// Neither call site syncs the gate by hand here: `reloadSettings` and `applySettings` have to do
// it themselves. The second step also shows that the server's call picks up a change to the
// webhook's setting.
TEST_F(OrderFlowTrackerTest, ApplyingTheServerOrWebhookSettingsSyncsTheGate)
{
    tracker.setCollecting(false);
    testing_support::TestSettings().setValue(QLatin1String(kWebhookEnabledKey), true);
    AlertWebhook::instance().reloadSettings();
    EXPECT_TRUE(tracker.isCollecting());

    testing_support::TestSettings().setValue(QLatin1String(kWebhookEnabledKey), false);
    LocalDataServer::instance().applySettings();
    EXPECT_FALSE(tracker.isCollecting());

    testing_support::TestSettings().setValue(QLatin1String(kLocalFeedEnabledKey), true);
    LocalDataServer::instance().applySettings();
    EXPECT_TRUE(tracker.isCollecting());
    // The server is a singleton that outlives the test, and it was just applied with the local
    // feed switched on, so it is stopped explicitly.
    LocalDataServer::instance().stop();
}

// A refused print must not even create an entry for its symbol, hence the check on `symbols()` and
// not on the tape.
TEST_F(OrderFlowTrackerTest, UnreadablePrintsAreIgnoredAndTimeZeroIsNow)
{
    struct Case {
        const char* name;
        const char* symbol;
        double price;
        double size;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"no symbol", "", 5000, 1},   {"zero price", "ES", 0, 1},       {"negative price", "ES", -1, 1},
        {"zero size", "ES", 5000, 0}, {"negative size", "ES", 5000, -3}, {"NaN price", "ES", nan, 1},
        {"NaN size", "ES", 5000, nan}, {"infinite price", "ES", inf, 1},  {"infinite size", "ES", 5000, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracker.notePrint(QString::fromUtf8(c.symbol), c.price, c.size, true, 0);
        EXPECT_TRUE(tracker.symbols().isEmpty());
    }
    tracker.notePrint(QStringLiteral("es"), 5000, 1, true, 0);
    EXPECT_EQ(snap("ES").lastPrintMs, kTrackerNowMs);
    // A non-zero time is kept as given. It replaces the much later stamp of the print before it,
    // so "last" means last received, not highest stamp.
    tracker.notePrint(QStringLiteral("ES"), 5000.25, 1, true, 1234);
    EXPECT_EQ(snap("ES").lastPrintMs, 1234);
}

// Symbols are folded to upper case on the way in and on lookup, so "es", "ES" and "Es" reach the
// same entry.
TEST_F(OrderFlowTrackerTest, PrintAndBookOfOneSymbolInAnyCaseShareOneState)
{
    tracker.notePrint(QStringLiteral("es"), 5000.25, 4, true, 800);
    tracker.noteBook(QStringLiteral("ES"), esTenLevelBook(), 900);
    EXPECT_EQ(tracker.symbols(), QStringList{QStringLiteral("ES")});
    const OrderFlowTracker::Snapshot s = snap("Es");
    EXPECT_EQ(s.symbol, QStringLiteral("ES"));
    EXPECT_TRUE(s.hasPrint);
    EXPECT_EQ(s.lastPrice, 5000.25);
    EXPECT_TRUE(s.hasBook);
    EXPECT_EQ(s.bestBid, 4999.75);
    EXPECT_EQ(s.bestBidSize, 100);
    EXPECT_EQ(s.bestAsk, 5000.25);
    EXPECT_EQ(s.bestAskSize, 120);
    EXPECT_EQ(s.bookMs, 900);
    EXPECT_FALSE(s.crossed);
}

// A pulled level, one of size 0, is skipped when the best price is chosen but still counts as
// held: in the first case the best bid is 4999.25 while four bids remain. With every bid pulled,
// best price and size both read 0. Non-finite prices are dropped entirely.
TEST_F(OrderFlowTrackerTest, BestLevelsSkipPulledOnesAndUnsortedBooksAreRanked)
{
    struct Case {
        const char* name;
        DepthBook book;
        double bestBid, bestBidSize, bestAsk, bestAskSize;
        qsizetype heldBids;
        bool crossed;
    };
    const Case cases[] = {
        {"pulled best bids",
         bookOf({{4999.75, 0}, {4999.5, 0}, {4999.25, 102}, {4999, 103}}, levelRun(5000.25, 0.25, 4, 120)), 4999.25,
         102, 5000.25, 120, 4, false},
        {"every bid pulled", bookOf({{4999.75, 0}, {4999.5, 0}}, levelRun(5000.25, 0.25, 2, 120)), 0, 0, 5000.25, 120,
         2, false},
        {"unsorted", bookOf({{4999.25, 30}, {4999.75, 10}, {4999.5, 20}}, {{5000.75, 60}, {5000.25, 40}, {5000.5, 50}}),
         4999.75, 10, 5000.25, 40, 3, false},
        {"sixty bids held as forty", bookOf(levelRun(4999.75, -0.25, 60, 1), levelRun(5000.25, 0.25, 1, 1)), 4999.75, 1,
         5000.25, 1, 40, false},
        {"crossed by its prices", bookOf({{5001, 5}}, {{5000.75, 6}}), 5001, 5, 5000.75, 6, 1, true},
        {"non-finite levels dropped",
         bookOf({{std::numeric_limits<double>::quiet_NaN(), 7}, {4999.75, 10}},
                {{std::numeric_limits<double>::infinity(), 8}, {5000.25, 40}}),
         4999.75, 10, 5000.25, 40, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracker.noteBook(QStringLiteral("ES"), c.book, 0);
        const OrderFlowTracker::Snapshot s = snap("ES");
        EXPECT_EQ(s.bestBid, c.bestBid);
        EXPECT_EQ(s.bestBidSize, c.bestBidSize);
        EXPECT_EQ(s.bestAsk, c.bestAsk);
        EXPECT_EQ(s.bestAskSize, c.bestAskSize);
        EXPECT_EQ(s.crossed, c.crossed);
        int used = 0;
        // Asking for 100 levels is more than any of these books has, so `used` comes back as the
        // number of levels available on both sides, the shorter side deciding. Outputs that aren't
        // wanted may be null.
        ASSERT_TRUE(tracker.depthTotals(QStringLiteral("ES"), 100, nullptr, nullptr, &used, nullptr));
        EXPECT_EQ(used, std::min<qsizetype>(c.heldBids, qsizetype(c.book.asks.size())));
    }

    tracker.noteBook(QStringLiteral("ES"),
                     bookOf({{4999.25, 30}, {4999.75, 10}, {4999.5, 20}}, {{5000.75, 60}, {5000.25, 40}, {5000.5, 50}}),
                     0);
    double bids = 0;
    double asks = 0;
    int used = 0;
    // Totals go by rank, not arrival. The two best bids are 4999.75 and 4999.50, giving 10 + 20 =
    // 30, and the two best asks give 40 + 50 = 90. Summing the first two as delivered would give
    // 40 and 100.
    ASSERT_TRUE(tracker.depthTotals(QStringLiteral("ES"), 2, &bids, &asks, &used, nullptr));
    EXPECT_EQ(used, 2);
    EXPECT_EQ(bids, 30);
    EXPECT_EQ(asks, 90);
    // Zero levels is refused, not answered with totals of 0.
    EXPECT_FALSE(tracker.depthTotals(QStringLiteral("ES"), 0, &bids, &asks, &used, nullptr));

    tracker.noteBook(QStringLiteral("NQ"), bookOf(levelRun(18000, -0.25, 3, 1), {}), 0);
    EXPECT_FALSE(tracker.depthTotals(QStringLiteral("NQ"), 2, &bids, &asks, &used, nullptr)) << "one side only";
}

// An empty book registers the symbol as seen, yet `snapshot` and `tapeWindow` both report nothing
// for it. Code that walks `symbols()` therefore has to check their results.
TEST_F(OrderFlowTrackerTest, EmptyBookIsNoBookAndTheTapeWindowSums)
{
    tracker.noteBook(QStringLiteral("CL"), bookOf({}, {}), 0);
    EXPECT_EQ(tracker.symbols(), QStringList{QStringLiteral("CL")});
    EXPECT_FALSE(tracker.snapshot(QStringLiteral("CL"), nullptr));

    tracker.notePrint(QStringLiteral("ES"), 5000.25, 4, true, 1000);
    tracker.notePrint(QStringLiteral("ES"), 5000, 1, false, 1500);
    OrderFlowTracker::TapeWindow tape;
    ASSERT_TRUE(tracker.tapeWindow(QStringLiteral("ES"), &tape));
    EXPECT_EQ(tape.buyVolume, 4);
    EXPECT_EQ(tape.sellVolume, 1);
    EXPECT_EQ(tape.prints, 2);
    // The window starts at the first print received and not at a fixed distance back from now.
    EXPECT_EQ(tape.sinceMs, 1000);
    EXPECT_EQ(tape.lastPrintMs, 1500);
    EXPECT_FALSE(tracker.tapeWindow(QStringLiteral("CL"), &tape));
}

// `symbols()` lists the most recently touched first, and the last in that order is dropped when a
// new symbol arrives at the limit.
TEST_F(OrderFlowTrackerTest, TheLeastRecentlyTouchedSymbolMakesRoomAndTouchingMovesToTheFront)
{
    // Fills the tracker exactly to its limit, which leaves S0 as the oldest until it is touched
    // again below.
    for (int i = 0; i < OrderFlowTracker::kMaxSymbols; ++i)
        tracker.notePrint(QStringLiteral("S%1").arg(i), 10, 1, true, 0);
    tracker.notePrint(QStringLiteral("S0"), 11, 1, true, 0);  // S1 is now the oldest
    tracker.notePrint(QStringLiteral("NEW"), 10, 1, true, 0);

    const QStringList held = tracker.symbols();
    EXPECT_EQ(held.size(), OrderFlowTracker::kMaxSymbols);
    EXPECT_FALSE(held.contains(QStringLiteral("S1")));
    EXPECT_EQ(held.first(), QStringLiteral("NEW"));
    EXPECT_EQ(held.at(1), QStringLiteral("S0"));
}

// A price matches a level within half a tick: 4999.85 is 0.10 from the best bid and matches, while
// 5000 is 0.25 from both sides and doesn't. A matched side with nothing resting reads 0, which is
// a valid answer and not a failure.
TEST_F(OrderFlowTrackerTest, SizesAtLevelReadTheHeldLadderOrSayWhyNot)
{
    tracker.noteBook(QStringLiteral("ES"), esTenLevelBook(), 900);
    tracker.noteBook(QStringLiteral("CL"), bookOf({{80, 5}}, {}), 900);
    // No tick size is stated, so the step comes from the 0.1 spacing of the levels. Half of that
    // is 0.05, and 2400.14 lies 0.04 from the ask at 2400.1, so it reads that level's 4. The bid
    // of size 0 is there to show that a pulled level can still be read.
    tracker.noteBook(QStringLiteral("GC"), bookOf({{2400, 3}, {2399.9, 0}}, {{2400.1, 4}, {2400.2, 6}}, 0.0), 900);
    struct Case {
        const char* name;
        const char* symbol;
        double price;
        bool ok;
        double bidSize, askSize;
        const char* reason;
    };
    const Case cases[] = {
        {"best ask", "ES", 5000.25, true, 0, 120, ""},
        {"best bid", "es", 4999.75, true, 100, 0, ""},
        {"within half a tick", "ES", 4999.85, true, 100, 0, ""},
        {"between levels, beyond half a tick", "ES", 5000.0, false, 0, 0,
         "5000.0000 isn't a level on ES's book — the nearest ones are more than half a tick away."},
        {"outside the window", "ES", 5400, false, 0, 0,
         "5400.0000 is outside the depth window I hold for ES (4997.5000 to 5002.5000)."},
        {"no book", "NQ", 18000, false, 0, 0, "No depth book for NQ has reached the terminal this session."},
        {"no price", "ES", 0, false, 0, 0, "There is no price level to read the ladder at."},
        {"one side", "CL", 80, false, 0, 0, "I only hold one side of the book for CL right now."},
        {"pulled level reads 0", "GC", 2399.9, true, 0, 0, ""},
        {"step from the levels when no tick", "GC", 2400.14, true, 0, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from -1 means that an expected 0 proves the call wrote it.
        double bid = -1;
        double ask = -1;
        int64_t at = -1;
        QString reason;
        EXPECT_EQ(tracker.sizesAtLevel(QString::fromUtf8(c.symbol), c.price, &bid, &ask, &at, &reason), c.ok);
        if (c.ok) {
            EXPECT_EQ(bid, c.bidSize);
            EXPECT_EQ(ask, c.askSize);
            EXPECT_EQ(at, 900);
            EXPECT_TRUE(reason.isEmpty());
        } else {
            EXPECT_EQ(reason, QString::fromUtf8(c.reason));
        }
    }
}

} // namespace
} // namespace veltrane
