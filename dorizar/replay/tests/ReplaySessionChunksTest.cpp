#include "ReplayTestSupport.h"

namespace veltrane {
namespace {

using testing_support::ReplayFeedLog;
using testing_support::ReplayStandinTest;
using testing_support::replayWaitFor;

// Longer than the 15 minutes of one chunk, so that loading takes two requests: 15 minutes, then 5.
constexpr qint64 kTwentyMinutesMs = 20 * 60'000;

class ReplaySessionChunksTest : public ReplayStandinTest {
protected:
    qint64 sessionFromMs() const { return kStandinStartMs + 30 * 60'000; }
    qint64 sessionToMs() const { return sessionFromMs() + kTwentyMinutesMs; }

    // Loads the 20-minute session and waits for its first chunk.
    void loadFirstChunk(ReplayFeed& feed, ReplayFeedLog& log)
    {
        feed.loadSession(QStringLiteral("ES"), sessionFromMs(), sessionToMs());
        // An error ends the wait as well, so a failed load shows at once instead of after the
        // timeout. A failing ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(replayWaitFor([&] { return !log.loadedCounts.isEmpty() || !log.errors.isEmpty(); }));
        ASSERT_EQ(feed.state(), ReplayFeed::State::Ready);
        ASSERT_GT(feed.tickCount(), 0);
    }
    // While the session is partly loaded, a seek to its end stops at the last print held. The
    // position stays there, so a caller that wants to start elsewhere has to seek again.
    qint64 lastLoadedPrintMs(ReplayFeed& feed)
    {
        // The clock can step to the last print; the print's own time is what the seek reports.
        feed.seek(sessionToMs());
        return feed.positionMs();
    }
    void expectSecondChunkAsked()
    {
        ASSERT_TRUE(replayWaitFor([&] { return requests("/replay/ticks").size() == 2; }));
        const standin::HttpRequest second = requests("/replay/ticks").at(1);
        // The second chunk begins exactly where the first ended. It stops at the session's end, 5
        // minutes on, rather than running a full 15.
        EXPECT_EQ(second.queryItem(QStringLiteral("from")), QString::number(sessionFromMs() + 900'000));
        EXPECT_EQ(second.queryItem(QStringLiteral("to")), QString::number(sessionToMs()));
    }
};

TEST_F(ReplaySessionChunksTest, TheSecondChunkIsAskedWithinNinetySecondsOfTheLoadedEnd)
{
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    loadFirstChunk(feed, log);
    const QList<standin::HttpRequest> first = requests("/replay/ticks");
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].queryItem(QStringLiteral("symbol")), QStringLiteral("ES"));
    EXPECT_EQ(first[0].queryItem(QStringLiteral("from")), QString::number(sessionFromMs()));
    EXPECT_EQ(first[0].queryItem(QStringLiteral("to")), QString::number(sessionFromMs() + 900'000));
    EXPECT_TRUE(feed.isSessionLoad());
    EXPECT_EQ(feed.loadedToMs(), sessionFromMs() + 900'000);
    EXPECT_EQ(feed.toMs(), sessionToMs());

    // Stepping there while paused asks nothing until the clock is within 90 s.
    ReplayFeed probe;
    ReplayFeedLog probeLog(probe);
    const qint64 lastMs = lastLoadedPrintMs(feed);
    feed.seek(sessionFromMs());
    // 91 s before the last loaded print lies just outside the 90 s limit and 89 s just inside, so
    // the two positions bracket it.
    EXPECT_TRUE(feed.advanceTo(lastMs - 91'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(requests("/replay/ticks").size(), 1);
    EXPECT_TRUE(feed.advanceTo(lastMs - 89'000));  // prefetch runs before the step: one more step
    EXPECT_TRUE(feed.advanceTo(lastMs - 89'000));
    expectSecondChunkAsked();
    ASSERT_TRUE(replayWaitFor([&] { return feed.loadedToMs() == sessionToMs(); }));
    // A print beyond the first chunk's end shows that the second chunk's prints were added, not
    // merely that the loaded end moved.
    EXPECT_GT(lastLoadedPrintMs(feed), sessionFromMs() + 900'000);
    EXPECT_TRUE(requests("/replay/depth").isEmpty());
}

TEST_F(ReplaySessionChunksTest, ASeekPastTheLoadedPrintsWhilePlayingLandsOnTheLastAndAsksForMore)
{
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    loadFirstChunk(feed, log);
    const qint64 lastMs = lastLoadedPrintMs(feed);
    feed.seek(sessionFromMs());
    feed.play();
    // The target is 299 s past the loaded end, where the feed holds no prints yet.
    feed.seek(sessionToMs() - 1000);
    // No events run between the seek and this check, so the second chunk cannot have arrived and
    // moved the result.
    EXPECT_EQ(feed.positionMs(), lastMs);
    EXPECT_EQ(feed.state(), ReplayFeed::State::Playing);
    expectSecondChunkAsked();
    feed.pause();
    EXPECT_TRUE(requests("/replay/depth").isEmpty());
}

TEST_F(ReplaySessionChunksTest, AFirstChunkThatFailsEndsTheLoad)
{
    standin::HttpReply empty;
    empty.status = 200;
    struct Case {
        const char* name;
        standin::HttpReply reply;
        QString message;  // a prefix
    };
    // The failures are an HTTP error status, a success status without a body, and a well-formed
    // answer carrying an error field, whose text becomes the message. Comparing prefixes leaves
    // the detail after the server error's prefix open.
    const Case cases[] = {
        {"server error", standin::HttpReply::error(500, QStringLiteral("down")), QStringLiteral("replay chunk fetch failed: ")},
        {"empty body", empty, QStringLiteral("replay chunk fetch failed: empty body")},
        {"refused", standin::HttpReply::json(200, {{QStringLiteral("error"), QStringLiteral("gone")}}),
         QStringLiteral("replay: gone")},
    };
    for (const Case& c : cases) {
        // Queued before the load, so that this reply answers the feed's request instead of a
        // generated tape.
        standin().queueReply(QStringLiteral("/replay/ticks"), c.reply);
        ReplayFeed feed;
        ReplayFeedLog log(feed);
        feed.loadSession(QStringLiteral("ES"), sessionFromMs(), sessionToMs());
        ASSERT_TRUE(replayWaitFor([&] { return !log.errors.isEmpty(); })) << c.name;
        EXPECT_EQ(feed.state(), ReplayFeed::State::Error) << c.name;
        EXPECT_TRUE(log.errors.first().startsWith(c.message)) << c.name << " " << qPrintable(log.errors.first());
    }
}

TEST_F(ReplaySessionChunksTest, InvalidSessionWindowsAreRefused)
{
    struct Case {
        const char* name;
        QString symbol;
        qint64 from;
        qint64 to;
        const char* message;
    };
    // An empty symbol gives two messages depending on length: the 60 s window is short enough to
    // be loaded in one piece and is refused in that path's wording.
    const Case cases[] = {
        {"from 0", QStringLiteral("ES"), 0, 5'000'000, "replay: invalid session window"},
        {"to before from", QStringLiteral("ES"), 5'000'000, 4'000'000, "replay: invalid session window"},
        {"empty symbol, long window", QString(), 1'000, 1'000 + kTwentyMinutesMs, "replay: invalid session window"},
        {"empty symbol, short window", QString(), 1'000, 61'000, "replay: invalid window"},
    };
    for (const Case& c : cases) {
        ReplayFeed feed;
        ReplayFeedLog log(feed);
        feed.loadSession(c.symbol, c.from, c.to);
        // The refusal happens inside loadSession itself, so the state and the single error are
        // there without turning the event loop.
        EXPECT_EQ(feed.state(), ReplayFeed::State::Error) << c.name;
        EXPECT_EQ(log.errors, QStringList{QString::fromLatin1(c.message)}) << c.name;
        EXPECT_FALSE(feed.isSessionLoad()) << c.name;
    }
}

TEST_F(ReplaySessionChunksTest, AShortSessionIsOneLoadWithItsBook)
{
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    // Ten minutes fit into one chunk, so the feed takes the plain load, which also fetches the
    // book; the chunked sessions above ask for none.
    feed.loadSession(QStringLiteral("ES"), sessionFromMs(), sessionFromMs() + 10 * 60'000);
    ASSERT_TRUE(replayWaitFor([&] { return !log.depthLoadedCounts.isEmpty(); }));
    EXPECT_FALSE(feed.isSessionLoad());
    EXPECT_EQ(requests("/replay/depth").size(), 1);
}

TEST_F(ReplaySessionChunksTest, AFailedLaterChunkBacksOffFromOneSecondDoublingToThirty)
{
    // Declared before the feed, so that it outlives the feed whose clock refers to it.
    qint64 wallMs = 1'000'000;
    ReplayFeed feed;
    feed.setRetryClock([&wallMs] { return wallMs; });
    ReplayFeedLog log(feed);
    loadFirstChunk(feed, log);
    const qint64 lastMs = lastLoadedPrintMs(feed);
    // At the last loaded print the next chunk is due, so advanceTo asks for it although the clock
    // has nowhere further to go.
    feed.seek(lastMs);

    // Doubling 16000 would give 32000, which the cap holds at 30000; the second 30000 shows that
    // it stays there.
    const qint64 expectedDelays[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (const qint64 delay : expectedDelays) {
        const qsizetype asked = requests("/replay/ticks").size();
        standin().queueReply(QStringLiteral("/replay/ticks"), standin::HttpReply::error(503, QStringLiteral("busy")));
        feed.advanceTo(lastMs);
        // The delay counts from the failure on the test's clock: the first, at 1000000, sets the
        // retry for 1001000; the second, at 1001000, sets it for 1003000.
        const qint64 retryAt = wallMs + delay;
        ASSERT_TRUE(replayWaitFor([&] { return feed.chunkRetryAtMs() == retryAt; })) << delay;
        EXPECT_EQ(feed.chunkRetryDelayMs(), delay);
        EXPECT_EQ(requests("/replay/ticks").size(), asked + 1);
        // Inside the delay nothing is asked, however often the clock is stepped.
        wallMs += delay - 1;
        for (int i = 0; i < 5; ++i)
            feed.advanceTo(lastMs);
        QCoreApplication::processEvents();
        EXPECT_EQ(requests("/replay/ticks").size(), asked + 1) << delay;
        // The wall clock now stands exactly at the retry time, when the next step may ask again.
        wallMs += 1;
    }
    // Failures of a later chunk leave the loaded part usable, whereas a failed first chunk puts
    // the feed in Error.
    EXPECT_EQ(feed.state(), ReplayFeed::State::Ready);
    // Once the chunk arrives the back-off is over and the session is whole.
    feed.advanceTo(lastMs);
    ASSERT_TRUE(replayWaitFor([&] { return feed.loadedToMs() == sessionToMs(); }));
    EXPECT_EQ(feed.chunkRetryDelayMs(), 0);
}

} // namespace
} // namespace veltrane
