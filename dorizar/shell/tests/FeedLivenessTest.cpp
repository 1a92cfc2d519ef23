// Whether the trader can see that the numbers are live, on a shell started the way the
// terminal starts it: the FEED chip and caption, the alive layer and ambient bed fed by
// the coalescer's drains and the engine's events, the ladders' reconnecting state, the
// "Feed idle" notice, the dead-man line and the symbols asked for again after a reconnect.

#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "settings/AlertPrefs.h"
#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "engine/EventDispatcher.h"
#include "marketdata/BarFeed.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TickEvent.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/AliveLayerWidget.h"
#include "services/SettingsBehind.h"
#include "services/WinShell.h"
#include "shell/MessageMonitorLog.h"
#include "shell/MidiDeck.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellStatusStripState.h"
#include "shell/StatusChip.h"
#include "shell/ShellTrayState.h"
#include "zorevav/WatchlistModel.h"
#include "zorevav/WatchlistWindow.h"

#include "ShellTestSupport.h"
#include "StreamServerFixture.h"

#include <DockWidget.h>

#include <QFrame>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::deliverQueuedCalls;
using testing_support::newYork;
using testing_support::ScopedEnv;

// Upper limit for each wait on the socket. QTest::qWaitFor returns as soon as its condition holds,
// so a passing run spends far less than this, and the full minute is used up just before a
// failure.
constexpr int kLivenessWaitMs = 60000;

// One call of the toast sender as the fixture's hook saw it. The hook fills it by brace
// initialisation, so the order of the fields must stay the order of the sender's arguments. The
// refusal callback is kept so that a test can call it after the sender has already returned.
struct FeedIdleNotice {
    QString title;
    QString body;
    int urgency = -1;
    WinShell::ToastRefused refuse;  // the desktop's late refusal
};

// One call of the tray balloon hook, filled by position like the notice above. The icon is a plain
// int because the hook passes it that way; tests compare it with the QSystemTrayIcon value cast to
// int.
struct FeedIdleBalloon {
    QString title;
    QString text;
    int icon = -1;
    int ms = 0;
};

class FeedLivenessTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Set before any test builds its shell, so the stream client finds the in-process server's
        // address when it starts. The optional keeps the override in place until the fixture
        // itself is destroyed.
        streamUrl.emplace("VELTRANE_WS_URL", stream.baseUrl().toStdString());
        WinShell::instance().setToastSender([this](const QString& title, const QString& body, int urgency,
                                                   const WinShell::ToastRefused& refused) {
            notices.push_back({title, body, urgency, refused});
            // Read at the time of the call, so a test can change the answer after SetUp. The clock
            // and the background probe work the same way through nowMs and inBackground.
            return toastsWork;
        });
        WinShell::instance().setBackgroundProbe([this] { return inBackground; });
    }

    void TearDown() override
    {
        // The shell goes first, while the dispatcher, the stream server and the WinShell hooks it
        // may still use exist. The hooks are emptied next because WinShell is a process-wide
        // instance and its lambdas hold this fixture's address, which would dangle in the next
        // test.
        shell.reset();
        WinShell::instance().setToastSender({});
        WinShell::instance().setBackgroundProbe({});
        ShellFixture::TearDown();
    }

    // Called by each test rather than by SetUp, so that a test can write settings before the shell
    // is built. The clock and balloon hooks go in after the constructor has run, so they cover
    // what happens from then on, not the construction.
    void startShell()
    {
        shell = std::make_unique<MainShellWindow>(nullptr, &dispatcher, nullptr, false);
        shell->stripState->livenessClock = [this] { return nowMs; };
        shell->trayState->trayBalloon = [this](const QString& title, const QString& text, int icon, int ms) {
            balloons.push_back({title, text, icon, ms});
        };
    }

    void waitForStream() const
    {
        // A fatal assertion inside a helper leaves the helper, not the test that called it. After
        // a timeout the failure is recorded and the calling test carries on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return stream.connectionCount() > 0; }, kLivenessWaitMs));
    }

    // Gives an empty string while there is no label, so a comparison fails with a readable message
    // instead of dereferencing null.
    QString feedCaption() const { return shell->stripState->feedCaptionLabel ? shell->stripState->feedCaptionLabel->text() : QString(); }
    bool feedChipIs(StatusChipState state) const
    {
        // The chip's state is read back from its colour in the style sheet, so two states can be
        // told apart here only while statusChipColor gives them different colours.
        return shell->stripState->feedChip && shell->stripState->feedChip->styleSheet().contains(statusChipColor(state));
    }

    // Queued calls from the stream client's signals run at once.
    void emitFromClient(void (WsStreamClient::*signal)())
    {
        emit(shell->streamClient.data()->*signal)();
        deliverQueuedCalls();
    }

    // Members are destroyed in reverse order, so the server and the dispatcher, declared above the
    // shell, outlive it even without the explicit reset in TearDown.
    test::StreamServer stream;
    std::optional<ScopedEnv> streamUrl;
    EventDispatcher dispatcher;
    std::unique_ptr<MainShellWindow> shell;
    int64_t nowMs = 0;
    bool inBackground = true;
    bool toastsWork = true;
    std::vector<FeedIdleNotice> notices;
    std::vector<FeedIdleBalloon> balloons;
};

