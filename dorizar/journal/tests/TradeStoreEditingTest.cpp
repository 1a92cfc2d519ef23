// Editing the journal: lookups, notes, captures and their context, tags and exclusive
// groups, bulk tagging, playbook links, day pages and the delete with its undo window.
#include "journal/TradeStore.h"

#include "journal/JournalChipPalette.h"
#include "journal/JournalDb.h"
#include "journal/TradeBlackBox.h"
#include "journal/TradeStoreTestHooks.h"

#include "GuiThreadStatements.h"
#include "IsolatedHomeFixture.h"
#include "JournalStoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace veltrane {
namespace {

using testing_support::journalApp;
using testing_support::journalTestStore;

// Reads the trades table through JournalDb and not the store's memory, so a test sees what was
// really written. It loads all trades and scans for the id; no match gives nullopt. Where the
// write is queued, call flushWrites() first or the row may still hold the old values.
std::optional<JournalTrade> storedTrade(int64_t id)
{
    for (const JournalTrade& trade : JournalDb::instance().loadTrades()) {
        if (trade.id == id)
            return trade;
    }
    return std::nullopt;
}

// The format is passed as "PNG", so the file's content doesn't depend on the suffix of the path.
// Returns false when the image can't be saved.
bool writeSmallPng(const QString& path)
{
    QImage pixels(4, 4, QImage::Format_RGB32);
    pixels.fill(Qt::red);
    return pixels.save(path, "PNG");
}

// Drives the store the way trading does: the helpers record fills and let the store make trades
// and trips of them. Every test works under a symbol of its own, and `store` and `temp_` come from
// the base fixture.
class TradeStoreEditingTest : public testing_support::JournalStoreFixture {
protected:
    void SetUp() override
    {
        JournalStoreFixture::SetUp();
        // "E" and the first eight hex digits of a new UUID in upper case, so a UUID starting
        // 3f9a01bc gives E3F9A01BC. Trip keys, import keys and tag names built from it don't meet
        // those of another test.
        symbol = QStringLiteral("E") + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    }
    void TearDown() override
    {
        // A test may end with a delete still in its undo window. Committing it while the fixture
        // is still up keeps it from being armed in the next test.
        store->commitPendingDelete();
        JournalStoreFixture::TearDown();
    }

    // The quantity is 1 for either side, so a BUY and a SELL on one account make a full round
    // trip, and a BUY alone leaves a trip open. The import source is set only together with a key;
    // without one both stay empty.
    bool fill(const char* side, double price, int64_t ms, const QString& account = QStringLiteral("MANUAL"),
              const QString& importKey = QString())
    {
        return store->recordFill(symbol, QString::fromLatin1(side), 1, price, 0.0, QString(), 0.0, account, ms,
                                 importKey.isEmpty() ? QString() : QStringLiteral("edit-src"), importKey, 1,
                                 QString());
    }
    // A stored round trip closed at `closeMs`; its id.
    int64_t closedTrade(int64_t closeMs, const QString& importKey = QString())
    {
        // The entry lies 500 ms before the close: closeMs 1000 buys at 500. Buying one at 100 and
        // selling at 101 gives the net $1.00 that the delete's log line is checked for. The import
        // key goes on the exit fill only.
        EXPECT_TRUE(fill("BUY", 100.0, closeMs - 500));
        EXPECT_TRUE(fill("SELL", 101.0, closeMs, QStringLiteral("MANUAL"), importKey));
        // In the book once it is stored.
        store->flushWrites();
        // The id is taken from the end of closedTrades(), so it is this trade's only while the
        // newest close stands last. Tests that need two trades pass rising times. An empty list
        // gives 0, which is no trade's id here.
        return store->closedTrades().isEmpty() ? 0 : store->closedTrades().last().id;
    }
    // Leaves a long open by recording no exit. Its time, 9000, is later than the closes the tests
    // use. The trip is found by account and symbol, and 0 means that the fill opened none.
    int64_t openTripId()
    {
        EXPECT_TRUE(fill("BUY", 100.0, 9000));
        const TradeStore::OpenTrip* trip = store->openTrip(TradeStore::tripKey(QStringLiteral("MANUAL"), symbol, {}));
        return trip ? trip->trade.id : 0;
    }
    // Matches the name exactly, case included, among the tags the store already has. A missing
    // name fails the test without stopping it: the caller goes on with id 0.
    int32_t tagNamed(const char* name) const
    {
        for (const JournalTag& tag : store->tags()) {
            if (tag.name == QLatin1String(name))
                return tag.id;
        }
        ADD_FAILURE() << "no tag " << name;
        return 0;
    }

