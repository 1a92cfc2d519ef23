/*
 * Checks the object that decides when a chart draws: the interval of its timer, the checks due
 * once a second or once a minute, the spacing of frames and the flag for an owed frame. The pump
 * drives a QTimer it is handed, and the adapt calls report whether they changed its interval. The
 * periodic checks take the time as an argument and remember their last turn, so they run here
 * without a timer or a wait.
 */
#include "charts/ChartFramePump.h"

#include "ChartOwnerFixture.h"
#include "charts/ChartFramePacer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

TEST(ChartFramePumpTest, TheTimerFollowsTheScreensRateUntilStoppedForGood)
{
    // A QTimer needs an application behind its thread to become active, so one is made first.
    testing_support::chartTestApp();
    QTimer timer;
    ChartFramePump pump;
    EXPECT_FALSE(pump.adaptInterval(8)) << "no timer yet";
    pump.start(&timer, 16, 0);
    ASSERT_TRUE(timer.isActive());
    EXPECT_FALSE(pump.adaptInterval(16)) << "the rate it runs at";
    EXPECT_TRUE(pump.adaptInterval(7));
    EXPECT_EQ(timer.interval(), 7);
    EXPECT_EQ(pump.interval(), 7);
    // After this, a new rate is refused outright: the timer stays stopped and the stored interval
    // keeps its 7 ms.
    pump.stopForGood();
    EXPECT_FALSE(timer.isActive());
    EXPECT_FALSE(pump.adaptInterval(16)) << "a new rate never starts a stopped timer";
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(pump.interval(), 7);
}

TEST(ChartFramePumpTest, TheTimerTicksAtTheRateOfTheScreenItIsOn)
{
    testing_support::chartTestApp();
    QTimer timer;
    ChartFramePump pump;
    // Starts at 3 ms, away from the interval for 144 Hz, so that the adaptation below has
    // something to change.
    pump.start(&timer, 3, 0);
    EXPECT_TRUE(pump.adaptToRate(144.0));
    EXPECT_EQ(pump.interval(), ChartFramePacer::intervalForRate(144.0));
    EXPECT_EQ(timer.interval(), pump.interval());
    EXPECT_TRUE(pump.adaptToScreen(nullptr));
    EXPECT_EQ(pump.interval(), ChartFramePacer::intervalForRate(0.0)) << "no screen: the default frame";
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Returns to a known rate first. The result of the next call is not checked, since the real
    // screen may itself run at 144 Hz.
    pump.adaptToRate(144.0);
    pump.adaptToScreen(screen);
    EXPECT_EQ(pump.interval(), ChartFramePacer::intervalForRate(screen->refreshRate()));
}

TEST(ChartFramePumpTest, EachCheckIsDueOncePerItsPeriod)
{
    struct Step {
        const char* name;
        int64_t nowMs;
        bool liveCheck;
        bool minute;
        bool throttled;
    };
    // Started at 12:00:59.000.
    const int64_t t0 = 43'259'000;
    // The throttled tick 10 ms in does not count as a frame: the one at 16 ms is measured from t0
    // and passes. At t0 + 1'000 the clock reads 12:01:00, so the minute turns just as the second
    // is up; 500 ms later neither check is due.
    const std::vector<Step> steps = {
        {"the first tick", t0, true, false, false},
        {"10 ms later", t0 + 10, false, false, true},
        {"16 ms after the last frame", t0 + 16, false, false, false},
        {"the minute turns", t0 + 1'000, true, true, false},
        {"still that minute", t0 + 1'500, false, false, false},
        {"a second after the last check", t0 + 2'000, true, false, false},
        {"the next minute", t0 + 61'000, true, true, false},
    };
    ChartFramePump pump;
    // The null timer suffices because the checks below depend only on the times passed in.
    pump.start(nullptr, 16, t0);
    // All three calls keep state from step to step, so the steps must run in this order on the
    // same pump.
    for (const Step& k : steps) {
        EXPECT_EQ(pump.liveCheckDue(k.nowMs), k.liveCheck) << k.name;
        EXPECT_EQ(pump.minuteTurned(k.nowMs), k.minute) << k.name;
        EXPECT_EQ(pump.throttles(k.nowMs), k.throttled) << k.name;
    }
}

TEST(ChartFramePumpTest, AFrameIsOwedFromTheStartUntilATickTakesIt)
{
    ChartFramePump pump;
    // Set from construction, so the first tick draws without anyone having marked a change.
    EXPECT_TRUE(pump.dirty());
    pump.takeDirty();
    EXPECT_FALSE(pump.dirty());
    pump.markDirty();
    EXPECT_TRUE(pump.dirty());
    // True only on the first call, so a caller that connects on true does not connect the screen's
    // signals twice.
    EXPECT_TRUE(pump.hookScreen());
    EXPECT_FALSE(pump.hookScreen()) << "the screen is connected once";
}

} // namespace
} // namespace veltrane
