/*
 * Feeds hand-written price sequences to the process-wide touch engine and checks what it stores,
 * which signals fire and what its classifiers hold. The fixture stores one ES level at 5300 and
 * hands the store's ES list to the engine with setLevels; prints then go in through onTick and
 * recorded touches are read back from the store. A case that edits a stored level pushes the list
 * again before its next prints. Engine, store and instrument catalogue are singletons, so whatever
 * a case tracks or records must be dropped before the next one runs.
 */
#include "journal/LevelTouchEngine.h"

#include "journal/LevelBackfiller.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/Symbols.h"

#include "LevelsStoreTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace veltrane {
namespace {

using testing_support::levelAt;

class LevelTouchEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::levelsTestStore();
        // The engine ignores a level whose id is 0, so the level is stored first and pushed with
        // the id the store gave it.
        levelId = store().upsert(levelAt(QStringLiteral("ES"), 5300));
        ASSERT_GT(levelId, 0);
        push();
    }
    void TearDown() override
    {
        // An empty list ends the tracking of ES, so a half-finished visit cannot run on into the
        // next case. A case that tracks another symbol has to drop it itself.
        engine().setLevels(QStringLiteral("ES"), {});
        store().clearAll();
    }

    static LevelsStore& store() { return LevelsStore::instance(); }
    static LevelTouchEngine& engine() { return LevelTouchEngine::instance(); }
    static void push() { engine().setLevels(QStringLiteral("ES"), store().forSymbol(QStringLiteral("ES"))); }
    static void ticks(const char* symbol, std::initializer_list<double> prices)
    {
        for (const double price : prices)
            engine().onTick(QString::fromLatin1(symbol), price);
    }
    QList<LevelTouchRow> stored() const { return store().touchesFor(levelId, 10); }

    int64_t levelId = 0;
};

TEST_F(LevelTouchEngineTest, ARespectedVisitOnTheTapeIsStoredAsALiveTouch)
{
    QSignalSpy engineChanged(&engine(), &LevelTouchEngine::touchesChanged);
    // With ES's tick of 0.25 the band of two ticks is 5299.5 to 5300.5. Price comes from above,
    // enters at 5300.25, dips to 5299.75 and leaves above at 5301, so the level held; the reaction
    // is (5301 - 5299.75) / 0.25 = 5 ticks.
    ticks("ES", {5302, 5300.25, 5299.75, 5301});

    const QList<LevelTouchRow> rows = stored();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(LevelTouchKind(rows[0].kind), LevelTouchKind::Respected);
    EXPECT_EQ(rows[0].source, int32_t(LevelTouchSource::Live));
    EXPECT_DOUBLE_EQ(rows[0].reactionTicks, 5);
    const LevelTouchSummary summary = store().summariesForSymbol(QStringLiteral("ES")).value(levelId);
    EXPECT_EQ(summary.touchCount, 1);
    EXPECT_EQ(summary.respectedCount, 1);
    ASSERT_EQ(engineChanged.count(), 1);
    EXPECT_EQ(engineChanged[0][0].toString(), QStringLiteral("ES"));
}

TEST_F(LevelTouchEngineTest, AMutedLevelIsClassifiedButNothingIsStored)
{
    store().setMuted(levelId, true);
    push();
    QSignalSpy engineChanged(&engine(), &LevelTouchEngine::touchesChanged);
    QSignalSpy storeChanged(&store(), &LevelsStore::touchesChanged);
    // 5299 is below the band's lower edge of 5299.5, on the far side from the approach at 5302, so
    // the visit ends as a break. Muting must stop the record and both signals but not the
    // classifier.
    ticks("ES", {5302, 5300.25, 5299});
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(engineChanged.count(), 0);
    EXPECT_EQ(storeChanged.count(), 0);
    ASSERT_NE(engine().stateOf(QStringLiteral("ES")), nullptr);
    EXPECT_EQ(engine().stateOf(QStringLiteral("ES"))->classifiers.value(levelId).touchState,
              LevelTouchClassifier::PastBreak)
        << "the break was classified";
}

