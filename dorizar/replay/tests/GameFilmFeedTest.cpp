#include "replay/GameFilmWindow.h"

#include "ReplayTestSupport.h"

namespace veltrane {
namespace {

using testing_support::ReplayFeedLog;
using testing_support::ReplayStandinTest;
using testing_support::replayWaitFor;

class GameFilmFeedTest : public ReplayStandinTest {};

TEST_F(GameFilmFeedTest, LoadingAWindowFetchesItsTapeAndBookFromTheBackend)
{
    GameFilmWindow film(nullptr, false);
    ReplayFeedLog log(*film.feed());
    const qint64 from = kStandinStartMs + 20 * 60'000;
    film.loadWindow(QStringLiteral("ES"), from, from + 5 * 60'000, QStringLiteral("ctx"));
    // The book's answer is the one to wait for here; by then the feed must also be Ready and hold
    // ticks.
    ASSERT_TRUE(replayWaitFor([&] { return !log.depthLoadedCounts.isEmpty(); }));
    EXPECT_EQ(film.feed()->state(), ReplayFeed::State::Ready);
    EXPECT_GT(film.feed()->tickCount(), 0);
    EXPECT_GT(log.depthLoadedCounts.last(), 0);
    // Stepping the film's feed replays the recorded prints.
    film.feed()->advanceTo(from + 60'000);
    EXPECT_FALSE(log.prints.isEmpty());
}

TEST_F(GameFilmFeedTest, ALongWindowLoadsInChunks)
{
    GameFilmWindow film(nullptr, true);
    ReplayFeedLog log(*film.feed());
    const qint64 from = kStandinStartMs + 20 * 60'000;
    film.loadWindow(QStringLiteral("ES"), from, from + 60 * 60'000, QString());
    ASSERT_TRUE(replayWaitFor([&] { return !log.loadedCounts.isEmpty(); }));
    EXPECT_TRUE(film.feed()->isSessionLoad());
    EXPECT_TRUE(requests("/replay/depth").isEmpty());
}

TEST_F(GameFilmFeedTest, ABackwardScrubRecordsWhereItLandedAndTheBookShows)
{
    GameFilmWindow film(nullptr, false);
    ReplayFeedLog log(*film.feed());
    const qint64 from = kStandinStartMs + 20 * 60'000;
    film.loadWindow(QStringLiteral("ES"), from, from + 5 * 60'000, QStringLiteral("ctx"));
    ASSERT_TRUE(replayWaitFor([&] { return !log.depthLoadedCounts.isEmpty(); }));
    EXPECT_TRUE(film.depthActive());
    EXPECT_EQ(film.recordedCount(), 0);
    film.seekTo(from + 4 * 60'000);
    // 0 stands for no backward scrub so far.
    EXPECT_EQ(film.lastScrubTime(), 0) << "a forward seek is no scrub back";
    film.seekTo(from + 60'000);
    // The landing place may lie before the time asked for, but not after it and not at the
    // window's start.
    EXPECT_GT(film.lastScrubTime(), from);
    EXPECT_LE(film.lastScrubTime(), from + 60'000);
}

} // namespace
} // namespace veltrane
