// The ladder's frame cost on its own: the running means it learns and the claim it makes.
#include "dom/DomFrameCost.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace veltrane {
namespace {

struct DomFrameCostCase {
    const char* name;
    std::vector<double> framesMs;
    double meanMs;
    double spreadMs;
};

TEST(DomFrameCostTest, LearnsTheMeanAndTheSpreadOfItsFrames)
{
    const std::vector<DomFrameCostCase> cases = {
        {"nothing painted yet", {}, 0, 0},
        // The first frame is the mean alone: nothing to stray from yet.
        {"one frame", {8.0}, 8.0, 0},
        {"steady", {2.0, 2.0, 2.0}, 2.0, 0},
        // 4 strays 2 from 2 (spread 2, the first stray alone), the mean moves a quarter of it.
        {"one slower frame", {2.0, 4.0}, 2.5, 2.0},
        // Then 2 strays 0.5 from 2.5: a quarter of the way from 2 to 0.5.
        {"back to the usual", {2.0, 4.0, 2.0}, 2.375, 1.625},
        {"an impossible time is not learnt", {2.0, -1.0, std::numeric_limits<double>::quiet_NaN()}, 2.0, 0},
    };
    for (const DomFrameCostCase& c : cases) {
        DomFrameCost cost;
        for (const double ms : c.framesMs)
            cost.note(ms);
        EXPECT_DOUBLE_EQ(cost.meanMs(), c.meanMs) << c.name;
        EXPECT_DOUBLE_EQ(cost.spreadMs(), c.spreadMs) << c.name;
        EXPECT_DOUBLE_EQ(cost.claimMs(), c.meanMs + c.spreadMs) << c.name;
    }
}

} // namespace
} // namespace veltrane