// -- drains and engine events --

TEST_F(FeedLivenessTest, EngineEventsShareTheDrainThatLightsTheFeedChipAndSetsTheRate)
{
    startShell();
    EXPECT_TRUE(feedChipIs(StatusChipState::Off));
    EXPECT_EQ(feedCaption(), QStringLiteral("FEED"));

    std::vector<TickEvent> drained;
    QObject::connect(shell->tickCoalescer, &TickCoalescer::tick, shell.get(),
                     [&drained](const TickEvent& event) { drained.push_back(event); });
    // A still clock: each drain takes everything, however loaded the machine.
    shell->tickCoalescer->setClock([] { return int64_t(0); });
    shell->tickCoalescer->onDrainTimer();  // whatever start-up left behind
    drained.clear();
    // Start-up drains may already have moved the average. The exact 9.0 expected below holds only
    // from a start of 0.
    shell->stripState->smoothedFeedRate = 0.0;

    const QDateTime beat = QDateTime::fromMSecsSinceEpoch(1'790'000'000'123, Qt::UTC);
    emit dispatcher.heartbeatReceived(beat);
    emit dispatcher.dataRefreshed(QStringLiteral("calendar/economic-releases-week"));
    emit dispatcher.symbolTickReceived(QStringLiteral("ZZE"), 12.5);
    shell->tickCoalescer->onDrainTimer();

    // All three signals must have reached the coalescer directly, since no queued calls are
    // delivered between the emits and the drain. The checks by index also rely on the drain
    // keeping the order of the emits.
    ASSERT_EQ(drained.size(), 3u);
    EXPECT_EQ(drained[0].kind, 4);
    EXPECT_EQ(tickSymbol(drained[0]), QStringLiteral("heartbeat"));
    // The heartbeat's time goes from milliseconds to nanoseconds. The int64_t factor keeps the
    // product, about 1.79e18, in 64 bits, below the limit of about 9.22e18. The refresh event
    // below carries no time of its own and shows 0.
    EXPECT_EQ(drained[0].timeNs, 1'790'000'000'123 * int64_t(1'000'000));
    EXPECT_EQ(drained[1].kind, 4);
    EXPECT_EQ(tickSymbol(drained[1]), QStringLiteral("calendar/economic-relea")) << "cut to 23 bytes";
    EXPECT_EQ(drained[1].timeNs, 0);
    EXPECT_EQ(drained[2].kind, TickEvent::kTradeKind);
    EXPECT_EQ(tickSymbol(drained[2]), QStringLiteral("ZZE"));
    EXPECT_DOUBLE_EQ(drained[2].price, 12.5);

    EXPECT_TRUE(feedChipIs(StatusChipState::Live));
    // The figure depends on the machine, so only its form is checked: whole microseconds with no
    // fraction, such as "FEED 42us".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^FEED \\d+us$")).match(feedCaption()).hasMatch())
        << feedCaption().toStdString();
    // Three events in one drain: 5% of the way from 0 to 180 a second.
    EXPECT_DOUBLE_EQ(shell->stripState->smoothedFeedRate, 9.0);
    ASSERT_TRUE(shell->aliveLayer);
    // The level follows from the smoothed rate checked above: 309 is that 9 plus 300, which gives
    // about 0.029. A rate left over from start-up would break this line as well.
    EXPECT_DOUBLE_EQ(shell->aliveLayer->targetLevel, 9.0 / 309.0);
    EXPECT_GT(shell->aliveLayer->heartbeatMs, 0) << "the heartbeat reached the alive layer";
}

