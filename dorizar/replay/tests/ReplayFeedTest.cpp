/*
 * Plays synthetic tapes through a ReplayFeed and checks the emitted prints, book snapshots and
 * clock positions against arithmetic on the tape. Where signals matter, a ReplayFeedLog is
 * attached before loading, so that those of the load are recorded too; play, seek or advanceTo
 * then moves the replay clock. Paced play needs replayWaitFor to turn the event loop, while seek
 * and advanceTo have emitted their signals by the time they return. Tape documents hold print
 * times in microseconds, and the feed reports them in milliseconds.
 */
#include "ReplayTestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

namespace veltrane {
namespace {

using testing_support::kReplayTapeFromMs;
using testing_support::kReplayTapeToMs;
using testing_support::ReplayFeedLog;
using testing_support::replayTestApp;
using testing_support::replayWaitFor;

class ReplayFeedTest : public ::testing::Test {
protected:
    // The application object has to exist before a feed with timers is built; the fixture's
    // constructor runs ahead of the test body.
    ReplayFeedTest() { replayTestApp(); }
};

TEST_F(ReplayFeedTest, TheRecordedTapePlaysInOrderAtSpeedFourAndEndsFinished)
{
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    ASSERT_TRUE(feed.loadFromJson(QStringLiteral("es"), testing_support::replayTwoHundredPrintTape()));
    EXPECT_EQ(feed.state(), ReplayFeed::State::Ready);
    EXPECT_EQ(feed.tickCount(), 200);
    EXPECT_FALSE(feed.truncated());
    EXPECT_FALSE(feed.clamped());
    EXPECT_EQ(feed.symbol(), QStringLiteral("ES"));

    feed.setSpeed(4);
    QElapsedTimer wall;
    wall.start();
    feed.play();
    ASSERT_TRUE(replayWaitFor([&] { return feed.state() == ReplayFeed::State::Finished; }));
    const qint64 elapsed = wall.elapsed();
    // The window is 4080 ms long, so speed 4 takes about 1020 ms of wall time. The bounds leave
    // room for a slow machine yet still tell speed 4 from speed 1, which would need over 4 s.
    EXPECT_GE(elapsed, 600);
    EXPECT_LE(elapsed, 3000);

    ASSERT_EQ(log.prints.size(), 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(log.prints[i].first, 1781100000000 + i * 20) << i;
        // Quarter steps have exact binary values, so the doubles can be compared for equality.
        EXPECT_EQ(log.prints[i].second, 5000.0 + 0.25 * (i % 7)) << i;
    }
    for (int i = 1; i < log.progress.size(); ++i)
        EXPECT_GE(log.progress[i], log.progress[i - 1]) << i;
    for (const qint64 t : log.progress) {
        EXPECT_GE(t, kReplayTapeFromMs);
        EXPECT_LE(t, kReplayTapeToMs);
    }
    // The last print is at 1781100003980, so the clock has to run 50 ms past it before the feed
    // finishes.
    EXPECT_EQ(log.progress.last(), kReplayTapeToMs);
    EXPECT_EQ(log.finishedCount, 1);

    // After the finish a seek pauses inside the window, and play sends only what is left.
    feed.seek(1781100002000);
    EXPECT_EQ(feed.state(), ReplayFeed::State::Paused);
    EXPECT_EQ(feed.positionMs(), 1781100002000);
    log.prints.clear();
    feed.play();
    ASSERT_TRUE(replayWaitFor([&] { return feed.state() == ReplayFeed::State::Finished; }));
    // Print 100 lies exactly at the sought time and is still to come, so prints 100 to 199 remain.
    ASSERT_EQ(log.prints.size(), 100);
    EXPECT_EQ(log.prints.front().first, 1781100002000);
    EXPECT_EQ(log.progress.last(), kReplayTapeToMs);
}

// A wake that comes late (a busy GUI thread, a loaded machine) does not put off the rest
// of the tape: what fell due meanwhile follows at once, a window of the tape a turn, and
// the pace then waits for the wall clock again.
TEST_F(ReplayFeedTest, PrintsThatFellDueDuringAStallFollowAtOnceAWindowATurn)
{
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    qint64 wallUs = 0;
    // Wall time is now a variable in microseconds that moves when the test says so, which makes
    // the length of the stall exact on any machine.
    feed.setPaceClock([&] { return wallUs; });
    ASSERT_TRUE(feed.loadFromJson(QStringLiteral("es"), testing_support::replayTwoHundredPrintTape()));
    QTimer* pace = nullptr;
    // The pace timer is picked out among the feed's direct children by its precise type. If pacing
    // moved to another timer type, the ASSERT below would stop the test.
    for (QTimer* timer : feed.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        pace = timer->timerType() == Qt::PreciseTimer ? timer : pace;
    ASSERT_NE(pace, nullptr);
    // How many prints had played at each wake's end.
    QList<qsizetype> printsAtWake;
    QObject::connect(&feed, &ReplayFeed::progress, [&] { printsAtWake.append(log.prints.size()); });
    feed.setSpeed(4);
    feed.play();
    ASSERT_TRUE(replayWaitFor([&] { return !log.prints.isEmpty(); }));
    EXPECT_TRUE(pace->isActive());
    EXPECT_GT(pace->interval(), 0) << "the wall clock stands: the next print waits";

    // Half a second of wall time at speed 4: two seconds of the tape fell due, prints 20 ms apart.
    wallUs += 500'000;
    const qint64 dueMs = kReplayTapeFromMs + 2000;
    const qsizetype wakes = printsAtWake.size();
    ASSERT_TRUE(replayWaitFor([&] { return printsAtWake.size() > wakes; }));
    // One wait may cover several wakes, so the zero interval is checked only while a print is
    // still overdue.
    if (log.prints.last().first + 20 <= dueMs) {
        EXPECT_TRUE(pace->isActive());
        EXPECT_EQ(pace->interval(), 0) << "the prints that fell due wait for nothing";
    }
    // The due time is 1781100001950: the last overdue print is number 97 at 1781100001940, and the
    // next, at 1781100001960, is still ahead.
    ASSERT_TRUE(replayWaitFor([&] { return log.prints.last().first + 20 > dueMs; }));
    EXPECT_LE(log.prints.last().first, dueMs) << "nothing ahead of the pace";
    EXPECT_GT(pace->interval(), 0) << "in step again, it waits for the wall clock";
    for (qsizetype i = 1; i < printsAtWake.size(); ++i)
        EXPECT_LE(printsAtWake[i] - printsAtWake[i - 1], 1) << "one window a turn, prints 20 ms apart";
    // Steps of exactly 20 ms show that catching up neither skips nor repeats a print.
    for (qsizetype i = 1; i < log.prints.size(); ++i)
        EXPECT_EQ(log.prints[i].first, log.prints[i - 1].first + 20) << i;
    feed.pause();
}

TEST_F(ReplayFeedTest, SpeedIsClampedToAQuarterAndSixteen)
{
    struct Case {
        double asked;
        double kept;
    };
    // The bounds themselves pass unchanged, and a negative speed becomes 0.25. One feed serves all
    // the cases, so each call also has to replace the speed set before it.
    const Case cases[] = {{100, 16}, {16, 16}, {0.1, 0.25}, {0.25, 0.25}, {2.5, 2.5}, {-3, 0.25}};
    ReplayFeed feed;
    for (const Case& c : cases) {
        feed.setSpeed(c.asked);
        EXPECT_EQ(feed.speed(), c.kept) << c.asked;
    }
}

TEST_F(ReplayFeedTest, SkipSilenceJumpsTheClockToJustBeforeTheNextPrint)
{
    // 20 prints 50 ms apart, a 30 s gap, 20 more.
    const qint64 startUs = 1781100000000000;
    QList<testing_support::ReplayTapePrint> prints = testing_support::replayEvenPrints(startUs, 20, 50'000);
    // The first 20 prints end 950 ms after the start, so the second group begins at 30950 ms.
    const qint64 afterGapUs = startUs + 19 * 50'000 + 30'000'000;
    prints += testing_support::replayEvenPrints(afterGapUs, 20, 50'000);
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    ASSERT_TRUE(feed.loadFromJson(QStringLiteral("ES"),
                                  testing_support::replayTapeDocument(1781100000000, afterGapUs / 1000 + 2000, prints)));
    feed.setSkipSilence(true);
    feed.play();
    // Playing the gap at speed 1 would take 30 s, so 40 prints within 8 s already show that it was
    // skipped. The landing point checked next is 1781100030800.
    ASSERT_TRUE(replayWaitFor([&] { return log.prints.size() == 40; }, 8000));
    // At speed 1 the jump lands 150 ms of replay time before the first print after the gap.
    EXPECT_TRUE(log.progress.contains(afterGapUs / 1000 - 150));
    feed.pause();
}

TEST_F(ReplayFeedTest, AdvanceToStepsEverythingDueAndOnlyWhenNotPlaying)
{
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    EXPECT_FALSE(feed.advanceTo(kReplayTapeToMs));  // Idle
    feed.play();
    EXPECT_EQ(feed.state(), ReplayFeed::State::Idle);

    ASSERT_TRUE(feed.loadFromJson(QStringLiteral("ES"), testing_support::replayTwoHundredPrintTape()));
    ASSERT_TRUE(feed.parseDepth(QStringLiteral("ES"), R"({"snapshots":[{"t":1781100000500,"bids":[{"price":1,"size":2}],"asks":[]},
                                                         {"t":1781100003000,"bids":[],"asks":[{"price":2,"size":3}]}]})"));
    // The target time itself counts as due, so the print at exactly 1000 ms is played while the
    // snapshot at 3000 ms waits. True means that tape time is left.
    EXPECT_TRUE(feed.advanceTo(1781100001000));
    EXPECT_EQ(log.prints.size(), 51);  // 0, 20, ... 1000 ms past the first print
    EXPECT_EQ(log.snapshotTimes, QList<qint64>{1781100000500});
    EXPECT_EQ(feed.positionMs(), 1781100001000);
    EXPECT_EQ(feed.state(), ReplayFeed::State::Ready);

    feed.play();
    // Counted after play(), with no event loop turning before the check, so paced play cannot
    // change the number in between.
    const qsizetype before = log.prints.size();
    EXPECT_FALSE(feed.advanceTo(kReplayTapeToMs));  // Playing
    EXPECT_EQ(log.prints.size(), before);
    feed.pause();
    // Here false means that the end is reached, not that the call was refused as above: the clock
    // stops at the window end and the remaining prints are sent.
    EXPECT_FALSE(feed.advanceTo(kReplayTapeToMs + 5000));  // to the end: no time left
    EXPECT_EQ(feed.positionMs(), kReplayTapeToMs);
    EXPECT_EQ(log.prints.last().first, 1781100000000 + 199 * 20);
}

TEST_F(ReplayFeedTest, SeekLandsInsideTheWindowAndSetsTheBookInForce)
{
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    ASSERT_TRUE(feed.loadFromJson(QStringLiteral("ES"), testing_support::replayTwoHundredPrintTape()));
    ASSERT_TRUE(feed.parseDepth(QStringLiteral("ES"), R"({"snapshots":[{"t":1781100001000,"bids":[{"price":1,"size":2}]},
                                                         {"t":1781100002000,"asks":[{"price":2,"size":3}]}]})"));
    struct Case {
        qint64 seekMs;
        qint64 landsMs;
        QList<qint64> book;
    };
    // The book in force is the last snapshot at or before the landing point: 1781100001500 gets
    // the one of 1781100001000, and the window start, ahead of both, gets none. Seeking to the end
    // sends one snapshot, not the two it passed.
    const Case cases[] = {{kReplayTapeToMs + 99'000, kReplayTapeToMs, {1781100002000}},
                          {kReplayTapeFromMs - 99'000, kReplayTapeFromMs, {}},
                          {1781100001500, 1781100001500, {1781100001000}}};
    for (const Case& c : cases) {
        log.snapshotTimes.clear();
        feed.seek(c.seekMs);
        EXPECT_EQ(feed.positionMs(), c.landsMs) << c.seekMs;
        EXPECT_EQ(log.snapshotTimes, c.book) << c.seekMs;
        EXPECT_EQ(log.progress.last(), c.landsMs);
    }
    // A seek moves the clock without playing the prints it passes over.
    EXPECT_TRUE(log.prints.isEmpty());
}

TEST_F(ReplayFeedTest, ABookLoadBeforeATapeIsRefused)
{
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    EXPECT_FALSE(feed.parseDepth(QStringLiteral("ES"), R"({"snapshots":[{"t":5,"bids":[{"price":1,"size":2}]}]})"));
    // A refused load still emits depthLoaded, with a count of 0, so the signal alone does not mean
    // that a book is there.
    EXPECT_EQ(log.depthLoadedCounts, QList<int>{0});
}

} // namespace
} // namespace veltrane
