/*
 * Checks that drawings kept in the settings become levels of the LevelsStore: first the parsing of
 * a single stored value, then the whole move as it runs in the background. The tests seed old
 * values under the classic group, call for the move, and read its outcome from the result's
 * counters and from the store. The store is a singleton shared by the cases, so TearDown empties
 * it. A flag in the settings lets the move run once, so a test has to wait for the settings writer
 * before it starts a second run or reads the flag.
 */
#include "journal/ClassicDrawingsMigration.h"

#include "journal/LevelsStore.h"

#include "services/SettingsBehind.h"

#include "GuiThreadStatements.h"
#include "IsolatedHomeFixture.h"
#include "LevelsStoreTestSupport.h"

#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::levelAt;

// Worked through: -1 and the price 0 are dropped without being counted, which leaves three levels,
// and the label loses its outer blanks. The single entries of trendlines, fibs, gann and rr make
// the 4 that cannot move; the key mystery adds nothing to either count.
constexpr char kFullValue[] =
    R"({"hlevels":[5000.25,5012.5,-1],"annotated":[{"price":5030,"label":" put wall "},{"price":0,"label":"x"}],)"
    R"("trendlines":[{}],"fibs":[1],"gann":[{}],"rr":[{}],"mystery":[1,2]})";

class ClassicDrawingsMigrationTest : public testing_support::IsolatedHomeFixture {
protected:
    ClassicDrawingsMigrationTest() { testing_support::journalApp(); }
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        testing_support::levelsTestStore();
    }
    void TearDown() override
    {
        store().clearAll();
        IsolatedHomeFixture::TearDown();
    }

    static LevelsStore& store() { return LevelsStore::instance(); }
    static void oldValue(const QString& key, const QByteArray& value)
    {
        testing_support::TestSettings().setValue(QLatin1String(kClassicDrawingsGroup) + QLatin1Char('/') + key, value);
    }
    // As the terminal runs it: written by the store's pool thread, its flag by the settings writer.
    ClassicMigrationResult migrate()
    {
        std::optional<ClassicMigrationResult> result;
        QObject receiver;
        migrateClassicDrawingsAsync(store(), &receiver, [&result](const ClassicMigrationResult& r) { result = r; });
        // The wait processes events, so a callback posted to this thread can arrive. After 10
        // seconds it fails the test, and value_or below returns a default result instead of
        // reading an empty optional.
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 10000));
        // The result can be told before the flag is written; without this wait a second run could
        // start too early and find no flag.
        waitForSettingsBehind();
        return result.value_or(ClassicMigrationResult{});
    }
    static QList<double> pricesOf(const QString& symbol)
    {
        QList<double> prices;
        for (const LevelObject& level : store().forSymbol(symbol))
            prices.append(level.price1);
        return prices;
    }
};

TEST_F(ClassicDrawingsMigrationTest, AnOldValueReadsAsItsHorizontalLevelsAndCountsTheRest)
{
    struct Case {
        const char* name;
        QByteArray value;
        QList<double> prices;
        QStringList labels;
        int32_t notMovable;
    };
    const Case cases[] = {
        {"full", kFullValue, {5000.25, 5012.5, 5030}, {"", "", "put wall"}, 4},
        {"not json", "not json", {}, {}, 0},
        {"not an object", "[5000]", {}, {}, 0},
        {"unreadable numbers", R"({"hlevels":["5000",null,1e999],"annotated":[{"label":"no price"}]})", {}, {}, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value that no count can have, so a parse that leaves it untouched fails even
        // where 0 is expected.
        int32_t notMovable = -1;
        const QList<ClassicLevel> levels = parseClassicDrawings(c.value, &notMovable);
        QList<double> prices;
        QStringList labels;
        for (const ClassicLevel& level : levels) {
            prices.append(level.price);
            labels.append(level.label);
        }
        EXPECT_EQ(prices, c.prices) << c.name;
        EXPECT_EQ(labels, c.labels) << c.name;
        EXPECT_EQ(notMovable, c.notMovable) << c.name;
    }
}

TEST_F(ClassicDrawingsMigrationTest, LevelsMoveOnceUnarmedWithTheirLabels)
{
    store().upsert(levelAt(QStringLiteral("ES"), 5012.5));
    // A zone at a price that the old NQ value holds too. It must not make that level count as
    // already there, so NQ ends up with 18000 twice.
    LevelObject zone = levelAt(QStringLiteral("NQ"), 18000);
    zone.kind = LevelObject::kZone;
    store().upsert(zone);
    oldValue(QStringLiteral("ES"), kFullValue);
    // The blanks around the key are not part of the symbol: these levels are expected under NQ.
    oldValue(QStringLiteral(" NQ "), R"({"hlevels":[18000,18050,18050]})");
    oldValue(QStringLiteral("CL"), R"({"trendlines":[{},{}]})");
    oldValue(QStringLiteral("GC"), QByteArray());

    const ClassicMigrationResult result = migrate();

    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.symbols, 3) << "the empty value is not counted";
    EXPECT_EQ(result.moved, 4) << "5000.25 and 5030 on ES, 18000 and 18050 on NQ";
    EXPECT_EQ(result.alreadyThere, 2) << "5012.5 on ES and the repeated 18050";
    // 4 from the ES value and the 2 trend lines of CL, which has no level to move but still counts
    // as a symbol.
    EXPECT_EQ(result.notMovable, 6);
    EXPECT_EQ(pricesOf(QStringLiteral("ES")), (QList<double>{5012.5, 5000.25, 5030}));
    EXPECT_EQ(pricesOf(QStringLiteral("NQ")), (QList<double>{18000, 18000, 18050})) << "a zone is not a level";
    EXPECT_TRUE(pricesOf(QStringLiteral("CL")).isEmpty());
    const LevelObject moved = store().forSymbol(QStringLiteral("ES")).last();
    EXPECT_EQ(moved.kind, LevelObject::kPlainLevel);
    EXPECT_FALSE(moved.alert_armed);
    EXPECT_EQ(moved.note, QStringLiteral("put wall"));

    const ClassicMigrationResult again = migrate();
    EXPECT_FALSE(again.ran);
    EXPECT_EQ(again.symbols + again.moved + again.alreadyThere + again.notMovable, 0);
    EXPECT_EQ(store().forSymbol(QStringLiteral("ES")).size(), 3);
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kClassicDrawingsGroup) + QStringLiteral("/ES")).toByteArray(),
              QByteArray(kFullValue))
        << "the old values stay";
}