TEST_F(FeedLivenessTest, SixtyEventsADrainSettleTheRateAt3600)
{
    startShell();
    shell->tickCoalescer->setClock([] { return int64_t(0); });
    shell->stripState->smoothedFeedRate = 0.0;
    // Sixty events a drain count as 60 * 60 = 3600 a second. Each drain closes 5% of the gap, so
    // after n drains 3600 * 0.95^n is left. That falls below the tolerance of 1 after about 160
    // drains, so 400 leave ample room.
    for (int drain = 0; drain < 400; ++drain) {
        for (int i = 0; i < 60; ++i)
            emit dispatcher.symbolTickReceived(QStringLiteral("ZZS"), 1.0 + i);
        shell->tickCoalescer->onDrainTimer();
    }
    EXPECT_NEAR(shell->stripState->smoothedFeedRate, 3600.0, 1.0);
}

TEST_F(FeedLivenessTest, ANegativeRoundTripLeavesTheShownTimeAlone)
{
    startShell();
    ASSERT_TRUE(shell->aliveLayer);
    // A known value is set first, so that the check after the negative measurement shows it was
    // ignored, not that the field still held its initial value.
    emit shell->streamClient->rttMeasured(12.5);
    deliverQueuedCalls();
    EXPECT_DOUBLE_EQ(shell->aliveLayer->rttMs, 12.5);
    emit shell->streamClient->rttMeasured(-1.0);
    deliverQueuedCalls();
    EXPECT_DOUBLE_EQ(shell->aliveLayer->rttMs, 12.5);
}

// -- live, idle and the notice --

int64_t newYorkMs(int year, int month, int day, int hour, int minute)
{
    // The table's hours are New York wall time, while the shell's clock hook wants milliseconds
    // since the UTC epoch.
    return newYork(year, month, day, hour, minute).toMSecsSinceEpoch();
}

