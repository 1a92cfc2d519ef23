// The text warm-up on its own: which row heights start it, that a height counts as warmed
// only after its last step, that a new height midway starts over, and its run through the
// event loop.
#include "dom/DomTextWarmup.h"

#include "DomTestSupport.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

// The steps left until the warm-up ends, run at once.
int domTextWarmupStepsLeft(DomTextWarmup& warmup)
{
    int steps = 0;
    while (warmup.step(QImage()) && steps < 10000)
        ++steps;
    return steps;
}

// The shaped steps lay out through Qt's fonts, which need the application.
class DomTextWarmupTest : public ::testing::Test {
protected:
    DomTextWarmupTest() { testing_support::domTestApp(); }
};

TEST_F(DomTextWarmupTest, OnlyANewRealHeightStartsIt)
{
    DomTextWarmup warmup;
    for (const float none : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_FALSE(warmup.want(none)) << none;
        EXPECT_FALSE(warmup.pending()) << none;
    }
    EXPECT_FALSE(warmup.step(QImage())) << "no step runs before one is asked for";

    ASSERT_TRUE(warmup.want(14.0f));
    EXPECT_TRUE(warmup.pending());
    EXPECT_FALSE(warmup.want(14.0f)) << "the height under way";
    EXPECT_GT(domTextWarmupStepsLeft(warmup), 1);
    EXPECT_FALSE(warmup.pending());
    EXPECT_EQ(warmup.warmedRowH(), 14.0f);
    EXPECT_FALSE(warmup.want(14.0f)) << "the height warmed";
    EXPECT_FALSE(warmup.pending());
    EXPECT_TRUE(warmup.want(18.0f));
}

TEST_F(DomTextWarmupTest, WarmedOnlyAfterEveryStepAndANewHeightStartsOver)
{
    DomTextWarmup full;
    ASSERT_TRUE(full.want(16.0f));
    const int allSteps = domTextWarmupStepsLeft(full);

    DomTextWarmup warmup;
    ASSERT_TRUE(warmup.want(16.0f));
    for (int i = 0; i < allSteps / 2; ++i)
        ASSERT_TRUE(warmup.step(QImage()));
    EXPECT_EQ(warmup.warmedRowH(), 0.0f) << "half the steps warm nothing";

    // Running already: the caller's chain of steps goes on, now for the new height.
    EXPECT_FALSE(warmup.want(20.0f));
    ASSERT_TRUE(warmup.pending());
    EXPECT_EQ(domTextWarmupStepsLeft(warmup), allSteps);
    EXPECT_EQ(warmup.warmedRowH(), 20.0f);
}

TEST_F(DomTextWarmupTest, RunsItsStepsThroughTheEventLoop)
{
    QObject context;
    DomTextWarmup warmup;
    ASSERT_TRUE(warmup.want(15.0f));
    int likes = 0;
    warmup.run(&context, [&likes] {
        ++likes;
        return QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    });
    EXPECT_EQ(likes, 0) << "nothing is drawn inside the call";
    for (int turn = 0; turn < 1000 && warmup.pending(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(warmup.pending());
    EXPECT_EQ(warmup.warmedRowH(), 15.0f);
    EXPECT_GT(likes, 1) << "one step a turn";
}

TEST_F(DomTextWarmupTest, ScheduledWithoutAHeightDrawsNothingAndTwiceWarmsOnce)
{
    DomTextWarmup full;
    ASSERT_TRUE(full.want(17.0f));
    // Every step draws once; the last says no more follow.
    const int allDraws = domTextWarmupStepsLeft(full) + 1;

    QObject context;
    DomTextWarmup warmup;
    int likes = 0;
    const auto like = [&likes] {
        ++likes;
        return QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    };
    warmup.schedule(&context, 0.0f, like);
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(likes, 0) << "no height, no steps";
    EXPECT_FALSE(warmup.pending());

    warmup.schedule(&context, 17.0f, like);
    warmup.schedule(&context, 17.0f, like);
    for (int turn = 0; turn < 1000 && warmup.pending(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(warmup.pending());
    EXPECT_EQ(warmup.warmedRowH(), 17.0f);
    EXPECT_EQ(likes, allDraws);
}

} // namespace
} // namespace veltrane
