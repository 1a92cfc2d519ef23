// The shell's two basket trackers: prints from the bus, history from the backend
// stand-in, and the 300 ms push to every ladder's strip.
#include "shell/MainShellWindow.h"
#include "shell/ShellStreamState.h"
#include "shell/ShellTradeDockState.h"

#include "dom/DomV2Window.h"
#include "journal/HistoricalTickFetcher.h"
#include "journal/LevelsStore.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "services/KeychainBackend.h"
#include "services/SessionToken.h"
#include "shell/StreamSymbolFollowers.h"
#include "shell/ShellBasketState.h"
#include "shell/ShellFeedHelpers.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "MarketState.h"
#include "LogTestSupport.h"
#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QDateTime>
#include <QTimeZone>
#include <QTest>
#include <QTimer>

namespace veltrane {
namespace {

using testing_support::deliverQueuedCalls;
using testing_support::print;
using testing_support::waitFor;

// Looks a leg up by its text and gives -99 when the list holds no such leg. The tests below expect
// leg values of 1, -1 and 0, so -99 can't be mistaken for a reading. That lets a test tell "this
// leg is not in the basket" from "this leg is flat".
double legValue(const QList<Mag7Leg>& legs, const char* symbol)
{
    for (const Mag7Leg& leg : legs) {
        if (leg.text == QLatin1String(symbol))
            return leg.value;
    }
    return -99;
}

// Two ticks of the same price and size, 30000 each, with opposite flags, so a window built from
// them holds tape on both sides. The price is the caller's, which lets a test give each leg its
// own level.
QList<HistoricalTick> someTicks(double price)
{
    return {{1000, price, 30000, true}, {1001, price, 30000, false}};
}

class BasketTrackersTest : public testing_support::StreamSourcesShellFixture {
protected:
    // The order matters. The base fixture comes first because the later calls work on `shell`, and
    // the shell gets its sources before the trackers are wired to it.
    void SetUp() override
    {
        StreamSourcesShellFixture::SetUp();
        // Levels an earlier test left would fetch their history on a symbol change.
        LevelsStore::instance().clearAll();
        // The token is set through a free function and is not tied to a shell, so it is emptied
        // here as well as in TearDown. Each test starts signed out, and one that needs history
        // signs in itself.
        setSessionToken(QString());
        giveShellItsSources();
        wireBasketTrackers(shell.get());
    }

    // Drops the token that a signed-in test set, before the base fixture takes its own parts down.
    void TearDown() override
    {
        setSessionToken(QString());
        StreamSourcesShellFixture::TearDown();
    }

