#include "journal/PlaybookStore.h"

#include "journal/JournalDb.h"
#include "services/Logger.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <string>

namespace veltrane {

namespace {

// The journal's shared schema number that brings the playbook table.
constexpr int kPlaybookSchemaVersion = 2;

bool playbookTableEnsured = false;

std::string playbookDbError(const QSqlError& error)
{
    return (error.databaseText().isEmpty() ? error.text() : error.databaseText()).toStdString();
}

} // namespace

QSqlDatabase createPlaybookSchema()
{
    if (!JournalDb::instance().open())
        return {};
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName));
    if (!db.isValid() || !db.isOpen())
        return {};
    if (playbookTableEnsured)
        return db;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS playbook (id INTEGER PRIMARY KEY, "
                                   "name TEXT NOT NULL DEFAULT '', json TEXT NOT NULL DEFAULT '', "
                                   "updated_ms INTEGER NOT NULL DEFAULT 0)"))) {
        logFormat(LogLevel::Warn, "Playbook store: create table failed — {}", playbookDbError(query.lastError()));
        return {};
    }
    // The journal and the levels store own higher versions; never lower theirs.
    if (!(query.exec(QStringLiteral("PRAGMA user_version")) && query.next() && query.value(0).toInt() > 1))
        query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kPlaybookSchemaVersion));
    playbookTableEnsured = true;
    return db;
}

QList<PlaybookSnapshot> listPlaybookSnapshots()
{
    QSqlDatabase db = createPlaybookSchema();
    if (!db.isValid())
        return {};
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT id, name, updated_ms FROM playbook ORDER BY updated_ms DESC, id DESC")))
        return {};
    QList<PlaybookSnapshot> snapshots;
    while (query.next())
        snapshots.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toLongLong()});
    return snapshots;
}

int64_t savePlaybookSnapshot(int64_t id, const QString& name, const QString& json)
{
    QSqlDatabase db = createPlaybookSchema();
    if (!db.isValid())
        return -1;
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    QSqlQuery query(db);
    if (id > 0) {
        query.prepare(QStringLiteral("UPDATE playbook SET name = ?, json = ?, updated_ms = ? WHERE id = ?"));
        query.addBindValue(sqlTextValue(name));
        query.addBindValue(sqlTextValue(json));
        query.addBindValue(nowMs);
        query.addBindValue(qlonglong(id));
        if (!query.exec()) {
            logFormat(LogLevel::Warn, "Playbook store: update failed — {}", playbookDbError(query.lastError()));
            return -1;
        }
        if (query.numRowsAffected() > 0)
            return id;
    }
    query.prepare(QStringLiteral("INSERT INTO playbook(name, json, updated_ms) VALUES(?,?,?)"));
    query.addBindValue(sqlTextValue(name));
    query.addBindValue(sqlTextValue(json));
    query.addBindValue(nowMs);
    if (!query.exec()) {
        logFormat(LogLevel::Warn, "Playbook store: insert failed — {}", playbookDbError(query.lastError()));
        return -1;
    }
    return query.lastInsertId().toLongLong();
}

bool loadPlaybookSnapshot(int64_t id, QString* name, QString* json)
{
    QSqlDatabase db = createPlaybookSchema();
    if (!db.isValid())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name, json FROM playbook WHERE id = ?"));
    query.addBindValue(qlonglong(id));
    if (!query.exec() || !query.next())
        return false;
    if (name)
        *name = query.value(0).toString();
    if (json)
        *json = query.value(1).toString();
    return true;
}

bool deletePlaybookSnapshot(int64_t id)
{
    QSqlDatabase db = createPlaybookSchema();
    if (!db.isValid())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM playbook WHERE id = ?"));
    query.addBindValue(qlonglong(id));
    return query.exec();
}

} // namespace veltrane
