// The levels store's operations and signals. Every case runs on the shared journal.db and
// again in memory in a child process (LevelsStoreMemoryModeTest), with the same answers.

#include "journal/LevelsStore.h"

#include "LevelsStoreTestSupport.h"
#include "TestNumbers.h"
#include "IsolatedHomeFixture.h"
#include "services/tests/ChildTestProcess.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::levelAt;
using testing_support::touchAt;

// The same case bodies run against a store that may signal inside the call or only later from the
// event loop. A case that expects a signal therefore waits for it first and checks the exact count
// afterwards.
class LevelsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the assertion: a fatal failure in SetUp skips the test body, but TearDown
        // still runs and uses the pointer.
        store = &testing_support::levelsTestStore();
        // Only the memory child may run without a database. A journal that fails to open anywhere
        // else stops the case here instead of letting it pass on the wrong kind of store.
        ASSERT_EQ(store->isDbBacked(), !testing_support::inLevelsMemoryChild());
    }
    void TearDown() override { store->clearAll(); }

    // A new level, once its levelsChanged came: from the copy the row is written behind
    // and told later.
    int64_t storedLevel(const QString& symbol, double price)
    {
        // The spy has to exist before the upsert, or a signal sent inside the call would be
        // missed. Waiting for it here also keeps it out of the spies a test sets up afterwards,
        // whose counts would otherwise be one too high.
        QSignalSpy changed(store, &LevelsStore::levelsChanged);
        const int64_t id = store->upsert(levelAt(symbol, price));
        EXPECT_TRUE(waitForSignals(changed, 1));
        return id;
    }
    static bool waitForSignals(const QSignalSpy& spy, qsizetype count)
    {
        // Runs the event loop for up to 5 seconds and returns as soon as enough signals are there.
        // More than count also passes, so callers that need an exact number compare it themselves.
        return QTest::qWaitFor([&] { return spy.count() >= count; }, 5000);
    }

    LevelsStore* store = nullptr;
};

TEST_F(LevelsStoreTest, NewLevelsGetIdsAndNowAndAreListedByCreationThenId)
{
    const QString es = QStringLiteral("ES");
    // The store takes the creation time from the clock, so the test can only bracket it between
    // two readings of its own.
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    const int64_t first = store->upsert(levelAt(es, 5000));
    const int64_t after = QDateTime::currentMSecsSinceEpoch();
    ASSERT_GT(first, 0);
    const LevelObject stored = store->byId(first);
    EXPECT_GE(stored.created_ms, before);
    EXPECT_LE(stored.created_ms, after);
    EXPECT_EQ(stored.updated_ms, stored.created_ms);

    // Brought back with an older creation time, it sorts first.
    LevelObject older = levelAt(es, 5100);
    older.id = first + 100;
    older.created_ms = 1000;
    ASSERT_EQ(store->upsert(older), first + 100);
    const int64_t second = store->upsert(levelAt(es, 5200));
    EXPECT_GT(second, first);
    store->upsert(levelAt(QStringLiteral("es"), 5300));

    QList<int64_t> ids;
    for (const LevelObject& level : store->forSymbol(es))
        ids.append(level.id);
    // The brought-back level leads with its creation time of 1000 although its id is higher than
    // first. The other two may be created in the same millisecond, and then the lower id goes
    // first. The level under es must not appear.
    EXPECT_EQ(ids, (QList<int64_t>{first + 100, first, second})) << "oldest first; the symbol is exact";
}

