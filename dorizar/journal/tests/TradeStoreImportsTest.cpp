/*
 * Books batches of fills through the store's import and compares the summary it returns with the
 * in-memory book, the signals, the log and the rows read back from the database. An import may run
 * whole in one call, in slices over the event loop, or as a conversion of old entries kept in the
 * settings. A fill is known by its import key, so repeating an import means passing the same fill
 * objects again. Booking in memory and writing to disk are separate steps: tests that look at rows
 * or at the reset signal flush the writer first.
 */
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"

#include "journal/JournalDb.h"
#include "services/SettingsBehind.h"

#include "GuiThreadStatements.h"
#include "IsolatedHomeFixture.h"
#include "JournalStoreFixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace veltrane {
namespace {

using testing_support::journalApp;
using testing_support::journalTestStore;

// Names must be new to the shared journal.db, which outlives a single test.
QString importUniqueName(const char* stem)
{
    // Id128 has no braces or hyphens, so the stem is followed by ten upper-case hex digits: "RT"
    // becomes something like RT3F09A1C2D4.
    return QString::fromLatin1(stem) + QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
}

// Every call draws a fresh import key, so two calls with equal values still make two different
// fills. A test that wants duplicates has to keep the fill, or the list, and import that again.
ImportedFill importFill(const QString& symbol, const char* side, int qty, double price, int64_t ms,
                        const QString& account = QString())
{
    ImportedFill fill;
    fill.symbol = symbol;
    fill.side = QString::fromLatin1(side);
    fill.qty = qty;
    fill.price = price;
    fill.unixMs = ms;
    fill.account = account;
    fill.fee = 1.0;
    fill.importKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return fill;
}

class TradeStoreImportsTest : public testing_support::JournalStoreFixture {
protected:
    // The account given here is the fallback for fills that carry none, and the last argument
    // comes back as the source of each booked fill.
    FillImportSummary import(const QList<ImportedFill>& fills, const QString& tag = QStringLiteral("Imported"))
    {
        return store->importFills(fills, QStringLiteral("IMPORT"), tag, QStringLiteral("mw-executions"));
    }
    // Reads the book in memory, so it also finds closes that the writer has not put on disk yet.
    // The result keeps the book's close order, which is why callers may take last() as the newest
    // close.
    QList<JournalTrade> closedOf(const QString& symbol) const
    {
        QList<JournalTrade> out;
        for (const JournalTrade& trade : store->closedTrades()) {
            if (trade.symbol == symbol)
                out.append(trade);
        }
        return out;
    }
    // Compares the exact spelling, unlike the import, which matches an existing tag in any case.
    // Returns -1 when there is none, so callers check for a positive id before using it.
    int32_t tagIdNamed(const QString& name) const
    {
        for (const JournalTag& tag : store->tags()) {
            if (tag.name == name)
                return tag.id;
        }
        return -1;
    }
    // Goes to the database instead of the book, to show that the tags were written. A trade
    // without a row gives {-1}, which can't be mistaken for a stored trade without tags, an empty
    // list.
    static QList<int32_t> storedTagsOf(int64_t id)
    {
        for (const JournalTrade& trade : JournalDb::instance().loadTrades()) {
            if (trade.id == id)
                return trade.tagIds;
        }
        return {-1};
    }

};

// A large export is booked in memory and written by the store's writer in its bursts: the
// GUI thread runs no statement of it, and the window hears of it once it is on disk.
TEST_F(TradeStoreImportsTest, ALargeExportIsWrittenByTheWriterAndToldOnceCommitted)
{
    // A quit earlier in the process stopped the writer; the terminal imports through it.
    WriterRunningForTest writer(*store);
    const QString symbol = importUniqueName("BULK");
    // This small import creates the tag and is flushed, so the large one below finds the tag
    // already there. It also leaves one closed trip of the symbol, the extra one in the counts of
    // 5001.
    const QString tag = importUniqueName("Bulk import ");
    import({importFill(symbol, "BUY", 1, 100.0, 500), importFill(symbol, "SELL", 1, 101.0, 600)}, tag);
    store->flushWrites();
    QList<ImportedFill> fills;
    // Each trip is closed before the next one opens: trip 0 runs from 1000 to 1050, trip 1 from
    // 1100 to 1150. The 10000 fills therefore make exactly 5000 round trips and leave nothing
    // open.
    for (int i = 0; i < 5000; ++i) {
        fills.append(importFill(symbol, "BUY", 1, 100.0 + i % 7, 1000 + i * 100));
        fills.append(importFill(symbol, "SELL", 1, 101.0 + i % 5, 1050 + i * 100));
    }
    QSignalSpy resets(store, &TradeStore::storeReset);
    // Only log text written after this point is searched.
    const std::size_t logFrom = logText().size();
    const std::string summaryLine = "Journal CSV import — 10000 fills (10000 applied, 0 duplicates skipped) → 5000 "
                                    "round trips (IMPORT)";

    // With the writer held, the state between booking and commit stands still and can be checked
    // without a race.
    TradeStoreTestHooks::holdWriter(*store, true);
    FillImportSummary summary;
    {
        // The scope ends right after the import, because the database reads further down run
        // statements on this same thread and must not be counted.
        testing_support::GuiThreadStatements gui;
        summary = import(fills, tag);
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.statements.size() << " statements, the first: "
                                              << gui.statements.value(0).toStdString();
    }
    EXPECT_EQ(summary.roundTrips, 5000);
    EXPECT_EQ(summary.applied, 10000);
    EXPECT_EQ(closedOf(symbol).size(), 5001);
    // Delivers whatever is already queued, so that a signal posted too early would show up in the
    // count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.size(), 0) << "nothing is told while the writer holds the closes";
    EXPECT_FALSE(logged(summaryLine, logFrom)) << "logged while the writer holds the closes";
    // The first two fills are the buy and the sell of trip 0, whose close is still waiting for the
    // writer. Their keys must already count as taken, or a second import at this moment would book
    // the trip twice.
    EXPECT_EQ(import(fills.mid(0, 2), tag).duplicates, 2) << "fills on their way to disk are held already";

    TradeStoreTestHooks::holdWriter(*store, false);
    store->flushWrites();
    // The writer commits in bursts, so the test asks for at least one reset and does not fix their
    // number.
    EXPECT_GE(resets.size(), 1);
    EXPECT_TRUE(logged(summaryLine, logFrom)) << logText().substr(logFrom);
    const int32_t tagId = tagIdNamed(tag);
    int stored = 0;
    // Rows are read back from disk, since the book had all the trades even before the writer ran.
    for (const JournalTrade& trade : JournalDb::instance().loadTrades()) {
        if (trade.symbol != symbol)
            continue;
        ++stored;
        EXPECT_TRUE(trade.tagIds.contains(tagId)) << trade.id;
    }
    EXPECT_EQ(stored, 5001);
}

TEST_F(TradeStoreImportsTest, AnExportOfOneRoundTripIsBookedOnceTaggedAndAnnouncedOnce)
{
    // A quit earlier in the process stopped the writer; the terminal imports through it.
    WriterRunningForTest writer(*store);
    const QString symbol = importUniqueName("RT");
    const QList<ImportedFill> fills = {importFill(symbol, "BUY", 1, 100.0, 1000), importFill(symbol, "SELL", 1, 102.0, 2000)};
    // The three spies tell a bulk announcement from single ones: an import is expected to give one
    // reset, and no opened or closed signal for the trade it books.
    QSignalSpy resets(store, &TradeStore::storeReset);
    QSignalSpy closes(store, &TradeStore::tradeClosed);
    QSignalSpy opens(store, &TradeStore::tradeOpened);

    const FillImportSummary first = import(fills);
    EXPECT_EQ(first.applied, 2);
    EXPECT_EQ(first.duplicates, 0);
    EXPECT_EQ(first.roundTrips, 1);
    EXPECT_EQ(first.openPositions, 0);
    EXPECT_EQ(resets.size(), 0) << "told only once the writer has committed the close";
    store->flushWrites();
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(closes.size(), 0);
    EXPECT_EQ(opens.size(), 0);
    EXPECT_FALSE(store->isImporting());

    const QList<JournalTrade> trades = closedOf(symbol);
    ASSERT_EQ(trades.size(), 1);
    const JournalTrade& trade = trades.first();
    EXPECT_GT(trade.id, 0);
    EXPECT_EQ(trade.account, QStringLiteral("IMPORT"));
    EXPECT_EQ(trade.entryFills.first().source, QStringLiteral("mw-executions"));
    EXPECT_TRUE(trade.feesMissing); // imported fees carry no fee source
    const int32_t tag = tagIdNamed(QStringLiteral("Imported"));
    ASSERT_GT(tag, 0);
    EXPECT_TRUE(trade.tagIds.contains(tag));
    // The tag is looked up twice, in the book above and in the stored row here, as either could
    // lack it without the other.
    EXPECT_TRUE(storedTagsOf(trade.id).contains(tag));

    // The same list again, hence the same import keys: both fills are counted as duplicates, and
    // the book keeps its one trade.
    const FillImportSummary again = import(fills);
    EXPECT_EQ(again.applied, 0);
    EXPECT_EQ(again.duplicates, 2);
    EXPECT_EQ(again.roundTrips, 0);
    EXPECT_EQ(closedOf(symbol).size(), 1);
}

// A position that the import opened itself and could not close is dropped at its end. Its fill
// counts as applied, but its key is not kept as booked. That is why the second export, which
// repeats the opening fill and adds the close, applies 2 fills with 0 duplicates; a remembered key
// would leave the sell without its entry.
TEST_F(TradeStoreImportsTest, AnExportEndingInsideAPositionLeavesNoOpenTripUntilItsCloseArrives)
{
    const QString symbol = importUniqueName("OP");
    const ImportedFill opening = importFill(symbol, "BUY", 1, 100.0, 1000);
    const FillImportSummary first = import({opening});
    EXPECT_EQ(first.applied, 1);
    EXPECT_EQ(first.openPositions, 1);
    EXPECT_EQ(store->openTrip(TradeStore::tripKey(QStringLiteral("IMPORT"), symbol, QString())), nullptr);

    const FillImportSummary second = import({opening, importFill(symbol, "SELL", 1, 101.0, 2000)});
    EXPECT_EQ(second.applied, 2);
    EXPECT_EQ(second.duplicates, 0);
    EXPECT_EQ(second.roundTrips, 1);
    EXPECT_EQ(second.openPositions, 0);
}

TEST_F(TradeStoreImportsTest, FillsAreReplayedOldestFirstAndEqualTimesKeepTheirOrder)
{
    struct Case {
        const char* name;
        const char* firstSide;
        int64_t firstMs;
        const char* secondSide;
        int64_t secondMs;
        int direction;
    };
    // The fill replayed first decides the direction. Sell at 2000 listed before buy at 1000 is
    // sorted to buy, sell: a long, 1. At equal times the listed order must survive the sort, so
    // sell before buy at 1500 gives a short, -1. An unstable sort could swap those two and turn
    // the trade round.
    const Case cases[] = {
        {"newest first", "SELL", 2000, "BUY", 1000, 1},
        {"equal times, buy first", "BUY", 1500, "SELL", 1500, 1},
        {"equal times, sell first", "SELL", 1500, "BUY", 1500, -1},
    };
    for (const Case& c : cases) {
        // A new symbol for each case, so that the trades of one case can't be counted in the next.
        const QString symbol = importUniqueName("ORD");
        const FillImportSummary summary = import({importFill(symbol, c.firstSide, 1, 100.0, c.firstMs),
                                                  importFill(symbol, c.secondSide, 1, 101.0, c.secondMs)});
        EXPECT_EQ(summary.roundTrips, 1) << c.name;
        const QList<JournalTrade> trades = closedOf(symbol);
        ASSERT_EQ(trades.size(), 1) << c.name;
        EXPECT_EQ(trades.first().direction, c.direction) << c.name;
    }
}

// Closes older than the book's last, and one at the same time, are put in close order with
// the book's own close first.
TEST_F(TradeStoreImportsTest, ImportedClosesOlderThanTheBooksJoinItInCloseOrder)
{
    // Exit prices identify the trades: 101 is the close already in the book, 102 ties with it at
    // 5000, and 103 and 104 closed earlier, at 1000 and 3000.
    const QString symbol = importUniqueName("ORD");
    import({importFill(symbol, "BUY", 1, 100.0, 4000), importFill(symbol, "SELL", 1, 101.0, 5000)});
    import({importFill(symbol, "BUY", 1, 100.0, 4500), importFill(symbol, "SELL", 1, 102.0, 5000),
            importFill(symbol, "BUY", 1, 100.0, 500), importFill(symbol, "SELL", 1, 103.0, 1000),
            importFill(symbol, "BUY", 1, 100.0, 2500), importFill(symbol, "SELL", 1, 104.0, 3000)});
    store->flushWrites();
    QList<std::pair<int64_t, double>> order;
    for (const JournalTrade& trade : store->closedTrades()) {
        if (trade.symbol == symbol)
            order.append({trade.closeMs, trade.exitFills.value(0).price});
    }
    const QList<std::pair<int64_t, double>> expected = {{1000, 103.0}, {3000, 104.0}, {5000, 101.0}, {5000, 102.0}};
    EXPECT_EQ(order, expected);
    // The order has to hold over the whole book, whatever other symbols it contains, because an
    // import is merged into it and not just appended.
    const QList<JournalTrade>& book = store->closedTrades();
    EXPECT_TRUE(std::is_sorted(book.cbegin(), book.cend(),
                               [](const JournalTrade& a, const JournalTrade& b) { return a.closeMs < b.closeMs; }));
}

// An account of blanks counts as none and becomes IMPORT. The trips close at 2000 and 4000, so
// at(0) is the one without an account and at(1) the one whose broker1 is stored as BROKER1.
TEST_F(TradeStoreImportsTest, AFillWithoutAnAccountTakesTheDefaultAndAccountsAreUpperCased)
{
    const QString symbol = importUniqueName("AC");
    const FillImportSummary summary = import({importFill(symbol, "BUY", 1, 100.0, 1000, QStringLiteral("  ")),
                                              importFill(symbol, "SELL", 1, 101.0, 2000, QStringLiteral("  ")),
                                              importFill(symbol, "BUY", 2, 100.0, 3000, QStringLiteral("broker1")),
                                              importFill(symbol, "SELL", 2, 99.0, 4000, QStringLiteral("broker1"))});
    EXPECT_EQ(summary.roundTrips, 2);
    const QList<JournalTrade> trades = closedOf(symbol);
    ASSERT_EQ(trades.size(), 2);
    EXPECT_EQ(trades.at(0).account, QStringLiteral("IMPORT"));
    EXPECT_EQ(trades.at(1).account, QStringLiteral("BROKER1"));
}

// Each fill breaks one rule: zero quantity, zero price, a price that is not a number, zero time,
// blank symbol. The NaN needs its own case because comparisons with it are false, so a plain
// "price <= 0" test would let it through.
TEST_F(TradeStoreImportsTest, InvalidFillsAreSkippedBeforeTheReplayAndCountNowhere)
{
    const QString symbol = importUniqueName("BAD");
    QSignalSpy resets(store, &TradeStore::storeReset);
    const FillImportSummary none = import({importFill(symbol, "BUY", 0, 100.0, 1000),
                                           importFill(symbol, "BUY", 1, 0.0, 1000),
                                           importFill(symbol, "BUY", 1, qQNaN(), 1000),
                                           importFill(symbol, "BUY", 1, 100.0, 0),
                                           importFill(QStringLiteral("   "), "BUY", 1, 100.0, 1000)});
    // Skipped fills are not even counted as duplicates, and with nothing booked there is no reset
    // to tell.
    EXPECT_EQ(none.applied + none.duplicates + none.roundTrips + none.openPositions, 0);
    EXPECT_EQ(resets.size(), 0);
}

TEST_F(TradeStoreImportsTest, AnExistingTagIsReusedWhateverItsCaseAndANewOneJoinsContext)
{
    const QString symbol = importUniqueName("TG");
    import({importFill(symbol, "BUY", 1, 100.0, 1000), importFill(symbol, "SELL", 1, 101.0, 2000)});
    const int32_t imported = tagIdNamed(QStringLiteral("Imported"));
    ASSERT_GT(imported, 0);
    // Taken after the first import, which may itself have created the "Imported" tag.
    const qsizetype tagsBefore = store->tags().size();

    import({importFill(symbol, "BUY", 1, 100.0, 3000), importFill(symbol, "SELL", 1, 101.0, 4000)},
           QStringLiteral("IMPORTED"));
    EXPECT_EQ(store->tags().size(), tagsBefore);
    EXPECT_TRUE(closedOf(symbol).last().tagIds.contains(imported));

    const QString fresh = importUniqueName("Broker review ");
    // The spy starts after the earlier imports, so it sees just the one change made by the new
    // tag.
    QSignalSpy tagsChanged(store, &TradeStore::tagsChanged);
    import({importFill(symbol, "BUY", 1, 100.0, 5000), importFill(symbol, "SELL", 1, 101.0, 6000)}, fresh);
    EXPECT_EQ(tagsChanged.size(), 1);
    // The iterator points into the store's own list, so nothing may add or remove tags until its
    // last use below.
    const auto created = std::find_if(store->tags().cbegin(), store->tags().cend(),
                                      [&](const JournalTag& tag) { return tag.name == fresh; });
    ASSERT_NE(created, store->tags().cend());
    EXPECT_EQ(created->kind, int32_t(TagKind::Context));
    EXPECT_EQ(created->colorIndex, 3);
    const auto group = std::find_if(store->tagGroups().cbegin(), store->tagGroups().cend(),
                                    [&](const JournalTagGroup& g) { return g.id == created->groupId; });
    ASSERT_NE(group, store->tagGroups().cend());
    EXPECT_EQ(group->name, QStringLiteral("Context"));
    EXPECT_TRUE(closedOf(symbol).last().tagIds.contains(created->id));
}

// The sell is imported under the live trip's own account, so it meets that trip's key and closes
// it. An import makes no tradeClosed signal, even when the trade it closes was opened live.
TEST_F(TradeStoreImportsTest, AnImportClosingALiveTripDeletesItsCheckpointQuietly)
{
    const QString symbol = importUniqueName("LV");
    const QString account = QStringLiteral("BROKER9");
    ASSERT_TRUE(store->recordFill(symbol, QStringLiteral("BUY"), 1, 100.0, 0.0, QString(), 0.0, account, 1000,
                                  QString(), QString(), int32_t(FeeSource::Reported), QString()));
    const QString key = TradeStore::tripKey(account, symbol, QString());
    // The checkpoint row is saved by hand, so there is certainly one to delete. Without it, the
    // none_of check below could pass on a table that never held this key.
    OpenTripRow row;
    row.tripKey = key;
    row.trade = store->openTrip(key)->trade;
    row.posQty = 1;
    row.avgOpenPx = 100.0;
    JournalDb::instance().saveOpenTrip(row);
    QSignalSpy closes(store, &TradeStore::tradeClosed);

    const FillImportSummary summary = import({importFill(symbol, "SELL", 1, 103.0, 2000, account)});
    EXPECT_EQ(summary.roundTrips, 1);
    EXPECT_EQ(summary.openPositions, 0);
    EXPECT_EQ(closes.size(), 0);
    EXPECT_EQ(store->openTrip(key), nullptr);
    const QList<OpenTripRow> rows = JournalDb::instance().loadOpenTrips();
    EXPECT_TRUE(std::none_of(rows.cbegin(), rows.cend(), [&](const OpenTripRow& r) { return r.tripKey == key; }));
    // The closed trade gets the import's tag although its entry came from a live fill.
    EXPECT_TRUE(closedOf(symbol).first().tagIds.contains(tagIdNamed(QStringLiteral("Imported"))));
}

TEST_F(TradeStoreImportsTest, AHeldImportedCloseStillClaimsItsFillsAgainstAnotherImport)
{
    const QString symbol = importUniqueName("HD");
    const QList<ImportedFill> fills = {importFill(symbol, "BUY", 1, 100.0, 1000), importFill(symbol, "SELL", 1, 102.0, 2000)};
    // Set before the import, so that its close is booked in memory but can't be written and stays
    // pending.
    TradeStoreTestHooks::setFailCloseWrites(*store, true);
    const FillImportSummary held = import(fills);
    EXPECT_EQ(held.roundTrips, 1);
    EXPECT_EQ(store->pendingCloseCount(), 1);

    // The duplicate check has to cover held closes as well as stored ones, or a failing disk would
    // let the same file be booked twice.
    const FillImportSummary again = import(fills);
    EXPECT_EQ(again.applied, 0);
    EXPECT_EQ(again.duplicates, 2);
    EXPECT_EQ(closedOf(symbol).size(), 1);
    // The store outlives this test, so the failure is switched off again before the clean-up.
    TradeStoreTestHooks::setFailCloseWrites(*store, false);
    // The held close would otherwise wait on disk for the next test.
    store->clearTradesForTests();
    QFile::remove(TradeStore::heldClosesPath());
}

// Unlike a position that the import opened itself, a live trip stays open after the import and
// keeps the fills added to it, so their keys stay taken. One live contract plus two imported make
// 3; booking the file again would make it 5.
TEST_F(TradeStoreImportsTest, FillsAnImportAddsToALiveOpenTripAreNotBookedAgainByTheSameFile)
{
    const QString symbol = importUniqueName("SC");
    const QString account = QStringLiteral("BROKER7");
    ASSERT_TRUE(store->recordFill(symbol, QStringLiteral("BUY"), 1, 100.0, 0.0, QString(), 0.0, account, 1000,
                                  QString(), QString(), int32_t(FeeSource::Reported), QString()));
    const QList<ImportedFill> scaleIn = {importFill(symbol, "BUY", 2, 101.0, 2000, account)};
    EXPECT_EQ(import(scaleIn).applied, 1);
    const QString key = TradeStore::tripKey(account, symbol, QString());
    ASSERT_NE(store->openTrip(key), nullptr);
    EXPECT_EQ(store->openTrip(key)->posQty, 3);

    const FillImportSummary again = import(scaleIn);
    EXPECT_EQ(again.applied, 0);
    EXPECT_EQ(again.duplicates, 1);
    EXPECT_EQ(store->openTrip(key)->posQty, 3);
}

// Covers the conversion of old journal entries, a JSON array of events kept in the settings, into
// closed trades. The helpers of the import tests are used to look at the result.
class TradeStoreLegacyImportTest : public TradeStoreImportsTest {
protected:
    // One event as compact JSON. The extra "note" field stands for fields that the conversion
    // doesn't read and must tolerate.
    static QByteArray legacyEvent(const char* status, const char* timestamp, const QString& symbol, const char* side,
                                  int qty, double price)
    {
        return QJsonDocument(QJsonObject{{QStringLiteral("status"), QString::fromLatin1(status)},
                                         {QStringLiteral("timestamp"), QString::fromLatin1(timestamp)},
                                         {QStringLiteral("symbol"), symbol},
                                         {QStringLiteral("side"), QString::fromLatin1(side)},
                                         {QStringLiteral("qty"), qty},
                                         {QStringLiteral("price"), price},
                                         {QStringLiteral("note"), QStringLiteral("ignored")}})
            .toJson(QJsonDocument::Compact);
    }
    // Joins the events by hand into the text of one array, replacing the entries that were there.
    static void setLegacyEntries(const QList<QByteArray>& events)
    {
        testing_support::TestSettings().setValue(QStringLiteral("journal/entries"), "[" + events.join(',') + "]");
    }
    // Asks for the conversion and returns once what it booked is on disk and marked done.
    void importLegacy()
    {
        store->importLegacyEntries();
        // The request only starts the conversion, so the event loop has to turn until nothing is
        // pending. The steps after it follow the order of the work: rows reach the disk, queued
        // calls run, then the settings write behind them lands. Checking the done mark any earlier
        // could find it unset.
        EXPECT_TRUE(QTest::qWaitFor([this] { return store->pendingImports() == 0; }, 10000));
        store->flushWrites();
        QCoreApplication::processEvents();
        waitForSettingsBehind();
    }
};

TEST_F(TradeStoreLegacyImportTest, FilledAndTargetEventsBecomeOnePaperRoundTripOnlyOnce)
{
    const QString symbol = importUniqueName("LG");
    // Only two of the five events count: the cancelled one, the one without a readable time and
    // the one with zero quantity are left out. The rest is listed newest first and sorted by time:
    // buy at 10:00, target sell at 10:05, one long trip.
    setLegacyEntries({legacyEvent("TARGET", "2024-06-10T10:05:00Z", symbol, "SELL", 1, 5010.0),
                      legacyEvent("CANCELLED", "2024-06-10T10:01:00Z", symbol, "BUY", 3, 5000.0),
                      legacyEvent("FILLED", "2024-06-10T10:00:00Z", symbol, "BUY", 1, 5000.0),
                      legacyEvent("FILLED", "not a time", symbol, "BUY", 5, 5000.0),
                      legacyEvent("STOPPED", "2024-06-10T11:00:00Z", symbol, "BUY", 0, 5000.0)});
    QSignalSpy resets(store, &TradeStore::storeReset);
    importLegacy();

    const QList<JournalTrade> trades = closedOf(symbol);
    ASSERT_EQ(trades.size(), 1);
    EXPECT_EQ(trades.first().account, QStringLiteral("PAPER"));
    EXPECT_EQ(trades.first().direction, 1);
    // 2024-06-10 10:00:00 UTC in milliseconds, the time of the filled buy.
    EXPECT_EQ(trades.first().openMs, 1718013600000);
    // A largest position of 1 shows that neither the cancelled 3 nor the undated 5 got into the
    // trip.
    EXPECT_EQ(trades.first().qtyMax, 1.0);
    const int32_t legacyTag = tagIdNamed(QStringLiteral("Legacy import"));
    ASSERT_GT(legacyTag, 0);
    EXPECT_TRUE(trades.first().tagIds.contains(legacyTag));
    EXPECT_TRUE(storedTagsOf(trades.first().id).contains(legacyTag));
    EXPECT_FALSE(resets.isEmpty());
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("journal/legacyImportedV1")).toBool());

    // The mark is set by now, so a second request must neither book nor announce anything.
    const qsizetype told = resets.size();
    importLegacy();
    EXPECT_EQ(closedOf(symbol).size(), 1);
    EXPECT_EQ(resets.size(), told);
}

