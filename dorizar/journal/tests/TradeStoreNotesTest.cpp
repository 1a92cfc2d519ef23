#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"

#include "journal/JournalDb.h"

#include "IsolatedHomeFixture.h"
#include "JournalStoreFixture.h"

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
    void fill(const char* side, double price)
    {
        ASSERT_TRUE(store->recordFill(QStringLiteral("NOTEZ"), QString::fromLatin1(side), 1, price, 0.0, QString(),
                                      0.0, QStringLiteral("PAPER"), 1000, QString(), QString(), 0, QString()));
    }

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
    const TradeStore::OpenTrip* trip =
        store->openTrip(TradeStore::tripKey(QStringLiteral("PAPER"), QStringLiteral("NOTEZ"), QString()));
    ASSERT_NE(trip, nullptr);
    const int64_t openId = trip->trade.id;
    store->setRatingNote(openId, QStringLiteral("scaling in"));
    EXPECT_EQ(trip->trade.note, QStringLiteral("scaling in"));

    fill("SELL", 101.0);
    ASSERT_FALSE(store->closedTrades().isEmpty());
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
    fill("BUY", 100.0);
    fill("SELL", 101.0);
    const int64_t id = store->closedTrades().last().id;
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
    EXPECT_TRUE(JournalDb::instance().loadDayNote(day.addDays(1)).note.isEmpty());
}

TEST_F(TradeStoreNotesTest, NoteWritesReportWhetherTheJournalTookThem)
{
    // The refusals are triggers of this thread's connection: the writes are made on it.
    const WriterRunningForTest hereOnly(*store, false);
    fill("BUY", 100.0);
    fill("SELL", 101.0);
    const int64_t closedId = store->closedTrades().last().id;
    ASSERT_GT(closedId, 0);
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
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false);
    for (const Case& c : cases) {
        QSqlQuery refuse(db);
        if (c.refusedTable) {
            for (const char* op : {"INSERT", "UPDATE"})
                ASSERT_TRUE(refuse.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_%1 BEFORE %1 ON %2 BEGIN "
                                                       "SELECT RAISE(ABORT, 'locked'); END")
                                            .arg(QLatin1String(op), QLatin1String(c.refusedTable))))
                    << c.name;
        }
        EXPECT_EQ(c.write(*store), c.stored) << c.name;
        if (c.refusedTable) {
            ASSERT_TRUE(refuse.exec(QStringLiteral("DROP TRIGGER refuse_INSERT"))) << c.name;
            ASSERT_TRUE(refuse.exec(QStringLiteral("DROP TRIGGER refuse_UPDATE"))) << c.name;
        }
    }
    EXPECT_EQ(storedNote(closedId), QStringLiteral("a"));
    EXPECT_EQ(JournalDb::instance().loadDayNote(day).note, QStringLiteral("f"));
}

} // namespace
} // namespace veltrane
