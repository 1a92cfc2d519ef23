/*
 * Checks the figures the levels store works out from recorded touches: scorecards by kind and by
 * symbol, the spread of reactions, respect rates by age, and the pick of the best kind. Cases
 * write levels through level() and touches through touch() or touches(), then compare the answers
 * with sums small enough to do by hand. They share one store instance, which TearDown empties,
 * while ids and the touch clock belong to the fixture object and start afresh for each case.
 */
#include "journal/LevelsStore.h"

#include "LevelsStoreTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::touchAt;

constexpr int64_t kDay = 86'400'000;
constexpr int64_t kCreated = 1'700'000'000'000;

class LevelsStoreScorecardTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::levelsTestStore(); }
    void TearDown() override { store().clearAll(); }

    static LevelsStore& store() { return LevelsStore::instance(); }

    // Stored under a fixed creation time so ages are known.
    int64_t level(const QString& symbol, int32_t kind, int64_t createdMs = kCreated)
    {
        LevelObject object;
        // With an id of its own that is not stored yet, the level goes in under that id with the
        // creation time set below. The first one gets 501.
        object.id = ++nextId;
        object.symbol = symbol;
        object.kind = kind;
        object.price1 = 100;
        object.created_ms = createdMs;
        // A non-fatal check, since gtest's ASSERT macros need a function that returns void.
        EXPECT_EQ(store().upsert(object), object.id);
        return object.id;
    }
    void touch(int64_t id, LevelTouchKind kind, int64_t ms, double reaction = 0)
    {
        LevelTouchRow row = touchAt(ms, kind);
        row.reactionTicks = reaction;
        // The level must be stored first, as its symbol is read back here. A second touch of the
        // same time and kind is refused, and a failure ends this helper, not the calling test.
        ASSERT_TRUE(store().recordTouch(id, store().byId(id).symbol, row));
    }
    void touches(int64_t id, LevelTouchKind kind, int count)
    {
        for (int i = 0; i < count; ++i)
            touch(id, kind, kCreated + (++clock) * 1000);
    }

    int64_t nextId = 500;
    // Seconds after kCreated. It runs on over all levels and calls, so no two touches made by
    // touches() share a time.
    int64_t clock = 0;
};

TEST_F(LevelsStoreScorecardTest, AnEmptyStoreGradesNothing)
{
    EXPECT_TRUE(store().scorecardByKind().isEmpty());
    EXPECT_TRUE(store().scorecardBySymbol().isEmpty());
    const ReactionDistribution spread = store().reactionDistribution(QString(), -1);
    EXPECT_EQ(spread.upTo1 + spread.upTo2 + spread.upTo4 + spread.upTo8 + spread.upTo16 + spread.over16
                  + spread.zeroReaction,
              0);
    const QList<LevelDecayBand> bands = store().decayAnalysis(QString(), -1);
    ASSERT_EQ(bands.size(), 4);
    EXPECT_EQ(bands[0].label, QStringLiteral("<1d"));
    EXPECT_EQ(bands[3].label, QStringLiteral(">30d"));
    for (const LevelDecayBand& band : bands) {
        EXPECT_EQ(band.totalTouches, 0);
        // NaN tells a band without touches from one where every decision was a break, which has a
        // rate of 0.
        EXPECT_TRUE(std::isnan(band.respectRate));
    }
    EXPECT_EQ(store().bestArchetype(QString(), 5).kind, -1);
}

