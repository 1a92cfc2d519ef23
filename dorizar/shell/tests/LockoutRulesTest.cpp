// The one rule by which the lockout lets a working order move, on either side of the market.

#include "shell/LockoutRules.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace veltrane {
namespace {

TEST(LockoutRulesTest, AMoveLowersRiskOnlyByTighteningAProtectiveStopOrShrinking)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int net;
        WorkingTerms before;
        double price;  // where the move takes it
        qint64 qty;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"a long's sell stop up", 2, {false, true, 4990, 2}, 4995, 2, true},
        {"a long's sell stop down", 2, {false, true, 4990, 2}, 4985, 2, false},
        {"a short's buy stop down", -2, {true, true, 5010, 2}, 5005, 2, true},
        {"a short's buy stop up", -2, {true, true, 5010, 2}, 5015, 2, false},
        {"a stop that would add to the position is an entry", 0, {false, true, 4990, 2}, 4995, 2, false},
        {"a target is no stop", 2, {false, false, 5010, 2}, 5005, 2, false},
        {"fewer contracts at the same price", 0, {true, false, 4990, 3}, 4990, 1, true},
        {"more contracts", 2, {false, true, 4990, 2}, 4995, 3, false},
        {"nothing left", 2, {false, true, 4990, 2}, 4990, 0, false},
        {"no change", 2, {false, true, 4990, 2}, 4990, 2, false},
        {"an unreadable price", 2, {false, true, 4990, 2}, nan, 2, false},
    };
    for (const Case& c : cases) {
        WorkingTerms after = c.before;
        after.price = c.price;
        after.qty = c.qty;
        EXPECT_EQ(lockoutAllowsMove(c.net, c.before, after), c.allowed) << c.name;
    }
}

} // namespace
} // namespace veltrane