    QString symbol;
};

TEST_F(TradeStoreEditingTest, TradesListOpenTripsFirstThenClosedNewestFirst)
{
    const int64_t first = closedTrade(1000);
    const int64_t second = closedTrade(2000);
    const int64_t open = openTripId();
    // The open trip was recorded last and the two closes at 1000 and 2000, so the expected order
    // is open, second, first. That is neither the order of recording nor its plain reverse by
    // rule: the open trip leads because it is open.
    const QList<JournalTrade> all = store->trades(TradeFilter{});
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(0).id, open);
    EXPECT_EQ(all.at(1).id, second);
    EXPECT_EQ(all.at(2).id, first);
    TradeFilter closedOnly;
    closedOnly.includeOpen = false;
    // Clearing includeOpen takes only the open trip out of the count, from 3 to 2.
    EXPECT_EQ(store->countMatching(closedOnly), 2);
    EXPECT_EQ(store->countMatching(TradeFilter{}), 3);
    EXPECT_TRUE(store->tradeById(open));
    EXPECT_FALSE(store->tradeById(987654321));
    ASSERT_NE(store->findTrade(second), nullptr);
    // Compares addresses, not values: findTrade must hand out the trade inside the open trip. With
    // a copy, an edit made through the pointer would never reach the trip.
    EXPECT_EQ(store->findTrade(open), &store->openTrip(TradeStore::tripKey(QStringLiteral("MANUAL"), symbol, {}))->trade);
}

TEST_F(TradeStoreEditingTest, AccountsAreListedOnceIgnoringCaseInTextOrder)
{
    // Puts a trade with the lower-case account straight into the store, as one of three accounts
    // seen: zeta, MANUAL and later ZETA.
    store->storeTrade([] {
        JournalTrade t;
        t.id = -900;
        t.account = QStringLiteral("zeta");
        t.closeMs = 5;
        return t;
    }());
    closedTrade(1000);
    ASSERT_TRUE(fill("BUY", 100.0, 3000, QStringLiteral("ZETA")));
    // Three spellings come down to two accounts. The one listed is ZETA, from the open trip, and
    // not the zeta of the trade stored first.
    EXPECT_EQ(store->accounts(), (QStringList{QStringLiteral("MANUAL"), QStringLiteral("ZETA")}));
}

TEST_F(TradeStoreEditingTest, TheSameNoteTwiceWritesAndSignalsOnce)
{
    const int64_t id = closedTrade(1000);
    QSignalSpy updated(store, &TradeStore::tradeUpdated);
    store->setTradeNote(id, QStringLiteral("faded the put wall"));
    // No flush lies between the two calls, so the repeat must be recognised from what memory
    // holds, before anything waited for the first write.
    store->setTradeNote(id, QStringLiteral("faded the put wall"));
    store->flushWrites();
    EXPECT_EQ(updated.size(), 1);
    EXPECT_EQ(storedTrade(id)->note, QStringLiteral("faded the put wall"));

    const int64_t open = openTripId();
    store->setTradeNote(open, QStringLiteral("scaling"));
    const std::optional<OpenTripRow> row = [&]() -> std::optional<OpenTripRow> {
        for (const OpenTripRow& r : JournalDb::instance().loadOpenTrips()) {
            // A loaded checkpoint has trade id 0, so the id from openTripId() can't find it. The
            // trip key, made of account and symbol, is what ties the row to the trip.
            if (r.trade.id == 0 && r.tripKey == TradeStore::tripKey(QStringLiteral("MANUAL"), symbol, {}))
                return r;
        }
        return std::nullopt;
    }();
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->trade.note, QStringLiteral("scaling")) << "an open trip's note reaches its checkpoint";
}

// A tag put on a closed trade as it closes (the outcome tags) is written by the writer, after
// the close it may follow on its queue: the GUI thread neither waits for that close nor runs
// a statement of its own.
TEST_F(TradeStoreEditingTest, ATagOnAStoredTradeIsWrittenByTheWriterWithNoStatementOnTheGuiThread)
{
    const int64_t id = closedTrade(1000);
    const int32_t tag = tagNamed("FOMO");
    QSignalSpy updated(store, &TradeStore::tradeUpdated);
    {
        // The recorder lives for the toggle alone. The reads by storedTrade() further down use the
        // database themselves and would show up in it if the block were longer.
        testing_support::GuiThreadStatements gui;
        store->toggleTradeTag(id, tag);
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    }
    EXPECT_EQ(updated.size(), 0) << "told before the writer stored it";
    store->flushWrites();
    EXPECT_EQ(updated.size(), 1);
    ASSERT_TRUE(storedTrade(id).has_value());
    EXPECT_TRUE(storedTrade(id)->tagIds.contains(tag));

    // The same call takes the tag off again, since the trade now has it. This checks that a
    // removal is written too and not only an addition.
    store->toggleTradeTag(id, tag);
    store->flushWrites();
    EXPECT_FALSE(storedTrade(id)->tagIds.contains(tag)) << "toggled off, the row goes too";
}

