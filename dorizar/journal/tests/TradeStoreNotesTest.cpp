/*
 * Edits notes, ratings, tags and links of open and closed trades, and the text of day notes, then
 * compares the store's memory with the database rows. Refused writes are produced by triggers in
 * the database file that abort inserts or updates on one table. An edit of a trade changes memory
 * at once and reaches the disk through the store's writer or its own connection, so the tests
 * flush before they lift a refusal or count signals.
 */
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"

#include "journal/JournalDb.h"

#include "IsolatedHomeFixture.h"
#include "JournalStoreFixture.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace veltrane {
namespace {

using testing_support::journalApp;
using testing_support::journalTestStore;
using testing_support::savedDayNoteText;
using testing_support::savedTradeNote;

class TradeStoreNotesTest : public testing_support::JournalStoreFixture {
protected:
    // Each call trades one contract at the same time, 1000, so a buy followed by a sell is a
    // complete round trip. A failing ASSERT here leaves only this helper, not the calling test.
    void fill(const char* side, double price)
    {
        ASSERT_TRUE(store->recordFill(QStringLiteral("NOTEZ"), QString::fromLatin1(side), 1, price, 0.0, QString(),
                                      0.0, QStringLiteral("PAPER"), 1000, QString(), QString(), 0, QString()));
    }

    // A round trip of NOTEZ, in the book once stored: its id, 0 when none.
    int64_t storedRoundTrip()
    {
        fill("BUY", 100.0);
        fill("SELL", 101.0);
        store->flushWrites();
        return store->closedTrades().isEmpty() ? 0 : store->closedTrades().last().id;
    }

