/*
 * Follows a simulated trade through the drill window: a ladder click or placeSimOrder rests an
 * order in the paper engine, a tape print fills it, and the fill shows up in the position label,
 * the ladder, the sounds and the journal. Prints come from a loaded tape moved on by the feed, or
 * are handed straight to onReplayTrade when a test needs exact steps. An order has to be placed
 * before the print meant to fill it. The journaling test depends on being the first drill window
 * of its process, so a parent test starts it in a child.
 */
#include "replay/GameFilmWindow.h"

#include "ReplayTestSupport.h"

#include "ChildTestProcess.h"
#include "IsolatedHomeFixture.h"
#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "journal/JournalDb.h"
#include "journal/TradeStats.h"
#include "journal/TradeStore.h"
#include "journal/tests/JournalTestSupport.h"
#include "marketdata/DepthBook.h"
#include "paper/PaperZorevavEngine.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace veltrane {
namespace {

using testing_support::ReplayTapePrint;
using testing_support::replayTapeDocument;

// Marks the child process: the parent test sets it and the child test skips itself when it is
// empty.
constexpr char kVirAdoChildVar[] = "VELTRANE_VIRADO_CHILD";

// 2026-09-21 09:30 on the machine's clock (tests run with TZ=UTC): 05:30 in New York, the
// display zone the drill's tags are named in.
qint64 virAdoFromMs()
{
    return QDateTime(QDate(2026, 9, 21), QTime(9, 30)).toMSecsSinceEpoch();
}

// Sorted by name, so a comparison does not depend on the order in which the store lists its tags.
QStringList virAdoTagNames(const JournalTrade& trade)
{
    QStringList names;
    for (const JournalTag& tag : TradeStore::instance().tags())
        if (trade.tagIds.contains(tag.id))
            names.append(tag.name);
    names.sort();
    return names;
}

// The first Vir Ado window of a process journals under the book GF1: its own process.
TEST(GameFilmVirAdoChild, LadderOrdersFillOnTheTapeAndJournalTaggedTrips)
{
    // In an ordinary run another test may already have opened a drill window and taken the book
    // name GF1, so the test runs only where the parent has set the variable.
    if (qEnvironmentVariableIsEmpty(kVirAdoChildVar))
        GTEST_SKIP() << "runs in its own process";
    testing_support::replayTestApp();
    testing_support::useTerminalTestPaths();
    ASSERT_TRUE(JournalDb::instance().open());
    TradeStore& store = TradeStore::instance();
    // The clock is pinned a whole day after the tape, so a time taken from the clock cannot be
    // mistaken for one taken from the tape.
    const qint64 wallMs = virAdoFromMs() + 86'400'000;
    setDepthClockMs(wallMs);

    const qint64 from = virAdoFromMs();
    const qint64 fromUs = from * 1000;
    // Prints above the bid, one more than half a tick through it, then the rally.
    const QList<ReplayTapePrint> prints{{fromUs + 1'000'000, 5000.00, 5, true},
                                        {fromUs + 2'000'000, 4999.25, 5, false},
                                        {fromUs + 3'000'000, 4998.75, 2, false},
                                        {fromUs + 4'000'000, 5000.00, 1, true},
                                        {fromUs + 5'000'000, 5001.50, 1, true}};
    GameFilmWindow film(nullptr, true);
    EXPECT_EQ(film.simBook(), QStringLiteral("GF1"));
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"), replayTapeDocument(from, from + 60'000, prints), {}, {}));

    // A buy limit at 4999.00 with a tick of 0.25. The print at 4999.25 is above it; the one at
    // 4998.75 is 0.25 through, more than the half tick of 0.125, and fills it at the limit price.
    emit film.ladder()->orderClickRequested(QStringLiteral("ES"), true, 1, 4999.0, 0, 0, 0.25, 0);
    ASSERT_EQ(film.paper()->ordersFor(QStringLiteral("ES")).size(), 1);
    // The feed is moved in milliseconds to a point between two prints: 2'500 has passed the print
    // at two seconds but not the one at three, so the order must still be resting.
    film.feed()->advanceTo(from + 2'500);
    EXPECT_EQ(film.simPosition(), 0);
    film.feed()->advanceTo(from + 3'500);
    ASSERT_EQ(film.simPosition(), 1);
    ASSERT_EQ(film.simFills().size(), 1);
    // The window's own fill carries the tape's time, three seconds in, whereas the journal below
    // stamps the same fill with the pinned clock.
    EXPECT_EQ(film.simFills().first().tMs, from + 3'000);

    const QList<JournalTrade> open = store.trades(TradeFilter{});
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first().account, QStringLiteral("SIM"));
    ASSERT_EQ(open.first().entryFills.size(), 1);
    EXPECT_EQ(open.first().entryFills.first().unixMs, wallMs);
    EXPECT_DOUBLE_EQ(open.first().entryFills.first().price, 4999.0);

    // A trade that closes elsewhere meanwhile gets no drill tag.
    store.recordFill(QStringLiteral("NQ"), QStringLiteral("BUY"), 1, 18000.0, 0.0, QString(), 0.0,
                     QStringLiteral("PAPER"), 0, QString());
    store.recordFill(QStringLiteral("NQ"), QStringLiteral("SELL"), 1, 18001.0, 0.0, QString(), 0.0,
                     QStringLiteral("PAPER"), 0, QString());

    // The sell limit at 5001.00 is left alone by the print at 5000.00 and filled by the one at
    // 5001.50, half a point through. Moving to 5'500 passes both.
    emit film.ladder()->orderClickRequested(QStringLiteral("ES"), false, 1, 5001.0, 0, 0, 0.25, 0);
    film.feed()->advanceTo(from + 5'500);
    EXPECT_EQ(film.simPosition(), 0);
    // Tagged once the journal tells of the close, which is once it is on disk.
    store.flushWrites();

    QList<JournalTrade> closed = store.closedTrades(TradeFilter{});
    ASSERT_EQ(closed.size(), 2);
    // Puts ES at index 0 and NQ at index 1, whatever order the store returns them in.
    std::sort(closed.begin(), closed.end(), [](const JournalTrade& a, const JournalTrade& b) { return a.symbol < b.symbol; });
    EXPECT_EQ(closed.at(0).symbol, QStringLiteral("ES"));
    EXPECT_EQ(virAdoTagNames(closed.at(0)),
              (QStringList{QStringLiteral("SIM 2026-09-21"), QStringLiteral("SIM 2026-09-21 05:30 ET #1")}));
    EXPECT_EQ(closed.at(0).exitFills.first().unixMs, wallMs);
    EXPECT_EQ(closed.at(1).symbol, QStringLiteral("NQ"));
    EXPECT_TRUE(closed.at(1).tagIds.isEmpty());
    // The tape's excursion reached the trip: a quarter below the entry, at $50 a point.
    EXPECT_DOUBLE_EQ(closed.at(0).mae, -12.5);
    setDepthClockMs(0);
}

TEST(GameFilmVirAdoTrading, TheFirstVirAdoWindowJournalsUnderItsOwnBook)
{
    testing_support::replayTestApp();
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/virado-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    // Runs the named test in a new process with a temporary home, which has to outlive the call.
    // The name must match the child test's exactly. UTC is set because the expected tag names rest
    // on 09:30 being machine time.
    testing_support::expectPassesInChild(
        "GameFilmVirAdoChild.LadderOrdersFillOnTheTapeAndJournalTaggedTrips",
        {{QStringLiteral("HOME"), home.path()},
         {QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config"))},
         {QString::fromLatin1(kVirAdoChildVar), QStringLiteral("1")},
         {QStringLiteral("TZ"), QStringLiteral("UTC")}});
}

class GameFilmVirAdoTest : public testing_support::IsolatedHomeFixture {
protected:
    void SetUp() override
    {
        testing_support::IsolatedHomeFixture::SetUp();
        testing_support::replayTestApp();
        testing_support::journalTestStore();
        // One day past the drill's start, so the clock and the tape are on different days.
        setDepthClockMs(virAdoFromMs() + 86'400'000);
    }
    void TearDown() override
    {
        setDepthClockMs(0);
        testing_support::IsolatedHomeFixture::TearDown();
    }
};

TEST_F(GameFilmVirAdoTest, ThePositionLabelFollowsThePaperPosition)
{
    struct Step {
        const char* name;
        bool buy;      // the resting limit's side; 0 contracts: only a print
        int qty;
        double limit;
        double print;  // fills the limit: more than half a tick through it
        const char* text;
        const char* colour;
    };
    // The rows build on one another and must stay in this order. Open points are summed over
    // contracts: short two from 5000.25, a last of 4999.75 gives 0.50 * 2 = 1.00. Covering at
    // 4999.50 realizes 0.75 * 2 = 1.50. A print that fills an order leaves the open points at
    // 0.00; the next one moves them.
    const Step steps[] = {
        {"short two", false, 2, 5000.25, 5000.75, "-2 @ 5000.25 · u 0.00pt", "#ef4444"},
        {"the last moves down", true, 0, 0.0, 4999.75, "-2 @ 5000.25 · u 1.00pt", "#ef4444"},
        {"covered a point and a half", true, 2, 4999.5, 4999.0, "FLAT · r 1.50pt", "#8a8a92"},
        {"long one", true, 1, 4999.0, 4998.5, "+1 @ 4999.00 · u 0.00pt", "#3b82f6"},
    };
    GameFilmWindow film(nullptr, true);
    film.resetForWindow(QStringLiteral("ES"), virAdoFromMs(), virAdoFromMs() + 60'000, QString());
    for (const Step& s : steps) {
        if (s.qty > 0)
            film.placeSimOrder(QStringLiteral("ES"), s.buy, s.qty, s.limit, false, 0, 0, 0.25, 0);
        // The print is for one contract, yet it fills a limit of two in full, because the price
        // has traded through it.
        film.paper()->onReplayTrade(QStringLiteral("ES"), s.print, 1, !s.buy);
        EXPECT_EQ(film.positionLabel->text(), QString::fromUtf8(s.text)) << s.name;
        EXPECT_TRUE(film.positionLabel->styleSheet().contains(QLatin1String(s.colour))) << s.name;
        // The ladder keeps its own position, which has to agree with the engine's after every
        // step.
        EXPECT_EQ(film.ladder()->parts().orders.position().qty, film.paper()->positionFor(QStringLiteral("ES")).qty)
            << s.name;
    }
}

TEST_F(GameFilmVirAdoTest, TheDrillLaddersSessionBoxCountsTheAttemptsOwnTrips)
{
    GameFilmWindow film(nullptr, true);
    const QString es = QStringLiteral("ES");
    film.resetForWindow(es, virAdoFromMs(), virAdoFromMs() + 60'000, QString());
    const SymbolSessionStats& stats = film.ladder()->parts().stats.sessionStats();
    EXPECT_TRUE(stats.valid) << "a drill with no trip yet has a session, not a wait";
    EXPECT_EQ(stats.trades, 0);

    // A market order: the price is 0.0 and the flag after it is true. It waits for the next print,
    // here 5000.0.
    film.placeSimOrder(es, true, 1, 0.0, true, 0, 0, 0.25, 0);
    film.paper()->onReplayTrade(es, 5000.0, 1, true);
    film.paper()->onReplayTrade(es, 5000.5, 1, true);
    EXPECT_TRUE(film.ladder()->parts().stats.sessionStats().positionOpen);
    // The entry is at the first print after the order, so the second one gives (5000.5 - 5000.0) *
    // 50 = 25.0 dollars.
    EXPECT_DOUBLE_EQ(film.ladder()->parts().stats.sessionStats().unrealizedPnl, 25.0);

    film.placeSimOrder(es, false, 1, 0.0, true, 0, 0, 0.25, 0);
    film.paper()->onReplayTrade(es, 5001.0, 1, false);
    // The box counts a trip once the journal has it on disk, so the flush must come before the
    // count is read.
    TradeStore::instance().flushWrites();
    EXPECT_EQ(film.ladder()->parts().stats.sessionStats().trades, 1);
    // The engine keeps realized profit in points and the box in dollars, at 50 a point for ES.
    EXPECT_NEAR(film.ladder()->parts().stats.sessionStats().net, film.paper()->positionFor(es).realized * 50.0, 1e-6);
    EXPECT_FALSE(film.ladder()->parts().stats.sessionStats().positionOpen);

    // Another attempt starts its own session.
    film.resetForWindow(es, virAdoFromMs(), virAdoFromMs() + 60'000, QString());
    EXPECT_TRUE(film.ladder()->parts().stats.sessionStats().valid);
    EXPECT_EQ(film.ladder()->parts().stats.sessionStats().trades, 0);
}

// A click where SELL MKT was must sell, however long the position's text has become.
TEST_F(GameFilmVirAdoTest, TheOrderButtonsKeepTheirPlaceWhateverThePositionSays)
{
    GameFilmWindow film(nullptr, true);
    film.resetForWindow(QStringLiteral("ES"), virAdoFromMs(), virAdoFromMs() + 60'000, QString());
    film.resize(1600, 700);
    // The window has to be on screen, or its layout may not have given the buttons their real
    // places yet.
    film.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&film));
    // Pending layout requests are handled first; otherwise the old rectangles could be read and a
    // shift would go unnoticed. Places are mapped to the window, as a button's own position is
    // relative to its parent.
    const auto places = [&film] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<QRect> rects;
        for (const QWidget* button : {static_cast<QWidget*>(film.buyMktButton), static_cast<QWidget*>(film.sellMktButton),
                                      static_cast<QWidget*>(film.flattenButton)})
            rects.append(QRect(button->mapTo(&film, QPoint(0, 0)), button->size()));
        return rects;
    };
    const QList<QRect> flat = places();
    const QString flatText = film.positionLabel->text();
    film.placeSimOrder(QStringLiteral("ES"), false, 10, 5000.25, false, 0, 0, 0.25, 0);
    film.paper()->onReplayTrade(QStringLiteral("ES"), 5000.75, 10, true);
    // Drops the last far below the short to make the text long: (5000.25 - 4871.25) * 10 is 1290
    // points.
    film.paper()->onReplayTrade(QStringLiteral("ES"), 4871.25, 1, true);
    // The comparison of places means something only if the text has really changed and grown
    // wider, so both are required first.
    ASSERT_NE(film.positionLabel->text(), flatText);
    ASSERT_GT(film.positionLabel->fontMetrics().horizontalAdvance(film.positionLabel->text()),
              film.positionLabel->fontMetrics().horizontalAdvance(flatText));
    EXPECT_EQ(places(), flat) << film.positionLabel->text().toStdString();
}

TEST_F(GameFilmVirAdoTest, TheLadderFlattensWithTheWindowsTick)
{
    struct Case {
        const char* symbol;
        double last;
        double close;  // the last worsened by half the symbol's tick
    };
    // CL closes 0.005 below its last, half of a 0.01 tick, and ES 0.125 below, half of 0.25. With
    // the ES tick, CL would close at 69.875 and fail.
    const Case cases[] = {{"CL", 70.0, 69.995}, {"ES", 5000.0, 4999.875}};
    for (const Case& c : cases) {
        GameFilmWindow film(nullptr, true);
        const QString symbol = QString::fromLatin1(c.symbol);
        film.resetForWindow(symbol, virAdoFromMs(), virAdoFromMs() + 60'000, QString());
        film.placeSimOrder(symbol, true, 1, 0.0, true, 0, 0, film.tickSize(), 0);
        film.paper()->onReplayTrade(symbol, c.last, 1, true);
        ASSERT_EQ(film.simPosition(), 1) << c.symbol;
        QList<double> closes;
        // Connected after the entry has filled and limited to sells, so the list holds just the
        // closing fill.
        QObject::connect(film.paper(), &PaperZorevavEngine::filled, &film,
                         [&closes](const QString&, bool buy, int, double price, const QString&, bool) {
                             if (!buy)
                                 closes.append(price);
                         });
        SoundEngine::instance().clearRaisedEvents();
        // No print follows the request: the flatten has to fill at once from the last price it
        // knows.
        emit film.ladder()->flattenRequested(symbol);
        ASSERT_EQ(closes.size(), 1) << c.symbol;
        EXPECT_NEAR(closes.first(), c.close, 1e-9) << c.symbol;
        EXPECT_EQ(film.simPosition(), 0) << c.symbol;
        EXPECT_TRUE(SoundEngine::instance().raisedEvents().contains(SoundEvent::flatten)) << c.symbol;
    }
}

TEST_F(GameFilmVirAdoTest, BracketExitsPlayTheirOwnCues)
{
    struct Case {
        const char* name;
        double exitPrint;
        SoundEvent cue;
    };
    // Long at 5000 with a four-tick target and stop.
    const Case cases[] = {{"target", 5001.5, SoundEvent::order_target_hit},
                          {"stop", 4998.5, SoundEvent::order_stop_hit}};
    for (const Case& c : cases) {
        GameFilmWindow film(nullptr, true);
        film.resetForWindow(QStringLiteral("ES"), virAdoFromMs(), virAdoFromMs() + 60'000, QString());
        // Four ticks of 0.25 are one point, which puts the target at 5001 and the stop at 4999.
        film.placeSimOrder(QStringLiteral("ES"), true, 1, 5000.0, false, 4, 4, 0.25, 0);
        SoundEngine::instance().clearRaisedEvents();
        // A quarter below the limit, enough to fill the entry, but still above the stop at 4999,
        // so the position stays open.
        film.paper()->onReplayTrade(QStringLiteral("ES"), 4999.75, 1, false);
        ASSERT_EQ(film.simPosition(), 1) << c.name;
        EXPECT_TRUE(SoundEngine::instance().raisedEvents().contains(SoundEvent::order_fill)) << c.name;
        // Drops the entry's sounds, so the cue checked below has to come from the exit. The exit
        // prints lie half a point beyond the target or the stop.
        SoundEngine::instance().clearRaisedEvents();
        film.paper()->onReplayTrade(QStringLiteral("ES"), c.exitPrint, 1, true);
        EXPECT_EQ(film.simPosition(), 0) << c.name;
        EXPECT_TRUE(SoundEngine::instance().raisedEvents().contains(c.cue)) << c.name;
    }
}

} // namespace
} // namespace veltrane
