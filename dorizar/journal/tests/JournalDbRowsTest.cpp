#include "journal/JournalDb.h"
#include "journal/LevelsStore.h"

#include "IsolatedHomeFixture.h"
#include "JournalTestSupport.h"
#include "services/tests/ChildTestProcess.h"
#include "TestNumbers.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace veltrane {
namespace {

using testing_support::journalApp;
using testing_support::useTerminalTestPaths;
using testing_support::journalTestDb;

// The shared journal.db outlives one test: every symbol, key and trip is new.
QString fresh(const char* prefix)
{
    return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

QSqlDatabase connection()
{
    return QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false);
}

// The first column of the first row of a statement on the journal's connection.
QVariant scalar(const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery query(connection());
    query.prepare(sql);
    for (const QVariant& value : binds)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

qlonglong rowCount(const char* table)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toLongLong();
}

JournalFill fill(int64_t ms, double price, int32_t qty, const QString& orderId = {})
{
    JournalFill f;
    f.unixMs = ms;
    f.price = price;
    f.qty = qty;
    f.fee = 1.25;
    f.orderId = orderId;
    f.feeSource = int32_t(FeeSource::Reported);
    return f;
}

// A closed long ES round trip: buy 2 at 100, sell 2 at 103.
JournalTrade closedTrade(const QString& symbol, int64_t closeMs = 2'000)
{
    JournalTrade t;
    t.account = QStringLiteral("PAPER");
    t.symbol = symbol;
    t.direction = 1;
    t.entryFills = {fill(1'000, 100.0, 2, QStringLiteral("E1"))};
    t.exitFills = {fill(closeMs, 103.0, -2, QStringLiteral("X1"))};
    t.qtyMax = 2;
    t.multiplier = 50;
    t.grossPnl = 300;
    t.fees = 2.5;
    t.netPnl = 297.5;
    t.openMs = 1'000;
    t.closeMs = closeMs;
    return t;
}

std::optional<JournalTrade> loadTrade(int64_t id)
{
    const QList<JournalTrade> trades = journalTestDb().loadTrades();
    const auto found = std::find_if(trades.cbegin(), trades.cend(), [id](const JournalTrade& t) { return t.id == id; });
    if (found == trades.cend())
        return std::nullopt;
    return *found;
}

struct Counts {
    qlonglong trades = rowCount("trades");
    qlonglong fills = rowCount("fills");
    qlonglong tradeTags = rowCount("trade_tags");
    bool operator==(const Counts&) const = default;
};

class JournalDbRowsTest : public testing_support::IsolatedHomeFixture {
protected:
    JournalDbRowsTest() { journalApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        db = &journalTestDb();
        ASSERT_TRUE(db->isOpen());
    }

    static std::size_t occurrences(const std::string& text, const std::string& needle)
    {
        std::size_t count = 0;
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++count;
        return count;
    }

    JournalDb* db = nullptr;
};

// -- trades --

TEST_F(JournalDbRowsTest, AStoredTradeLoadsBackFieldForField)
{
    JournalTrade t = closedTrade(fresh("RT"));
    t.plannedStop = 98;
    t.plannedTarget = 106;
    t.initialRisk = 200;
    t.rMultiple = 1.4875;
    t.mfe = 350;
    t.mae = -75;
    t.timeToMfeMs = 600;
    t.timeToMaeMs = 120;
    t.rating = 4;
    t.note = QStringLiteral("clean break");
    t.screenshots = {QStringLiteral("/caps/a.png"), QStringLiteral("/caps/b.png")};
    t.contextJson = QStringLiteral(R"({"entry":{}})");
    t.playbookSnapshotId = 9'000'000'000LL;
    t.playbookNodeId = 7;
    t.playbookLabel = QStringLiteral("ORB");
    t.playbookColorIndex = 5;
    t.gammaSign = -1;
    t.gammaZeroDtePct = 0.42;
    t.gammaWallDistPts = 12.5;
    t.tagIds = {3, 9};
    t.entryFills[0].source = QStringLiteral("RTFMT");
    t.entryFills[0].importKey = fresh("K");
    t.entryFills[0].intentPrice = 99.75;

    const int64_t id = db->insertTrade(t);
    ASSERT_GT(id, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT screenshots FROM trades WHERE id = ?"), {qlonglong(id)}).toString(),
              QStringLiteral("/caps/a.png\n/caps/b.png"));

    const auto loaded = loadTrade(id);
    ASSERT_TRUE(loaded);
    t.id = id;
    for (const auto& [name, got, want] : {std::tuple{"plannedStop", loaded->plannedStop, t.plannedStop},
                                          {"plannedTarget", loaded->plannedTarget, t.plannedTarget},
                                          {"initialRisk", loaded->initialRisk, t.initialRisk},
                                          {"rMultiple", loaded->rMultiple, t.rMultiple},
                                          {"gammaZeroDtePct", loaded->gammaZeroDtePct, t.gammaZeroDtePct},
                                          {"gammaWallDistPts", loaded->gammaWallDistPts, t.gammaWallDistPts},
                                          {"qtyMax", loaded->qtyMax, t.qtyMax},
                                          {"multiplier", loaded->multiplier, t.multiplier},
                                          {"netPnl", loaded->netPnl, t.netPnl},
                                          {"mae", loaded->mae, t.mae}})
        EXPECT_EQ(got, want) << name;
    EXPECT_EQ(loaded->symbol, t.symbol);
    EXPECT_EQ(loaded->closeMs, t.closeMs);
    EXPECT_EQ(loaded->timeToMfeMs, 600);
    EXPECT_EQ(loaded->note, t.note);
    EXPECT_EQ(loaded->screenshots, t.screenshots);
    EXPECT_EQ(loaded->contextJson, t.contextJson);
    EXPECT_EQ(loaded->playbookSnapshotId, t.playbookSnapshotId);
    EXPECT_EQ(loaded->playbookLabel, t.playbookLabel);
    EXPECT_EQ(loaded->gammaSign, -1);
    EXPECT_EQ(loaded->entryFills, t.entryFills);
    EXPECT_EQ(loaded->exitFills, t.exitFills);
    QList<int32_t> tags = loaded->tagIds;
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (QList<int32_t>{3, 9}));
}

TEST_F(JournalDbRowsTest, MissingPricesAndRatiosStoreNullAndLoadAsNaN)
{
    const JournalTrade t = closedTrade(fresh("NAN")); // all six are NaN by default
    const int64_t id = db->insertTrade(t);
    ASSERT_GT(id, 0);

    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM trades WHERE id = ? AND planned_stop IS NULL AND "
                                    "planned_target IS NULL AND initial_risk IS NULL AND r_multiple IS NULL AND "
                                    "gamma_zero_dte IS NULL AND gamma_wall_dist IS NULL"),
                     {qlonglong(id)})
                  .toInt(),
              1);
    const auto loaded = loadTrade(id);
    ASSERT_TRUE(loaded);
    for (const double value : {loaded->plannedStop, loaded->plannedTarget, loaded->initialRisk, loaded->rMultiple,
                               loaded->gammaZeroDtePct, loaded->gammaWallDistPts})
        EXPECT_TRUE(std::isnan(value));