    // Adds a ladder straight to `domWindows`, without a dock. Fetching is switched off before the
    // symbol is set, so that setting the symbol can't start a history request; what the strip
    // shows then comes from the prints the test sends.
    DomV2Window* addLadder(const char* symbol)
    {
        auto* ladder = new DomV2Window(nullptr, shell.get());
        ladder->setHistoryFetchEnabled(false);
        ladder->setSymbol(QString::fromUtf8(symbol));
        shell->domWindows.append(ladder);
        return ladder;
    }
};

// Follows prints from the bus into both trackers and on to two ladders with different symbols. The
// ES ladder must show the seven-leg basket and the FDAXZ5 ladder the five-leg one, so the test
// also covers which basket a ladder gets.
TEST_F(BasketTrackersTest, BusPrintsReachTheTrackersAndTheTimerPushesThemToEveryLadder)
{
    DomV2Window* es = addLadder("ES");
    DomV2Window* fdax = addLadder("FDAXZ5");
    // One batch serves both baskets. The lower-case "fdax" sell of 50 is a trap: if it counted, it
    // would outweigh the FDAX buy of 5, turn that leg negative and raise the candle's volume from
    // 5 to 55.
    drainThroughBus({print("AAPL", 200, 100, true), print("MSFT", 400, 100, false), print("fdax", 18200, 50, false),
                     print("FDAX", 18200, 5, true), print("FESX", 4900, 3, false), print("ES", 5000, 9, true)});

    // The strip timer, not a direct call, brings the baskets to the ladders.
    ASSERT_TRUE(shell->basketState->basketStripTimer->isActive());
    EXPECT_EQ(shell->basketState->basketStripTimer->interval(), 300);
    // Both ladders have to be filled before the checks start, since the legs are read from each of
    // them below. The wait lets the event loop run, which the timer needs to fire.
    ASSERT_TRUE(
        waitFor([&] { return !es->parts().basket.legs().isEmpty() && !fdax->parts().basket.legs().isEmpty(); }));

    // Seven legs are listed although just two of them printed, so a leg without prints still has
    // its place in the strip.
    EXPECT_EQ(es->parts().basket.legs().size(), 7);
    // A lone buy reads 1 and a lone sell -1, whatever the size: 100 shares of AAPL give the same 1
    // as the 5 FDAX contracts further down.
    EXPECT_DOUBLE_EQ(legValue(es->parts().basket.legs(), "AAPL"), 1);
    EXPECT_DOUBLE_EQ(legValue(es->parts().basket.legs(), "MSFT"), -1);
    // The -99 shows that the Eurex leg is absent from this ladder's basket, not merely at zero.
    EXPECT_EQ(legValue(es->parts().basket.legs(), "FDAX"), -99);
    EXPECT_FALSE(es->parts().basket.candles().isEmpty()) << "the mega-cap composite has a candle";

    // An ASSERT, because the next line indexes the first leg.
    ASSERT_EQ(fdax->parts().basket.legs().size(), 5);
    EXPECT_EQ(fdax->parts().basket.legs()[0].letter, QStringLiteral("D"));
    // "fdax" is no leg of either basket: only the upper-case print counts.
    EXPECT_DOUBLE_EQ(legValue(fdax->parts().basket.legs(), "FDAX"), 1);
    EXPECT_DOUBLE_EQ(legValue(fdax->parts().basket.legs(), "FESX"), -1);
    // FESX printed too, yet there must be one candle and it must hold FDAX volume alone. The
    // ASSERT also guards the index in the loop below.
    ASSERT_EQ(fdax->parts().basket.candles().size(), 1) << "the Eurex candles follow FDAX alone";
    double volume = 0;
    // Adds both sides over all price levels of the candle. The result is 5, the one upper-case
    // FDAX print; with the 3 FESX contracts mixed in it would be 8.
    for (const BuySellVolume& level : fdax->parts().basket.candles()[0].levels)
        volume += level.buy + level.sell;
    EXPECT_DOUBLE_EQ(volume, 5);
}

// Seven mega-cap and five Eurex legs make the twelve. They must be followed from the wiring on,
// with no ladder open and no symbol chosen, because the trackers need their prints whatever the
// user looks at.
TEST_F(BasketTrackersTest, TheTwelveLegsStayFollowedOnTheStream)
{
    const QStringList followed = shell->streamState->streamFollowers->symbols();
    for (const char* symbol : {"AAPL", "MSFT", "NVDA", "AMZN", "META", "GOOGL", "TSLA", "FDAX", "FESX", "FSMI", "FTDX",
                               "FGBL"})
        EXPECT_TRUE(followed.contains(QLatin1String(symbol))) << symbol;

    // The bus leaving a leg's symbol does not take the leg off the stream.
    QStringList dropped;
    QObject::connect(shell->streamState->streamFollowers, &StreamSymbolFollowers::lastFollowerLeft,
                     [&](const QString& symbol) { dropped.append(symbol); });
    // Both calls use the follower name "bus", so the second moves that follower from AAPL to ES.
    // AAPL is still followed for the basket, so `lastFollowerLeft` must not name it.
    followStreamSymbol(shell.get(), QStringLiteral("bus"), QStringLiteral("AAPL"));
    followStreamSymbol(shell.get(), QStringLiteral("bus"), QStringLiteral("ES"));
    EXPECT_FALSE(dropped.contains(QStringLiteral("AAPL")));
}

// Checks the threshold for replacing live candles with history: four windows with ticks are
// enough, three are not. The fetchers' signals are emitted by hand, so no request is made and the
// outcome of each window is chosen exactly.
TEST_F(BasketTrackersTest, MegaCapCandlesAreRebuiltOnlyFromMoreThanThreeWindowsWithTicks)
{
    struct Case {
        const char* name;
        int withTicks;
        int empty;
        int failed;
        bool rebuilt;
    };
    // Each row adds up to seven windows, one for each leg: 4+3+0, 4+0+3 and 3+2+2. The first two
    // show that an empty window and a failed one count alike, and the third sits just under the
    // threshold.
    const Case cases[] = {{"four with ticks, three empty", 4, 3, 0, true},
                          {"four with ticks, three failed", 4, 0, 3, true},
                          {"three with ticks", 3, 2, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tracker is shared by all three cases, so it is reset and given one live print.
        // `live` then holds the candles as they stood before any window came in.
        shell->basketState->mag7Tracker->resetProfile();
        shell->basketState->mag7Tracker->addProfilePrint(123.45, 7, true);
        const QList<Mag7Candle> live = shell->basketState->mag7Tracker->candles();
        // Set by hand because no backfill was started. Each signal below takes one off, and the
        // count has to reach zero before the outcome is decided.
        shell->basketState->mag7BackfillPending = 7;
        const QStringList symbols = shell->basketState->mag7Tracker->symbols();
        // `i` runs on through the three loops, so each fetcher reports exactly once and under its
        // own symbol. In the last case fetchers 0 to 2 bring ticks, 3 and 4 come back empty, and 5
        // and 6 fail.
        int i = 0;
        for (; i < c.withTicks; ++i)
            emit shell->basketState->mag7Fetchers[i]->windowReady(symbols[i], 1, 2, someTicks(100 + i), false, false);
        for (int e = 0; e < c.empty; ++e, ++i)
            emit shell->basketState->mag7Fetchers[i]->windowReady(symbols[i], 1, 2, {}, false, false);
        for (int f = 0; f < c.failed; ++f, ++i)
            emit shell->basketState->mag7Fetchers[i]->windowFailed(symbols[i], 1, 2, 503, QStringLiteral("down"));
        EXPECT_EQ(shell->basketState->mag7BackfillPending, 0);
        EXPECT_TRUE(shell->basketState->mag7Backfill.isEmpty()) << "the windows are dropped either way";
        // Compares with the candles taken before the windows arrived. With four good windows
        // history has replaced them; with three the live candles must be left exactly as they
        // were.
        EXPECT_EQ(shell->basketState->mag7Tracker->candles() != live, c.rebuilt);
    }
}

// History against the backend stand-in over a real socket.
class BasketBackfillTest : public BasketTrackersTest, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startStandin());
        BasketTrackersTest::SetUp();
    }