TEST_F(FeedLivenessTest, FeedIdleNoticeOnlyWhenDataHadFlowedOutsideTheQuietHours)
{
    struct Case {
        const char* name;
        int64_t atMs;
        bool flowedFirst;
        bool notificationsOn;
        bool noticed;
        const char* symbol = "";  // the main chart's; "" for the desk's own
    };
    // Some rows differ from another in one respect. "never flowed" and "notifications off" use the
    // instant of the first row, and the crypto rows reuse the Saturday and the Tuesday 17:30 of
    // the quiet rows, so a different outcome comes from the flag or the symbol, not from the time.
    const Case cases[] = {
        {"trading afternoon", newYorkMs(2026, 8, 4, 14, 0), true, true, true},
        {"never flowed", newYorkMs(2026, 8, 4, 14, 0), false, true, false},
        {"daily break, Tuesday 17:30", newYorkMs(2026, 8, 4, 17, 30), true, true, false},
        {"Saturday", newYorkMs(2026, 8, 8, 11, 0), true, true, false},
        {"Sunday noon", newYorkMs(2026, 8, 9, 12, 0), true, true, false},
        {"Friday 17:00", newYorkMs(2026, 8, 7, 17, 0), true, true, false},
        {"Thanksgiving afternoon", newYorkMs(2026, 11, 26, 14, 0), true, true, false},
        {"notifications off", newYorkMs(2026, 8, 4, 14, 0), true, false, false},
        // A perpetual never closes: its feed going idle on a Saturday or in the futures'
        // break is news (it was taken for the futures' quiet hours).
        {"crypto chart, Saturday", newYorkMs(2026, 8, 8, 11, 0), true, true, true, "BTC-PERP"},
        {"crypto chart, the futures' daily break", newYorkMs(2026, 8, 4, 17, 30), true, true, true, "ETH-PERP"},
    };
    startShell();
    // Kept before the loop because rows with a symbol change the chart. Rows without one put this
    // symbol back.
    const QString chartSymbol = shell->chartCanvas->symbol();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell->chartCanvas->setSymbol(*c.symbol ? QString::fromLatin1(c.symbol) : chartSymbol);
        // Every row runs on the same shell, so what the last one left must go. A feed that had
        // flowed would spoil "never flowed", and an old notice time would bring the half-hour
        // limit into play; the rows are not in time order either, as November comes before August.
        shell->stripState->feedHasFlowed = false;
        shell->stripState->lastFeedIdleNoticeMs = 0;
        notices.clear();
        writeSettingBehind(QLatin1String(kOsNotificationsKey), c.notificationsOn);
        nowMs = c.atMs;
        if (c.flowedFirst) {
            emit shell->streamClient->dataFlowing(true);
            deliverQueuedCalls();
            EXPECT_TRUE(feedChipIs(StatusChipState::Live));
            EXPECT_EQ(feedCaption(), QStringLiteral("FEED LIVE"));
        }
        emit shell->streamClient->dataFlowing(false);
        deliverQueuedCalls();

        // The chip and the caption turn for every row, quiet hours or not. The quiet hours and the
        // setting hold back the notice alone.
        EXPECT_TRUE(feedChipIs(StatusChipState::Down));
        EXPECT_EQ(feedCaption(), QStringLiteral("FEED IDLE"));
        // Fatal, because notices[0] is read next. A failure here ends the whole test, so later
        // rows do not run.
        ASSERT_EQ(notices.size(), c.noticed ? 1u : 0u);
        if (c.noticed) {
            EXPECT_EQ(notices[0].title, QStringLiteral("Feed idle"));
            EXPECT_EQ(notices[0].body, QStringLiteral("Live data stopped flowing — panels hold last real state."));
            EXPECT_EQ(notices[0].urgency, 2);
        }
    }
    EXPECT_TRUE(balloons.empty());
}

TEST_F(FeedLivenessTest, AtMostOneFeedIdleNoticeEveryHalfHourAndOneInFrontCountsToo)
{
    startShell();
    // Each stop needs a start before it, as the notice is for data that had been flowing. Both
    // signals are queued and then delivered in order at the same clock reading.
    const auto stopAt = [this](int64_t atMs) {
        nowMs = atMs;
        emit shell->streamClient->dataFlowing(true);
        emit shell->streamClient->dataFlowing(false);
        deliverQueuedCalls();
    };
    const int64_t start = newYorkMs(2026, 8, 4, 13, 0);
    stopAt(start);
    stopAt(start + 10 * 60 * 1000);
    EXPECT_EQ(notices.size(), 1u) << "twice within 30 minutes, minimised";
    // Exactly 30 minutes after the first notice is already enough; the limit holds back only what
    // comes sooner.
    stopAt(start + 30 * 60 * 1000);
    EXPECT_EQ(notices.size(), 2u);

    // In front: nothing shown, but the half hour starts again.
    inBackground = false;
    // This is 31 minutes after the last notice, so one would be due, but the window is in front.
    // The stop at 70 minutes is then 9 minutes after this one and stays silent, though it is 40
    // minutes after the last notice shown. The stop at 92 is 31 minutes after this one and is
    // shown.
    stopAt(start + 61 * 60 * 1000);
    inBackground = true;
    stopAt(start + 70 * 60 * 1000);
    EXPECT_EQ(notices.size(), 2u);
    stopAt(start + 92 * 60 * 1000);
    EXPECT_EQ(notices.size(), 3u);
}