TEST_F(LevelsStoreScorecardTest, AKindGroupCountsItsLevelsTouchesAndRates)
{
    const int64_t es = level(QStringLiteral("ES"), 1);
    const int64_t nq = level(QStringLiteral("NQ"), 1);
    level(QStringLiteral("NQ"), 0); // untouched, another kind
    touches(es, LevelTouchKind::Respected, 4);
    touches(nq, LevelTouchKind::Respected, 3);
    touches(es, LevelTouchKind::Broken, 3);
    touches(nq, LevelTouchKind::Retest, 1);
    touches(nq, LevelTouchKind::Touch, 1);
    store().setBackfilledFrom(nq, kCreated - 5000);

    const QList<LevelScoreRow> rows = store().scorecardByKind();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].key, 0);
    EXPECT_EQ(rows[0].levelCount, 1);
    EXPECT_EQ(rows[0].totalTouches, 0) << "an untouched level counts as a level only";
    const LevelScoreRow& zones = rows[1];
    EXPECT_EQ(zones.key, 1);
    EXPECT_TRUE(zones.label.isEmpty());
    EXPECT_EQ(zones.levelCount, 2);
    EXPECT_EQ(zones.totalTouches, 12);
    EXPECT_EQ(zones.retestCount, 1);
    // Only respected and broken touches are decisions: 4 + 3 of 10 were respected. The retest and
    // the plain touch count in the total of 12 but not in the rates.
    EXPECT_DOUBLE_EQ(zones.respectRate, 70);
    EXPECT_DOUBLE_EQ(zones.breakRate, 30);
    // No backfill start was set for es, and its 0 must not pass for the earliest one.
    EXPECT_EQ(zones.earliestBackfillMs, kCreated - 5000);
    EXPECT_EQ(zones.lastTouchMs, kCreated + 12'000);
}

TEST_F(LevelsStoreScorecardTest, SymbolsComeMostTouchedFirstThenByCaseSensitiveName)
{
    // Three symbols tie on 4 touches, so the name decides: by character code, capitals come before
    // small letters and es ends last.
    for (const char* symbol : {"NQ", "es", "ES"})
        touches(level(QString::fromLatin1(symbol), 0), LevelTouchKind::Touch, 4);
    touches(level(QStringLiteral("CL"), 0), LevelTouchKind::Touch, 15);

    QStringList order;
    for (const LevelScoreRow& row : store().scorecardBySymbol()) {
        order.append(row.label);
        EXPECT_EQ(row.key, -1);
    }
    EXPECT_EQ(order, (QStringList{"CL", "ES", "NQ", "es"}));
}

TEST_F(LevelsStoreScorecardTest, ReactionsFallInTheFirstBandTheyFit)
{
    const int64_t id = level(QStringLiteral("ES"), 0);
    // Upper bounds belong to their band: 1 goes to upTo1, 3 to upTo4, 16 to upTo16 and 16.5 to
    // over16. Both -2 and 0 are counted in zeroReaction.
    const double reactions[] = {1, 16, 16.5, -2, 0, 3};
    int64_t ms = kCreated;
    for (const double reaction : reactions)
        touch(id, LevelTouchKind::Touch, ms += 1000, reaction);

    const ReactionDistribution spread = store().reactionDistribution(QStringLiteral("ES"), 0);
    EXPECT_EQ(spread.upTo1, 1);
    EXPECT_EQ(spread.upTo4, 1);
    EXPECT_EQ(spread.upTo16, 1);
    EXPECT_EQ(spread.over16, 1);
    EXPECT_EQ(spread.zeroReaction, 2);
    EXPECT_EQ(store().reactionDistribution(QStringLiteral("NQ"), -1).upTo1, 0);
    const LevelScoreRow row = store().scorecardByKind().value(0);
    EXPECT_DOUBLE_EQ(row.maxReactionTicks, 16.5);
}

TEST_F(LevelsStoreScorecardTest, NegativeReactionsNeitherLowerTheMaximumNorEnterTheMean)
{
    const int64_t id = level(QStringLiteral("ES"), 0);
    touch(id, LevelTouchKind::Touch, kCreated + 1000, -2);
    touch(id, LevelTouchKind::Touch, kCreated + 2000, 4);
    touch(id, LevelTouchKind::Touch, kCreated + 3000, 0);
    LevelScoreRow row = store().scorecardByKind().value(0);
    // Only the 4 enters the mean; with -2 and 0 in it the result would be 2 / 3.
    EXPECT_DOUBLE_EQ(row.avgReactionTicks, 4);
    store().clearAll();
    touch(level(QStringLiteral("ES"), 0), LevelTouchKind::Touch, kCreated + 1000, -2);
    row = store().scorecardByKind().value(0);
    EXPECT_DOUBLE_EQ(row.maxReactionTicks, 0);
}