// The conversion books nothing on the GUI thread's connection: its closes and its tag are
// the writer's. A run whose mark was lost (a kill before the settings writer landed it)
// converts again and books nothing twice.
TEST_F(TradeStoreLegacyImportTest, TheConversionIsWrittenOffTheGuiThreadAndRunsOnceIfRunTwice)
{
    const WriterRunningForTest writer(*store);
    const QString symbol = importUniqueName("LW");
    // Two trips: a long of 1 closed by its target, then a short of 2 closed by its stop. An event
    // of status STOPPED is thus a closing fill like TARGET.
    setLegacyEntries({legacyEvent("FILLED", "2024-06-11T10:00:00Z", symbol, "BUY", 1, 5000.0),
                      legacyEvent("TARGET", "2024-06-11T10:05:00Z", symbol, "SELL", 1, 5010.0),
                      legacyEvent("FILLED", "2024-06-11T11:00:00Z", symbol, "SELL", 2, 5020.0),
                      legacyEvent("STOPPED", "2024-06-11T11:30:00Z", symbol, "BUY", 2, 5025.0)});
    testing_support::TestSettings().sync();
    QByteArrayList statements;
    {
        // Watches the conversion alone. The statements are copied out before the watcher goes,
        // since the row count below reads the database on this thread.
        const testing_support::GuiThreadStatements gui;
        importLegacy();
        statements = gui.statements;
    }
    EXPECT_TRUE(statements.isEmpty()) << statements.join('\n').toStdString();
    ASSERT_EQ(closedOf(symbol).size(), 2);

    // Clears the done mark, as if it had been lost, so the next request really converts the same
    // entries again.
    writeSettingBehind(QStringLiteral("journal/legacyImportedV1"), QVariant());
    importLegacy();
    EXPECT_EQ(closedOf(symbol).size(), 2) << "the second run found every entry booked";
    // The rows are counted as well as the book, because a second row could be written without
    // showing in memory.
    int stored = 0;
    for (const JournalTrade& trade : JournalDb::instance().loadTrades())
        stored += trade.symbol == symbol ? 1 : 0;
    EXPECT_EQ(stored, 2);
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("journal/legacyImportedV1")).toBool());
}

