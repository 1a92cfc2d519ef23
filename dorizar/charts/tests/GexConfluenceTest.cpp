// What agrees with a gamma level: the nearest profile node within the tolerance and the
// largest shelf of resting size, and which resting sizes count as shelves.
#include "charts/GexConfluence.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

QList<RestingLevel> restingSizes(std::initializer_list<uint32_t> sizes)
{
    QList<RestingLevel> levels;
    double price = 7800;
    // The price is raised before it is used, so the first level sits at 7800.25 and the one at
    // index i at 7800.25 + i x 0.25. Quarters are exact in a double, which lets the tests compare
    // prices for equality.
    for (const uint32_t size : sizes)
        levels.append(RestingLevel{price += 0.25, size});
    return levels;
}

TEST(GexConfluenceTest, CountsTheNearestNodeAndTheLargestShelfWithinTheTolerance)
{
    // The count starts at 1 for the level itself, then gains one for a node and one for a shelf.
    // From 7862.25 with a tolerance of 1, the 1240 shelf beats the closer 900 because size
    // decides, and the 5000 at 7870 is 7.75 away and drops out. A price or tolerance of 0 leaves
    // the count at 1, even with the POC exactly on the level.
    const QList<RestingLevel> shelves{{7862.5, 900}, {7862.75, 1240}, {7870, 5000}};
    const struct {
        const char* name;
        double price, tolerance, poc, vah, val;
        QList<RestingLevel> shelves;
        int count;
        const char* description;
    } cases[] = {
        {"the level stands alone", 7862.25, 1, 7700, 7780, 7650, {}, 1, ""},
        {"a VAH within the tolerance", 7862.25, 1, 7700, 7861.5, 7650, {}, 2, "VAH"},
        {"only the nearest node counts", 7862.25, 1, 7862, 7861.5, 7650, {}, 2, "POC"},
        {"node and the largest near shelf", 7862.25, 1, 7700, 7861.5, 7650, shelves, 3, "VAH, 1240 resting"},
        {"a shelf beyond the tolerance", 7862.25, 1, 0, 0, 0, {{7870, 5000}}, 1, ""},
        {"equal distance: VAL beats POC", 7862.25, 1, 7863.25, 0, 7861.25, {}, 2, "VAL"},
        {"equal distance: VAH beats POC", 7862.25, 1, 7863.25, 7861.25, 0, {}, 2, "VAH"},
        {"a node exactly at the tolerance", 7862.25, 1, 7863.25, 0, 0, {}, 2, "POC"},
        {"no price", 0, 1, 7700, 7780, 7650, shelves, 1, ""},
        {"no tolerance", 7862.25, 0, 7862.25, 0, 0, shelves, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GexConfluence got = gexConfluence(c.price, c.tolerance, c.poc, c.vah, c.val, c.shelves);
        EXPECT_EQ(got.count, c.count);
        EXPECT_EQ(got.description, QString::fromLatin1(c.description));
    }
}

TEST(GexConfluenceTest, ShelvesStandWellAboveTheMedianAndTheNinetiethPercentile)
{
    QList<RestingLevel> twentyTwo;
    for (int i = 0; i < 20; ++i)
        twentyTwo.append(RestingLevel{7800 + i * 0.25, 100});
    // The outsized level goes into the middle of the list, out of price order, so a selection that
    // relied on sorted input would show. The 250 appended next stays under the threshold of 300.
    twentyTwo.insert(5, RestingLevel{7700, 1500});
    twentyTwo.append(RestingLevel{7900, 250});
    // A shelf must reach the larger of three times the median and the 90th percentile, and
    // equality is enough: 100 passes a threshold of 100, and 3 passes 3. Fewer than eight levels
    // select nothing, however large one of them is.
    const struct {
        const char* name;
        QList<RestingLevel> levels;
        QList<double> shelfPrices;
    } cases[] = {
        // Median 100, so 3 x 100 = 300 beats the 90th percentile (100).
        {"one outsized level among twenty-two", twentyTwo, {7700}},
        {"two levels are too few", restingSizes({10, 5000}), {}},
        {"seven levels are too few", restingSizes({1, 1, 1, 1, 1, 1, 900}), {}},
        {"eight even levels: none three times the median", restingSizes({10, 10, 10, 10, 10, 10, 10, 10}), {}},
        // Median 1 (index 4), 90th percentile 100 (index 7): 100 stands.
        {"the percentile sets the bar", restingSizes({1, 1, 1, 1, 1, 1, 1, 100}), {7802}},
        // A median of 0 counts as 1: a threshold of 3.
        {"empty levels", restingSizes({0, 0, 0, 0, 0, 0, 3, 2}), {7801.75}},
        {"sizes near the top of the range", restingSizes({4000000000u, 1, 1, 1, 1, 1, 1, 1}), {7800.25}},
        // Twenty levels: the 90th percentile is the second largest, 800.
        {"input order kept",
         restingSizes({900, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 800, 1}), {7800.25, 7804.75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<double> prices;
        for (const RestingLevel& shelf : selectLargeRestingLevels(c.levels))
            prices.append(shelf.price);
        EXPECT_EQ(prices, c.shelfPrices);
    }
}

} // namespace
} // namespace veltrane
