/*
 * Checks the chip that folds two flags, following the price and keeping it centred, into three
 * modes, and the order in which presses step through them.
 */
#include "dom/DomFollowChip.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(DomFollowChip, APressStepsLockFollowCenterAndBackToLock)
{
    struct Case {
        const char* name;
        bool followPrice;
        bool keepCentered;
        DomFollowChip::Mode expected;
    };
    const Case cases[] = {
        {"LOCK goes to FOLLOW", false, false, DomFollowChip::Follow},
        {"FOLLOW goes to CENTER", true, false, DomFollowChip::Center},
        {"CENTER goes back to LOCK", true, true, DomFollowChip::Lock},
        {"a kept centre without following is LOCK, so FOLLOW is next", false, true, DomFollowChip::Follow},
    };
    for (const Case& c : cases) {
        const DomFollowChip next = DomFollowChip(c.followPrice, c.keepCentered).next();
        EXPECT_EQ(next.mode(), c.expected) << c.name;
        // The flags must agree with the mode: following is on in both Follow and Center, centring
        // in Center alone.
        EXPECT_EQ(next.followPrice(), c.expected != DomFollowChip::Lock) << c.name;
        EXPECT_EQ(next.keepCentered(), c.expected == DomFollowChip::Center) << c.name;
    }
}

TEST(DomFollowChip, AKeptCentreWithoutFollowingReadsAsLock)
{
    const DomFollowChip chip(false, true);
    EXPECT_EQ(chip.mode(), DomFollowChip::Lock);
    // The flag was passed as true but reads back false, so callers never see centring without
    // following.
    EXPECT_FALSE(chip.keepCentered());
}

} // namespace
} // namespace veltrane