TEST_F(LevelsStoreScorecardTest, TouchesAgeIntoBandsFromTheLevelsCreation)
{
    const int64_t id = level(QStringLiteral("ES"), 0);
    const int64_t undated = level(QStringLiteral("ES"), 0, 0);
    touch(id, LevelTouchKind::Respected, kCreated + kDay - 1);
    touch(id, LevelTouchKind::Broken, kCreated + kDay);
    touch(id, LevelTouchKind::Respected, kCreated + 40 * kDay);
    touch(id, LevelTouchKind::Respected, kCreated - 1000); // backfilled before the level was drawn
    touch(undated, LevelTouchKind::Respected, kCreated);

    const QList<LevelDecayBand> bands = store().decayAnalysis(QString(), -1);
    ASSERT_EQ(bands.size(), 4);
    EXPECT_EQ(bands[0].totalTouches, 1);
    EXPECT_DOUBLE_EQ(bands[0].respectRate, 100);
    EXPECT_EQ(bands[1].totalTouches, 1) << "exactly one day old";
    EXPECT_DOUBLE_EQ(bands[1].respectRate, 0);
    EXPECT_EQ(bands[2].totalTouches, 0);
    EXPECT_TRUE(std::isnan(bands[2].respectRate));
    EXPECT_EQ(bands[3].totalTouches, 1);
    EXPECT_EQ(bands[3].levelCount, 1);
    // Three ages enter the mean, 42 days less 1 ms in sum, so about 14 days. The touch before the
    // creation time and the one on the undated level are left out, as they are from the bands.
    const double days = ((kDay - 1) + kDay + 40 * kDay) / double(kDay) / 3;
    EXPECT_DOUBLE_EQ(store().scorecardByKind().value(0).avgAgeDaysAtTouch, days);
}

TEST_F(LevelsStoreScorecardTest, TheBestKindNeedsEnoughDecisionsAndBreaksTiesByThemThenByKind)
{
    struct Kind {
        int32_t kind;
        int respected;
        int broken;
    };
    struct Case {
        const char* name;
        std::vector<Kind> kinds;
        int floor;
        int32_t picked;
        int decisions;
    };
    // The floor sorts out kinds first, then the rate decides. In the first case kind 0 has 1 of 1
    // but is under 5, so kind 1 wins with 7 of 10.
    const Case cases[] = {
        {"one perfect decision is under the floor", {{0, 1, 0}, {1, 7, 3}}, 5, 1, 10},
        {"no kind reaches a floor of 100", {{0, 1, 0}, {1, 7, 3}}, 100, -1, 0},
        {"equal rates: more decisions", {{0, 7, 3}, {2, 14, 6}}, 5, 2, 20},
        {"equal rates and decisions: the lower kind", {{3, 7, 3}, {2, 7, 3}}, 5, 2, 10},
    };
    for (const Case& c : cases) {
        // TearDown runs only after the whole loop, so the previous case's levels have to go here.
        store().clearAll();
        for (const Kind& k : c.kinds) {
            const int64_t id = level(QStringLiteral("ES"), k.kind);
            touches(id, LevelTouchKind::Respected, k.respected);
            touches(id, LevelTouchKind::Broken, k.broken);
        }
        const LevelArchetypePick pick = store().bestArchetype(QString(), c.floor);
        EXPECT_EQ(pick.kind, c.picked) << c.name;
        EXPECT_EQ(pick.decisions, c.decisions) << c.name;
        EXPECT_EQ(store().bestArchetype(QStringLiteral("NQ"), c.floor).kind, -1) << c.name << ": another symbol";
    }
}

} // namespace
} // namespace veltrane
