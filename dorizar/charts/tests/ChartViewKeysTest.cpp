/*
 * Sends key presses to a chart's time scale and checks both the action returned and the position
 * and bar spacing left behind. Scroll and zoom keys change the scale directly and return Moved,
 * while the canvas keys only name an action and leave the scale as it was. Every row builds its
 * own scale, so no key press carries over into the next.
 */
#include "charts/ChartViewKeys.h"

#include <gtest/gtest.h>

#include <Qt>

#include <vector>

namespace veltrane {
namespace {

using Action = ChartViewKeys::Action;

constexpr int64_t kViewKeysBars = 1000;
constexpr float kViewKeysPlotWidth = 400.0f;

// Bars 500..549 at 8 px on a 400 px plot.
ChartTimeScale viewKeysScale()
{
    // 400 px at 8 px a bar show 50 bars, the count the tests pass to press as the bars on screen.
    ChartTimeScale time;
    time.show(500, 50, 8.0f);
    return time;
}

TEST(ChartViewKeysTest, TheArrowsScrollHomeGoesToTheStartAndShiftScrollsFaster)
{
    struct Case {
        const char* name;
        int key;
        bool shift;
        double position;
    };
    // From 500 a plain arrow moves 4 bars and one with Shift moves 25, half of the 50 on screen.
    // Home goes to bar 0 whatever the distance.
    const std::vector<Case> cases = {
        {"left", Qt::Key_Left, false, 496.0},
        {"right", Qt::Key_Right, false, 504.0},
        {"shift left", Qt::Key_Left, true, 475.0},
        {"shift right", Qt::Key_Right, true, 525.0},
        {"home", Qt::Key_Home, false, 0.0},
    };
    for (const Case& k : cases) {
        ChartTimeScale time = viewKeysScale();
        // The key handler is a temporary working on the scale it was given, so the result is read
        // from `time` afterwards.
        EXPECT_EQ(ChartViewKeys(time).press(k.key, k.shift, kViewKeysPlotWidth, 50, kViewKeysBars), Action::Moved)
            << k.name;
        EXPECT_DOUBLE_EQ(time.position(), k.position) << k.name;
        EXPECT_FLOAT_EQ(time.barWidth(kViewKeysPlotWidth), 8.0f) << k.name << ": scrolling keeps the spacing";
    }
}

TEST(ChartViewKeysTest, TheZoomKeysScaleTheSpacingAboutThePlotMiddle)
{
    struct Case {
        const char* name;
        int key;
        float factor;
    };
    // The factors come in pairs that undo each other: 0.8333333 is 1 / 1.2 and 0.625 is 1 / 1.6,
    // so up then down returns to the same spacing.
    const std::vector<Case> cases = {
        {"up", Qt::Key_Up, 1.2f},
        {"down", Qt::Key_Down, 0.8333333f},
        {"page up", Qt::Key_PageUp, 1.6f},
        {"page down", Qt::Key_PageDown, 0.625f},
    };
    for (const Case& k : cases) {
        ChartTimeScale time = viewKeysScale();
        // The middle is 200 px in, or 25 bars at 8 px, so it starts at 525. After the up key the
        // spacing is 9.6 px, 200 px hold 20.83 bars, and the position must become 504.17 to keep
        // 525 there.
        const double middleBefore = time.position() + kViewKeysPlotWidth / 2 / 8.0;
        EXPECT_EQ(ChartViewKeys(time).press(k.key, false, kViewKeysPlotWidth, 50, kViewKeysBars), Action::Moved)
            << k.name;
        const float spacing = time.barWidth(kViewKeysPlotWidth);
        EXPECT_NEAR(spacing, 8.0f * k.factor, 1e-3) << k.name;
        EXPECT_NEAR(time.position() + kViewKeysPlotWidth / 2 / spacing, middleBefore, 1e-3)
            << k.name << ": the bar in the middle stays";
    }
}

TEST(ChartViewKeysTest, AScrollKeyFixesAnAutomaticSpacingToTheBarsOnScreen)
{
    ChartTimeScale time;
    // Asks for 120 bars, but press is told that 100 are on screen. The spacing must follow the
    // 100: 400 / 100 is 4 px, where 120 would give 3.33.
    time.showNewest(kViewKeysBars, 120);
    ASSERT_TRUE(time.isAutoLayout());
    EXPECT_EQ(ChartViewKeys(time).press(Qt::Key_Left, false, kViewKeysPlotWidth, 100, kViewKeysBars), Action::Moved);
    EXPECT_FALSE(time.isAutoLayout());
    EXPECT_FLOAT_EQ(time.barWidth(kViewKeysPlotWidth), 4.0f) << "400 px over the 100 bars on screen";
}

TEST(ChartViewKeysTest, TheCanvasKeysAndOtherKeysLeaveTheViewAndNothingMovesWithoutBars)
{
    struct Case {
        const char* name;
        int key;
        int64_t bars;
        Action action;
    };
    // With no bars every key gives None, even I, which otherwise does not depend on the position.
    const std::vector<Case> cases = {
        {"I", Qt::Key_I, kViewKeysBars, Action::ToggleTrendPanel},
        {"escape", Qt::Key_Escape, kViewKeysBars, Action::ResetView},
        {"end", Qt::Key_End, kViewKeysBars, Action::ResetView},
        {"another key", Qt::Key_A, kViewKeysBars, Action::None},
        {"left without bars", Qt::Key_Left, 0, Action::None},
        {"I without bars", Qt::Key_I, 0, Action::None},
    };
    for (const Case& k : cases) {
        ChartTimeScale time = viewKeysScale();
        EXPECT_EQ(ChartViewKeys(time).press(k.key, false, kViewKeysPlotWidth, 50, k.bars), k.action) << k.name;
        // Holds for ResetView as well: the key handler only reports it and the reset is left to
        // the caller.
        EXPECT_DOUBLE_EQ(time.position(), 500.0) << k.name;
        EXPECT_FLOAT_EQ(time.barWidth(kViewKeysPlotWidth), 8.0f) << k.name;
    }
}

} // namespace
} // namespace veltrane