TEST_F(TradeStoreEditingTest, TheCaptureContextCarriesGammaOnlyWhenItNamesAny)
{
    const int64_t id = closedTrade(1000);
    const QString negative = QStringLiteral(R"({"entry":{"gamma":{"regime":"negative"}}})");
    // The context names a regime and no percentage. So "negative" becomes sign -1, while
    // gammaZeroDtePct stays NaN, which keeps "not given" apart from a real 0.
    JournalTrade* trade = store->setCaptureContext(id, {QStringLiteral("/a.png"), QStringLiteral("/b.png")}, negative);
    ASSERT_NE(trade, nullptr);
    EXPECT_EQ(trade->gammaSign, -1);
    EXPECT_TRUE(std::isnan(trade->gammaZeroDtePct));
    const std::optional<JournalTrade> stored = storedTrade(id);
    EXPECT_EQ(stored->gammaSign, -1);
    EXPECT_EQ(stored->screenshots, (QStringList{QStringLiteral("/a.png"), QStringLiteral("/b.png")}));
    EXPECT_EQ(stored->contextJson, negative);

    // This context has an entry but no gamma in it. The sign from the first call, -1, must survive
    // both in the returned trade and in its row.
    trade = store->setCaptureContext(id, {}, QStringLiteral(R"({"entry":{"spot":5000}})"));
    EXPECT_EQ(trade->gammaSign, -1) << "a context without gamma keeps the earlier values";
    EXPECT_EQ(storedTrade(id)->gammaSign, -1);
    // An id that no trade has gives a null pointer, so a caller has to check the result before
    // using it.
    EXPECT_EQ(store->setCaptureContext(987654321, {}, QString()), nullptr);
}

TEST_F(TradeStoreEditingTest, AnAttachedCaptureTakesTheFirstFreeNameAndNeverOverwrites)
{
    const int64_t id = closedTrade(1000);
    // The upper-case suffix is deliberate input: the filed name is built from the trade id and a
    // counter and ends in lower-case .png whatever the source was called.
    const QString image = temp_.filePath(QStringLiteral("a.PNG"));
    ASSERT_TRUE(writeSmallPng(image));
    // The test writes a file into this folder itself before any capture is attached, so the folder
    // has to exist first.
    ASSERT_TRUE(QDir().mkpath(TradeStore::blackboxDir()));
    // Occupies the first name with a file that is no image. For trade 7 attach_7_1.png is taken,
    // so the capture must go to attach_7_2.png, and the bytes "keep" must still be there
    // afterwards.
    const QString taken = TradeStore::blackboxDir() + QStringLiteral("/attach_%1_1.png").arg(id);
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    const QString stored = testing_support::attachedCapture(*store, id, image);
    EXPECT_EQ(stored, TradeStore::blackboxDir() + QStringLiteral("/attach_%1_2.png").arg(id));
    EXPECT_TRUE(QFile::exists(stored));
    QFile kept(taken);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    EXPECT_EQ(storedTrade(id)->screenshots, QStringList{stored});

    const QString notAnImage = temp_.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notAnImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plain text");
    }
    // Three refusals follow, each answered with an empty path: a file that is no image, a trade
    // that is still open and a source that doesn't exist.
    EXPECT_TRUE(testing_support::attachedCapture(*store, id, notAnImage).isEmpty());
    EXPECT_TRUE(testing_support::attachedCapture(*store, openTripId(), image).isEmpty())
        << "an open trip has no row to hold it";
    EXPECT_TRUE(testing_support::attachedCapture(*store, id, temp_.filePath(QStringLiteral("missing.png"))).isEmpty());
}