TEST_F(LevelsStoreTest, EveryFieldComesBackAsStored)
{
    LevelObject level;
    level.symbol = QStringLiteral("NQ");
    level.kind = LevelObject::kFork;
    // The prices are compared with EXPECT_EQ below, so they have to come back exactly, the
    // negative and the very small one too. The times need a signed 64-bit column.
    level.price1 = 18000.25;
    level.price2 = -3.5;
    level.price3 = 1e-9;
    level.t1_ms = 1'700'000'000'000;
    level.t2_ms = -1;
    level.t3_ms = 9'000'000'000'000'000;
    level.params_json = QStringLiteral("{\"ratios\":[0,50,100]}");
    level.color_index = 7;
    level.line_width = 3;
    level.line_style = 2;
    // Differs from the default, which is armed, so a flag that was not written or not read back
    // would show.
    level.alert_armed = false;
    level.muted = true;
    level.note = QStringLiteral("ünïcode 'quote' ; DROP TABLE levels; --");
    const int64_t id = store->upsert(level);
    ASSERT_GT(id, 0);

    const LevelObject back = store->byId(id);
    EXPECT_EQ(back.id, id);
    EXPECT_EQ(back.symbol, level.symbol);
    EXPECT_EQ(back.kind, level.kind);
    EXPECT_EQ(back.price1, level.price1);
    EXPECT_EQ(back.price2, level.price2);
    EXPECT_EQ(back.price3, level.price3);
    EXPECT_EQ(back.t1_ms, level.t1_ms);
    EXPECT_EQ(back.t2_ms, level.t2_ms);
    EXPECT_EQ(back.t3_ms, level.t3_ms);
    EXPECT_EQ(back.params_json, level.params_json);
    EXPECT_EQ(back.color_index, level.color_index);
    EXPECT_EQ(back.line_width, level.line_width);
    EXPECT_EQ(back.line_style, level.line_style);
    EXPECT_EQ(back.alert_armed, level.alert_armed);
    EXPECT_EQ(back.muted, level.muted);
    EXPECT_EQ(back.note, level.note);
    EXPECT_EQ(store->forSymbol(QStringLiteral("NQ")).size(), 1) << "the note's text is a value, not SQL";

    // Null texts go into NOT NULL columns as empty ones.
    const int64_t plainId = store->upsert(levelAt(QStringLiteral("NQ"), 1));
    ASSERT_GT(plainId, 0);
    const LevelObject plain = store->byId(plainId);
    EXPECT_TRUE(plain.note.isEmpty());
    EXPECT_TRUE(plain.params_json.isEmpty());
    EXPECT_TRUE(plain.alert_armed);
    EXPECT_EQ(plain.color_index, -1);
}

TEST_F(LevelsStoreTest, UpdatingALevelKeepsItsCreationTimeAndSignalsOnce)
{
    // The signal for the new level has to be in before the spy below starts, as exactly one is
    // expected for the edit.
    const int64_t id = storedLevel(QStringLiteral("ES"), 5000);
    const LevelObject stored = store->byId(id);
    QSignalSpy changed(store, &LevelsStore::levelsChanged);

    LevelObject moved = stored;
    moved.price1 = 5010.5;
    moved.created_ms = 1; // the store keeps its own
    // An id that is already stored makes this an edit: the same id comes back and the row is
    // replaced, which the list size of 1 at the end confirms.
    EXPECT_EQ(store->upsert(moved), id);

    const LevelObject after = store->byId(id);
    EXPECT_EQ(after.price1, 5010.5);
    EXPECT_EQ(after.created_ms, stored.created_ms);
    // Not strictly greater, because both writes can fall in the same millisecond.
    EXPECT_GE(after.updated_ms, stored.updated_ms);
    ASSERT_TRUE(waitForSignals(changed, 1));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toString(), QStringLiteral("ES"));
    EXPECT_EQ(store->forSymbol(QStringLiteral("ES")).size(), 1);
}

