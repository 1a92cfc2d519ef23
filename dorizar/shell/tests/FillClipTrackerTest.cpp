// Cumulative order reports turned into single fills: the arithmetic between two reports,
// and the per-order memory that books each contract once however the reports arrive.

#include "shell/FillClipTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// The non-finite rows of both tables use these two. Such a report must book nothing, and in the
// tracker it must also leave the order's earlier total as it was.
constexpr double kFillNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFillInf = std::numeric_limits<double>::infinity();

TEST(MarginalFillTest, FillBetweenTwoReports)
{
    struct Case {
        const char* name;
        double previousQuantity, previousAverage, newQuantity, newAverage;
        bool fill;
        int quantity;
        double price;
    };
    // The price expected is that of the added units alone. Going from 2 at 5000 to 3 at
    // 5003.333333 means 15010 - 10000 = 10 points of value over 5000 for one unit, so 5010. By the
    // same sum, 2 at 5000 followed by 3 at 1000 gives 3000 - 10000 = -7000, which no fill can
    // have, so that report is refused.
    const Case cases[] = {
        {"first fill", 0, 0, 2, 5000, true, 2, 5000},
        {"the exact marginal price", 2, 5000, 3, 5003.333333333333, true, 1, 5010},
        {"an unchanged report", 3, 5003, 3, 5003, false, 0, 0},
        {"the same total", 2, 5000, 2, 5000, false, 0, 0},
        {"nothing filled", 0, 0, 0, 0, false, 0, 0},
        {"a report that went back", 3, 5000, 2, 5000, false, 0, 0},
        {"no average", 0, 0, 2, 0, false, 0, 0},
        {"a negative average", 0, 0, 2, -5, false, 0, 0},
        {"averages that imply a negative price", 2, 5000, 3, 1000, false, 0, 0},
        {"a rise below half a unit", 2, 5000, 2.4, 5000, true, 0, 5000},
        {"a half unit rounds away from zero", 2, 5000, 2.5, 5000, true, 1, 5000},
        {"no previous average: the new average", 2, 0, 3, 4990, true, 1, 4990},
        {"NaN quantity", 0, 0, kFillNaN, 5000, false, 0, 0},
        {"infinite quantity", 0, 0, kFillInf, 5000, false, 0, 0},
        {"NaN average", 0, 0, 2, kFillNaN, false, 0, 0},
        {"infinite average", 0, 0, 2, kFillInf, false, 0, 0},
        {"NaN previous quantity", kFillNaN, 5000, 2, 5000, false, 0, 0},
        {"infinite previous average", 1, kFillInf, 2, 5000, false, 0, 0},
        {"a quantity beyond int saturates", 0, 0, 1e300, 5, true, std::numeric_limits<int>::max(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int quantity = -1;
        double price = -1;
        // The returned flag and the rounded quantity are separate answers: a rise of 0.4 is a fill
        // of quantity 0, while a rise of 0.5 is a fill of quantity 1.
        EXPECT_EQ(marginalFill(c.previousQuantity, c.previousAverage, c.newQuantity, c.newAverage, &quantity, &price),
                  c.fill);
        // A refused report promises nothing about the two outputs, so they are compared only after
        // a fill.
        if (!c.fill)
            continue;
        EXPECT_EQ(quantity, c.quantity);
        EXPECT_NEAR(price, c.price, 1e-6);
    }
    EXPECT_TRUE(marginalFill(0, 0, 2, 5000, nullptr, nullptr)) << "the outputs are optional";
}

// One report and what it must book. The cumulative and average members describe the order's whole
// filled total so far, while quantity and price describe only the clip that update returns for
// this step.
struct FillReportStep {
    const char* name;
    const char* orderId;
    double cumulative;
    double average;
    int quantity;  // the fill the step books; 0: none
    double price;
};

// Runs the reports in order on one tracker and returns the quantity booked per order id.
void runFillReports(FillClipTracker& tracker, const std::vector<FillReportStep>& steps)
{
    // The steps share one tracker, so the order of the rows matters: a row's expected clip depends
    // on the earlier rows with the same id.
    for (const FillReportStep& step : steps) {
        SCOPED_TRACE(step.name);
        const FillClip clip = tracker.update(QString::fromLatin1(step.orderId), step.cumulative, step.average);
        EXPECT_EQ(clip.quantity, step.quantity);
        // A step that books nothing must return a price of exactly 0.0, whatever average its
        // report carried.
        if (step.quantity > 0)
            EXPECT_NEAR(clip.price, step.price, 1e-6);
        else
            EXPECT_EQ(clip.price, 0.0);
    }
}

// Sums the quantities the table expects, not what the tracker returned. The total speaks for the
// tracker only because runFillReports has compared them row by row first.
int bookedFor(const std::vector<FillReportStep>& steps, const char* orderId)
{
    int total = 0;
    for (const FillReportStep& step : steps)
        total += QLatin1String(step.orderId) == QLatin1String(orderId) ? step.quantity : 0;
    return total;
}

TEST(FillClipTrackerTest, EachContractIsBookedOnceHoweverTheReportsArrive)
{
    // ORD-1 goes from 2 at 5000 to 5 at 5006, so the 3 new units cost (25030 - 10000) / 3 = 5010;
    // the report of 1 in between must not lower the remembered 2, or units would be booked again.
    // ORD-7 shows that the rounded totals are compared: 0.5 gives 1, 1.0 still gives 1 and books
    // nothing, 1.5 gives 2 and books one more. Rounding the separate rises of 0.5 would book 3.
    const std::vector<FillReportStep> steps = {
        {"first partial", "ORD-1", 2, 5000, 2, 5000},
        {"re-polled: nothing twice", "ORD-1", 2, 5000, 0, 0},
        {"a report that went back", "ORD-1", 1, 5000, 0, 0},
        {"the next partial at its exact price", "ORD-1", 5, 5006, 3, 5010},
        {"another order is its own", "ORD-2", 4, 100, 4, 100},
        {"a later report of the first order first", "ORD-3", 5, 100, 5, 100},
        {"then the earlier one it covers", "ORD-3", 3, 100, 0, 0},
        {"overfill: past the order's size, booked once", "ORD-4", 4, 10, 4, 10},
        {"the broker's correction back down", "ORD-4", 3, 10, 0, 0},
        {"the overfill repeated", "ORD-4", 4, 10, 0, 0},
        {"NaN quantity", "ORD-5", kFillNaN, 100, 0, 0},
        {"infinite quantity", "ORD-5", kFillInf, 100, 0, 0},
        {"NaN average", "ORD-5", 2, kFillNaN, 0, 0},
        {"infinite average", "ORD-5", 2, kFillInf, 0, 0},
        {"the unreadable reports left the order at 0", "ORD-5", 2, 100, 2, 100},
        {"a rise below half a unit is kept back", "ORD-6", 0.3, 100, 0, 0},
        {"and counts once it reaches a unit", "ORD-6", 1, 100, 1, 100},
        {"half a unit rounds up to one", "ORD-7", 0.5, 100, 1, 100},
        {"the next half adds no unit to the total", "ORD-7", 1.0, 100, 0, 0},
        {"the third half does", "ORD-7", 1.5, 100, 1, 100},
        {"an empty id", "", 3, 5000, 0, 0},
    };
    FillClipTracker tracker;
    runFillReports(tracker, steps);
    EXPECT_EQ(bookedFor(steps, "ORD-1"), 5) << "the clips sum to the final filled quantity";
    EXPECT_EQ(bookedFor(steps, "ORD-3"), 5);
    EXPECT_EQ(bookedFor(steps, "ORD-4"), 4);
    EXPECT_EQ(bookedFor(steps, "ORD-7"), 2) << "the booked units follow the rounded total";
    // Seven ids are held, ORD-1 to ORD-7. The unreadable reports of ORD-5 and the small rise of
    // ORD-6 do not keep those orders out.
    EXPECT_EQ(tracker.size(), 7) << "an empty id is never held";
}

TEST(FillClipTrackerTest, ForgetDropsOnlyThatOrder)
{
    FillClipTracker tracker;
    EXPECT_EQ(tracker.update(QStringLiteral("ORD-1"), 0, 0).quantity, 0);
    EXPECT_EQ(tracker.size(), 1) << "an order seen once is held even when it added nothing";
    EXPECT_EQ(tracker.update(QStringLiteral("ORD-2"), 4, 100).quantity, 4);

    // Forgetting an id that is not held changes nothing.
    tracker.forget(QStringLiteral("nobody"));
    EXPECT_EQ(tracker.size(), 2);
    tracker.forget(QStringLiteral("ORD-1"));
    EXPECT_EQ(tracker.size(), 1);
    tracker.forget(QStringLiteral("ORD-2"));
    EXPECT_EQ(tracker.size(), 0);
    // Forgetting an order that may still be reported books its whole total again, here the same 4
    // units.
    EXPECT_EQ(tracker.update(QStringLiteral("ORD-2"), 4, 100).quantity, 4) << "a forgotten order starts again at 0";
}

TEST(FillClipTrackerTest, ACopyGoesItsOwnWay)
{
    FillClipTracker original;
    original.update(QStringLiteral("ORD-1"), 2, 5000);
    FillClipTracker copy = original;
    // Both trackers start from the same 2 units. If they shared their memory, the copy's report of
    // 3 would leave the original nothing to book on the next line.
    EXPECT_EQ(copy.update(QStringLiteral("ORD-1"), 3, 5000).quantity, 1);
    EXPECT_EQ(original.update(QStringLiteral("ORD-1"), 3, 5000).quantity, 1) << "the copy's report is its own";
}

} // namespace
} // namespace veltrane