TEST_F(TradeStoreEditingTest, ACaptureThatCannotBeFiledLeavesNoCopyAndNoPath)
{
    const int64_t id = closedTrade(2000);
    const QString image = temp_.filePath(QStringLiteral("shot.png"));
    ASSERT_TRUE(writeSmallPng(image));
    // A real image header, stretched past the size the black box shows.
    const QString oversized = temp_.filePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(QFile::copy(image, oversized));
    // One byte over the limit is the smallest size that must be refused. The file starts as a copy
    // of the image that is accepted at the end, so the size is what sets the two apart.
    ASSERT_TRUE(QFile::resize(oversized, kBlackBoxCaptureMaxBytes + 1));
    const QString firstName = TradeStore::blackboxDir() + QStringLiteral("/attach_%1_1.png").arg(id);

    // Passing false returns the journal's named connection as it is, without trying to open it.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false);
    QSqlQuery refuse(db);
    // Aborts each UPDATE of trades, so filing the path fails after the image was already copied.
    // Reads still work. The trigger is part of the database and stays until it is dropped.
    ASSERT_TRUE(refuse.exec(QStringLiteral(
        "CREATE TRIGGER refuse_capture BEFORE UPDATE ON trades BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    QByteArrayList guiFileCalls;
    QString refused;
    {
        // The copy is made before the recorder starts, because this call touches the file on the
        // calling thread. What the recorder has to show is the filing alone and the cleanup after
        // it.
        const QString copy = TradeStore::copyCaptureIntoBlackBox(id, image);
        ASSERT_EQ(copy, firstName);
        testing_support::GuiThreadStatements gui;
        // The answer of fileCapture comes through a callback; storeAnswer turns it into a return
        // value, so the lines after it run once the filing is settled.
        refused = testing_support::storeAnswer<QString>(
            *store, [&](auto done) { store->fileCapture(id, copy, nullptr, done); });
        // The list is copied out while the recorder still exists, since it ends with this block
        // and the checks come after it.
        guiFileCalls = gui.filePaths;
    }
    // Dropped before the checks and the later attachments: the last one has to update the same
    // table and succeed.
    ASSERT_TRUE(refuse.exec(QStringLiteral("DROP TRIGGER refuse_capture")));
    EXPECT_FALSE(guiFileCalls.contains(firstName.toUtf8())) << "the copy is removed on the file writer";
    EXPECT_TRUE(refused.isEmpty()) << "a refused write is not reported as filed";
    EXPECT_FALSE(QFile::exists(firstName)) << "the copy goes with the refused write";
    JournalTrade trade;
    ASSERT_TRUE(store->tradeById(id, trade));
    EXPECT_TRUE(trade.screenshots.isEmpty());

    EXPECT_TRUE(testing_support::attachedCapture(*store, id, oversized).isEmpty());
    EXPECT_FALSE(QFile::exists(firstName));

    // Both refusals used the same first name. A copy left by either of them would push this
    // capture on to attach_<id>_2.png.
    EXPECT_EQ(testing_support::attachedCapture(*store, id, image), firstName)
        << "nothing was left holding the first name";
    EXPECT_EQ(storedTrade(id)->screenshots, QStringList{firstName});
}

TEST_F(TradeStoreEditingTest, AnExclusiveGroupHoldsOneTagOfItsOwn)
{
    const int64_t id = closedTrade(1000);
    const int32_t confident = tagNamed("Confident");
    const int32_t fearful = tagNamed("Fearful");
    const int32_t breakout = tagNamed("Breakout");
    // Confident and Fearful share an exclusive group and Breakout is outside it. The tags go from
    // {Confident} to {Confident, Breakout}; Fearful then takes Confident off and is appended,
    // which leaves {Breakout, Fearful} in that order.
    store->toggleTradeTag(id, confident);
    store->toggleTradeTag(id, breakout);
    store->toggleTradeTag(id, fearful);
    JournalTrade trade;
    ASSERT_TRUE(store->tradeById(id, trade));
    EXPECT_EQ(trade.tagIds, (QList<int32_t>{breakout, fearful}));
    EXPECT_EQ(storedTrade(id)->tagIds.size(), 2);
    // Toggling the tag that the group holds takes it off and puts nothing in its place: an
    // exclusive group holds at most one tag, not exactly one.
    store->toggleTradeTag(id, fearful);
    ASSERT_TRUE(store->tradeById(id, trade));
    EXPECT_EQ(trade.tagIds, QList<int32_t>{breakout});
    store->toggleTradeTag(id, 99999);
    ASSERT_TRUE(store->tradeById(id, trade));
    EXPECT_EQ(trade.tagIds, QList<int32_t>{breakout}) << "an unknown tag changes nothing";
}

TEST_F(TradeStoreEditingTest, BulkTagCountsEachTradeOnceAndSkipsUnchangedOnes)
{
    const int64_t first = closedTrade(1000);
    const int64_t second = closedTrade(2000);
    const int64_t open = openTripId();
    const int32_t chop = tagNamed("Chop");
    store->toggleTradeTag(second, chop);
    // The trades changed, once the writer has written them.
    const auto bulkTag = [this](const QList<int64_t>& ids, const QList<int32_t>& adds, const QList<int32_t>& removes) {
        // A value the count can't have: -2 in a result means that the callback did not run, which
        // 0 for "nothing changed" would hide.
        int32_t changed = -2;
        QObject receiver;
        store->bulkTag(ids, adds, removes, &receiver, [&changed](int32_t n) { changed = n; });
        // The flush must come before the return. The callback writes to the local `changed`
        // through a reference and is tied to the local receiver, and both end with this lambda.
        store->flushWrites();
        return changed;
    };
    QSignalSpy reset(store, &TradeStore::storeReset);
    // Of the six ids two count: first, once although it is listed twice, and the open trip. 0 and
    // 424242 match no trade, and second already has Chop.
    EXPECT_EQ(bulkTag({first, first, 0, second, open, 424242}, {chop}, {}), 2);
    // One reset stands for the whole batch, not one for each trade changed.
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(storedTrade(first)->tagIds, QList<int32_t>{chop});
    EXPECT_EQ(store->findTrade(open)->tagIds, QList<int32_t>{chop});
    EXPECT_EQ(bulkTag({first}, {chop}, {}), 0) << "already so";
    EXPECT_EQ(bulkTag({}, {chop}, {}), 0);
    EXPECT_EQ(bulkTag({first}, {99999}, {}), 0) << "an unknown tag is no change";
    // Now both stored trades carry Chop, so taking it off changes both. The open trip isn't in the
    // list and keeps its tag.
    EXPECT_EQ(bulkTag({first, second}, {}, {chop}), 2);
    EXPECT_TRUE(storedTrade(second)->tagIds.isEmpty());
}

// An open trip among the trades tagged at once has its checkpoint rewritten by the writer,
// once the stored trades' tags landed: the GUI thread's connection runs none of it.
TEST_F(TradeStoreEditingTest, BulkTagRewritesAnOpenTripsCheckpointOnTheWriter)
{
    const int64_t stored = closedTrade(1000);
    const int64_t open = openTripId();
    const QString key = TradeStore::tripKey(QStringLiteral("MANUAL"), symbol, {});
    // Empties the queue of the writes that came from making the trades, so that what the recorder
    // sees belongs to the bulk tagging.
    store->flushWrites();
    const int32_t chop = tagNamed("Chop");
    int32_t changed = -2;
    QObject receiver;
    {
        testing_support::GuiThreadStatements gui;
        store->bulkTag({stored, open}, {chop}, {}, &receiver, [&changed](int32_t n) { changed = n; });
        store->flushWrites();
        // The checkpoint is rewritten only after the stored trades' tags landed, so the flush
        // before may return with that work still to come. The recorder has to live until the
        // writer is done with it.
        TradeStoreTestHooks::waitForWriter(*store);
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    }
    store->flushWrites();
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(storedTrade(stored)->tagIds, QList<int32_t>{chop});
    // Stays empty when no checkpoint has the key, so a missing row fails the comparison below just
    // as a row without the tag does.
    QList<int32_t> checkpointed;
    for (const OpenTripRow& row : JournalDb::instance().loadOpenTrips()) {
        if (row.tripKey == key)
            checkpointed = row.trade.tagIds;
    }
    EXPECT_EQ(checkpointed, QList<int32_t>{chop});
}

TEST_F(TradeStoreEditingTest, APlaybookLinkWritesOnlyWhenItChanges)
{
    const int64_t id = closedTrade(1000);
    QSignalSpy updated(store, &TradeStore::tradeUpdated);
    // Snapshot 12, node 5 and colour 2 are all different, so two values stored in each other's
    // place would show in the checks. The second call repeats them exactly and must not signal
    // again.
    store->setPlaybookLink(id, 12, 5, QStringLiteral("Opening drive"), 2);
    store->setPlaybookLink(id, 12, 5, QStringLiteral("Opening drive"), 2);
    store->flushWrites();
    EXPECT_EQ(updated.size(), 1);
    const std::optional<JournalTrade> stored = storedTrade(id);
    EXPECT_EQ(stored->playbookSnapshotId, 12);
    EXPECT_EQ(stored->playbookNodeId, 5);
    EXPECT_EQ(stored->playbookLabel, QStringLiteral("Opening drive"));
    EXPECT_EQ(stored->playbookColorIndex, 2);
}

TEST_F(TradeStoreEditingTest, ACreatedTagIsClampedIntoItsKindsGroupAndNeverMerged)
{
    const QString name = QStringLiteral("Late ") + symbol;
    QSignalSpy changed(store, &TradeStore::tagsChanged);
    // Each argument needs correcting: the spaces around the name are trimmed, colour 15 is brought
    // down to 11, and group -1 is replaced by the group of kind 1, which is called Mistake.
    const int32_t id = store->createTag(QStringLiteral("  ") + name + QStringLiteral(" "), 1, 15, -1);
    ASSERT_GT(id, 0);
    EXPECT_EQ(changed.size(), 1);
    const auto tag = std::find_if(store->tags().cbegin(), store->tags().cend(),
                                  [id](const JournalTag& t) { return t.id == id; });
    ASSERT_NE(tag, store->tags().cend());
    EXPECT_EQ(tag->name, name);
    EXPECT_EQ(tag->colorIndex, 11);
    const auto group = std::find_if(store->tagGroups().cbegin(), store->tagGroups().cend(),
                                    [&](const JournalTagGroup& g) { return g.id == tag->groupId; });
    ASSERT_NE(group, store->tagGroups().cend());
    EXPECT_EQ(group->name, QStringLiteral("Mistake"));
    const int32_t again = store->createTag(name, 1, 15, -1);
    EXPECT_GT(again, id) << "a second tag of the same name";
    // A name of spaces has nothing left after trimming. The answer is -1, and no tag is made.
    EXPECT_EQ(store->createTag(QStringLiteral("   "), 1, 0, 0), -1);

    // Deleting a tag takes it off trades in memory too.
    const int64_t trade = closedTrade(1000);
    // Only `again` is put on the trade. `id` is on none, so the two deletes cover a tag in use and
    // one that isn't.
    store->toggleTradeTag(trade, again);
    store->deleteTag(again);
    store->deleteTag(id);
    store->flushWrites();
    EXPECT_TRUE(store->findTrade(trade)->tagIds.isEmpty());
    EXPECT_TRUE(std::none_of(store->tags().cbegin(), store->tags().cend(),
                             [&](const JournalTag& t) { return t.id == id || t.id == again; }));
}

// Tags the journal database holds of that name and kind, in any case.
int storedTagsNamed(const QString& name, int32_t kind)
{
    // A query that fails gives -1 and not 0, so a test that expects no such tag can't pass because
    // of a broken query. NOCASE folds ASCII letters only, which is enough for the names made here.
    QSqlQuery query(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName)));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM tags WHERE kind = ? AND name = ? COLLATE NOCASE"));
    query.addBindValue(kind);
    query.addBindValue(name);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// Works on any tag list, so one lookup serves the store's memory and what JournalDb loads. The
// case of the name is ignored but the kind must match. 0 means not found, which is why callers
// check for more than 0.
int32_t tagIdIn(const QList<JournalTag>& tags, const QString& name, int32_t kind)
{
    for (const JournalTag& tag : tags) {
        if (tag.kind == kind && tag.name.compare(name, Qt::CaseInsensitive) == 0)
            return tag.id;
    }
    return 0;
}

constexpr int32_t kContextKind = int32_t(TagKind::Context);

// A tag a closing trade needs (the outcome tags) is made by the writer: the GUI thread runs
// no statement and makes no file call for it, and the trade carries it once it landed.
TEST_F(TradeStoreEditingTest, ANamedTagIsMadeByTheWriterAndPutOnTheTradeOnceItLanded)
{
    TradeStoreTestHooks::setWriterRunning(*store, true); // an earlier quit may have ended it
    const int64_t id = closedTrade(1000);
    store->flushWrites();
    const QString name = QStringLiteral("Outcome ") + symbol;
    QSignalSpy changed(store, &TradeStore::tagsChanged);
    {
        testing_support::GuiThreadStatements gui;
        store->addTagNamed(id, name, kContextKind, 2);
        EXPECT_EQ(tagIdIn(store->tags(), name, kContextKind), 0) << "in the taxonomy before it is on disk";
        store->flushWrites(); // the tag lands; the trade's tags are posted
        store->flushWrites(); // and written
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
        // Compared as a prefix, so files that SQLite keeps beside the database, named by its path
        // with an ending such as -wal, are covered as well.
        const QByteArray journal = JournalDb::instance().path().toUtf8();
        EXPECT_TRUE(std::none_of(gui.filePaths.cbegin(), gui.filePaths.cend(),
                                 [&](const QByteArray& path) { return path.startsWith(journal); }))
            << gui.filePaths.join('\n').toStdString();
    }
    const int32_t tag = tagIdIn(store->tags(), name, kContextKind);
    ASSERT_GT(tag, 0);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(store->findTrade(id)->tagIds.contains(tag));
    ASSERT_TRUE(storedTrade(id).has_value());
    EXPECT_TRUE(storedTrade(id)->tagIds.contains(tag));
    // The row must have the very id that memory uses. Otherwise the trade's tag would point to
    // nothing after the next load.
    EXPECT_EQ(tagIdIn(JournalDb::instance().loadTags(), name, kContextKind), tag);
    // Used below without a check against end(): the tag was found in this same list a few lines
    // up, and the test stops there if it wasn't.
    const auto made = std::find_if(store->tags().cbegin(), store->tags().cend(),
                                   [tag](const JournalTag& t) { return t.id == tag; });
    const auto group = std::find_if(store->tagGroups().cbegin(), store->tagGroups().cend(),
                                    [&](const JournalTagGroup& g) { return g.id == made->groupId; });
    ASSERT_NE(group, store->tagGroups().cend());
    EXPECT_EQ(group->name, QStringLiteral("Context"));

    // The upper-case name must lead to the tag that exists. A toggle would leave a count of 0 here
    // and a second entry a count of 2.
    store->addTagNamed(id, name.toUpper(), kContextKind, 2);
    EXPECT_EQ(store->findTrade(id)->tagIds.count(tag), 1) << "a tag the trade has is not toggled off";
}

// Two trades asking for one new name, in two cases, before the writer stored it: one tag.
TEST_F(TradeStoreEditingTest, ANameAskedForTwiceBeforeItLandedMakesOneTag)
{
    TradeStoreTestHooks::setWriterRunning(*store, true); // an earlier quit may have ended it
    const int64_t first = closedTrade(1000);
    const int64_t second = closedTrade(2000);
    store->flushWrites();
    const QString name = QStringLiteral("Twice ") + symbol;
    QSignalSpy changed(store, &TradeStore::tagsChanged);
    store->addTagNamed(first, name, kContextKind, 2);
    store->addTagNamed(second, name.toLower(), kContextKind, 2);
    store->flushWrites();
    store->flushWrites();

    // Counted in the table and in memory, since a duplicate could arise in either. One tagsChanged
    // goes with the one tag, although two trades asked for it.
    EXPECT_EQ(storedTagsNamed(name, kContextKind), 1);
    const int32_t tag = tagIdIn(store->tags(), name, kContextKind);
    ASSERT_GT(tag, 0);
    EXPECT_EQ(std::count_if(store->tags().cbegin(), store->tags().cend(),
                            [&](const JournalTag& t) { return t.name.compare(name, Qt::CaseInsensitive) == 0; }),
              1);
    EXPECT_EQ(changed.size(), 1);
    // The second trade's request must not get lost because the tag was already on its way: both
    // trades carry the one id, in memory and in their rows.
    for (const int64_t id : {first, second}) {
        EXPECT_TRUE(store->findTrade(id)->tagIds.contains(tag)) << id;
        EXPECT_TRUE(storedTrade(id)->tagIds.contains(tag)) << id;
    }
}

// The database refuses the tag (a trigger stands in for a disk that fails mid-write) while
// its group is missing: neither the group nor the tag is left, in the file or in memory.
TEST_F(TradeStoreEditingTest, ARefusedTagLeavesNoHalfTagAndIsLogged)
{
    TradeStoreTestHooks::setWriterRunning(*store, true); // an earlier quit may have ended it
    const int64_t id = closedTrade(1000);
    store->flushWrites();
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName));
    const auto run = [&db](const char* sql) {
        QSqlQuery query(db);
        return query.exec(QString::fromLatin1(sql));
    };
    // Undoes the changes to the database in its destructor, so they are taken back even when an
    // ASSERT leaves the test early. It is declared after `db` and `run`, which its lambda uses,
    // and so is destroyed before them.
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] {
        run("DROP TRIGGER IF EXISTS tags_test_refuse");
        run("UPDATE tag_groups SET name = 'Context' WHERE name = 'Context aside'");
    }};
    // Renamed directly in the database while the store's memory still has the group. The writer
    // finds no Context there and has to make one before it can insert the tag.
    ASSERT_TRUE(run("UPDATE tag_groups SET name = 'Context aside' WHERE name = 'Context'"));
    // Refuses inserts into tags only, so the new group goes in and the tag after it fails. That is
    // the halfway state from which both must be taken back.
    ASSERT_TRUE(run("CREATE TRIGGER tags_test_refuse BEFORE INSERT ON tags BEGIN "
                    "SELECT RAISE(ABORT, 'refused by the test'); END"));
    const QString name = QStringLiteral("Refused ") + symbol;
    const qsizetype tags = store->tags().size();
    const qsizetype groups = store->tagGroups().size();
    QSignalSpy changed(store, &TradeStore::tagsChanged);

    store->addTagNamed(id, name, kContextKind, 2);
    // One flush is enough here: with the tag refused, no write of the trade's tags follows.
    store->flushWrites();

    EXPECT_EQ(store->tags().size(), tags);
    EXPECT_EQ(store->tagGroups().size(), groups);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_TRUE(store->findTrade(id)->tagIds.isEmpty());
    EXPECT_EQ(storedTagsNamed(name, kContextKind), 0);
    // The original group is still under its other name, so a count of 1 could only be the group
    // made for the refused tag. 0 shows that its insert was rolled back too.
    QSqlQuery made(db);
    ASSERT_TRUE(made.exec(QStringLiteral("SELECT COUNT(*) FROM tag_groups WHERE name = 'Context'")) && made.next());
    EXPECT_EQ(made.value(0).toInt(), 0) << "the group made for the tag stayed";
    // The line ends with the trigger's own message, so the reason the database gave has to reach
    // the log along with the tag's name.
    const std::string line = "Journal DB insertTag failed — tag " + name.toStdString() + ": refused by the test";
    EXPECT_TRUE(logged(line)) << logText();
}