    void signIn()
    {
        const QString subject = backend->tokens().defaultSubject();
        setSessionToken(QString::fromLatin1(backend->tokens().issueAccess(subject, QStringLiteral("pro"))));
    }

    QList<standin::HttpRequest> tickRequests() { return requestsTo(QStringLiteral("/replay/ticks")); }

    // Shut, the terminal asks for the stocks' last session on the real calendar. On the real
    // hours a shut market's windows hold its last session at any hour.
    testing_support::StandinOnRealHours realHours;
};

TEST_F(BasketBackfillTest, SignedInRefetchSeedsTheMegaCapCandlesFromSevenWindows)
{
    signIn();
    shell->refetchSymbolSurfaces();
    // A counter that had not yet left zero would pass this wait at once. The comparison of the
    // asked symbols with the legs further down is what proves that seven windows were fetched.
    ASSERT_TRUE(waitFor([&] { return shell->basketState->mag7BackfillPending == 0; }));

    const QList<standin::HttpRequest> requests = tickRequests();
    QStringList asked;
    // FDAX requests are left out, as they belong to the Eurex basket. For the others the window
    // length is checked: 898000 ms is 14 minutes 58 seconds.
    for (const standin::HttpRequest& request : requests) {
        if (request.queryItem(QStringLiteral("symbol")) == QLatin1String("FDAX"))
            continue;
        asked.append(request.queryItem(QStringLiteral("symbol")));
        EXPECT_FALSE(request.bearerToken().isEmpty());
        EXPECT_EQ(request.queryItem(QStringLiteral("to")).toLongLong() - request.queryItem(QStringLiteral("from")).toLongLong(),
                  898000);
    }
    // Seven requests in flight at once arrive in any order.
    QStringList legs = shell->basketState->mag7Tracker->symbols();
    legs.sort();
    asked.sort();
    // With both lists sorted this also catches a leg asked for twice or left out, which a check
    // for membership would not.
    EXPECT_EQ(asked, legs);
    EXPECT_FALSE(shell->basketState->mag7Tracker->candles().isEmpty());
    EXPECT_TRUE(shell->basketState->mag7Tracker->basketTickSet());
}