TEST_F(ClassicDrawingsMigrationTest, NothingToMoveStillSetsTheFlag)
{
    // No old value exists here, so ran tells that the move took place, not that it found anything.
    EXPECT_TRUE(migrate().ran);
    EXPECT_TRUE(testing_support::TestSettings().value(QLatin1String(kClassicDrawingsMigratedKey)).toBool());
    EXPECT_FALSE(migrate().ran);
}

// The move runs none of its statements on the GUI thread, its flag written by the settings
// writer; a level the trader draws while it is on its way stays as drawn.
TEST_F(ClassicDrawingsMigrationTest, TheMoveWritesOffTheGuiThreadAndKeepsALevelDrawnMeanwhile)
{
    oldValue(QStringLiteral("ES"), R"({"hlevels":[5000.25,5012.5]})");
    // Flushed before the recorder below starts, so that this test's own write to the settings file
    // is not taken for one made by the move.
    testing_support::TestSettings().sync();
    LevelObject mine = levelAt(QStringLiteral("ES"), 5012.5);
    mine.note = QStringLiteral("drawn meanwhile");
    mine.alert_armed = true;
    std::optional<ClassicMigrationResult> result;
    QByteArrayList levelStatements;
    QByteArrayList settingsFileCalls;
    const QString settingsFile = testing_support::TestSettings().fileName();
    int64_t mineId = 0;
    {
        const testing_support::GuiThreadStatements gui;
        QObject receiver;
        migrateClassicDrawingsAsync(store(), &receiver, [&result](const ClassicMigrationResult& r) { result = r; });
        mineId = store().upsert(mine);
        // Only the trader's own drawing is written here.
        const qsizetype drawn = gui.statements.size();
        ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 10000));
        for (qsizetype i = drawn; i < gui.statements.size(); ++i)
            levelStatements.append(gui.statements.at(i));
        // Still within the recorder's scope, so a settings write that finishes after the result
        // would be seen as well.
        waitForSettingsBehind();
        for (const QByteArray& path : gui.filePaths) {
            if (path.endsWith(QFileInfo(settingsFile).fileName().toUtf8()))
                settingsFileCalls.append(path);
        }
    }
    EXPECT_TRUE(levelStatements.isEmpty()) << levelStatements.join('\n').toStdString();
    EXPECT_TRUE(settingsFileCalls.isEmpty()) << settingsFileCalls.join('\n').toStdString();
    ASSERT_TRUE(result->ran);
    // The split between the two counters is left open because the drawing and the move run side by
    // side; 5000.25 and 5012.5 make 2 either way.
    EXPECT_EQ(result->moved + result->alreadyThere, 2);
    // Looked up by id, so the check is on the trader's own level and not on another one at the
    // same price.
    const LevelObject kept = store().byId(mineId);
    EXPECT_EQ(kept.note, QStringLiteral("drawn meanwhile"));
    EXPECT_TRUE(kept.alert_armed);
    EXPECT_DOUBLE_EQ(kept.price1, 5012.5);
    EXPECT_TRUE(pricesOf(QStringLiteral("ES")).contains(5000.25));
    EXPECT_TRUE(testing_support::TestSettings().value(QLatin1String(kClassicDrawingsMigratedKey)).toBool());
}

} // namespace
} // namespace veltrane