TEST_F(LevelsStoreTest, ARemovedLevelComesBackUnderItsIdWithItsCreationTime)
{
    const int64_t id = store->upsert(levelAt(QStringLiteral("ES"), 5000));
    const LevelObject stored = store->byId(id);
    ASSERT_TRUE(store->remove(id));
    // An id of 0 is how byId says that there is no such level.
    EXPECT_EQ(store->byId(id).id, 0);

    // The id is no longer stored, so this is an insert and takes the creation time from the
    // object. An edit of a stored level would ignore that field. A copy taken before remove is
    // therefore enough to bring the level back.
    EXPECT_EQ(store->upsert(stored), id);
    const LevelObject back = store->byId(id);
    EXPECT_EQ(back.id, id);
    EXPECT_EQ(back.created_ms, stored.created_ms);
    EXPECT_GT(store->upsert(levelAt(QStringLiteral("ES"), 5100)), id) << "a new level never takes a used id";
}

TEST_F(LevelsStoreTest, SuppressionSilencesUpsertAndRemoveButNotMuteOrArm)
{
    const int64_t id = storedLevel(QStringLiteral("ES"), 5000);
    QSignalSpy changed(store, &LevelsStore::levelsChanged);
    // The switch acts on upsert and remove only. Both still do their work and return their usual
    // results; just the signal is left out.
    store->setSignalsSuppressed(true);
    const int64_t other = store->upsert(levelAt(QStringLiteral("ES"), 5100));
    EXPECT_GT(other, 0);
    EXPECT_TRUE(store->remove(other));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(store->setMuted(id, true));
    EXPECT_TRUE(store->setArmed(id, false));
    // Told in the order written: the quiet upsert and remove would have come first.
    EXPECT_TRUE(waitForSignals(changed, 2));
    // Mute and disarm give one signal each. Had the upsert and the remove above signalled as well,
    // they would be counted here too.
    EXPECT_EQ(changed.count(), 2);
    // The store outlives this case, so a switch left on would silence upserts in later ones. Only
    // EXPECT checks stand in between, so this line is reached even when one of them fails.
    store->setSignalsSuppressed(false);
}

TEST_F(LevelsStoreTest, MuteAndArmChangeTheFlagEvenToItsOwnValue)
{
    const int64_t id = storedLevel(QStringLiteral("ES"), 5000);
    QSignalSpy changed(store, &LevelsStore::levelsChanged);
    struct Step {
        const char* name;
        std::function<bool()> call;
        bool muted;
        bool armed;
    };
    // Muted and armed are the state expected after the step, carried over from the steps before:
    // disarm leaves the level muted, and unmute leaves it disarmed. The second mute changes
    // nothing, yet it returns true and signals like the first.
    const std::vector<Step> steps = {
        {"mute", [&] { return store->setMuted(id, true); }, true, true},
        {"mute again", [&] { return store->setMuted(id, true); }, true, true},
        {"disarm", [&] { return store->setArmed(id, false); }, true, false},
        {"unmute", [&] { return store->setMuted(id, false); }, false, false},
        {"arm", [&] { return store->setArmed(id, true); }, false, true},
    };
    int emitted = 0;
    for (const Step& step : steps) {
        EXPECT_TRUE(step.call()) << step.name;
        // The spy is never cleared, so the expected count grows by one with each step. The
        // increment sits inside the check, and the next line relies on it.
        EXPECT_TRUE(waitForSignals(changed, ++emitted)) << step.name;
        EXPECT_EQ(changed.count(), emitted) << step.name;
        const LevelObject level = store->byId(id);
        EXPECT_EQ(level.muted, step.muted) << step.name;
        EXPECT_EQ(level.alert_armed, step.armed) << step.name;
    }
    EXPECT_EQ(changed.last().first().toString(), QStringLiteral("ES"));
}