// Ladders opened signed out could ask for nothing; the sign-in's refetch seeds them.
TEST_F(BasketBackfillTest, SignedInRefetchSeedsTheVwapOfLaddersOpenedSignedOut)
{
    // The bus symbol is set before the panel is added because the main ladder opens on it. The
    // extra ladder gets its symbol from the call itself.
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddDomV2Panel();
    DomV2Window* main = shell->tradeDockState->domV2Window;
    ads::CDockWidget* dock = shell->createExtraDomV2Dock(QStringLiteral("NQ"), QString(), false);
    auto* extra = dock ? qobject_cast<DomV2Window*>(dock->widget()) : nullptr;
    ASSERT_TRUE(main && extra);
    ASSERT_EQ(main->symbol(), QStringLiteral("ES"));
    // In the first minutes after 18:00 New York the new session holds almost no tape;
    // the seed then looks at the hour before instead of reading the wall clock.
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // An example: at 18:20 the session is 1,200,000 ms old, less than the 3,600,000 of an hour, so
    // the seed clock reads 17:20. At 19:30 it reads the true time. The value is taken once, so
    // both ladders seed from the same moment.
    const int64_t seedAt = now - DomSessionSeed::sessionStartFor(now) < 3'600'000 ? now - 3'600'000 : now;
    for (DomV2Window* ladder : {main, extra})
        ladder->setSeedClock([seedAt] { return seedAt; });
    const auto askedFor = [&](const char* symbol) {
        for (const standin::HttpRequest& request : tickRequests()) {
            if (request.queryItem(QStringLiteral("symbol")) == QLatin1String(symbol))
                return true;
        }
        return false;
    };
    EXPECT_FALSE(askedFor("ES") || askedFor("NQ")) << "signed out: nothing is asked";

    signIn();
    shell->refetchSymbolSurfaces();
    // One ladder seeds at a time: the second waits for the first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return main->parts().prints.sessionVwap() > 0 && extra->parts().prints.sessionVwap() > 0; }, 20000))
        << main->parts().prints.sessionVwap() << " " << extra->parts().prints.sessionVwap();
    EXPECT_TRUE(askedFor("ES"));
    EXPECT_TRUE(askedFor("NQ"));
}

// Saturday 2024-07-06, 11:00 in New York, on the stand-in's clock and the terminal's: the
// stocks last traded until 20:00 on Friday, the futures until 17:00.
class WeekendBackfillTest : public BasketTrackersTest, protected testing_support::StandinOnLoopback {
protected:
    // Milliseconds since the epoch for a whole hour of a July 2024 day in New York. Going through
    // the time zone applies summer time: 11:00 there is 15:00 UTC.
    static qint64 newYorkMs(int day, int hour)
    {
        return QDateTime(QDate(2024, 7, day), QTime(hour, 0), QTimeZone(QByteArrayLiteral("America/New_York")))
            .toMSecsSinceEpoch();
    }