TEST_F(TradeStoreLegacyImportTest, PositionsLeftOpenAndUnreadableTextBookNothing)
{
    const QString symbol = importUniqueName("LO");
    setLegacyEntries({legacyEvent("FILLED", "2024-06-10T10:00:00Z", symbol, "BUY", 2, 5000.0)});
    importLegacy();
    EXPECT_TRUE(closedOf(symbol).isEmpty());
    EXPECT_EQ(store->openTrip(TradeStore::tripKey(QStringLiteral("PAPER"), symbol, QString())), nullptr);

    // Without clearing the mark, the second conversion would be skipped and the unreadable text
    // never looked at.
    writeSettingBehind(QStringLiteral("journal/legacyImportedV1"), QVariant());
    testing_support::TestSettings().setValue(QStringLiteral("journal/entries"), QByteArray("{\"not\": \"an array\"}"));
    QSignalSpy resets(store, &TradeStore::storeReset);
    importLegacy();
    EXPECT_EQ(resets.size(), 0);
    // The mark is set even when there was nothing to book, so text that can't be read is not tried
    // again at each request.
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("journal/legacyImportedV1")).toBool());
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

// Runs `check` after each slice the store books, in the turn between two slices: queued
// calls run in the order posted, and each slice posts the next after this was posted.
class BetweenSlices : public QObject {
public:
    // Has to be built after the sliced import was asked for: the first check then queues behind
    // the first slice.
    explicit BetweenSlices(std::function<void(int)> check) : check_(std::move(check)) { postNext(); }
    int turns = 0;

private:
    void postNext()
    {
        // Queued with this object as context, so a call still waiting is discarded if the object
        // is destroyed first.
        QMetaObject::invokeMethod(this, [this] {
            check_(++turns);
            // Stops posting once no import is pending; otherwise the calls would go on for as long
            // as the object lives.
            if (TradeStore::instance().pendingImports() > 0)
                postNext();
        }, Qt::QueuedConnection);
    }
    std::function<void(int)> check_;
};

