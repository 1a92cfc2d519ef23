#include "journal/PlaybookStore.h"

#include "journal/JournalDb.h"

#include <QSqlQuery>
#include <QVariant>

namespace veltrane {

namespace {

QSqlDatabase playbookConnection()
{
    if (!JournalDb::instance().open())
        return {};
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName));
    return db.isValid() && db.isOpen() ? db : QSqlDatabase();
}

} // namespace

QList<PlaybookSnapshot> listPlaybookSnapshots()
{
    QSqlDatabase db = playbookConnection();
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

bool loadPlaybookSnapshot(int64_t id, QString* name, QString* json)
{
    QSqlDatabase db = playbookConnection();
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

} // namespace veltrane
