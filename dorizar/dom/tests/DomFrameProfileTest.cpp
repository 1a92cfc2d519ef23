// The frame profile's summary: each timed section's mean and count, in section order.
#include "dom/DomPalette.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(DomFrameProfileTest, NothingTimedSaysNothing)
{
    EXPECT_TRUE(DomFrameProfile{}.summaryText().isEmpty());
}

TEST(DomFrameProfileTest, EachTimedSectionGivesItsMeanAndCountInSectionOrder)
{
    DomFrameProfile profile;
    profile.totalNs[ProfileTotal] = 9'000'000;
    profile.counts[ProfileTotal] = 3;
    profile.totalNs[ProfileBody] = 2'500'000;
    profile.counts[ProfileBody] = 2;
    profile.totalNs[ProfileRowLoop] = 123'456;
    profile.counts[ProfileRowLoop] = 1;
    EXPECT_EQ(profile.summaryText(), QStringLiteral("body=1.250ms/2 rowloop=0.123ms/1 TOTAL=3.000ms/3"));
}

} // namespace
} // namespace veltrane
