/*
 * Drives the latency panel through connection state, feed ticks and round-trip samples, then
 * checks the status word, the statistics, the history and the drawn pixels. Time comes from a
 * clock the tests set, so feed gaps are exact and need no waiting. A sample keeps the feed age of
 * the moment it is recorded, so a tick has to be placed before the samples meant to show its gap.
 */
#include "panels/planning/LatencyMonitorWindow.h"

#include "panels/framework/tests/FrameworkTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

class LatencyMonitorWindowTest : public ::testing::Test {
protected:
    LatencyMonitorWindowTest()
    {
        window.setClock([this] { return nowMs; });
    }

    // A feed that ticked `gapS` seconds ago.
    void tickAgo(double gapS)
    {
        const int64_t at = nowMs;
        // The clock goes back for the tick and then returns, so tickAgo(1.5) notes a tick at now -
        // 1500 ms.
        nowMs -= int64_t(gapS * 1000);
        window.noteFeedTick();
        nowMs = at;
    }

    // Members are built in declaration order, and the application has to exist before the window,
    // which is a widget.
    QApplication* app = testing_support::frameworkTestApp();
    int64_t nowMs = 1'800'000'000'000;
    LatencyMonitorWindow window;
};

TEST_F(LatencyMonitorWindowTest, StatusWordsFollowTheStrictThresholds)
{
    struct Case {
        const char* name;
        std::vector<double> rtts;
        double gapS;  // negative: the feed never ticked
        bool connected;
        const char* word;
    };
    // A lost connection outranks the feed, and a feed without a tick outranks missing samples.
    // After that, a p99 above 30 ms or a gap above 0.5 s warns, and above 80 ms or 1 s is
    // critical; a value exactly on a limit stays in the milder grade.
    const std::vector<Case> cases{
        {"disconnected", {5}, 0.1, false, "OFFLINE"},
        {"never ticked", {5, 6}, -1, true, "NO FEED"},
        {"never ticked, no samples", {}, -1, true, "NO FEED"},
        {"no samples", {}, 0.1, true, "LINK UP"},
        {"healthy", {10, 12}, 0.1, true, "HEALTHY"},
        {"p99 exactly 30", {30}, 0.1, true, "HEALTHY"},
        {"p99 31", {31}, 0.2, true, "WARN"},
        {"gap 0.6", {25}, 0.6, true, "WARN"},
        {"gap exactly 0.5", {25}, 0.5, true, "HEALTHY"},
        {"p99 exactly 80", {80}, 0.1, true, "WARN"},
        {"p99 81", {81}, 0.1, true, "CRIT"},
        {"gap 1.2", {5}, 1.2, true, "CRIT"},
        {"gap exactly 1", {5}, 1.0, true, "WARN"},
    };
    for (const Case& c : cases) {
        LatencyMonitorWindow panel;
        panel.setClock([this] { return nowMs; });
        panel.setConnectionState(c.connected);
        if (c.gapS >= 0) {
            nowMs -= int64_t(c.gapS * 1000);
            panel.noteFeedTick();
            nowMs += int64_t(c.gapS * 1000);
        }
        for (double rtt : c.rtts)
            panel.recordRtt(rtt);
        EXPECT_EQ(panel.statusWord(), QString::fromLatin1(c.word)) << c.name;
    }
}

TEST_F(LatencyMonitorWindowTest, StatisticsAndAStaleGapThatOutlivesTheRecovery)
{
    window.setConnectionState(true);
    tickAgo(1.5);
    window.recordRtt(10);  // recorded with a 1.5 s gap
    // This tick brings the gap back to zero for the next three samples. feedGapS still reads 1.5
    // because it reports the largest gap in the history, not the latest.
    window.noteFeedTick();
    for (double rtt : {20.0, 30.0, 40.0})
        window.recordRtt(rtt);
    const LatencyStats s = window.stats();
    EXPECT_EQ(s.samples, 4);
    EXPECT_DOUBLE_EQ(s.now, 40);
    EXPECT_DOUBLE_EQ(s.avg, 25);
    EXPECT_DOUBLE_EQ(s.p50, 20) << "index trunc(3 * 0.5) = 1";
    EXPECT_DOUBLE_EQ(s.p99, 30) << "index trunc(3 * 0.99) = 2";
    // Jitter is the population standard deviation: the samples lie 15, 5, 5 and 15 away from the
    // mean of 25, giving sqrt(500 / 4).
    EXPECT_NEAR(s.jitter, 11.1803, 1e-4);
    EXPECT_DOUBLE_EQ(s.feedGapS, 1.5);
    EXPECT_EQ(window.statusWord(), QStringLiteral("CRIT")) << "the stale sample is still in the history";
}

TEST_F(LatencyMonitorWindowTest, TheHistoryKeepsSixHundredAndDropsUnreadableValues)
{
    for (int i = 0; i < 601; ++i)
        window.recordRtt(i);
    ASSERT_EQ(window.rttHistory().size(), 600u);
    EXPECT_DOUBLE_EQ(window.rttHistory().front().rttMs, 1) << "the oldest went";
    window.recordRtt(-1);
    window.recordRtt(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(window.rttHistory().back().rttMs, 600);
    EXPECT_DOUBLE_EQ(window.rttHistory().back().feedAgeS, 0) << "no tick yet is a 0 s age";
}

TEST_F(LatencyMonitorWindowTest, TheRenderShowsTheLineBothRailsAndAStaleTick)
{
    window.resize(600, 400);
    window.setConnectionState(true);
    window.noteFeedTick();
    window.recordRtt(10);
    window.recordRtt(120);  // rescales: 80 ms lies within the chart
    tickAgo(0.8);
    // Sorted, the samples are 10, 15 and 120, and p99 takes index trunc(2 * 0.99) = 1, which is 15
    // ms. The warning expected below can therefore come from the gap alone, not from the 120 ms
    // sample.
    window.recordRtt(15);
    const QImage image = window.grab().toImage();
    int breach = 0;
    int line = 0;
    for (int y = 70; y < image.height() - 20; ++y) {
        for (int x = 12; x < image.width() - 12; ++x) {
            const QColor c = image.pixelColor(x, y);
            breach += c.red() > 0xb0 && c.green() < 0x60 && c.blue() < 0x60;
            line += c.red() > 0xe0 && c.green() > 0xe0 && c.blue() > 0xe0;
        }
    }
    EXPECT_GT(breach, 150) << "the breach rail across the chart";
    EXPECT_GT(line, 300) << "the round-trip line";
    EXPECT_EQ(window.statusWord(), QStringLiteral("WARN")) << "the 0.8 s gap";
}

TEST_F(LatencyMonitorWindowTest, OneSampleShowsTheAwaitingNotice)
{
    window.resize(600, 400);
    // A single sample makes no line to draw. The connection state is not set here either, so the
    // word below also pins that a new panel starts as offline.
    window.recordRtt(12);
    const QImage image = window.grab().toImage();
    int lit = 0;
    for (int y = 200; y < 260; ++y)
        for (int x = 10; x < 590; ++x)
            lit += image.pixelColor(x, y).lightness() > 100;
    EXPECT_GT(lit, 0) << "the notice is drawn across the chart's middle";
    EXPECT_EQ(window.statusWord(), QStringLiteral("OFFLINE"));
}

} // namespace
} // namespace veltrane