    void SetUp() override
    {
        ASSERT_TRUE(startStandinOnClock([] { return kSaturdayMs; }));
        BasketTrackersTest::SetUp();
    }

    void signIn() const
    {
        const QString subject = backend->tokens().defaultSubject();
        setSessionToken(QString::fromLatin1(backend->tokens().issueAccess(subject, QStringLiteral("pro"))));
    }

    // Puts the depth clock back to 0 for the tests that follow, since it is set through a free
    // function and would outlast this fixture.
    void TearDown() override
    {
        setDepthClockMs(0);
        BasketTrackersTest::TearDown();
    }

    // Narrows the record to one symbol, because several surfaces ask the same path for different
    // symbols.
    QList<standin::HttpRequest> tickRequests(const char* symbol) const
    {
        QList<standin::HttpRequest> asked;
        for (const standin::HttpRequest& request : requestsTo(QStringLiteral("/replay/ticks"))) {
            if (request.queryItem(QStringLiteral("symbol")) == QLatin1String(symbol))
                asked.append(request);
        }
        return asked;
    }

    static inline const qint64 kSaturdayMs = newYorkMs(6, 11);
};

TEST_F(WeekendBackfillTest, MegaCapCandlesComeFromTheLastMinutesOfFridaysSession)
{
    // The clock is moved before the backfill starts, because the window's bounds are worked out
    // when the request is made.
    setDepthClockMs(kSaturdayMs);
    signIn();
    startBasketBackfill(shell.get());
    ASSERT_TRUE(waitFor([&] { return shell->basketState->mag7BackfillPending == 0; }));
    const QList<standin::HttpRequest> requests = tickRequests("AAPL");
    ASSERT_EQ(requests.size(), 1);
    // The window ends at Friday 20:00, fifteen hours before the Saturday clock, because the stocks
    // stopped trading then. A window ending at the clock itself would hold no ticks.
    EXPECT_EQ(requests[0].queryItem(QStringLiteral("to")).toLongLong(), newYorkMs(5, 20));
    EXPECT_FALSE(shell->basketState->mag7Tracker->candles().isEmpty());
}

TEST_F(WeekendBackfillTest, ALadderSeedsTheVwapOfFridaysFuturesSession)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddDomV2Panel();
    DomV2Window* ladder = shell->tradeDockState->domV2Window;
    ASSERT_NE(ladder, nullptr);
    // Just the ladder's seed clock is moved here; the depth clock is left alone in this test. It
    // is set before the sign-in, so the first seed already reads Saturday.
    ladder->setSeedClock([] { return kSaturdayMs; });
    signIn();
    shell->refetchSymbolSurfaces();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ladder->parts().prints.sessionVwap() > 0; }, 20000));
    const QList<standin::HttpRequest> requests = tickRequests("ES");
    ASSERT_FALSE(requests.isEmpty());
    // From Thursday 18:00 to Friday 17:00, the session that ended last.
    for (const standin::HttpRequest& request : requests) {
        // Requests that end by Friday 17:00 belong to the seed, and none of them may reach back
        // before Thursday 18:00. Later ends are passed over, as their start says nothing about the
        // session.
        if (request.queryItem(QStringLiteral("to")).toLongLong() > newYorkMs(5, 17))
            continue;  // the ladder's own recent-tick backfill reads up to the clock
        EXPECT_GE(request.queryItem(QStringLiteral("from")).toLongLong(), newYorkMs(4, 18));
    }
    // Near where the stand-in's market closed that week.
    const double close = standin::lastCloseOf(QStringLiteral("ES"), standin::StandinOptions{}.seed, kSaturdayMs);
    // Five percent either side of the close: for a close of 5000 the average must lie between 4750
    // and 5250. The average covers a whole session, so it can't be expected to equal the close.
    EXPECT_LE(ladder->parts().prints.sessionVwap(), 1.05 * close);
    EXPECT_GE(ladder->parts().prints.sessionVwap(), 0.95 * close);
}