TEST_F(LevelTouchEngineTest, ARepushKeepsAVisitUnlessTheLevelMoved)
{
    struct Case {
        const char* name;
        double movedBy;
        bool recorded;
    };
    const Case cases[] = {{"same geometry (note changed)", 0.0, true}, {"moved by a tick", 0.25, false}};
    for (const Case& c : cases) {
        store().clearAll();
        LevelObject level = levelAt(QStringLiteral("ES"), 5300);
        levelId = store().upsert(level);
        push();
        ticks("ES", {5302, 5300.25});
        // The local copy has no id; reading the level back gives the stored one, so the second
        // upsert changes that level instead of adding another.
        level = store().byId(levelId);
        level.note = QStringLiteral("keep an eye");
        level.price1 += c.movedBy;
        store().upsert(level);
        push();
        // The visit began before the second push. Same geometry keeps the classifier's state and
        // these prints finish the visit; a level moved to 5300.25 starts anew, and the two prints
        // alone record nothing.
        ticks("ES", {5299.75, 5301});
        EXPECT_EQ(stored().size(), c.recorded ? 1 : 0) << c.name;
    }
}

TEST_F(LevelTouchEngineTest, PrintsOfAnyCaseReachTheSymbolsLevels)
{
    ticks("es", {5302, 5300.25, 5299.75, 5301});
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(LevelTouchEngineTest, NoLevelOfNonzeroIdStopsTrackingTheSymbol)
{
    struct Case {
        const char* name;
        QList<LevelObject> levels;
    };
    LevelObject unstored = levelAt(QStringLiteral("ES"), 5300);
    const Case cases[] = {{"empty list", {}}, {"only id 0", {unstored}}};
    for (const Case& c : cases) {
        push();
        engine().setLevels(QStringLiteral("ES"), c.levels);
        EXPECT_EQ(engine().stateOf(QStringLiteral("ES")), nullptr) << c.name;
        ticks("ES", {5302, 5300.25, 5299.75, 5301});
        EXPECT_TRUE(stored().isEmpty()) << c.name;
    }
}

TEST_F(LevelTouchEngineTest, PushingAnotherSymbolKeepsTheFirstTracked)
{
    const int64_t nq = store().upsert(levelAt(QStringLiteral("NQ"), 18000));
    engine().setLevels(QStringLiteral("NQ"), store().forSymbol(QStringLiteral("NQ")));
    ticks("ES", {5302, 5300.25, 5299.75, 5301});
    EXPECT_EQ(stored().size(), 1);
    engine().setLevels(QStringLiteral("NQ"), {});
    EXPECT_TRUE(store().touchesFor(nq, 10).isEmpty());
}

TEST_F(LevelTouchEngineTest, AContractsPrintsReachItsRootWhetherTrackedBeforeOrAfterTheFirstPrint)
{
    // The contract's first prints come while its root is not tracked; the root tracked again
    // takes the next visit, and untracked takes none.
    engine().setLevels(QStringLiteral("ES"), {});
    // The engine remembers which tracked symbols a print symbol feeds. ESZ5 is first seen with no
    // ES to feed, and that answer must not outlive the push that tracks ES again.
    ticks("ESZ5", {5302, 5300.25, 5299.75, 5301});
    push();
    ticks("ESZ5", {5302, 5300.25, 5299.75, 5301});
    ASSERT_EQ(stored().size(), 1);
    engine().setLevels(QStringLiteral("ES"), {});
    ticks("ESZ5", {5302, 5300.25, 5299.75, 5301});
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(engine().stateOf(QStringLiteral("ES")), nullptr);
}

TEST_F(LevelTouchEngineTest, APrintSymbolIsMatchedAgainstTheTrackedOnesOnceUntilTheyChange)
{
    // Tracked without the store: their prints stay away from the levels.
    const auto trackedAt = [](const char* symbol, double price) {
        LevelObject level = levelAt(QString::fromLatin1(symbol), price);
        level.id = 9000 + int64_t(price);
        return level;
    };
    engine().setLevels(QStringLiteral("NQ"), {trackedAt("NQ", 18000)});
    const int64_t before = engine().trackedSymbolScans();
    for (int i = 0; i < 200; ++i)
        ticks(i % 2 ? "ESZ5" : "NQH6", {5302});
    // The 200 prints use two symbols, so two scans are enough. The counter is not reset between
    // cases, hence the difference.
    EXPECT_EQ(engine().trackedSymbolScans() - before, 2);

    // A symbol newly tracked may be fed by a print symbol already seen.
    engine().setLevels(QStringLiteral("ESZ5"), {trackedAt("ESZ5", 5200)});
    ticks("ESZ5", {5302, 5301});
    // The changed set of tracked symbols costs ESZ5 one more scan on its first print, and the
    // second print reuses the answer.
    EXPECT_EQ(engine().trackedSymbolScans() - before, 3);
    EXPECT_NE(engine().stateOf(QStringLiteral("ESZ5")), nullptr);
    engine().setLevels(QStringLiteral("ESZ5"), {});
    engine().setLevels(QStringLiteral("NQ"), {});
}

TEST_F(LevelTouchEngineTest, PricesOfZeroOrBelowChangeNoClassifier)
{
    ticks("ES", {5302});
    const LevelTouchClassifier before = engine().stateOf(QStringLiteral("ES"))->classifiers.value(levelId);
    ticks("ES", {0, -5300});
    const LevelTouchClassifier after = engine().stateOf(QStringLiteral("ES"))->classifiers.value(levelId);
    EXPECT_DOUBLE_EQ(after.lastPrice, before.lastPrice);
    EXPECT_EQ(after.touchState, before.touchState);
    EXPECT_TRUE(stored().isEmpty());
}

// A level's touch band is two ticks of its instrument: a record that comes after the level
// was tracked gives the band its own tick, live and in a backfill queued before it came.
TEST(LevelTouchTickTest, ARecordThatComesLaterGivesTheBandItsTick)
{
    testing_support::levelsTestStore();
    const QString perp = QStringLiteral("SOL-PERP");
    LevelObject level = testing_support::levelAt(perp, 142.0);
    level.id = 7;
    const struct {
        const char* name;
        std::function<int32_t()> stateAfter;  // 142.5, then 142.08 (inside two ticks of 0.05 only)
    } cases[] = {
        {"live",
         [&] {
             LevelTouchEngine& engine = LevelTouchEngine::instance();
             engine.setLevels(perp, {level});
             InstrumentCatalogue::instance().noteMasterRecord(perp, 0.05);
             engine.onTick(perp, 142.5);
             engine.onTick(perp, 142.08);
             // Read before the empty list below, after which the engine has no state for the
             // symbol.
             const int32_t state = engine.stateOf(perp)->classifiers.value(level.id).touchState;
             engine.setLevels(perp, {});
             return state;
         }},
        {"backfill",
         [&] {
             // Built while the tick is still 0.01, where a band of 0.02 would leave 142.08
             // outside. The record makes the tick 0.05 and the band 0.10, which reaches 142.10, so
             // the tick may not be settled here for good.
             BackfillClassification classified(level);
             InstrumentCatalogue::instance().noteMasterRecord(perp, 0.05);
             classified.feed({{1000, 142.5, 1.0}, {2000, 142.08, 1.0}}, 0, 3000);
             return classified.classifier.touchState;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the record the previous case noted, or the 0.01 default would no longer hold.
        InstrumentCatalogue::instance().forget();
        ASSERT_DOUBLE_EQ(tickSizeForSymbol(perp), 0.01) << "its kind's default before the record";
        EXPECT_EQ(c.stateAfter(), LevelTouchClassifier::Touching);
    }
    InstrumentCatalogue::instance().forget();
}

} // namespace
} // namespace veltrane