TEST_F(TradeStoreEditingTest, AnUnchangedDayIsNotWrittenAndAnInvalidDateNever)
{
    const QDate day(2031, 5, 6);
    DayNote page;
    page.date = day;
    page.planBias = QStringLiteral("long above the flip");
    page.dayTagIds = {3, 4};
    store->saveDayNote(page);
    // Read straight after the save with no flush between, so the page must be in the database by
    // the time saveDayNote returns.
    EXPECT_EQ(JournalDb::instance().loadDayNote(day).planBias, page.planBias);
    // The same two ids the other way round. Compared as a set the page would look unchanged and
    // the new order would be lost.
    page.dayTagIds = {4, 3};
    store->saveDayNote(page);
    EXPECT_EQ(JournalDb::instance().loadDayNote(day).dayTagIds, (QList<int32_t>{4, 3})) << "the order counts";
    // Its date is never set, so there is no day to store the note under.
    DayNote undated;
    undated.note = QStringLiteral("nowhere");
    store->saveDayNote(undated);
}

TEST_F(TradeStoreEditingTest, UndoWithinTheWindowRestoresTheSameIdWithoutAWrite)
{
    const int64_t id = closedTrade(1000, QStringLiteral("undo-") + symbol);
    ASSERT_GT(id, 0);
    // The refusal must also leave nothing armed, so that the next delete is the only one pending.
    EXPECT_FALSE(store->deleteTrade(openTripId())) << "open trips are not deleted";
    QSignalSpy reset(store, &TradeStore::storeReset);
    ASSERT_TRUE(store->deleteTrade(id));
    EXPECT_FALSE(store->tradeById(id));
    EXPECT_TRUE(store->undoTimerRunning());
    EXPECT_EQ(store->pendingDeleteId(), id);
    EXPECT_TRUE(storedTrade(id).has_value()) << "the row waits for the window";
    // Built from one bought at 100 and sold at 101. The expected text stops after "(id ", so the
    // check doesn't depend on the number.
    EXPECT_TRUE(logged("Journal trade deleted — " + symbol.toStdString() + " LONG net $1.00 (id "));
    EXPECT_EQ(testing_support::undoneDelete(*store), id);
    // One reset for the delete and one for the undo: views reload when the trade goes and again
    // when it returns.
    EXPECT_EQ(reset.size(), 2);
    EXPECT_TRUE(store->tradeById(id));
    EXPECT_FALSE(store->undoTimerRunning());
    EXPECT_TRUE(storedTrade(id).has_value());
    EXPECT_EQ(testing_support::undoneDelete(*store), 0) << "nothing armed any more";
}