TEST_F(LevelsStoreTest, UnknownIdsAnswerFalseOrTheDefaultLevelWithoutASignal)
{
    const int64_t id = store->upsert(levelAt(QStringLiteral("ES"), 5000));
    // Gives an id that was once valid. The cases below set it beside one that was never handed
    // out, since both must be answered alike.
    ASSERT_TRUE(store->remove(id));
    QSignalSpy levels(store, &LevelsStore::levelsChanged);
    QSignalSpy touches(store, &LevelsStore::touchesChanged);
    struct Case {
        const char* name;
        std::function<bool()> call;
    };
    const std::vector<Case> cases = {
        {"remove of a removed id", [&] { return store->remove(id); }},
        {"remove of an id never used", [&] { return store->remove(id + 1000); }},
        {"remove of 0", [&] { return store->remove(0); }},
        {"mute", [&] { return store->setMuted(id, true); }},
        {"arm", [&] { return store->setArmed(id + 1000, false); }},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.call()) << c.name;
    for (const int64_t unknown : {id, int64_t(0), int64_t(-5)}) {
        const LevelObject level = store->byId(unknown);
        EXPECT_EQ(level.id, 0) << unknown;
        EXPECT_TRUE(level.symbol.isEmpty()) << unknown;
        // The default level looks like a usable, armed one, so a caller has to look at the id to
        // learn that nothing was found.
        EXPECT_TRUE(level.alert_armed) << unknown;
    }
    EXPECT_EQ(levels.count(), 0);
    EXPECT_EQ(touches.count(), 0);
}

