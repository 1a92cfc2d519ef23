/*
 * Checks the conversion of a trade's best and worst dollar excursions into chart prices, and that
 * outputs stay untouched when an input makes this impossible.
 */
#include "journal/TradeExcursions.h"

#include <limits>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(TradeExcursionsTest, DollarsBecomePricesOnTheTradesSideAndNothingIsInventedOtherwise)
{
    struct Case {
        const char* name;
        double entry, mfe, mae, qty, pointValue;
        bool isLong;
        bool placed;
        double mfePrice, maePrice;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Dollars are divided by quantity times point value: 200 / (2 * 10) = 10 above an entry of 100
    // gives 110, and -100 gives 95. A short mirrors both, to 90 and 105. A zero best move lands on
    // the entry.
    const Case cases[] = {
        {"long", 100, 200, -100, 2, 10, true, true, 110, 95},
        {"short", 100, 200, -100, 2, 10, false, true, 90, 105},
        {"nothing captured", 100, 0, 0, 2, 10, true, false, -1, -1},
        {"only an adverse move", 100, 0, -40, 2, 10, true, true, 100, 98},
        {"no entry", 0, 200, -100, 2, 10, true, false, -1, -1},
        {"no quantity", 100, 200, -100, 0, 10, true, false, -1, -1},
        {"no point value", 100, 200, -100, 2, 0, true, false, -1, -1},
        {"unreadable excursion", 100, nan, -100, 2, 10, true, false, -1, -1},
    };
    for (const Case& c : cases) {
        // The -1 marks an output that was never written.
        double mfePrice = -1;
        double maePrice = -1;
        EXPECT_EQ(excursionPrices(c.entry, c.mfe, c.mae, c.qty, c.pointValue, c.isLong, &mfePrice, &maePrice), c.placed)
            << c.name;
        EXPECT_DOUBLE_EQ(mfePrice, c.mfePrice) << c.name;
        EXPECT_DOUBLE_EQ(maePrice, c.maePrice) << c.name;
    }
}

} // namespace
} // namespace veltrane