    db->updateGamma(id, 1, 0.3, kNaN);
    const auto updated = loadTrade(id);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->gammaZeroDtePct, 0.3);
    EXPECT_TRUE(std::isnan(updated->gammaWallDistPts));
}

TEST_F(JournalDbRowsTest, NullTextsStoreAnEmptyTextNeverNull)
{
    JournalTrade t = closedTrade(fresh("NUL"));
    t.note = QString();
    t.contextJson = QString();
    t.exitFills[0].orderId = QString();
    const int64_t id = db->insertTrade(t);
    ASSERT_GT(id, 0);

    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM trades WHERE id = ? AND note = '' AND context_json = ''"),
                     {qlonglong(id)})
                  .toInt(),
              1);
    const auto loaded = loadTrade(id);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->note.isEmpty());
    EXPECT_TRUE(loaded->contextJson.isEmpty());
    ASSERT_EQ(loaded->exitFills.size(), 1);
    EXPECT_TRUE(loaded->exitFills[0].orderId.isEmpty());
}

TEST_F(JournalDbRowsTest, StoredCaptureTextsSplitOnLineFeedsWithoutEmptyEntries)
{
    const int64_t id = db->insertTrade(closedTrade(fresh("CAP")));
    ASSERT_GT(id, 0);
    const struct {
        const char* name;
        QString stored;
        QStringList expected;
    } cases[] = {
        {"blank lines between", QStringLiteral("\n/a.png\n\n\n/b.png\n"), {QStringLiteral("/a.png"), QStringLiteral("/b.png")}},
        {"empty", QString(), {}},
        {"one path", QStringLiteral("/only.png"), {QStringLiteral("/only.png")}},
    };
    for (const auto& c : cases) {
        db->updateContext(id, c.stored, QStringLiteral("{}"));
        const auto loaded = loadTrade(id);
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(loaded->screenshots, c.expected) << c.name;
        EXPECT_EQ(loaded->contextJson, QStringLiteral("{}")) << c.name;
    }
}