TEST_F(LevelsStoreTest, AnUnreadableLevelIsRefusedAndNothingIsStored)
{
    const int64_t kept = store->upsert(levelAt(QStringLiteral("ES"), 5000));
    const LevelObject known = store->byId(kept);
    QSignalSpy changed(store, &LevelsStore::levelsChanged);
    struct Case {
        const char* name;
        std::function<void(LevelObject&)> spoil;
    };
    const std::vector<Case> cases = {
        {"NaN first price", [](LevelObject& l) { l.price1 = kNaN; }},
        {"infinite second price", [](LevelObject& l) { l.price2 = kInf; }},
        {"minus infinite third price", [](LevelObject& l) { l.price3 = -kInf; }},
        {"blank symbol", [](LevelObject& l) { l.symbol = QStringLiteral("  "); }},
    };
    // Every fault is tried on a new level and on an edit of the stored one. Both start from a
    // fresh copy, so just one field is bad at a time.
    for (const Case& c : cases) {
        LevelObject fresh = levelAt(QStringLiteral("ES"), 5100);
        c.spoil(fresh);
        EXPECT_EQ(store->upsert(fresh), -1) << c.name;
        LevelObject edit = known;
        c.spoil(edit);
        EXPECT_EQ(store->upsert(edit), -1) << c.name << " (an edit)";
    }
    const QList<LevelObject> levels = store->forSymbol(QStringLiteral("ES"));
    ASSERT_EQ(levels.size(), 1);
    // The refused edits must leave the stored row as it was. The edit with the blank symbol must
    // not have moved it away from ES either, or the list would be empty.
    EXPECT_EQ(levels.first().price1, 5000.0);
    EXPECT_EQ(levels.first().price2, 0.0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(LevelsStoreTest, BulkTouchesCountWhatWasAddedAndSignalOnce)
{
    const int64_t id = store->upsert(levelAt(QStringLiteral("ES"), 5000));
    QSignalSpy changed(store, &LevelsStore::touchesChanged);
    EXPECT_EQ(store->recordTouchesBulk(id, QStringLiteral("ES"), {}), 0);

    // Long enough to take several statements; repeats fall within one and across two.
    QList<LevelTouchRow> window;
    // Gives 70 rows at 1000 to 70000 ms, every third one Broken, starting with the first.
    for (int i = 0; i < 70; ++i)
        window.append(touchAt(1000 * (i + 1), i % 3 ? LevelTouchKind::Touch : LevelTouchKind::Broken));
    window.insert(2, window.at(1));
    // After the insertion above, index 3 holds the row for 3000 ms. Its repeat lands more than 40
    // rows further on, while the repeat of 2000 ms stands right beside its original.
    window.insert(45, window.at(3));
    window.append(touchAt(2000, LevelTouchKind::Retest)); // same time, another kind
    // A touch is known by its level, time and kind. Of the 73 rows the two repeats are dropped,
    // and the Retest at 2000 ms counts although a Touch has the same time: 70 + 1 = 71.
    EXPECT_EQ(store->recordTouchesBulk(id, QStringLiteral("ES"), window), 71);
    EXPECT_EQ(store->recordTouchesBulk(id, QStringLiteral("ES"), window), 0) << "a window run again adds nothing";
    ASSERT_TRUE(waitForSignals(changed, 1));
    // Of the three bulk calls only the one that added rows signals, and it does so once for the
    // window, not once for each row.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toString(), QStringLiteral("ES"));
    // Single touches follow the same rule: the window already holds a Touch at 2000 ms, so this
    // one is refused.
    EXPECT_FALSE(store->recordTouch(id, QStringLiteral("ES"), touchAt(2000, LevelTouchKind::Touch)));
    EXPECT_EQ(store->touchesFor(id, 100).size(), 71);
    EXPECT_EQ(store->summariesForSymbol(QStringLiteral("ES")).value(id).retestCount, 1);
}

TEST_F(LevelsStoreTest, TouchesOfEqualTimeComeLaterRecordedFirstWithAllTheirFields)
{
    const int64_t id = store->upsert(levelAt(QStringLiteral("ES"), 5000));
    LevelTouchRow first = touchAt(5000, LevelTouchKind::Respected, 5000.25);
    first.reactionTicks = 12.5;
    first.mfeTicks = 3.25;
    first.source = int32_t(LevelTouchSource::Backfill);
    first.timeAtLevelMs = 45'000;
    ASSERT_TRUE(store->recordTouch(id, QStringLiteral("ES"), first));
    ASSERT_TRUE(store->recordTouch(id, QStringLiteral("ES"), touchAt(5000, LevelTouchKind::Retest)));
    // Recorded last but with the earliest time. Time goes before the order of recording, so this
    // is the row that a limit of 2 leaves out.
    ASSERT_TRUE(store->recordTouch(id, QStringLiteral("ES"), touchAt(4000, LevelTouchKind::Touch)));

    const QList<LevelTouchRow> two = store->touchesFor(id, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].kind, int32_t(LevelTouchKind::Retest));
    const LevelTouchRow& back = two[1];
    EXPECT_EQ(back.tsMs, first.tsMs);
    EXPECT_EQ(back.kind, first.kind);
    EXPECT_EQ(back.price, first.price);
    EXPECT_EQ(back.reactionTicks, first.reactionTicks);
    EXPECT_EQ(back.mfeTicks, first.mfeTicks);
    EXPECT_EQ(back.source, first.source);
    EXPECT_EQ(back.timeAtLevelMs, first.timeAtLevelMs);
    // A negative count gives no rows, although a negative LIMIT in SQLite means no limit at all.
    EXPECT_TRUE(store->touchesFor(id, -1).isEmpty());
}

TEST_F(LevelsStoreTest, TheBackfillStartOnlyMovesEarlierAndShowsInTheSummary)
{
    const int64_t id = store->upsert(levelAt(QStringLiteral("ES"), 5000));
    const int64_t untouched = store->upsert(levelAt(QStringLiteral("ES"), 5100));
    QSignalSpy levels(store, &LevelsStore::levelsChanged);
    QSignalSpy touches(store, &LevelsStore::touchesChanged);
    struct Step {
        int64_t from;
        int64_t kept;
    };
    // The unset value 0 does not count as the earliest start, so the first step can set 1000. The
    // second step is accepted and returns true but leaves 1000 in place, and 500 then moves the
    // start back.
    for (const Step step : {Step{1000, 1000}, Step{2000, 1000}, Step{500, 500}}) {
        EXPECT_TRUE(store->setBackfilledFrom(id, step.from)) << step.from;
        EXPECT_EQ(store->summariesForSymbol(QStringLiteral("ES")).value(id).backfilledFromMs, step.kept) << step.from;
    }
    // Moving the backfill start sends neither signal, so a view that shows it has to ask for the
    // summary again.
    EXPECT_EQ(levels.count() + touches.count(), 0);

    const QHash<int64_t, LevelTouchSummary> summaries = store->summariesForSymbol(QStringLiteral("ES"));
    ASSERT_TRUE(summaries.contains(untouched)) << "an untouched level is listed too";
    EXPECT_EQ(summaries[untouched].touchCount, 0);
    EXPECT_EQ(summaries[untouched].lastTouchMs, 0);
    EXPECT_EQ(summaries[untouched].backfilledFromMs, 0);
    EXPECT_TRUE(store->summariesForSymbol(QStringLiteral("NQ")).isEmpty());
}

// A row the database refuses (a test trigger stands in for a disk that fails mid-write).
class LevelsStoreRefusedRowTest : public testing_support::IsolatedHomeFixture {
protected:
    // gtest builds the fixture object before it calls SetUp, so the application is there by the
    // time the home directory is set up.
    LevelsStoreRefusedRowTest() { testing_support::journalApp(); }
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // A skip in SetUp leaves out the test body, but TearDown still runs. The store is still
        // null then, which is why TearDown checks it.
        if (testing_support::inLevelsChild())
            GTEST_SKIP() << "needs the shared journal";
        store = &testing_support::levelsTestStore();
        ASSERT_TRUE(store->isDbBacked());
        // In the file, so the store's writer meets it as a refusing disk.
        QSqlQuery query(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName)));
        // The trigger is not a TEMP one, so it holds for every connection to the file until it is
        // dropped. It refuses just the rows whose time is exactly 40000 ms.
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TRIGGER levels_test_refuse BEFORE INSERT ON "
                                              "level_touches WHEN NEW.ts_ms = 40000 BEGIN "
                                              "SELECT RAISE(ABORT, 'refused by the test'); END")));
    }
    void TearDown() override
    {
        if (store) {
            QSqlQuery query(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName)));
            // IF EXISTS covers a SetUp that stopped before the trigger was made. The trigger has
            // to go, or later cases on this journal would lose touches at that time.
            query.exec(QStringLiteral("DROP TRIGGER IF EXISTS levels_test_refuse"));
            store->clearAll();
        }
        // Comes last, so the store is emptied while the isolated home is still in place.
        IsolatedHomeFixture::TearDown();
    }

    // Counts over the whole log, which may already hold the same line from earlier. Callers take
    // the count before the step and look at the difference.
    static int logCount(const std::string& text)
    {
        const std::string log = logText();
        int count = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    LevelsStore* store = nullptr;
};

