#include "ReplayReplies.h"
#include "StandinTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;
using testing::kMinuteMs;

// Tuesday 2024-07-02, 09:30 in New York: the tape begins inside the futures' session, so the
// minutes before it are history.
constexpr qint64 kTuesdayMs = testing::kStartMs + 2 * 86'400'000;

// Member order matters: nowMs comes before standin, so it is set before the clock lambda can read
// it and outlives the server that holds the lambda.
class ReplayTest : public ::testing::Test {
protected:
    ReplayTest()
    {
        StandinOptions options;
        options.printsPerSecond = 20.0;
        options.clockMs = [this] { return nowMs; };
        standin = startStandin(options);
        // The tape begins at the clock's present time, so this call has to come before the clock
        // moves. In the other order the tape would begin at 09:40 and the windows meant to lie on
        // it would fall into history.
        standin->market().tape(QStringLiteral("ES"));
        nowMs += 10 * kMinuteMs;
    }

    testing::Response replay(const QString& path, qint64 fromMs, qint64 toMs, const QString& symbol = QStringLiteral("ES"))
    {
        return http.get(endpoint(*standin, QStringLiteral("%1?symbol=%2&from=%3&to=%4").arg(path, symbol).arg(fromMs).arg(toMs)));
    }

    qint64 nowMs = kTuesdayMs;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

TEST_F(ReplayTest, TickWindowsFollowTheReplayRules)
{
    struct Case {
        const char* name;
        qint64 fromMs;
        qint64 toMs;
    };
    // Each window ends at least a minute before the clock at 09:40, so none may be clamped. The
    // one inside the tape spans eight minutes, about 9,600 ticks at 20 a second, well under the
    // cap, so it may not be truncated either.
    const Case cases[] = {{"before the tape", kTuesdayMs - 15 * kMinuteMs, kTuesdayMs - 5 * kMinuteMs},
                          {"across the tape's start", kTuesdayMs - 2 * kMinuteMs, kTuesdayMs + 2 * kMinuteMs},
                          {"inside the tape", kTuesdayMs + kMinuteMs, kTuesdayMs + 9 * kMinuteMs}};
    for (const Case& c : cases) {
        const testing::Response response = replay(QStringLiteral("/replay/ticks"), c.fromMs, c.toMs);
        ASSERT_EQ(response.status, 200) << c.name;
        const QJsonObject body = response.json();
        const QJsonArray ticks = body.value(QStringLiteral("ticks")).toArray();
        ASSERT_FALSE(ticks.isEmpty()) << c.name;
        EXPECT_EQ(body.value(QStringLiteral("symbol")).toString(), QStringLiteral("ES"));
        EXPECT_EQ(body.value(QStringLiteral("from")).toInteger(), c.fromMs);
        EXPECT_EQ(body.value(QStringLiteral("to")).toInteger(), c.toMs);
        EXPECT_EQ(body.value(QStringLiteral("count")).toInteger(), ticks.size());
        EXPECT_FALSE(body.value(QStringLiteral("truncated")).toBool()) << c.name;
        EXPECT_FALSE(body.value(QStringLiteral("clamped")).toBool()) << c.name;
        qint64 previous = 0;
        for (const QJsonValue& value : ticks) {
            const QJsonObject tick = value.toObject();
            const qint64 timeUs = tick.value(QStringLiteral("t")).toInteger();
            const double price = tick.value(QStringLiteral("p")).toDouble();
            // Ticks carry microseconds while the window is in milliseconds, hence the factor of
            // 1000. The window is half open: a tick exactly at from belongs to it, one exactly at
            // to does not.
            EXPECT_GE(timeUs, c.fromMs * 1000) << c.name;
            EXPECT_LT(timeUs, c.toMs * 1000) << c.name;
            EXPECT_GE(timeUs, previous) << c.name;
            previous = timeUs;
            // ES moves in quarter points, and quarters are exact in binary, so plain equality will
            // do: 5500.25 * 4 is 22001, while 5500.30 * 4 is about 22001.2 and fails.
            EXPECT_EQ(price * 4.0, std::round(price * 4.0)) << c.name;
            EXPECT_GT(tick.value(QStringLiteral("s")).toDouble(), 0.0);
            EXPECT_TRUE(QStringList({QStringLiteral("b"), QStringLiteral("s")})
                            .contains(tick.value(QStringLiteral("side")).toString()));
        }
    }
}

TEST_F(ReplayTest, CapsAWindowAtFiftyThousandTicks)
{
    // Puts the clock 70 minutes after the tape's start, so the hour asked for is wholly past and
    // only the cap can cut it. At 20 prints a second that hour makes about 72,000 ticks.
    nowMs += 60 * kMinuteMs;
    const QJsonObject body = replay(QStringLiteral("/replay/ticks"), kTuesdayMs, kTuesdayMs + 60 * kMinuteMs).json();
    EXPECT_EQ(body.value(QStringLiteral("count")).toInteger(), qint64(kMaxReplayTicks));
    EXPECT_TRUE(body.value(QStringLiteral("truncated")).toBool());
}

TEST_F(ReplayTest, WindowPastTheClockIsClamped)
{
    // Half of this window lies ahead of the clock. The reply still succeeds, but says it was
    // clamped and holds no tick later than now.
    const QJsonObject body = replay(QStringLiteral("/replay/ticks"), nowMs - kMinuteMs, nowMs + kMinuteMs).json();
    EXPECT_TRUE(body.value(QStringLiteral("clamped")).toBool());
    const QJsonArray ticks = body.value(QStringLiteral("ticks")).toArray();
    ASSERT_FALSE(ticks.isEmpty());
    EXPECT_LE(ticks.last().toObject().value(QStringLiteral("t")).toInteger(), nowMs * 1000);
}

TEST_F(ReplayTest, RefusesBadWindows)
{
    // In order: no symbol, a zero start, an empty window, a reversed one, a span of nearly 25
    // hours, and a start that is not a number.
    const char* const queries[] = {"from=1000&to=2000",
                                   "symbol=ES&from=0&to=2000",
                                   "symbol=ES&from=2000&to=2000",
                                   "symbol=ES&from=3000&to=2000",
                                   "symbol=ES&from=1000&to=90000000",
                                   "symbol=ES&from=abc&to=2000"};
    for (const char* path : {"/replay/ticks", "/replay/depth"}) {
        for (const char* query : queries) {
            const testing::Response response =
                http.get(endpoint(*standin, QString::fromLatin1(path) + u'?' + QString::fromLatin1(query)));
            EXPECT_EQ(response.status, 400) << path << '?' << query;
            EXPECT_TRUE(response.json().contains(QStringLiteral("error"))) << path << '?' << query;
        }
    }
}

TEST_F(ReplayTest, DepthSnapshotsComeEverySecondAndNeverCross)
{
    const qint64 fromMs = kTuesdayMs + kMinuteMs;
    const QJsonObject body = replay(QStringLiteral("/replay/depth"), fromMs, fromMs + kMinuteMs).json();
    const QJsonArray snapshots = body.value(QStringLiteral("snapshots")).toArray();
    ASSERT_EQ(snapshots.size(), 60);
    EXPECT_FALSE(body.value(QStringLiteral("truncated")).toBool());
    // Rounds up to a whole second: 5000 stays 5000, while 5001 becomes 6000. Snapshot times are in
    // milliseconds, unlike tick times.
    const qint64 firstSecond = (fromMs + 999) / 1000 * 1000;
    for (qsizetype i = 0; i < snapshots.size(); ++i) {
        const QJsonObject snapshot = snapshots[i].toObject();
        EXPECT_EQ(snapshot.value(QStringLiteral("t")).toInteger(), firstSecond + i * 1000);
        const QJsonArray bids = snapshot.value(QStringLiteral("bids")).toArray();
        const QJsonArray asks = snapshot.value(QStringLiteral("asks")).toArray();
        ASSERT_EQ(bids.size(), kBookDepth);
        ASSERT_EQ(asks.size(), kBookDepth);
        EXPECT_LT(bids.first().toObject().value(QStringLiteral("price")).toDouble(),
                  asks.first().toObject().value(QStringLiteral("price")).toDouble());
    }
}

TEST_F(ReplayTest, DepthEpisodesSampleTheWindowAndStopAtTheClock)
{
    // Nine minutes of tape behind the clock, asked with a window running past it.
    const qint64 fromMs = kTuesdayMs + kMinuteMs;
    const QJsonObject body =
        replay(QStringLiteral("/replay/depth/episodes"), fromMs, nowMs + 5 * kMinuteMs).json();
    const QJsonArray episodes = body.value(QStringLiteral("episodes")).toArray();
    ASSERT_FALSE(episodes.isEmpty());
    // Nine minutes lie between the window's start and the clock, and a book has two sides of
    // kBookDepth levels, which gives the upper bound.
    EXPECT_LE(episodes.size(), 9 * 2 * kBookDepth) << "one book a minute at most";
    for (const QJsonValue& value : episodes) {
        const QJsonObject episode = value.toObject();
        EXPECT_GT(episode.value(QStringLiteral("p")).toDouble(), 0.0);
        EXPECT_GT(episode.value(QStringLiteral("s")).toDouble(), 0.0);
        const qint64 t0 = episode.value(QStringLiteral("t0")).toInteger();
        const qint64 t1 = episode.value(QStringLiteral("t1")).toInteger();
        EXPECT_GE(t0, fromMs);
        EXPECT_LT(t0, t1);
        EXPECT_LE(t1, nowMs) << "nothing after the clock";
    }

    // A week is the longest window; a wrong one is refused like the other replays.
    EXPECT_EQ(replay(QStringLiteral("/replay/depth/episodes"), nowMs - 8 * 86'400'000LL, nowMs).status, 400);
    // Two days back from Tuesday reaches Sunday, long before the tape began, and is still
    // answered.
    EXPECT_EQ(replay(QStringLiteral("/replay/depth/episodes"), nowMs - 2 * 86'400'000LL, nowMs).status, 200);
    EXPECT_EQ(replay(QStringLiteral("/replay/depth/episodes"), fromMs, fromMs, QStringLiteral("ES")).status, 400);
}

}  // namespace
}  // namespace veltrane::standin
