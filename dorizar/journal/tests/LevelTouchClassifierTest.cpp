/*
 * Feeds short series of timed prices to the touch classifier and checks which visits to a level it
 * reports, and with what figures. Most tests describe a level and its prices in a table, run them
 * through a fresh classifier and compare the rows its callback delivered. The others feed prices
 * one at a time to look at the classifier's state between them, since it remembers the approach,
 * the running visit and an earlier break. No store, server or clock is involved.
 */
#include "journal/LevelTouchClassifier.h"

#include "journal/LevelTouchEngine.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace veltrane {
namespace {

// Four of these ticks make one point, so 5301 lies four ticks above a level at 5300.
constexpr double kEsTick = 0.25;

// The base for the other shapes too: zone and trendline start from it and replace the kind.
LevelObject horizontalAt(double price)
{
    LevelObject level;
    level.id = 1;
    level.symbol = QStringLiteral("ES");
    level.kind = LevelObject::kPlainLevel;
    level.price1 = price;
    return level;
}

// The two edges may come in either order; the cases use both (5290, 5300) and (5300, 5290).
LevelObject zone(double a, double b)
{
    LevelObject level = horizontalAt(a);
    level.kind = LevelObject::kZone;
    level.price2 = b;
    return level;
}

// Each anchor is a time and a price, and the line between them gives the level's price at a given
// moment.
LevelObject trendline(int64_t t1, double p1, int64_t t2, double p2)
{
    LevelObject level = horizontalAt(p1);
    level.kind = LevelObject::kTrend;
    level.t1_ms = t1;
    level.price2 = p2;
    level.t2_ms = t2;
    return level;
}

using Prints = std::vector<std::pair<int64_t, double>>;

// Prints 1000, 1100, ... apart, as the cases give only prices.
Prints spaced(std::initializer_list<double> prices)
{
    // The first price is stamped 1000 and the second 1100, which the expected times in the row
    // test depend on.
    Prints prints;
    int64_t ms = 1000;
    for (const double price : prices) {
        prints.emplace_back(ms, price);
        ms += 100;
    }
    return prints;
}

std::vector<LevelTouchRow> classify(const LevelObject& level, const Prints& prints)
{
    // A new classifier for each series, so that no break or visit carries over from another case.
    // A row is delivered while the print that ends the visit is being fed, so a visit still open
    // at the last print leaves none.
    LevelTouchClassifier classifier(level, kEsTick);
    std::vector<LevelTouchRow> rows;
    for (const auto& [ms, price] : prints)
        classifier.feed(ms, price, int32_t(LevelTouchSource::Live), [&rows](const LevelTouchRow& row) {
            rows.push_back(row);
        });
    return rows;
}

std::vector<LevelTouchKind> kindsOf(const std::vector<LevelTouchRow>& rows)
{
    std::vector<LevelTouchKind> kinds;
    for (const LevelTouchRow& row : rows)
        kinds.push_back(LevelTouchKind(row.kind));
    return kinds;
}

TEST(LevelTouchClassifierTest, VisitsEndAsTheirKind)
{
    using K = LevelTouchKind;
    struct Case {
        const char* name;
        LevelObject level;
        Prints prints;
        std::vector<K> kinds;
    };
    const LevelObject at5300 = horizontalAt(5300);
    // Leaving on the side it came from is a respected visit if the price turned at least four
    // ticks, otherwise a touch: from 5299.75 to 5301 is five ticks, from 5300 to 5300.75 only
    // three. Leaving on the far side is a break, and so is a jump across without a print at the
    // level. A visit after a break is a retest.
    const Case cases[] = {
        {"respected from above", at5300, spaced({5302, 5300.25, 5299.75, 5301}), {K::Respected}},
        {"broken from above", at5300, spaced({5302, 5300.25, 5299}), {K::Broken}},
        {"touch under four ticks", at5300, spaced({5302, 5300.25, 5300, 5300.75}), {K::Touch}},
        {"never in the band", at5300, spaced({5302, 5301, 5302}), {}},
        {"break then retest from below", at5300, spaced({5302, 5300.25, 5299, 5298, 5300.25, 5298.5}),
         {K::Broken, K::Retest}},
        {"gap through downward", at5300, spaced({5302, 5298}), {K::Broken}},
        {"gap through upward", at5300, spaced({5298, 5302}), {K::Broken}},
        {"a second gap through is a retest", at5300, spaced({5302, 5298, 5302}), {K::Broken, K::Retest}},
        {"no gap when the jump stays above", at5300, spaced({5302, 5301}), {}},
        {"respected from below", at5300, spaced({5298, 5299.75, 5300.25, 5299}), {K::Respected}},
        {"broken from below", at5300, spaced({5298, 5299.75, 5301}), {K::Broken}},
        {"touch from below", at5300, spaced({5298, 5299.75, 5300, 5299.25}), {K::Touch}},
        {"zone respected from above", zone(5290, 5300), spaced({5302, 5299, 5297, 5301}), {K::Respected}},
        {"zone broken from above", zone(5300, 5290), spaced({5302, 5299, 5289}), {K::Broken}},
        {"zone respected from below", zone(5290, 5300), spaced({5288, 5291, 5293, 5289}), {K::Respected}},
        {"first print in the band only remembers", at5300, spaced({5300, 5302}), {}},
        {"prices of 0, below and not numbers change nothing", at5300,
         spaced({5302, 0, -1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                 5300.25, 5299.75, 5301}),
         {K::Respected}},
        {"drawings that are not prices never touch", [] {
             // Both prices sit on the level and the prints are those of a break, so the kind alone
             // keeps this drawing from reporting one.
             LevelObject box = horizontalAt(5300);
             box.kind = LevelObject::kBox;
             box.price2 = 5300;
             return box;
         }(), spaced({5302, 5300.25, 5299}), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindsOf(classify(c.level, c.prints)), c.kinds) << c.name;
}

TEST(LevelTouchClassifierTest, ARowCarriesItsReactionPenetrationAndTimeAtTheLevel)
{
    struct Case {
        const char* name;
        LevelObject level;
        Prints prints;
        double reaction;
        double mfe;
        int64_t timeAtLevel;
        int64_t tsMs;
        double price;
    };
    // Reaction runs from the deepest price to the exit: 5297 to 5301 is 16 ticks. mfeTicks runs
    // from the entry to the deepest price: 5300.25 to 5299 is 5. A jump has no entry, so it counts
    // from the level, 5300 to 5298, which is 8, with no time spent there. Time and price of a row
    // are those of the print that ended the visit.
    const Case cases[] = {
        {"respected", horizontalAt(5300), spaced({5302, 5300.25, 5299.75, 5301}), 5, 2, 200, 1300, 5301},
        {"broken", horizontalAt(5300), spaced({5302, 5300.25, 5299}), 0, 5, 100, 1200, 5299},
        {"gap through: beyond the far price", horizontalAt(5300), spaced({5302, 5298}), 0, 8, 0, 1100, 5298},
        {"zone: reaction from the deepest point", zone(5290, 5300), spaced({5302, 5299, 5297, 5301}), 16, 8, 200,
         1300, 5301},
    };
    for (const Case& c : cases) {
        const std::vector<LevelTouchRow> rows = classify(c.level, c.prints);
        // Has to stop the test when no row came, since rows[0] is read below.
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(rows[0].reactionTicks, c.reaction) << c.name;
        EXPECT_DOUBLE_EQ(rows[0].mfeTicks, c.mfe) << c.name;
        EXPECT_EQ(rows[0].timeAtLevelMs, c.timeAtLevel) << c.name;
        EXPECT_EQ(rows[0].tsMs, c.tsMs) << c.name;
        EXPECT_DOUBLE_EQ(rows[0].price, c.price) << c.name;
        EXPECT_EQ(rows[0].source, int32_t(LevelTouchSource::Live)) << c.name;
    }
}

TEST(LevelTouchClassifierTest, ATrendlineIsPricedAtThePrintAndOnlyNearItsAnchors)
{
    // The line rises ten points in ten seconds, so at 15000 it stands at 5305. The prints then
    // come from eight ticks above, enter one tick above, dip one tick below and leave upwards.
    const LevelObject line = trendline(10'000, 5300, 20'000, 5310);
    const Prints near = {{15000, 5307}, {15001, 5305.25}, {15002, 5304.75}, {15003, 5306.5}};
    const std::vector<LevelTouchRow> rows = classify(line, near);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(LevelTouchKind(rows[0].kind), LevelTouchKind::Respected);

    constexpr int64_t kYear = 365LL * 86'400'000;
    // The same prices a year on, far past the second anchor, must give nothing.
    Prints later;
    for (const auto& [ms, price] : near)
        later.emplace_back(ms + kYear, price);
    EXPECT_TRUE(classify(line, later).empty());
}

TEST(LevelTouchClassifierTest, ATrendlineLeavingItsMarginMidVisitDropsTheVisit)
{
    // Both anchors have the same price, so the line stays at 5300 and time is the only thing that
    // changes across the edge.
    const LevelObject line = trendline(10'000, 5300, 20'000, 5300);
    const int64_t edge = 20'000 + LevelTouchClassifier::kTrendMarginMs;
    LevelTouchClassifier classifier(line, kEsTick);
    std::vector<LevelTouchRow> rows;
    const auto keep = [&rows](const LevelTouchRow& row) { rows.push_back(row); };
    classifier.feed(edge - 2, 5302, 0, keep);
    classifier.feed(edge - 1, 5300.25, 0, keep);
    ASSERT_EQ(classifier.touchState, LevelTouchClassifier::Touching);
    // This print is still at the line's price but past the margin. With the next one at 5301 it
    // would have completed a respected visit, so an empty result shows that the visit was dropped
    // and not just paused.
    classifier.feed(edge + 1, 5299.75, 0, keep);
    EXPECT_EQ(classifier.touchState, LevelTouchClassifier::Outside);
    EXPECT_DOUBLE_EQ(classifier.entryPrice, 0);
    classifier.feed(edge + 2, 5301, 0, keep);
    EXPECT_TRUE(rows.empty());
}

TEST(LevelTouchClassifierTest, AbandoningKeepsABrokenLevelBroken)
{
    LevelTouchClassifier classifier(horizontalAt(5300), kEsTick);
    const auto ignore = [](const LevelTouchRow&) {};
    // The jump from 5302 to 5298 breaks the level and 5300.25 returns to it, so the running visit
    // is a retest. The equal times do not hinder the change of state.
    for (const double price : {5302.0, 5298.0, 5300.25})
        classifier.feed(1000, price, 0, ignore);
    ASSERT_EQ(classifier.touchState, LevelTouchClassifier::Touching);
    EXPECT_TRUE(classifier.isRetest);
    classifier.abandonTouch();
    EXPECT_EQ(classifier.touchState, LevelTouchClassifier::Outside);
    EXPECT_FALSE(classifier.isRetest);

    // Here no visit is running, only the break has happened, and abandoning must not erase that
    // memory.
    LevelTouchClassifier broken(horizontalAt(5300), kEsTick);
    broken.feed(1000, 5302, 0, ignore);
    broken.feed(1100, 5298, 0, ignore);
    broken.abandonTouch();
    EXPECT_EQ(broken.touchState, LevelTouchClassifier::PastBreak);
}

TEST(LevelTouchClassifierTest, AnUnusableTickSizeFallsBackToOneCent)
{
    // NaN is listed separately because it compares false with everything, so a test for zero or
    // less would let it through.
    for (const double tick : {0.0, -0.25, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_DOUBLE_EQ(LevelTouchClassifier(horizontalAt(10), tick).tickSize, LevelTouchClassifier::kDefaultTick);
}

TEST(LevelTouchClassifierTest, HistoricalTicksAreAppendedAsBackfillRows)
{
    LevelTouchClassifier classifier(horizontalAt(5300), kEsTick);
    // classifyHistoricalTick appends to the caller's list and is given no source, so marking the
    // rows as backfill is its own doing.
    QList<LevelTouchRow> rows;
    for (const auto& [ms, price] : spaced({5302, 5300.25, 5299.75, 5301}))
        LevelTouchEngine::classifyHistoricalTick(classifier, ms, price, rows);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].source, int32_t(LevelTouchSource::Backfill));
    EXPECT_EQ(LevelTouchKind(rows[0].kind), LevelTouchKind::Respected);
}

} // namespace
} // namespace veltrane