TEST_F(LevelsStoreRefusedRowTest, IsLoggedAndTheRestOfTheWindowStillLands)
{
    const int64_t id = store->upsert(levelAt(QStringLiteral("ES"), 5000));
    QSignalSpy changed(store, &LevelsStore::touchesChanged);
    QList<LevelTouchRow> window;
    for (int i = 1; i <= 70; ++i)
        window.append(touchAt(1000 * i, LevelTouchKind::Touch));

    const std::string refused = "Levels store: bulk insert row failed — refused by the test";
    const int refusals = logCount(refused);
    // The return value counts the rows accepted for writing, not the rows written. The refusal
    // comes later, so it can show up only in the log and in what is stored.
    EXPECT_EQ(store->recordTouchesBulk(id, QStringLiteral("ES"), window), 70) << "taken, to be written";
    EXPECT_EQ(changed.count(), 0) << "told before it is on disk";
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, 5000));
    // One line for one refused row: the other 69 rows are not dropped with it or logged as failed.
    EXPECT_EQ(logCount(refused), refusals + 1);
    const QList<LevelTouchRow> stored = store->touchesFor(id, 100);
    ASSERT_EQ(stored.size(), 69);
    EXPECT_TRUE(std::none_of(stored.cbegin(), stored.cend(), [](const LevelTouchRow& r) { return r.tsMs == 40000; }));
    // Reads the journal file itself, so the 69 rows are known to be on disk and not just in what
    // the store answers from.
    EXPECT_EQ(testing_support::readJournalFile(
                  QStringLiteral("SELECT COUNT(*) FROM level_touches WHERE level_id = %1").arg(id))
                  .toInt(),
              69);

    ASSERT_TRUE(store->recordTouch(id, QStringLiteral("ES"), touchAt(40000, LevelTouchKind::Touch)));
    // A refused touch sends no signal to wait for, so the second log line shows that the write was
    // tried. The text is the bulk one for a single touch too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logCount(refused) == refusals + 2; }, 5000));
    // Delivers signals that are already queued, so that a wrong one would be counted by the next
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1) << "a refused touch is not told";
    EXPECT_EQ(store->touchesFor(id, 100).size(), 69);
}