TEST_F(FeedLivenessTest, AFailedDesktopNoticeFallsBackToTheTrayBalloon)
{
    startShell();
    toastsWork = false;
    WinShell::instance().setToastSender([this](const QString& title, const QString& body, int urgency,
                                               const WinShell::ToastRefused& refused) {
        notices.push_back({title, body, urgency, refused});
        // A refusal given at once, through the return value. The test after this one covers a
        // refusal that comes later through the callback.
        return false;
    });
    nowMs = newYorkMs(2026, 8, 4, 14, 0);

    const auto stop = [this] {
        emit shell->streamClient->dataFlowing(true);
        emit shell->streamClient->dataFlowing(false);
        deliverQueuedCalls();
    };
    delete shell->trayState->trayIcon.data();
    stop();
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_TRUE(balloons.empty()) << "no tray icon, no balloon";

    shell->trayState->trayIcon = new QSystemTrayIcon(shell.get());
    // The clock stands still and the first stop has already used up the half hour, so without this
    // reset the second stop would raise nothing and no balloon could follow.
    shell->stripState->lastFeedIdleNoticeMs = 0;
    stop();
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].title, QStringLiteral("Feed idle"));
    EXPECT_EQ(balloons[0].text, QStringLiteral("Live data stopped flowing."));
    EXPECT_EQ(balloons[0].icon, int(QSystemTrayIcon::Warning));
    EXPECT_EQ(balloons[0].ms, 10000);
}

TEST_F(FeedLivenessTest, ADesktopNoticeRefusedLaterShowsTheTrayBalloon)
{
    startShell();
    // The balloon needs a tray icon to be there, as the previous test shows. The shell is its
    // parent and deletes it.
    shell->trayState->trayIcon = new QSystemTrayIcon(shell.get());
    nowMs = newYorkMs(2026, 8, 4, 14, 0);
    emit shell->streamClient->dataFlowing(true);
    emit shell->streamClient->dataFlowing(false);
    deliverQueuedCalls();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(balloons.empty()) << "sent; the desktop has not answered yet";

    // The sender returned true, so the shell took the notice as sent. Calling the stored callback
    // plays the desktop's later answer, and the balloon must appear during this call, as no queued
    // calls are delivered after it.
    notices[0].refuse();
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].title, QStringLiteral("Feed idle"));
    EXPECT_EQ(balloons[0].text, QStringLiteral("Live data stopped flowing."));
}

// -- the ladders' feed state --

TEST_F(FeedLivenessTest, ARejectedTokenShowsEveryLadderReconnectingUntilPrintsFlowAgain)
{
    startShell();
    shell->onAddDomV2Panel();
    ASSERT_TRUE(shell->tradeDockState->domV2Window);
    ads::CDockWidget* extraDock = shell->createExtraDomV2Dock(QStringLiteral("NQ"), QString(), false);
    ASSERT_NE(extraDock, nullptr);
    auto* extra = qobject_cast<DomV2Window*>(extraDock->widget());
    ASSERT_NE(extra, nullptr);
    // Reads both ladders afresh at each call, the main one first and then the extra one. 1 is the
    // reconnecting state and 0 the normal one.
    const auto states = [&] {
        return std::vector<int>{shell->tradeDockState->domV2Window->parts().quote.feedState,
                                extra->parts().quote.feedState};
    };

    emitFromClient(&WsStreamClient::authRejected);
    EXPECT_EQ(states(), (std::vector<int>{1, 1}));
    emit shell->streamClient->dataFlowing(true);
    deliverQueuedCalls();
    EXPECT_EQ(states(), (std::vector<int>{0, 0}));

    emitFromClient(&WsStreamClient::sessionExpired);
    EXPECT_EQ(states(), (std::vector<int>{1, 1}));
    EXPECT_TRUE(logged("session expired (structured gateway event) — re-handshaking with a fresh token"));
    // Sent while both ladders still show 1, so the check proves that an idle signal does not clear
    // the reconnecting state. Only flowing data does that in this test.
    emit shell->streamClient->dataFlowing(false);
    deliverQueuedCalls();
    EXPECT_EQ(states(), (std::vector<int>{1, 1})) << "an idle feed leaves the ladders alone";
}

// -- the dead-man pad --