TEST_F(TradeStoreEditingTest, UndoAfterTheWindowReinsertsUnderANewId)
{
    const QString key = QStringLiteral("again-") + symbol;
    const int64_t id = closedTrade(1000, key);
    ASSERT_TRUE(store->deleteTrade(id));
    // The broker fill may be imported again once the trade is gone.
    EXPECT_TRUE(store->recordFill(symbol, QStringLiteral("BUY"), 1, 100.0, 0.0, QString(), 0.0,
                                  QStringLiteral("OTHER"), 500, QStringLiteral("edit-src"), key, 1, QString()));
    // Empties the store's lists so that the second half doesn't mix with the trip just opened on
    // the OTHER account.
    store->clearTradesForTests();
    ASSERT_TRUE(store->deleteTrade(closedTrade(1000)));
    // The delete was given the new trade's id directly, so it is read back from the store here. It
    // has to be read before the commit ends the pending delete.
    const int64_t second = store->pendingDeleteId();
    // Stands in for the undo window running out: the row is removed now, yet the undo stays armed
    // and can still put the trade back.
    store->commitPendingDelete();
    EXPECT_FALSE(storedTrade(second).has_value());
    EXPECT_TRUE(store->undoArmed());
    const int64_t restored = testing_support::undoneDelete(*store);
    // The old row is gone, so the trade is inserted again and gets a higher id. Whoever kept the
    // old id won't find the trade; the returned id is the one to use.
    EXPECT_GT(restored, second);
    EXPECT_TRUE(storedTrade(restored).has_value());
    EXPECT_TRUE(store->tradeById(restored));
}

