/*
 * Checks that ChartClocks answers from a function set by the caller and, once an empty function
 * replaces it, from its own source again. Wall time, steady time and paint cost are each set, read
 * and taken away on one object, so the order of calls inside a test matters.
 */
#include "charts/ChartClocks.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ChartClocksTest, ASetClockAnswersUntilItIsTakenAwayThenTheSystemsDoes)
{
    ChartClocks clocks;
    // Read before the clock is asked, so it is a lower bound that the fixed 42 could not meet.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(clocks.wallMs(), before) << "none set: the system's wall clock";
    clocks.setWall([] { return qint64(42); });
    clocks.setSteady([] { return qint64(7); });
    EXPECT_EQ(clocks.wallMs(), 42);
    EXPECT_EQ(clocks.steadyMs(), 7);
    clocks.setWall({});
    clocks.setSteady({});
    EXPECT_GE(clocks.wallMs(), before) << "taken away: the system's wall clock again";
    EXPECT_NE(clocks.steadyMs(), 7);
}

TEST(ChartClocksTest, APaintTakesTheCostSetElseWhatTheTimerMeasured)
{
    ChartClocks clocks;
    QElapsedTimer unstarted;
    QElapsedTimer started;
    started.start();
    EXPECT_GE(clocks.paintTookMs(started), 0.0);
    clocks.setPaintCost([] { return 12.5; });
    EXPECT_DOUBLE_EQ(clocks.paintTookMs(unstarted), 12.5) << "the cost set, whatever the timer";
    clocks.setPaintCost({});
    EXPECT_NE(clocks.paintTookMs(unstarted), 12.5) << "taken away: what the timer measured again";
}

} // namespace
} // namespace veltrane
