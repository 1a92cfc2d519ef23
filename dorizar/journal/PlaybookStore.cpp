#include "journal/PlaybookStore.h"

#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "services/Logger.h"

#include <QDateTime>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <memory>
#include <utility>

namespace veltrane {

namespace {

// The journal's shared schema number that brings the playbook table.
constexpr int kPlaybookSchemaVersion = 2;

bool playbookTableEnsured = false;

QString playbookDbError(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// The journal's GUI connection, opened on first use. An open journal's open() first waits
// for the writer's queue: a read asks nothing of it.
QSqlDatabase playbookConnection()
{
    JournalDb& journal = JournalDb::instance();
    if (!(journal.openAttempted() ? journal.isOpen() : journal.open()))
        return {};
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false);
    return db.isValid() && db.isOpen() ? db : QSqlDatabase();
}

// On the writer's connection, inside its transaction.
bool ensurePlaybookTable(const QSqlDatabase& db, QString* failure)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS playbook (id INTEGER PRIMARY KEY, "
                                   "name TEXT NOT NULL DEFAULT '', json TEXT NOT NULL DEFAULT '', "
                                   "updated_ms INTEGER NOT NULL DEFAULT 0)"))) {
        *failure = QStringLiteral("Playbook store: create table failed — ") + playbookDbError(query.lastError());
        return false;
    }
    // The journal and the levels store own higher versions; never lower theirs.
    if (!(query.exec(QStringLiteral("PRAGMA user_version")) && query.next() && query.value(0).toInt() > 1))
        query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kPlaybookSchemaVersion));
    return true;
}

// The row written, in `written`; false with the log line in `failure`.
bool writeSnapshot(const QSqlDatabase& db, int64_t id, const QString& name, const QString& json, int64_t nowMs,
                   int64_t* written, QString* failure)
{
    if (!ensurePlaybookTable(db, failure))
        return false;
    QSqlQuery query(db);
    if (id > 0) {
        query.prepare(QStringLiteral("UPDATE playbook SET name = ?, json = ?, updated_ms = ? WHERE id = ?"));
        query.addBindValue(sqlTextValue(name));
        query.addBindValue(sqlTextValue(json));
        query.addBindValue(qlonglong(nowMs));
        query.addBindValue(qlonglong(id));
        if (!query.exec()) {
            *failure = QStringLiteral("Playbook store: update failed — ") + playbookDbError(query.lastError());
            return false;
        }
        if (query.numRowsAffected() > 0) {
            *written = id;
            return true;
        }
    }
    query.prepare(QStringLiteral("INSERT INTO playbook(name, json, updated_ms) VALUES(?,?,?)"));
    query.addBindValue(sqlTextValue(name));
    query.addBindValue(sqlTextValue(json));
    query.addBindValue(qlonglong(nowMs));
    if (!query.exec()) {
        *failure = QStringLiteral("Playbook store: insert failed — ") + playbookDbError(query.lastError());
        return false;
    }
    *written = query.lastInsertId().toLongLong();
    return true;
}

// How a read ended: a lock met on the way is for a later turn.
JournalRead readOutcome(const QSqlQuery& query, bool ran)
{
    if (isLockedError(query.lastError()))
        return JournalRead::Locked;
    // A journal that never saved a playbook has no table: nothing to read, not a failure.
    if (!ran && query.lastError().databaseText().startsWith(QLatin1String("no such table")))
        return JournalRead::Read;
    return ran ? JournalRead::Read : JournalRead::Failed;
}

JournalRead readSnapshots(const QSqlDatabase& db, QList<PlaybookSnapshot>& snapshots)
{
    snapshots.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, name, updated_ms FROM playbook ORDER BY updated_ms DESC, id DESC")))
        return readOutcome(query, false);
    while (query.next())
        snapshots.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toLongLong()});
    return readOutcome(query, true);
}

struct SnapshotText {
    bool found = false;
    QString name;
    QString json;
};

JournalRead readSnapshot(const QSqlDatabase& db, int64_t id, SnapshotText& text)
{
    text = {};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT name, json FROM playbook WHERE id = ?"));
    query.addBindValue(qlonglong(id));
    if (!query.exec())
        return readOutcome(query, false);
    if (query.next()) {
        text.found = true;
        text.name = query.value(0).toString();
        text.json = query.value(1).toString();
    }
    return readOutcome(query, true);
}

// `done` while the receiver lives, or always without one.
template <typename... Args>
std::function<void(Args...)> whileReceiverLives(QObject* receiver, std::function<void(Args...)> done)
{
    return [watched = receiver != nullptr, alive = QPointer<QObject>(receiver), done = std::move(done)](Args... args) {
        if (done && (!watched || alive))
            done(args...);
    };
}

} // namespace