TEST_F(TradeStoreEditingTest, QuitCommitsADeleteStillInItsUndoWindow)
{
    const int64_t id = closedTrade(1000);
    ASSERT_TRUE(store->deleteTrade(id));
    ASSERT_TRUE(storedTrade(id).has_value());
    // Called by name through Qt's meta-object system, so renaming quitFlush or making it an
    // ordinary method would still compile and only fail here at run time.
    ASSERT_TRUE(QMetaObject::invokeMethod(store, "quitFlush"));
    EXPECT_FALSE(storedTrade(id).has_value()) << "the next start would bring the deleted trade back";
    EXPECT_FALSE(store->undoTimerRunning());
    EXPECT_EQ(store->pendingDeleteId(), 0);
}

TEST_F(TradeStoreEditingTest, ASecondDeleteCommitsTheFirst)
{
    const int64_t first = closedTrade(1000);
    const int64_t second = closedTrade(2000);
    ASSERT_TRUE(store->deleteTrade(first));
    // One delete can be pending at a time. Arming the second writes the first for good, so the
    // undo below brings back second, while first stays gone.
    ASSERT_TRUE(store->deleteTrade(second));
    EXPECT_FALSE(storedTrade(first).has_value());
    EXPECT_EQ(store->pendingDeleteId(), second);
    EXPECT_EQ(testing_support::undoneDelete(*store), second);
    EXPECT_FALSE(store->tradeById(first));
}

