/*
 * Checks the cost estimates a chart gives for its next frame, in milliseconds. One part learns
 * from the first renders that had bars and keeps a rate per megapixel in static state shared by
 * the whole process; the other combines a chart's own measured costs with what its next frame has
 * to do. The learned rate feeds the second part whenever no full render can be taken from the
 * chart's own counters. Because the rate is shared, the fixture clears it around each test.
 */
#include "charts/ChartFramePacer.h"

#include "charts/ChartPerfCounters.h"
#include "ui/PaintPacer.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace veltrane;

class ChartFramePacerTest : public ::testing::Test {
protected:
    // Cleared before and after, so neither an earlier test nor a later suite in the same process
    // sees a rate learned elsewhere.
    void SetUp() override { ChartFramePacer::forgetFirstBarsRenders(); }
    void TearDown() override { ChartFramePacer::forgetFirstBarsRenders(); }
};

namespace {

ChartPerfCounters framePacerCosts(double frameMs, double spreadMs, double fullMs, double recordingMs,
                                  double recordingSpreadMs)
{
    // Counters not named here keep their defaults.
    ChartPerfCounters perf;
    perf.expectedFrameMs = frameMs;
    perf.frameSpreadMs = spreadMs;
    perf.expectedFullRenderMs = fullMs;
    perf.expectedRecordingFrameMs = recordingMs;
    perf.recordingFrameSpreadMs = recordingSpreadMs;
    return perf;
}

} // namespace

// The process's first renders with bars: up at once, down over a few renders; a render that
// drew nothing or took no time teaches nothing, and the rate never goes negative or infinite.
TEST_F(ChartFramePacerTest, FirstBarsRateRisesAtOnceFallsSlowlyAndIgnoresRendersThatTeachNothing)
{
    EXPECT_DOUBLE_EQ(ChartFramePacer::firstBarsMsPerMegapixel(), 0.0) << "nothing rendered yet";
    struct Step {
        const char* name;
        double megapixels;
        double ms;
        double rateAfter;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows build on each other, each starting from the rate the one above left. 8 ms over 2
    // megapixels gives 4; 10 over 1 raises it to 10; then 2 lowers it by a quarter of the gap, 10
    // - (10 - 2) / 4 = 8. In the last row both inputs are finite and positive, yet their quotient
    // overflows to infinity, so the quotient has to be checked as well.
    const std::vector<Step> steps = {
        {"the first render sets the rate", 2.0, 8.0, 4.0},
        {"a dearer one raises it at once", 1.0, 10.0, 10.0},
        {"a cheaper one lowers it by a quarter", 1.0, 2.0, 8.0},
        {"no pixels", 0.0, 5.0, 8.0},
        {"negative size", -1.0, 5.0, 8.0},
        {"no time", 1.0, 0.0, 8.0},
        {"negative time", 1.0, -3.0, 8.0},
        {"time not a number", 1.0, nan, 8.0},
        {"endless time", 1.0, inf, 8.0},
        {"too few pixels to divide by", 1e-320, 1e300, 8.0},
    };
    for (const Step& s : steps) {
        ChartFramePacer::noteFirstBarsRender(s.megapixels, s.ms);
        EXPECT_DOUBLE_EQ(ChartFramePacer::firstBarsMsPerMegapixel(), s.rateAfter) << s.name;
    }
    ChartFramePacer::forgetFirstBarsRenders();
    EXPECT_DOUBLE_EQ(ChartFramePacer::firstBarsMsPerMegapixel(), 0.0);
}

TEST_F(ChartFramePacerTest, FirstBarsEstimateClaimsTheWholeBudgetUntilARenderWasMeasuredThenScalesWithSize)
{
    // With no rate learned, the size does not matter and the estimate is the full paint budget.
    EXPECT_DOUBLE_EQ(ChartFramePacer::firstBarsRenderEstimateMs(3.0), PaintPacer::kBudgetMs);
    ChartFramePacer::noteFirstBarsRender(2.0, 6.0); // 3 ms per megapixel
    EXPECT_DOUBLE_EQ(ChartFramePacer::firstBarsRenderEstimateMs(4.0), 12.0);
    // 0.1 megapixels at 3 ms each would be 0.3 ms, below the floor, so the floor is returned.
    EXPECT_DOUBLE_EQ(ChartFramePacer::firstBarsRenderEstimateMs(0.1), ChartFramePacer::kFirstRecordingFrameMs)
        << "a small chart still claims a first recording";
}

// What the next frame claims, for each thing it will have to do.
TEST_F(ChartFramePacerTest, NextFrameClaimsWhatItWillDo)
{
    // At 7 ms per megapixel, the 2 megapixels in the table below make a first render of 14 ms.
    ChartFramePacer::noteFirstBarsRender(1.0, 7.0);
    struct Case {
        const char* name;
        ChartPerfCounters perf;
        ChartFrameOutlook next;
        double expectedMs;
        double fullMs;
    };
    const ChartPerfCounters learnt = framePacerCosts(1.0, 0.5, 20.0, 3.0, 1.0);
    const ChartPerfCounters fresh = framePacerCosts(0.0, 0.0, 0.0, 0.0, 0.0);
    // The outlook's flags say, in order: the scene must render whole, a recording is due, the bars
    // were rendered before, there is something to render; the megapixels follow. Usual and
    // recording frames claim mean plus spread, 1 + 0.5 = 1.5 and 3 + 1 = 4. A whole render claims
    // its own cost unless the usual frame is dearer, as 30 + 2 = 32 against 20. Counters at zero
    // count as not measured, so the fresh chart falls back to the 14 ms of the learned rate.
    const std::vector<Case> cases = {
        {"a live frame: the mean and its spread", learnt, {false, false, true, true, 2.0}, 1.5, 20.0},
        {"a moved scene renders whole", learnt, {true, false, true, true, 2.0}, 20.0, 20.0},
        {"a recording, not a whole render", learnt, {false, true, true, true, 2.0}, 4.0, 20.0},
        {"a first recording claims a token", fresh, {false, true, true, true, 2.0}, 2.0, 14.0},
        {"bars never rendered: a first render of its size", learnt, {false, false, false, true, 2.0}, 14.0, 14.0},
        {"nothing to render claims its frames alone", learnt, {true, false, false, false, 2.0}, 1.5, 0.0},
        {"a dear usual frame outweighs the whole render", framePacerCosts(30.0, 2.0, 20.0, 3.0, 1.0),
         {true, true, true, true, 2.0}, 32.0, 20.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ChartFramePacer::expectedNextFrameMs(c.perf, c.next), c.expectedMs) << c.name;
        EXPECT_DOUBLE_EQ(ChartFramePacer::fullRenderEstimateMs(c.perf, c.next), c.fullMs) << c.name;
    }
}