// The repeated fill is in the journal already; storing the rest would count a trip
// without one of its fills.
TEST_F(JournalDbRowsTest, ARepeatedImportKeyRefusesTheWholeTradeAndSaysSo)
{
    const QString key = fresh("DUP");
    JournalTrade first = closedTrade(fresh("IMP"));
    first.exitFills[0].source = QStringLiteral("DUPFMT");
    first.exitFills[0].importKey = key;
    bool clash = true;
    ASSERT_GT(db->insertTrade(first, &clash), 0);
    EXPECT_FALSE(clash);

    const QString symbol = fresh("IMP");
    JournalTrade second = closedTrade(symbol, 3'000);
    JournalFill repeated = fill(3'000, 104.0, -1, QStringLiteral("X2"));
    repeated.source = QStringLiteral("DUPFMT");
    repeated.importKey = key;
    second.exitFills = {fill(2'500, 103.0, -1, QStringLiteral("X1")), repeated};
    second.tagIds = {5};

    const Counts before;
    EXPECT_EQ(db->insertTrade(second, &clash), -1);
    EXPECT_TRUE(clash);
    EXPECT_EQ(Counts(), before);
    for (const JournalTrade& stored : db->loadTrades())
        EXPECT_NE(stored.symbol, symbol);
    EXPECT_EQ(occurrences(logText(), "Journal DB fill insert failed (trade "), 1u);

    const auto keys = db->loadImportKeys();
    EXPECT_EQ(std::count(keys.cbegin(), keys.cend(), QPair<QString, QString>(QStringLiteral("DUPFMT"), key)), 1);
}

TEST_F(JournalDbRowsTest, AFillThatCannotBeStoredWritesNothingOfTheTrade)
{
    const struct {
        const char* name;
        void (*spoil)(JournalTrade&);
    } cases[] = {
        {"NaN entry price", [](JournalTrade& t) { t.entryFills[0].price = kNaN; }},
        {"NaN exit fee", [](JournalTrade& t) { t.exitFills[0].fee = kNaN; }},
        {"NaN intent price on a later entry", [](JournalTrade& t) {
             JournalFill add = fill(1'500, 101.0, 1);
             add.intentPrice = kNaN;
             t.entryFills.append(add);
         }},
    };
    for (const auto& c : cases) {
        JournalTrade t = closedTrade(fresh("BAD"));
        t.tagIds = {1, 2};
        c.spoil(t);
        const Counts before;
        bool clash = true;
        EXPECT_EQ(db->insertTrade(t, &clash), -1) << c.name;
        EXPECT_FALSE(clash) << c.name << ": not an import-key clash";
        EXPECT_EQ(Counts(), before) << c.name;
        EXPECT_TRUE(logged("Journal DB fill insert failed (trade ")) << c.name;
    }
}

TEST_F(JournalDbRowsTest, ATradeInsertFollowsTheEnclosingTransaction)
{
    for (const bool commit : {false, true}) {
        const Counts before;
        ASSERT_TRUE(db->beginTransaction());
        JournalTrade t = closedTrade(fresh("TX"));
        t.tagIds = {4};
        const int64_t id = db->insertTrade(t);
        EXPECT_GT(id, 0);
        EXPECT_EQ(db->endTransaction(commit), commit);
        EXPECT_EQ(loadTrade(id).has_value(), commit) << "commit " << commit;
        if (!commit) {
            EXPECT_EQ(Counts(), before);
        }
    }
}

TEST_F(JournalDbRowsTest, TradeTagsAreReplacedWholeAndRepeatsStoreOnce)
{
    const int64_t id = db->insertTrade(closedTrade(fresh("TAG")));
    ASSERT_GT(id, 0);
    const QString countSql = QStringLiteral("SELECT COUNT(*) FROM trade_tags WHERE trade_id = ?");

    EXPECT_TRUE(db->setTradeTags(id, {4, 4, 7}));
    EXPECT_EQ(scalar(countSql, {qlonglong(id)}).toInt(), 2);
    EXPECT_TRUE(db->setTradeTags(id, {}));
    EXPECT_EQ(scalar(countSql, {qlonglong(id)}).toInt(), 0);
}

TEST_F(JournalDbRowsTest, DeleteTradeRemovesTheTradeItsFillsAndTags)
{
    JournalTrade t = closedTrade(fresh("DEL"));
    t.tagIds = {2, 6};
    const int64_t id = db->insertTrade(t);
    ASSERT_GT(id, 0);

    EXPECT_TRUE(db->deleteTrade(id));
    EXPECT_FALSE(loadTrade(id));
    for (const char* sql : {"SELECT COUNT(*) FROM fills WHERE trade_id = ?",
                            "SELECT COUNT(*) FROM trade_tags WHERE trade_id = ?",
                            "SELECT COUNT(*) FROM trades WHERE id = ?"})
        EXPECT_EQ(scalar(QLatin1String(sql), {qlonglong(id)}).toInt(), 0) << sql;

    const Counts before;
    EXPECT_TRUE(db->deleteTrade(id)); // nothing left to delete
    EXPECT_EQ(Counts(), before);
}

TEST_F(JournalDbRowsTest, DeleteTradeInsideAStoreTransactionRollsBackWithIt)
{
    const int64_t id = db->insertTrade(closedTrade(fresh("DTX")));
    ASSERT_GT(id, 0);
    ASSERT_TRUE(db->beginTransaction());
    EXPECT_TRUE(db->deleteTrade(id));
    EXPECT_FALSE(db->endTransaction(false));
    const auto kept = loadTrade(id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->entryFills.size() + kept->exitFills.size(), 2);
}

TEST_F(JournalDbRowsTest, LoadTradesOrdersByCloseSortsFillsAndSkipsOrphans)
{
    const QString symbol = fresh("ORD");
    JournalTrade later = closedTrade(symbol, 9'000'000);
    // Listed out of time order: the load brings them back by time within each side.
    later.entryFills = {fill(3'000, 101.0, 1, QStringLiteral("E3")), fill(1'000, 100.0, 1, QStringLiteral("E1"))};
    later.exitFills = {fill(9'000'000, 103.0, -1, QStringLiteral("X9")), fill(5'000, 102.0, -1, QStringLiteral("X5"))};
    const int64_t laterId = db->insertTrade(later);
    const int64_t earlierId = db->insertTrade(closedTrade(symbol, 8'000'000));
    ASSERT_GT(laterId, 0);
    ASSERT_GT(earlierId, 0);

    // A fill and a tag row whose trade no longer exists.
    const qlonglong orphanId = scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1000 FROM trades")).toLongLong();
    const QString orphanOrder = fresh("ORPHAN");
    QSqlQuery orphan(connection());
    orphan.prepare(QStringLiteral("INSERT INTO fills(trade_id, unix_ms, price, qty, order_id) VALUES(?, 1, 1, 1, ?)"));
    orphan.addBindValue(orphanId);
    orphan.addBindValue(orphanOrder);
    ASSERT_TRUE(orphan.exec());
    orphan.prepare(QStringLiteral("INSERT INTO trade_tags(trade_id, tag_id) VALUES(?, 1)"));
    orphan.addBindValue(orphanId);
    ASSERT_TRUE(orphan.exec());

    const QList<JournalTrade> trades = db->loadTrades();
    const auto position = [&](int64_t id) {
        return std::find_if(trades.cbegin(), trades.cend(), [id](const JournalTrade& t) { return t.id == id; });
    };
    ASSERT_NE(position(laterId), trades.cend());
    ASSERT_NE(position(earlierId), trades.cend());
    EXPECT_LT(position(earlierId), position(laterId));
    EXPECT_TRUE(std::is_sorted(trades.cbegin(), trades.cend(),
                               [](const JournalTrade& a, const JournalTrade& b) { return a.closeMs < b.closeMs; }));

    const JournalTrade& loaded = *position(laterId);
    const auto orders = [](const QList<JournalFill>& fills) {
        QStringList ids;
        for (const JournalFill& f : fills)
            ids << f.orderId;
        return ids;
    };
    EXPECT_EQ(orders(loaded.entryFills), (QStringList{QStringLiteral("E1"), QStringLiteral("E3")}));
    EXPECT_EQ(orders(loaded.exitFills), (QStringList{QStringLiteral("X5"), QStringLiteral("X9")}));
    for (const JournalTrade& t : trades) {
        EXPECT_FALSE(orders(t.entryFills).contains(orphanOrder));
        EXPECT_FALSE(orders(t.exitFills).contains(orphanOrder));
    }
}

// -- open trips --

TEST_F(JournalDbRowsTest, SavingATripTwiceKeepsOneRowWithTheSecondValues)
{
    OpenTripRow row;
    row.tripKey = fresh("PAPER|");
    row.trade.account = QStringLiteral("PAPER");
    row.trade.symbol = QStringLiteral("ES");
    row.trade.direction = 1;
    row.trade.id = -3;
    row.trade.entryFills = {fill(1'000, 100.0, 1)};
    row.trade.plannedStop = 98.0;
    row.posQty = 1;
    row.avgOpenPx = 100;
    row.fillsJson = QStringLiteral("[]");
    db->saveOpenTrip(row);

    row.posQty = 3;
    row.avgOpenPx = 101;
    row.realizedPts = 2.5;
    row.trade.qtyMax = 3;
    row.trade.plannedStop = kNaN;
    row.trade.tagIds = {8, 2};
    row.trade.note = QString();
    row.trade.playbookSnapshotId = 44;
    row.entryJson = QStringLiteral(R"({"gamma":{}})");
    db->saveOpenTrip(row);

    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM open_trips WHERE trip_key = ?"), {row.tripKey}).toInt(), 1);
    const QList<OpenTripRow> rows = db->loadOpenTrips();
    const auto found = std::find_if(rows.cbegin(), rows.cend(), [&](const OpenTripRow& r) { return r.tripKey == row.tripKey; });
    ASSERT_NE(found, rows.cend());
    EXPECT_EQ(found->posQty, 3);
    EXPECT_EQ(found->avgOpenPx, 101);
    EXPECT_EQ(found->realizedPts, 2.5);
    EXPECT_EQ(found->entryJson, row.entryJson);
    EXPECT_EQ(found->trade.qtyMax, 3);
    EXPECT_EQ(found->trade.tagIds, (QList<int32_t>{8, 2}));
    EXPECT_EQ(found->trade.playbookSnapshotId, 44);
    EXPECT_TRUE(std::isnan(found->trade.plannedStop));
    EXPECT_EQ(found->trade.id, 0);
    EXPECT_TRUE(found->trade.entryFills.isEmpty());
    EXPECT_TRUE(found->trade.exitFills.isEmpty());

    db->deleteOpenTrip(row.tripKey);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM open_trips WHERE trip_key = ?"), {row.tripKey}).toInt(), 0);
}

// -- id lists --

TEST(JournalIdListTest, SplitSkipsEmptyAndNonNumericParts)
{
    EXPECT_EQ(splitIdList(QStringLiteral("3,,x,12")), (QList<int32_t>{3, 12}));
    EXPECT_EQ(splitIdList(QStringLiteral("3,,x7,12")), (QList<int32_t>{3, 12}));
    EXPECT_EQ(splitIdList(QStringLiteral("-4,0x10,5")), (QList<int32_t>{-4, 5}));
    EXPECT_EQ(splitIdList(QString()), QList<int32_t>{});
}

TEST(JournalIdListTest, JoinUsesCommasWithoutBlanks)
{
    EXPECT_EQ(joinIdList({}), QString());
    EXPECT_TRUE(joinIdList({}).isEmpty());
    EXPECT_EQ(joinIdList({3, 12}), QStringLiteral("3,12"));
    EXPECT_EQ(joinIdList({3, 12, 7}), QStringLiteral("3,12,7"));
    EXPECT_EQ(splitIdList(joinIdList({1, 22, 333})), (QList<int32_t>{1, 22, 333}));
}

// -- tags, groups and days --

TEST_F(JournalDbRowsTest, TagsListByKindThenIdAndDeletingATagUntagsTrades)
{
    const int32_t group = db->insertTagGroup(fresh("Group"), true);
    ASSERT_GT(group, 0);
    const auto groups = db->loadTagGroups();
    const auto storedGroup = std::find_if(groups.cbegin(), groups.cend(), [&](const JournalTagGroup& g) { return g.id == group; });
    ASSERT_NE(storedGroup, groups.cend());
    EXPECT_TRUE(storedGroup->exclusive);

    JournalTag context{0, fresh("Ctx"), group, 6, 0, int32_t(TagKind::Context), 2};
    JournalTag setup{0, fresh("Setup"), group, 4, 1, int32_t(TagKind::Setup), 0};
    context.id = db->insertTag(context);
    setup.id = db->insertTag(setup);
    ASSERT_GT(context.id, 0);
    ASSERT_GT(setup.id, context.id);

    const QList<JournalTag> tags = db->loadTags();
    EXPECT_TRUE(std::is_sorted(tags.cbegin(), tags.cend(), [](const JournalTag& a, const JournalTag& b) {
        return std::pair(a.kind, a.id) < std::pair(b.kind, b.id);
    }));
    EXPECT_TRUE(tags.contains(context));
    EXPECT_TRUE(tags.contains(setup));

    JournalTrade t = closedTrade(fresh("UNTAG"));
    t.tagIds = {setup.id, context.id};
    const int64_t id = db->insertTrade(t);
    ASSERT_GT(id, 0);
    db->deleteTag(setup.id);
    EXPECT_FALSE(db->loadTags().contains(setup));
    EXPECT_EQ(loadTrade(id)->tagIds, QList<int32_t>{context.id});

    EXPECT_EQ(db->insertTag(JournalTag{}), -1); // a null name is not a tag
}

TEST_F(JournalDbRowsTest, DayNotesDefaultUpsertAndIgnoreAnInvalidDate)
{
    // A day nobody else in the process writes.
    const QDate day = QDate(1900, 1, 1).addDays(QUuid::createUuid().data1 % 50'000);
    const DayNote empty = db->loadDayNote(day);
    EXPECT_EQ(empty.date, day);
    EXPECT_EQ(empty.rating, 0);
    EXPECT_TRUE(empty.dayTagIds.isEmpty());
    EXPECT_TRUE(empty.note.isEmpty());
    EXPECT_TRUE(empty.reviewLesson.isEmpty());
    EXPECT_FALSE(empty.matchedPlan);

    DayNote note;
    note.date = day;
    note.note = QStringLiteral("first");
    note.rating = 2;
    db->saveDayNote(note);
    note.note = QStringLiteral("second");
    note.dayTagIds = {5, 1};
    note.planBias = QStringLiteral("long above VWAP");
    note.reviewLesson = QStringLiteral("wait for the retest");
    note.matchedPlan = true;
    db->saveDayNote(note);

    const DayNote loaded = db->loadDayNote(day);
    EXPECT_EQ(loaded.note, QStringLiteral("second"));
    EXPECT_EQ(loaded.rating, 2);
    EXPECT_EQ(loaded.dayTagIds, (QList<int32_t>{5, 1}));
    EXPECT_EQ(loaded.planBias, note.planBias);
    EXPECT_TRUE(loaded.planLevels.isEmpty());
    EXPECT_EQ(loaded.reviewLesson, note.reviewLesson);
    EXPECT_TRUE(loaded.matchedPlan);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM day_notes WHERE date = ?"), {day.toString(Qt::ISODate)}).toInt(), 1);

    const qlonglong before = rowCount("day_notes");
    DayNote invalid;
    invalid.note = QStringLiteral("no day");
    db->saveDayNote(invalid);
    EXPECT_EQ(rowCount("day_notes"), before);
}

// -- whole database --

TEST_F(JournalDbRowsTest, SnapshotRefusesAnExistingTargetAndLeavesItAlone)
{
    const QString target = temp_.filePath(QStringLiteral("taken.db"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();

    QString error;
    EXPECT_FALSE(db->snapshotTo(target, &error));
    EXPECT_EQ(error, QStringLiteral("%1 already exists").arg(QDir::toNativeSeparators(target)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}

TEST_F(JournalDbRowsTest, SnapshotToAPathWithAQuoteIsACompleteCopy)
{
    ASSERT_GT(db->insertTrade(closedTrade(fresh("SNAP"))), 0);
    const QString target = temp_.filePath(QStringLiteral("it's here/o'brien'; DROP TABLE trades; --.db"));
    const qlonglong liveTrades = rowCount("trades");

    QString error;
    ASSERT_TRUE(db->snapshotTo(target, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(rowCount("trades"), liveTrades);

    const QString name = QStringLiteral("snapshot-check");
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        copy.setDatabaseName(target);
        ASSERT_TRUE(copy.open());
        QSqlQuery count(copy);
        ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM trades")) && count.next());
        EXPECT_EQ(count.value(0).toLongLong(), liveTrades);
        copy.close();
    }
    QSqlDatabase::removeDatabase(name);
}

TEST_F(JournalDbRowsTest, SnapshotIsRefusedWhileAStoreWriteIsInFlight)
{
    const QString target = temp_.filePath(QStringLiteral("inflight.db"));
    ASSERT_TRUE(db->beginTransaction());
    QString error;
    EXPECT_FALSE(db->snapshotTo(target, &error));
    db->endTransaction(false);
    EXPECT_EQ(error, QStringLiteral("a journal write is in flight"));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(JournalDbRowsTest, AFailedSnapshotReportsTheDriverAndLeavesNoFile)
{
    // The target's folder cannot exist: its parent is a file.
    const QString blocker = temp_.filePath(QStringLiteral("plain-file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString target = blocker + QStringLiteral("/copy.db");

    QString error;
    EXPECT_FALSE(db->snapshotTo(target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(logged("Journal DB snapshot failed → " + target.toStdString() + " — " + error.toStdString()))
        << logText();
}

TEST_F(JournalDbRowsTest, CountRowsTakesOnlyKnownTablesAndConditions)
{
    // The levels store's own table, as the terminal makes it.
    ASSERT_TRUE(createLevelsSchema().isValid());
    const int armedBefore = db->countRows(QStringLiteral("levels"), QStringLiteral("alert_armed <> 0"));
    const int allBefore = db->countRows(QStringLiteral("levels"));
    for (const int armed : {1, 0, 2}) {
        QSqlQuery insert(connection());
        insert.prepare(QStringLiteral("INSERT INTO levels(symbol, alert_armed) VALUES('CNT', ?)"));
        insert.addBindValue(armed);
        ASSERT_TRUE(insert.exec());
    }
    EXPECT_EQ(db->countRows(QStringLiteral("levels"), QStringLiteral("alert_armed <> 0")), armedBefore + 2);
    EXPECT_EQ(db->countRows(QStringLiteral("levels")), allBefore + 3);
    EXPECT_EQ(db->countRows(QStringLiteral("levels"), QString()), allBefore + 3);

    ASSERT_GT(db->insertTrade(closedTrade(fresh("CNT"))), 0);
    EXPECT_EQ(db->countRows(QStringLiteral("trades")), rowCount("trades"));

    const struct {
        const char* name;
        QString table;
        QString condition;
    } refused[] = {
        {"not a journal table", QStringLiteral("no_such_table"), {}},
        {"schema table", QStringLiteral("sqlite_master"), {}},
        {"statement in the name", QStringLiteral("trades; DROP TABLE trades"), {}},
        {"case differs", QStringLiteral("TRADES"), {}},
        {"unknown condition", QStringLiteral("trades"), QStringLiteral("1=1")},
        {"condition with a statement", QStringLiteral("levels"),
         QStringLiteral("alert_armed <> 0; DROP TABLE trades")},
        {"known table not created", QStringLiteral("level_touches"), {}},
    };
    for (const auto& c : refused)
        EXPECT_EQ(db->countRows(c.table, c.condition), 0) << c.name;
    EXPECT_GT(rowCount("trades"), 0);
    // The shared journal.db outlives the case: later cases count the levels they find.
    QSqlQuery(connection()).exec(QStringLiteral("DELETE FROM levels WHERE symbol = 'CNT'"));
}

// -- a database that never opened --

constexpr const char* kClosedChildVar = "VELTRANE_TEST_JOURNAL_ROWS_CLOSED";

// The child's side, skipped unless a parent runs it on a home with a damaged journal.db.
TEST(JournalDbRowsClosedChild, EveryOperationAnswersEmpty)
{
    if (!qEnvironmentVariableIsSet(kClosedChildVar))
        GTEST_SKIP() << "runs only as the child of JournalDbRowsClosed";
    journalApp();
    useTerminalTestPaths();
    JournalDb& db = JournalDb::instance();
    ASSERT_FALSE(db.open());

    QString error;
    const QString target = QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("copy.db"));
    EXPECT_FALSE(db.snapshotTo(target, &error));
    EXPECT_EQ(error, QStringLiteral("the journal database is closed"));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(db.insertTrade(closedTrade(QStringLiteral("ES"))), -1);
    EXPECT_FALSE(db.setTradeTags(1, {1}));
    EXPECT_FALSE(db.deleteTrade(1));
    EXPECT_TRUE(db.loadTrades().isEmpty());
    EXPECT_TRUE(db.loadTags().isEmpty());
    EXPECT_EQ(db.insertTagGroup(QStringLiteral("Setup"), false), -1);
    EXPECT_EQ(db.countRows(QStringLiteral("trades")), 0);
    const QDate day(2026, 3, 2);
    EXPECT_EQ(db.loadDayNote(day).date, day);
}

TEST(JournalDbRowsClosed, EveryOperationAnswersEmptyWhenTheOpenFailed)
{
    journalApp();
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/journal-closed-XXXXXX"));
    const QString dataDir = home.path() + QStringLiteral("/.qttest/share/Veltrane Zorevav/Veltrane Dorizar");
    ASSERT_TRUE(QDir().mkpath(dataDir));
    QFile damaged(dataDir + QStringLiteral("/journal.db"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();

    testing_support::expectPassesInChild("JournalDbRowsClosedChild.EveryOperationAnswersEmpty",
                                         {{QStringLiteral("HOME"), home.path()},
                                          {QString::fromLatin1(kClosedChildVar), QStringLiteral("1")}});
    testing_support::expectStartsEveryChild("JournalDbRowsClosedChild", {"EveryOperationAnswersEmpty"});
}

} // namespace
} // namespace veltrane