TEST_F(TradeStoreImportsTest, ASlicedImportBooksASliceATurnKeepsItsOpenTripsAsideAndLetsLiveFillsBookMeanwhile)
{
    const QString es = importUniqueName("SLES");
    const QString nq = importUniqueName("SLNQ");
    // A position the export never closes, then round trips whose first straddles the slices.
    QList<ImportedFill> fills{importFill(nq, "BUY", 1, 18000.0, 500)};
    // With N fills to a slice, the 2N + 1 fills need three slices. The first holds the lone buy
    // and N - 1 fills of the round trips, so it ends on a buy. If N were 4: lone buy, buy, sell,
    // buy, which closes 4 / 2 - 1 = 1 trip and leaves one straddling the boundary.
    const int trips = int(TradeStore::kImportSliceFills);
    for (int i = 0; i < trips; ++i) {
        fills.append(importFill(es, "BUY", 1, 5000.0 + i % 3, 1000 + i * 100));
        fills.append(importFill(es, "SELL", 1, 5002.0 + i % 5, 1050 + i * 100));
    }
    const QString esKey = TradeStore::tripKey(QStringLiteral("IMPORT"), es, QString());
    const QString nqKey = TradeStore::tripKey(QStringLiteral("IMPORT"), nq, QString());
    // The live trip has the same symbol as the import but another account, so the two must not
    // touch each other.
    const QString liveKey = TradeStore::tripKey(QStringLiteral("U1"), es, QString());

    std::optional<FillImportSummary> done;
    QObject receiver;
    QList<qsizetype> closedAfter;
    store->importFillsInSlices(fills, QStringLiteral("IMPORT"), QStringLiteral("Imported"),
                               QStringLiteral("mw-executions"), &receiver,
                               [&](const FillImportSummary& summary) { done = summary; });
    EXPECT_TRUE(closedOf(es).isEmpty()) << "nothing is booked before the event loop turns";
    // A store's first import may wait a turn or more for its writer before the first slice:
    // the checks start from the turn after the first slice was booked.
    bool liveBooked = false;
    const BetweenSlices between([&](int) {
        const qsizetype closed = closedOf(es).size();
        if (closed == 0 && !liveBooked)
            return;
        closedAfter.append(closed);
        if (liveBooked)
            return;
        // Set before the assertions: a failing ASSERT only leaves this lambda, and the next turn
        // would otherwise book the live fill again.
        liveBooked = true;
        EXPECT_EQ(store->openTrip(esKey), nullptr) << "the import's open trip stands aside";
        EXPECT_EQ(store->openTrip(nqKey), nullptr);
        ASSERT_TRUE(store->recordFill(es, QStringLiteral("BUY"), 1, 5001.0, 0.0, QString(), 0.0,
                                      QStringLiteral("U1"), 990000, QString(), QString(), 1, QString()));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, 10000));

    // At least two turns saw closed trades while the import was under way, so it was not booked in
    // a single turn.
    ASSERT_GE(closedAfter.size(), 2);
    EXPECT_EQ(closedAfter.first(), trips / 2 - 1) << "one slice, its last trip still open";
    store->flushWrites();
    const QList<OpenTripRow> rows = JournalDb::instance().loadOpenTrips();
    EXPECT_TRUE(std::any_of(rows.cbegin(), rows.cend(), [&](const OpenTripRow& r) { return r.tripKey == liveKey; }))
        << "the live fill was booked as live, checkpoint and all";
    // The lone buy counts as applied and as an open position, though the position is dropped
    // afterwards.
    EXPECT_EQ(done->applied, 2 * trips + 1);
    EXPECT_EQ(done->roundTrips, trips);
    EXPECT_EQ(done->openPositions, 1);
    EXPECT_EQ(closedOf(es).size(), trips);
    EXPECT_EQ(store->openTrip(nqKey), nullptr) << "the position the export left open is dropped";
    EXPECT_NE(store->openTrip(liveKey), nullptr) << "the live trip is the user's";
    EXPECT_EQ(import(fills.mid(0, 1)).applied, 1) << "the dropped position's fill stays importable";
}

