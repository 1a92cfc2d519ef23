// The journal's GUI connection only reads: playbook saves, the playbook table, the held-close
// retry and an import's new tag are written by the store's writer, and a read that meets
// another connection's lock gives up after a frame (and lands on a later turn, where it is
// tried again).
#include "journal/JournalDb.h"
#include "journal/PlaybookStore.h"
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"

#include "GuiThreadStatements.h"
#include "JournalFileLock.h"
#include "JournalStoreFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace veltrane {
namespace {

using testing_support::GuiThreadStatements;
using testing_support::JournalFileLock;
using testing_support::readJournalFile;

// The statements the GUI thread ran over the journal's connection that are no read.
QByteArrayList guiConnectionWrites(const GuiThreadStatements& gui)
{
    QByteArrayList writes;
    for (const QByteArray& statement : gui.statements) {
        if (statement.startsWith("journal: ") && !statement.startsWith("journal: SELECT"))
            writes.append(statement);
    }
    return writes;
}

ImportedFill importedFill(const char* side, double price, int64_t ms)
{
    ImportedFill fill;
    fill.symbol = QStringLiteral("GUICONN");
    fill.side = QString::fromLatin1(side);
    fill.qty = 1;
    fill.price = price;
    fill.unixMs = ms;
    fill.importKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return fill;
}

class JournalGuiConnectionTest : public testing_support::JournalStoreFixture {
protected:
    void SetUp() override
    {
        JournalStoreFixture::SetUp();
        ASSERT_TRUE(TradeStoreTestHooks::writerRunning(*store));
        ASSERT_TRUE(createPlaybookSchema().isValid());
        for (const PlaybookSnapshot& saved : listPlaybookSnapshots())
            ASSERT_TRUE(deletePlaybookSnapshot(saved.id));
    }
};

// Each write, from what it needs beforehand; `act` makes it and returns once it landed,
// saying what the journal file must then hold.
struct WriteCase {
    const char* name;
    std::function<std::function<void()>(TradeStore&)> prepare;
};

const WriteCase kWriteCases[] = {
    {"a playbook save",
     [](TradeStore&) -> std::function<void()> {
         return [] {
             std::optional<int64_t> told;
             savePlaybookSnapshot(-1, QStringLiteral("Gui save"), QStringLiteral("{\"nodes\":[]}"), nullptr,
                                  [&told](int64_t id) {
                                      told = id;
                                      // Told only once the row is on disk.
                                      const QString sql = QStringLiteral("SELECT name FROM playbook WHERE id = %1");
                                      EXPECT_EQ(readJournalFile(sql.arg(id)).toString(), QStringLiteral("Gui save"));
                                  });
             TradeStore::instance().flushWrites();
             ASSERT_TRUE(told.has_value());
             EXPECT_GT(*told, 0);
         };
     }},
    {"a playbook delete",
     [](TradeStore&) -> std::function<void()> {
         const int64_t id = savePlaybookSnapshot(-1, QStringLiteral("Gui delete"), QStringLiteral("{}"));
         EXPECT_GT(id, 0);
         return [id] {
             std::optional<bool> told;
             deletePlaybookSnapshot(id, nullptr, [&told](bool deleted) { told = deleted; });
             TradeStore::instance().flushWrites();
             EXPECT_EQ(told, std::optional<bool>(true));
             EXPECT_FALSE(readJournalFile(QStringLiteral("SELECT 1 FROM playbook WHERE id = %1").arg(id)).isValid());
         };
     }},
    {"the held-close retry",
     [](TradeStore& store) -> std::function<void()> {
         TradeStoreTestHooks::setFailCloseWrites(store, true);
         EXPECT_TRUE(store.recordFill(QStringLiteral("GUIHELD"), QStringLiteral("BUY"), 1, 100.0, 0.0, QString(), 0.0,
                                      QStringLiteral("PAPER"), 1000, QString(), QString(), 0, QString()));
         EXPECT_TRUE(store.recordFill(QStringLiteral("GUIHELD"), QStringLiteral("SELL"), 1, 101.0, 0.0, QString(), 0.0,
                                      QStringLiteral("PAPER"), 2000, QString(), QString(), 0, QString()));
         TradeStoreTestHooks::setFailCloseWrites(store, false);
         store.flushWrites();
         EXPECT_EQ(store.pendingCloseCount(), 1);
         return [&store] {
             TradeStoreTestHooks::retryHeldCloses(store);
             EXPECT_EQ(store.pendingCloseCount(), 0);
             ASSERT_EQ(store.closedTrades().size(), 1);
             EXPECT_GT(store.closedTrades().first().id, 0);
             const QString sql = QStringLiteral("SELECT COUNT(*) FROM trades WHERE symbol = 'GUIHELD'");
             EXPECT_EQ(readJournalFile(sql).toInt(), 1);
         };
     }},
    {"an import's new tag",
     [](TradeStore&) -> std::function<void()> {
         return [] {
             TradeStore& store = TradeStore::instance();
             const QString tag = QStringLiteral("Gui import %1").arg(QUuid::createUuid().toString(QUuid::Id128));
             const FillImportSummary summary =
                 store.importFills({importedFill("BUY", 100.0, 1000), importedFill("SELL", 102.0, 2000)},
                                   QStringLiteral("PAPER"), tag, QStringLiteral("gui-connection-test"));
             store.flushWrites();
             EXPECT_EQ(summary.roundTrips, 1);
             const QVariant tagId = readJournalFile(QStringLiteral("SELECT id FROM tags WHERE name = '%1'").arg(tag));
             ASSERT_TRUE(tagId.isValid());
             ASSERT_EQ(store.closedTrades().size(), 1);
             EXPECT_TRUE(store.closedTrades().first().tagIds.contains(tagId.toInt()));
         };
     }},
};

TEST_F(JournalGuiConnectionTest, WritesAreMadeByTheWriterAndNeverOverTheGuiConnection)
{
    for (const WriteCase& write : kWriteCases) {
        SCOPED_TRACE(write.name);
        store->clearTradesForTests();
        const std::function<void()> act = write.prepare(*store);
        const GuiThreadStatements gui;
        act();
        const QByteArrayList writes = guiConnectionWrites(gui);
        EXPECT_TRUE(writes.isEmpty()) << writes.join('\n').toStdString();
    }
}

TEST_F(JournalGuiConnectionTest, AReadThatMeetsALockWaitsAFrameAtMostAndLandsOnceTheLockIsGone)
{
    const int64_t id = savePlaybookSnapshot(-1, QStringLiteral("Read under a lock"), QStringLiteral("{}"));
    ASSERT_GT(id, 0);

    JournalFileLock lock(*store);
    lock.hold();
    const int64_t waitedBefore = JournalDb::readLockWaitMs();
    bool landed = false;
    bool read = false;
    QList<PlaybookSnapshot> snapshots;
    QObject receiver;
    readPlaybookSnapshots(&receiver, [&](const QList<PlaybookSnapshot>& rows, bool ok) {
        landed = true;
        read = ok;
        snapshots = rows;
    });
    const int64_t waited = JournalDb::readLockWaitMs() - waitedBefore;
    // Back at once, the read still to come, having waited for the lock at most a frame.
    EXPECT_FALSE(landed);
    EXPECT_GT(waited, 0);
    EXPECT_LE(waited, JournalDb::kReadBusyTimeoutMs);

    lock.release();
    QElapsedTimer bound;
    bound.start();
    while (!landed && bound.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(read);
    ASSERT_EQ(snapshots.size(), 1);
    EXPECT_EQ(snapshots.first().id, id);
}

// The playbook reads a replay window makes as it opens (the setup menu, the scorecard's
// count) and the playbook window's store check meet a held file: each waits a frame at most
// and gives what it has, none waits for the writer or writes over the GUI connection.
TEST_F(JournalGuiConnectionTest, PlaybookReadsAndTheStoreCheckWaitAFrameAtMostForAHeldFile)
{
    const int64_t id = savePlaybookSnapshot(-1, QStringLiteral("Held"), QStringLiteral("{}"));
    ASSERT_GT(id, 0);
    struct Case {
        const char* name;
        std::function<bool()> read;  // true when it read the saved playbook
    };
    const Case cases[] = {
        {"the list", [] { return listPlaybookSnapshots().size() == 1; }},
        {"one playbook", [id] { return loadPlaybookSnapshot(id, nullptr, nullptr); }},
        {"the store check", [] { return createPlaybookSchema().isValid(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalFileLock lock(*store);
        lock.hold();
        QElapsedTimer took;
        took.start();
        const GuiThreadStatements gui;
        c.read();
        EXPECT_LT(took.elapsed(), 500) << "waited for the held file past a frame";
        const QByteArrayList writes = guiConnectionWrites(gui);
        EXPECT_TRUE(writes.isEmpty()) << writes.join('\n').toStdString();
        lock.release();
        EXPECT_TRUE(c.read()) << "read once the file is free";
    }
}

} // namespace
} // namespace veltrane