TEST_F(FeedLivenessTest, TheDeadManLineStaysWhileHeldAndAReleaseByTheDeckSaysWhy)
{
    startShell();
    MidiDeck* deck = MidiDeck::instance();
    emit deck->deadManChanged(true, QString());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("● DEAD-MAN HELD"));

    // The log is shared by the whole process and may already hold entries, so the test compares
    // its size before and after instead of expecting it to be empty.
    const int entries = MessageMonitorLog::instance().size();
    emit deck->deadManChanged(false, QString());
    EXPECT_TRUE(shell->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(MessageMonitorLog::instance().size(), entries) << "no toast for a release by the pad itself";

    emit deck->deadManChanged(true, QString());
    // The reason text decides: an empty one just clears the line, while "device lost" clears it
    // and also logs a warning toast that ends with that reason.
    emit deck->deadManChanged(false, QStringLiteral("device lost"));
    EXPECT_TRUE(shell->statusBar()->currentMessage().isEmpty());
    const MessageMonitorEntry toast = MessageMonitorLog::instance().entries().last();
    EXPECT_EQ(toast.level, MessageWarn);
    EXPECT_EQ(toast.text, QStringLiteral("Deck — Dead-man released — device lost"));
}

// -- symbols asked for again after a reconnect --

int feedLivenessSubscribes(const test::StreamServer& stream, const char* symbol)
{
    // Counts frames equal to the whole string, for example
    // {"type":"subscribe","channel":"trades:ZZM1"}. A frame with other spacing, key order or extra
    // fields would not be counted.
    return int(stream.frames.count(
        QStringLiteral(R"({"type":"subscribe","channel":"trades:%1"})").arg(QLatin1String(symbol))));
}

TEST_F(FeedLivenessTest, EveryReconnectAsksAgainForTheMarqueeAndWatchlistSymbolsOnce)
{
    // Written before the shell is built, so that the marquee symbols are asked for on the first
    // connection.
    testing_support::TestSettings().setValue(QLatin1String(kMarqueeSymbolsKey), QStringLiteral("ZZM1, ZZM2"));
    startShell();
    waitForStream();
    ASSERT_TRUE(QTest::qWaitFor([&] { return feedLivenessSubscribes(stream, "ZZM2") == 1; }, kLivenessWaitMs))
        << stream.frames.join('\n').toStdString();
    EXPECT_EQ(feedLivenessSubscribes(stream, "ZZM1"), 1);

    shell->onAddWatchlistPanel();
    ASSERT_TRUE(shell->tradeDockState->watchlistWindow);
    // The rows arrive when the first connection is already up, and the counts below expect no
    // subscribe for them on it. After the second reconnect the marquee symbols therefore stand at
    // 3, the first connection plus two, and the watchlist symbols at 2.
    shell->tradeDockState->watchlistWindow->model()->setRows(
        {WatchlistRow{QStringLiteral("ZZW1")}, WatchlistRow{QStringLiteral("ZZW2")}});

    for (int reconnect = 1; reconnect <= 2; ++reconnect) {
        SCOPED_TRACE(reconnect);
        // Taken before the drop, so the wait below ends on a new connection and not on the one
        // being closed.
        const int connections = stream.connectionCount();
        stream.dropAll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return stream.connectionCount() > connections; }, kLivenessWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return feedLivenessSubscribes(stream, "ZZW2") == reconnect; },
                                    kLivenessWaitMs))
            << stream.frames.join('\n').toStdString();
        QTest::qWait(200);  // nothing more follows
        EXPECT_EQ(feedLivenessSubscribes(stream, "ZZM1"), reconnect + 1);
        EXPECT_EQ(feedLivenessSubscribes(stream, "ZZM2"), reconnect + 1);
        EXPECT_EQ(feedLivenessSubscribes(stream, "ZZW1"), reconnect);
        EXPECT_EQ(feedLivenessSubscribes(stream, "ZZW2"), reconnect);
    }
    // The watchlist symbols must also be on the bar feed's own list, not just in the frames the
    // server received.
    ASSERT_NE(shell->barFeed, nullptr);
    EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(QStringLiteral("ZZW1")));
    EXPECT_TRUE(shell->barFeed->watchedSymbols().contains(QStringLiteral("ZZW2")));
}

} // namespace
} // namespace veltrane