TEST_F(TradeStoreImportsTest, AnImportAskedWhileASlicedOneRunsBooksAfterItWhole)
{
    const QString symbol = importUniqueName("SLQ");
    QList<ImportedFill> fills;
    for (int i = 0; i < int(TradeStore::kImportSliceFills); ++i) {
        fills.append(importFill(symbol, "BUY", 1, 100.0, 1000 + i * 100));
        fills.append(importFill(symbol, "SELL", 1, 101.0, 1050 + i * 100));
    }
    QObject receiver;
    bool told = false;
    store->importFillsInSlices(fills, QStringLiteral("IMPORT"), QStringLiteral("Imported"),
                               QStringLiteral("mw-executions"), &receiver, [&](const FillImportSummary&) { told = true; });
    // A whole import can't wait for the event loop, so the slices still outstanding are booked
    // inside this call, before its own fills. Each of those then meets its key as a duplicate, and
    // nothing is left pending.
    const FillImportSummary again = import(fills);
    EXPECT_EQ(again.duplicates, fills.size()) << "the sliced import was booked first";
    EXPECT_EQ(closedOf(symbol).size(), fills.size() / 2);
    EXPECT_EQ(store->pendingImports(), 0);
    // The sliced import's callback still has to arrive, although another call finished its work.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told; }, 10000));
}

} // namespace
} // namespace veltrane
