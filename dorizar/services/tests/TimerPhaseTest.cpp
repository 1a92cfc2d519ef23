#include "services/TimerPhase.h"

#include "AuthTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>

namespace veltrane {
namespace {

TEST(TimerPhaseTest, TimeUntilAFractionOfTheSecond)
{
    struct Case {
        int64_t nowMs;
        int fractionMs;
        int want;
    };
    for (const Case c : {Case{1000, 500, 500}, Case{1499, 500, 1}, Case{1500, 500, 0}, Case{1501, 500, 999},
                         Case{1999, 500, 501}, Case{2000, 0, 0}, Case{2999, 0, 1}, Case{-1, 0, 1},
                         Case{7250, 1250, 0}}) {
        SCOPED_TRACE(testing::Message() << c.nowMs << " to " << c.fractionMs);
        EXPECT_EQ(msUntilSecondFraction(c.nowMs, c.fractionMs), c.want);
    }
}

int64_t monotonicNowMs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}

TEST(TimerPhaseTest, ATimerStartedOffTheSecondRunsAtOnceAndSettlesBetweenWholeSeconds)
{
    auth_test::coreApp();
    QTimer timer;
    timer.setInterval(30000);
    // The restart is due at the fraction the timer read when it started; a busy machine may
    // pass that fraction before the test reads the clock, so the start is made again until
    // the readings on both sides of it name the same moment.
    int64_t targetMs = -1;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int64_t before = monotonicNowMs();
        startOffTheSecond(&timer);
        const int64_t after = monotonicNowMs();
        const int64_t due = before + msUntilSecondFraction(before, kBetweenTicksMs);
        if (after + msUntilSecondFraction(after, kBetweenTicksMs) == due) {
            targetMs = due;
            break;
        }
        timer.stop();
    }
    ASSERT_GE(targetMs, 0) << "the clock never held still across a start";
    // A timer of the test's own, due when the restart is: a busy machine serves both late
    // alike, and the restart, started first, comes first.
    int64_t servedAtMs = -1;
    QTimer::singleShot(int(targetMs - monotonicNowMs()), Qt::PreciseTimer, [&] { servedAtMs = monotonicNowMs(); });
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 30000);
    EXPECT_EQ(timer.timerType(), Qt::PreciseTimer);

    QElapsedTimer deadline;
    deadline.start();
    while (servedAtMs < 0 && deadline.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_GE(servedAtMs, 0);
    // When the timer was last started, from when it fires next.
    const int64_t restartedAtMs = monotonicNowMs() + timer.remainingTime() - timer.interval();
    EXPECT_GE(restartedAtMs, targetMs - 2) << "not restarted half a second off the whole seconds";
    EXPECT_LE(restartedAtMs, servedAtMs + 2) << "restarted after a timer due at the same moment";
    EXPECT_TRUE(timer.isActive());
}

TEST(TimerPhaseTest, AStoppedTimerIsNotRestarted)
{
    auth_test::coreApp();
    QTimer timer;
    timer.setInterval(30000);
    startOffTheSecond(&timer);
    timer.stop();
    bool restartRan = false;
    // Queued after the restart: when it runs, the restart has had its turn.
    QTimer::singleShot(1000, Qt::PreciseTimer, [&] { restartRan = true; });
    QElapsedTimer deadline;
    deadline.start();
    while (!restartRan && deadline.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(restartRan);
    EXPECT_FALSE(timer.isActive());
}

} // namespace
} // namespace veltrane