// The cases above, the touch and the scorecard cases, each in a child process whose journal cannot open.
class LevelsStoreMemoryModeTest : public ::testing::TestWithParam<std::string> {};

// The test names are looked up, not kept in a list here, but a new suite has to be added to the
// array to run in the child modes. The refused-row suite is left out, as it skips itself in a
// child.
std::vector<std::string> levelsMemoryModeCases()
{
    std::vector<std::string> cases;
    for (const char* suite : {"LevelsStoreTest", "LevelsStoreTouchesTest", "LevelsStoreScorecardTest"}) {
        for (const std::string& name : testing_support::childTestNames(suite))
            cases.push_back(std::string(suite) + "." + name);
    }
    return cases;
}

TEST_P(LevelsStoreMemoryModeTest, AnswersAsOnDisk)
{
    // Without this a child that ran this suite would start children of its own.
    if (testing_support::inLevelsChild())
        GTEST_SKIP() << "started by the parent only";
    testing_support::journalApp();
    const testing_support::UnopenableJournalHome home;
    const std::string output = testing_support::expectPassesInChild(
        GetParam().c_str(), {{QStringLiteral("HOME"), home.path()},
                             {QString::fromLatin1(testing_support::kLevelsChildVar),
                              QString::fromLatin1(testing_support::kLevelsMemoryChild)}});
    // A skipped test does not fail the child, so the output is searched as well. Otherwise a case
    // that skipped itself would pass here without having checked anything.
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

// gtest allows only letters, digits and underscores in these names and wants them unique, so the
// suite and the dot are cut off: LevelsStoreTest.EveryFieldComesBackAsStored becomes
// EveryFieldComesBackAsStored. Two of the three suites must therefore not use the same test name.
INSTANTIATE_TEST_SUITE_P(Cases, LevelsStoreMemoryModeTest, ::testing::ValuesIn(levelsMemoryModeCases()),
                         [](const auto& info) { return info.param.substr(info.param.find('.') + 1); });

// The same cases in a child whose store answers from the copy read at start.
class LevelsStoreMirroredModeTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelsStoreMirroredModeTest, AnswersAsOnDisk)
{
    if (testing_support::inLevelsChild())
        GTEST_SKIP() << "started by the parent only";
    testing_support::journalApp();
    // An empty home of its own, so the child's levels stay out of the parent's journal. Here the
    // journal has to open, since SetUp demands a database in this mode. The directory is removed
    // when the test ends, after the child's output has been read.
    const QTemporaryDir home(QDir::tempPath() + QStringLiteral("/levels-mirror-XXXXXX"));
    const std::string output = testing_support::expectPassesInChild(
        GetParam().c_str(), {{QStringLiteral("HOME"), home.path()},
                             {QString::fromLatin1(testing_support::kLevelsChildVar),
                              QString::fromLatin1(testing_support::kLevelsMirroredChild)}});
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelsStoreMirroredModeTest, ::testing::ValuesIn(levelsMemoryModeCases()),
                         [](const auto& info) { return info.param.substr(info.param.find('.') + 1); });

} // namespace
} // namespace veltrane
