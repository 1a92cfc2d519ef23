// The multi-window profile's sums: each print in every window at least as long as its age,
// summed again only after 300 ms or with a new row step.
#include "dom/DomMtfWindows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// Milliseconds, and large enough that a print 40 minutes old, 2,400,000 earlier, still has a
// positive time.
constexpr int64_t kMtfNow = 10'000'000;
constexpr int64_t kMtfMinute = 60'000;

int64_t mtfKey(double price, double step)
{
    // The row's number at this step: 4500.25 at 0.25 is 18001. Rounding rather than truncating
    // keeps a quotient just below a whole number on its row.
    return std::llround(price / step);
}

TEST(DomMtfWindowsTest, APrintCountsInEveryWindowAtLeastAsLongAsItsAge)
{
    const std::deque<DomMtfPrint> prints{
        {4500.00, 1, kMtfNow - 1 * kMtfMinute},  {4500.25, 2, kMtfNow - 4 * kMtfMinute},
        {4500.50, 4, kMtfNow - 10 * kMtfMinute}, {4500.75, 8, kMtfNow - 20 * kMtfMinute},
        {4500.00, 16, kMtfNow - 40 * kMtfMinute}, {4500.00, 32, kMtfNow - 2 * kMtfMinute},
    };
    DomMtfWindows windows;
    windows.rebuild(prints, kMtfNow, 0.25);
    struct Case {
        double price;
        std::array<double, DomMtfWindows::kWindows> volume; // 2, 5, 15, 30 minutes
    };
    // 4500.00 gets 1 + 32 = 33 in every window; the 32 is exactly 2 minutes old, so a window
    // includes its own limit.
    const Case cases[] = {
        {4500.00, {33, 33, 33, 33}}, // the print of 40 minutes ago is in none
        {4500.25, {0, 2, 2, 2}},
        {4500.50, {0, 0, 4, 4}},
        {4500.75, {0, 0, 0, 8}},
    };
    for (const Case& c : cases)
        for (int w = 0; w < DomMtfWindows::kWindows; ++w)
            EXPECT_EQ(windows.volume()[size_t(w)].value(mtfKey(c.price, 0.25)), c.volume[size_t(w)])
                << c.price << ", window " << w;
}

TEST(DomMtfWindowsTest, SumsAgainOnlyAfter300MsOrWithANewStep)
{
    std::deque<DomMtfPrint> prints{{4500.00, 5, kMtfNow}};
    DomMtfWindows windows;
    windows.rebuild(prints, kMtfNow, 0.25);
    prints.push_back({4500.00, 7, kMtfNow + 100});

    // Exactly 300 ms after the last sum is still too soon; at 301 the second print is added, 5 + 7
    // = 12.
    windows.rebuild(prints, kMtfNow + 300, 0.25);
    EXPECT_EQ(windows.volume()[0].value(mtfKey(4500, 0.25)), 5) << "too soon";
    windows.rebuild(prints, kMtfNow + 301, 0.25);
    EXPECT_EQ(windows.volume()[0].value(mtfKey(4500, 0.25)), 12);

    prints.push_back({4500.00, 1, kMtfNow + 350});
    // Just 99 ms have passed since the last sum, so the new step alone brings the third print in:
    // 5 + 7 + 1 = 13.
    windows.rebuild(prints, kMtfNow + 400, 0.5);
    EXPECT_EQ(windows.volume()[0].value(mtfKey(4500, 0.5)), 13) << "a new step sums at once";
    // 4500 has key 18000 at the old step and 9000 at the new one; an old key left behind would
    // stand for a price of 9000.
    EXPECT_FALSE(windows.volume()[0].contains(mtfKey(4500, 0.25))) << "the old step's keys are gone";
}

} // namespace
} // namespace veltrane