    // Reads the row and not the book. A missing row is reported as a failure, since the empty text
    // returned with it could pass for an empty note.
    QString storedNote(int64_t id)
    {
        for (const JournalTrade& trade : JournalDb::instance().loadTrades())
            if (trade.id == id)
                return trade.note;
        ADD_FAILURE() << "no row " << id;
        return {};
    }

};

TEST_F(TradeStoreNotesTest, TheNoteOfAClosedTradeIsWrittenThroughAndAnOpenTripKeepsItsOwn)
{
    fill("BUY", 100.0);
    // The pointer refers to the store's own trip, so the note set below shows through it. It is
    // not used after the sell, which closes the trip.
    const TradeStore::OpenTrip* trip =
        store->openTrip(TradeStore::tripKey(QStringLiteral("PAPER"), QStringLiteral("NOTEZ"), QString()));
    ASSERT_NE(trip, nullptr);
    const int64_t openId = trip->trade.id;
    store->setRatingNote(openId, QStringLiteral("scaling in"));
    EXPECT_EQ(trip->trade.note, QStringLiteral("scaling in"));

    fill("SELL", 101.0);
    store->flushWrites();
    ASSERT_FALSE(store->closedTrades().isEmpty());
    // The id is taken from the book after the flush; the test doesn't assume that the open trip's
    // id carried over.
    const int64_t closedId = store->closedTrades().last().id;
    ASSERT_GT(closedId, 0);
    store->setRatingNote(closedId, QStringLiteral("put wall long"));
    JournalTrade closed;
    ASSERT_TRUE(store->tradeById(closedId, closed));
    EXPECT_EQ(closed.note, QStringLiteral("put wall long"));
    EXPECT_EQ(storedNote(closedId), QStringLiteral("put wall long"));

    store->setRatingNote(987654321, QStringLiteral("nobody"));
    EXPECT_EQ(storedNote(closedId), QStringLiteral("put wall long")) << "an unknown id changes nothing";
}

TEST_F(TradeStoreNotesTest, RatingsAreClampedWrittenThroughAndARefusedWriteIsLogged)
{
    const int64_t id = storedRoundTrip();
    ASSERT_GT(id, 0);
    const auto storedRating = [id] {
        for (const JournalTrade& trade : JournalDb::instance().loadTrades())
            if (trade.id == id)
                return trade.rating;
        return -1;
    };
    struct Case {
        int asked;
        int stored;
    };
    // Ratings are kept within 0 to 3: 9 is stored as 3 and -1 as 0. The last case leaves 2 on
    // disk, the value that must still be there after the refused write of 1 further down.
    for (const Case& c : {Case{3, 3}, Case{9, 3}, Case{-1, 0}, Case{2, 2}}) {
        store->setRating(id, c.asked);
        JournalTrade trade;
        ASSERT_TRUE(store->tradeById(id, trade));
        EXPECT_EQ(trade.rating, c.stored) << c.asked;
        EXPECT_EQ(storedRating(), c.stored) << c.asked;
    }

    // The database refuses every update of the trades table, as a lock would: in the file,
    // so that the writer's connection meets it too.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false);
    QSqlQuery refuse(db);
    ASSERT_TRUE(refuse.exec(QStringLiteral(
        "CREATE TRIGGER refuse_trade_edits BEFORE UPDATE ON trades BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    store->setRating(id, 1);
    store->setRatingNote(id, QStringLiteral("kept anyway"));
    // The flush must come before the trigger is dropped, or a write still waiting could succeed
    // afterwards. The trigger goes before the next assertions, so a failure there can't leave it
    // in the file.
    store->flushWrites();
    ASSERT_TRUE(refuse.exec(QStringLiteral("DROP TRIGGER refuse_trade_edits")));

    JournalTrade trade;
    ASSERT_TRUE(store->tradeById(id, trade));
    EXPECT_EQ(trade.rating, 1) << "the edit stays in memory";
    EXPECT_EQ(trade.note, QStringLiteral("kept anyway"));
    EXPECT_EQ(storedRating(), 2);
    const std::string warning = "Journal edit write FAILED — trade " + std::to_string(id) + " kept in memory only";
    const std::string log = logText();
    const auto first = log.find(warning);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(warning, first + 1), std::string::npos) << "once for the rating, once for the note";
}

TEST_F(TradeStoreNotesTest, TheDayNoteTextReplacesOnlyTheTextOfThatDay)
{
    const QDate day(2031, 2, 3);
    // The page starts with a rating and a plan and without text, so a save that wrote the whole
    // page from the text alone would wipe them.
    DayNote page;
    page.date = day;
    page.rating = 4;
    page.planBias = QStringLiteral("long above 5000");
    JournalDb::instance().saveDayNote(page);

    store->saveDayNoteText(day, QStringLiteral("10:05 — flip short"));
    const DayNote stored = JournalDb::instance().loadDayNote(day);
    EXPECT_EQ(stored.note, QStringLiteral("10:05 — flip short"));
    EXPECT_EQ(stored.rating, 4);
    EXPECT_EQ(stored.planBias, QStringLiteral("long above 5000"));
    // The following day has to stay empty.
    EXPECT_TRUE(JournalDb::instance().loadDayNote(day.addDays(1)).note.isEmpty());
}

TEST_F(TradeStoreNotesTest, NoteWritesReportWhetherTheJournalTookThem)
{
    // The refusals are triggers in the file, which the writer meets as a refusing disk.
    const WriterRunningForTest writer(*store);
    fill("BUY", 100.0);
    fill("SELL", 101.0);
    store->flushWrites();
    const int64_t closedId = store->closedTrades().last().id;
    ASSERT_GT(closedId, 0);
    // A third fill opens a new trip that stays open, so that the checkpoint path can be tried
    // beside the closed trade.
    fill("BUY", 102.0);
    const TradeStore::OpenTrip* trip =
        store->openTrip(TradeStore::tripKey(QStringLiteral("PAPER"), QStringLiteral("NOTEZ"), QString()));
    ASSERT_NE(trip, nullptr);
    const int64_t openId = trip->trade.id;
    const QDate day(2031, 2, 4);

    struct Case {
        const char* name;
        const char* refusedTable;  // null: the journal takes writes
        std::function<bool(TradeStore&)> write;
        bool stored;
    };
    // The cases run in order and build on one another. Saving "a" again reports success although
    // the table refuses writes, because the note is already stored and nothing has to be written.
    // The refused "c" must leave "a" in the row. The day notes repeat this pattern with "f" and
    // "g".
    const Case cases[] = {
        {"a closed trade's note", nullptr, [&](TradeStore& s) { return savedTradeNote(s, closedId, QStringLiteral("a")); },
         true},
        {"the same note again", "trades", [&](TradeStore& s) { return savedTradeNote(s, closedId, QStringLiteral("a")); },
         true},
        {"no such trade", nullptr, [](TradeStore& s) { return savedTradeNote(s, 987654321, QStringLiteral("b")); }, false},
        {"a refused row", "trades", [&](TradeStore& s) { return savedTradeNote(s, closedId, QStringLiteral("c")); },
         false},
        {"an open trip's note", nullptr, [&](TradeStore& s) { return savedTradeNote(s, openId, QStringLiteral("d")); },
         true},
        {"a refused checkpoint", "open_trips",
         [&](TradeStore& s) { return savedTradeNote(s, openId, QStringLiteral("e")); }, false},
        {"a day note", nullptr, [&](TradeStore& s) { return savedDayNoteText(s, day, QStringLiteral("f")); }, true},
        {"an unchanged day note", "day_notes",
         [&](TradeStore& s) { return savedDayNoteText(s, day, QStringLiteral("f")); }, true},
        {"a refused day note", "day_notes", [&](TradeStore& s) { return savedDayNoteText(s, day, QStringLiteral("g")); },
         false},
        {"no date", nullptr, [](TradeStore& s) { return savedDayNoteText(s, QDate(), QStringLiteral("h")); }, false},
    };
    // False means the connection is taken as it stands and not opened here.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false);
    for (const Case& c : cases) {
        QSqlQuery refuse(db);
        if (c.refusedTable) {
            // Both operations are blocked, so the refusal holds whether a save adds a row or
            // changes one.
            for (const char* op : {"INSERT", "UPDATE"})
                ASSERT_TRUE(refuse.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 BEGIN "
                                                       "SELECT RAISE(ABORT, 'locked'); END")
                                            .arg(QLatin1String(op), QLatin1String(c.refusedTable))))
                    << c.name;
        }
        EXPECT_EQ(c.write(*store), c.stored) << c.name;
        if (c.refusedTable) {
            // Trigger names don't include the table, so both must go before the next case creates
            // them again.
            ASSERT_TRUE(refuse.exec(QStringLiteral("DROP TRIGGER refuse_INSERT"))) << c.name;
            ASSERT_TRUE(refuse.exec(QStringLiteral("DROP TRIGGER refuse_UPDATE"))) << c.name;
        }
    }
    EXPECT_EQ(storedNote(closedId), QStringLiteral("a"));
    EXPECT_EQ(JournalDb::instance().loadDayNote(day).note, QStringLiteral("f"));
}

// Every edit of a stored trade is told once its row is on disk, on the writer or on the
// store's own connection, and never when the journal refused it (the edit then stays in
// memory only).
TEST_F(TradeStoreNotesTest, AnEditIsToldOnlyOnceItIsOnDiskNeverWhenRefused)
{
    struct Edit {
        const char* name;
        std::function<void(TradeStore&, int64_t id, int round)> apply;
    };
    // Without a tag the id stays 0 and the test stops here, as the toggle needs a real one.
    const int32_t tagId = store->tags().isEmpty() ? 0 : store->tags().first().id;
    ASSERT_GT(tagId, 0);
    // The round goes into the value, so the accepted edit differs from the refused one that memory
    // still holds. The tag has no value to vary: its second toggle undoes the first.
    const Edit edits[] = {
        {"a rating", [](TradeStore& s, int64_t id, int round) { s.setRating(id, 1 + round); }},
        {"a note", [](TradeStore& s, int64_t id, int round) { s.setTradeNote(id, QString::number(round)); }},
        {"a tag", [tagId](TradeStore& s, int64_t id, int) { s.toggleTradeTag(id, tagId); }},
        {"a playbook link",
         [](TradeStore& s, int64_t id, int round) { s.setPlaybookLink(id, 7, 3, QString::number(round), 2); }},
        {"a capture context",
         [](TradeStore& s, int64_t id, int round) {
             s.setCaptureContext(id, {QStringLiteral("/shot%1.png").arg(round)}, QStringLiteral("{}"));
         }},
    };
    // In the file, so that the writer's connection meets it as well as the store's.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false);
    const auto refuseEdits = [&db](bool refuse) {
        QSqlQuery query(db);
        // A tag is a row added to its own table, while the other edits update the trade's row, so
        // each table refuses the operation its edits use.
        for (const char* table : {"trades", "trade_tags"}) {
            const char* event = QLatin1String(table) == QLatin1String("trades") ? "UPDATE" : "INSERT";
            const QString sql = refuse ? QStringLiteral("CREATE TRIGGER refuse_edit_%1 BEFORE %2 ON %1 BEGIN "
                                                        "SELECT RAISE(ABORT, 'locked'); END")
                                             .arg(QLatin1String(table), QLatin1String(event))
                                       : QStringLiteral("DROP TRIGGER refuse_edit_%1").arg(QLatin1String(table));
            ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
        }
    };
    // The second pass runs with the writer stopped, so the same edits go through the store's own
    // connection.
    for (const bool writerRunning : {true, false}) {
        const WriterRunningForTest writer(*store, writerRunning);
        const int64_t id = storedRoundTrip();
        ASSERT_GT(id, 0);
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(edit.name) + (writerRunning ? " on the writer" : " on the store's connection"));
            // A new spy for each edit keeps the signals of earlier edits out of the count.
            QSignalSpy updated(store, &TradeStore::tradeUpdated);
            refuseEdits(true);
            edit.apply(*store, id, 1);
            // Flushed while the triggers still stand, so that the edit meets the refusal and isn't
            // written later.
            store->flushWrites();
            refuseEdits(false);
            EXPECT_EQ(updated.size(), 0) << "told of a refused edit";

            edit.apply(*store, id, 2);
            store->flushWrites();
            // Exactly one signal: the accepted edit is told, and the refused one is not made up
            // for afterwards.
            ASSERT_EQ(updated.size(), 1);
            EXPECT_EQ(updated.at(0).at(0).toLongLong(), id);
        }
    }
}

} // namespace
} // namespace veltrane