// The FDAX history is fetched on a switch to a Eurex symbol, so the test goes through ES first
// each time to make the change a real one.
TEST_F(BasketBackfillTest, SwitchingToAEurexSymbolFetchesFdaxOnlyWhenSignedIn)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->symbolBus->setSymbol(QStringLiteral("FDAX"));
    // A request that must not come gives nothing to wait for, so the loop runs for a fixed 200 ms
    // to let a wrong one arrive.
    QTest::qWait(200);
    EXPECT_TRUE(tickRequests().isEmpty()) << "signed out: nothing is asked";

    signIn();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    EXPECT_TRUE(tickRequests().isEmpty());
    // The contract FDAXZ5 must lead to exactly one request, and for "FDAX", the name the leg
    // carries.
    shell->symbolBus->setSymbol(QStringLiteral("FDAXZ5"));
    ASSERT_TRUE(waitFor([&] { return !shell->basketState->eurexTracker->candles().isEmpty(); }));
    const QList<standin::HttpRequest> requests = tickRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryItem(QStringLiteral("symbol")), QStringLiteral("FDAX"));
    EXPECT_EQ(requests[0].queryItem(QStringLiteral("to")).toLongLong() - requests[0].queryItem(QStringLiteral("from")).toLongLong(),
              898000);
    // Candles of 1000 contracts, at most 14 closed ones and the current one.
    EXPECT_LE(shell->basketState->eurexTracker->candles().size(), 15);
}


// The whole road in a started terminal: the stand-in's stream prints of the legs reach
// the docked ladder's strip.
class BasketKeychain final : public KeychainBackend {
public:
    // Answers every operation with "not found", so no test touches a real keychain. The answer
    // comes from the event loop and not from inside the call, and `done` is moved into the timer's
    // lambda so that it lives until then.
    void start(KeychainOperation, const QString&, const QString&, const QString&, Done done) override
    {
        QTimer::singleShot(0, [done = std::move(done)] { done({kKeychainEntryNotFound, QStringLiteral("not found"), {}}); });
    }
};

class BasketStartedShellTest : public testing_support::ShellFixture, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        setKeychainBackend(&keychain);
        setSessionToken(QString());
        standin::StandinOptions options;
        options.printsPerSecond = 40;
        ASSERT_TRUE(startStandinForTerminal(options));
    }
    // The keychain is a member of this fixture, so its pointer is taken back before the member is
    // destroyed.
    void TearDown() override
    {
        setKeychainBackend(nullptr);
        ShellFixture::TearDown();
    }

    QString streamText()
    {
        QStringList frames;
        for (const QByteArray& frame : backend->recorder().textFrames())
            frames.append(QString::fromUtf8(frame));
        return frames.join(QLatin1Char('\n'));
    }

    BasketKeychain keychain;
};

TEST_F(BasketStartedShellTest, StreamPrintsOfTheLegsReachTheDockedLadder)
{
    auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, false);
    shell->onAddDomV2Panel();
    ASSERT_FALSE(shell->domWindows.isEmpty());
    DomV2Window* ladder = shell->domWindows.constLast();
    ASSERT_TRUE(ladder);

    // Three legs off zero are enough, so the test does not depend on which of them the stream
    // prints first. The long limit leaves room for startup, connection and subscription.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<Mag7Leg>& legs = ladder->parts().basket.legs();
            return std::count_if(legs.begin(), legs.end(), [](const Mag7Leg& leg) { return leg.value != 0; }) >= 3;
        },
        60000));
    EXPECT_EQ(ladder->parts().basket.legs().size(), 7);
    EXPECT_FALSE(ladder->parts().basket.candles().isEmpty());
    const QString frames = streamText();
    // The Eurex channels must be among the frames too, although the docked ladder shows the seven
    // mega-cap legs.
    for (const char* symbol : {"trades:AAPL", "trades:TSLA", "trades:FDAX", "trades:FGBL"})
        EXPECT_TRUE(frames.contains(QLatin1String(symbol))) << symbol;
    shell.reset();
}

} // namespace
} // namespace veltrane