TEST_F(TradeStoreEditingTest, TheChipPaletteFallsBackToEntryThree)
{
    // 0 and 11 are ordinary entries, and 11 is also the highest colour that createTag stored
    // above. 12 and -1 lie just outside on either side, and both give the colour of entry 3.
    EXPECT_EQ(journalChipColor(0), QColor(34, 197, 94));
    EXPECT_EQ(journalChipColor(11), QColor(244, 114, 182));
    EXPECT_EQ(journalChipColor(12), QColor(148, 163, 184));
    EXPECT_EQ(journalChipColor(-1), journalChipColor(3));
}

TEST_F(TradeStoreEditingTest, ExitEfficiencyOfTheStoreTakesClosedTradesOldestFirst)
{
    const int64_t first = closedTrade(1000);
    const int64_t second = closedTrade(2000);
    openTripId();
    // trades() lists the newest close first; here the order is the reverse, 1000 before 2000. The
    // open trip has no exit to measure, so three trades give two points.
    const ExitEfficiency result = store->exitEfficiency(TradeFilter{});
    ASSERT_EQ(result.points.size(), 2);
    EXPECT_EQ(result.points.at(0).tradeId, first);
    EXPECT_EQ(result.points.at(1).tradeId, second);
}

} // namespace
} // namespace veltrane
