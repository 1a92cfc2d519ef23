/*
 * Reads the journal's contents over a short-lived connection, directly or on the pool, then moves
 * them into the shared stores in a separate step.
 */
#include "journal/JournalPreparation.h"

#include "journal/TradeStore.h"
#include "services/PoolTask.h"

#include <QSqlDatabase>

#include <atomic>
#include <utility>

namespace veltrane {

namespace {

// Qt finds connections by name, so each call needs a fresh one; the counter is atomic because
// calls may overlap on pool threads.
QString preparationConnectionName()
{
    static std::atomic<int> next = 0;
    return QStringLiteral("veltrane_journal_preparation_%1").arg(next++);
}

} // namespace

PreparedJournal prepareJournal()
{
    PreparedJournal prepared;
    const QString name = preparationConnectionName();
    {
        const std::unique_ptr<JournalDb> db = JournalDb::separateConnection(name);
        prepared.rows = db->readStoreRows();
        prepared.path = db->path();
        if (prepared.rows) {
            // Looks up the connection without opening it. The handle's scope ends before `db` is
            // destroyed.
            QSqlDatabase connection = QSqlDatabase::database(name, false);
            prepared.levels = readLevelsSnapshot(connection);
        }
    }
    return prepared;
}

void prepareJournalAsync(QObject* receiver, std::function<void(PreparedJournal)> done)
{
    runOnPool(receiver, &prepareJournal, std::move(done));
}

void adoptPreparedJournal(PreparedJournal prepared)
{
    // Levels are adopted only after the journal accepts the rows.
    if (prepared.rows && JournalDb::instance().adoptPrepared(prepared.path, std::move(*prepared.rows))) {
        TradeStore::instance();
        if (prepared.levels)
            LevelsStore::instance().adoptSnapshot(std::move(*prepared.levels));
    }
}

} // namespace veltrane