QSqlDatabase createPlaybookSchema()
{
    QSqlDatabase db = playbookConnection();
    if (!db.isValid())
        return {};
    if (playbookTableEnsured)
        return db;
    // Made by the writer after what was posted before it, never waited for: until then a
    // read finds no table and reads nothing, and every save makes it first.
    playbookTableEnsured = true;
    TradeStore::instance().writeBehind({[](JournalWriteStatements& statements, QString* failure) {
                                            return ensurePlaybookTable(statements.connection(), failure);
                                        },
                                        [](bool written) {
                                            if (!written)
                                                playbookTableEnsured = false;
                                        }});
    return db;
}

QList<PlaybookSnapshot> listPlaybookSnapshots()
{
    QList<PlaybookSnapshot> snapshots;
    if (!createPlaybookSchema().isValid()
        || JournalDb::instance().readWithinFrame(
               [&snapshots](const QSqlDatabase& db) { return readSnapshots(db, snapshots); })
               != JournalRead::Read)
        return {};
    return snapshots;
}

bool loadPlaybookSnapshot(int64_t id, QString* name, QString* json)
{
    SnapshotText text;
    if (!createPlaybookSchema().isValid()
        || JournalDb::instance().readWithinFrame([id, &text](const QSqlDatabase& db) { return readSnapshot(db, id, text); })
               != JournalRead::Read
        || !text.found)
        return false;
    if (name)
        *name = text.name;
    if (json)
        *json = text.json;
    return true;
}

void readPlaybookSnapshots(QObject* receiver, std::function<void(const QList<PlaybookSnapshot>&, bool)> done)
{
    const auto answer = whileReceiverLives(receiver, std::move(done));
    // No table made for a read: asking whether it is there meets a lock like the read does,
    // and the retried read tells a missing table from a held file itself.
    if (!playbookConnection().isValid()) {
        answer({}, false);
        return;
    }
    auto snapshots = std::make_shared<QList<PlaybookSnapshot>>();
    JournalDb::instance().readOffFrame(
        receiver, [snapshots](const QSqlDatabase& db) { return readSnapshots(db, *snapshots); },
        [snapshots, answer](bool read) { answer(read ? *snapshots : QList<PlaybookSnapshot>(), read); });
}

void readPlaybookSnapshot(int64_t id, QObject* receiver,
                          std::function<void(bool found, const QString& name, const QString& json)> done)
{
    const auto answer = whileReceiverLives(receiver, std::move(done));
    if (!playbookConnection().isValid()) {
        answer(false, QString(), QString());
        return;
    }
    auto text = std::make_shared<SnapshotText>();
    JournalDb::instance().readOffFrame(
        receiver, [id, text](const QSqlDatabase& db) { return readSnapshot(db, id, *text); },
        [text, answer](bool read) { answer(read && text->found, text->name, text->json); });
}

void savePlaybookSnapshot(int64_t id, const QString& name, const QString& json, QObject* receiver,
                          std::function<void(int64_t)> done)
{
    auto written = std::make_shared<int64_t>(-1);
    TradeStore::instance().writeBehind(
        {[id, name, json, nowMs = QDateTime::currentMSecsSinceEpoch(), written](JournalWriteStatements& statements,
                                                                              QString* failure) {
             return writeSnapshot(statements.connection(), id, name, json, nowMs, written.get(), failure);
         },
         [written, answer = whileReceiverLives(receiver, std::move(done))](bool landed) {
             answer(landed ? *written : -1);
         }});
}

void deletePlaybookSnapshot(int64_t id, QObject* receiver, std::function<void(bool)> done)
{
    TradeStore::instance().writeBehind({[id](JournalWriteStatements& statements, QString* failure) {
                                            QSqlQuery query(statements.connection());
                                            query.prepare(QStringLiteral("DELETE FROM playbook WHERE id = ?"));
                                            query.addBindValue(qlonglong(id));
                                            if (query.exec())
                                                return true;
                                            *failure = QStringLiteral("Playbook store: delete failed — ")
                                                       + playbookDbError(query.lastError());
                                            return false;
                                        },
                                        whileReceiverLives(receiver, std::move(done))});
}

int64_t savePlaybookSnapshot(int64_t id, const QString& name, const QString& json)
{
    auto saved = std::make_shared<int64_t>(-1);
    savePlaybookSnapshot(id, name, json, nullptr, [saved](int64_t written) { *saved = written; });
    TradeStore::instance().flushWrites();
    return *saved;
}

bool deletePlaybookSnapshot(int64_t id)
{
    auto deleted = std::make_shared<bool>(false);
    deletePlaybookSnapshot(id, nullptr, [deleted](bool ran) { *deleted = ran; });
    TradeStore::instance().flushWrites();
    return *deleted;
}

} // namespace veltrane
