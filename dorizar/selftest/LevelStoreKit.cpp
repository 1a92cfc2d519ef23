#include "selftest/LevelStoreKit.h"

#include "journal/JournalDb.h"
#include "journal/LevelsStore.h"
#include "selftest/HarnessSandbox.h"
#include "services/GuiThreadWork.h"

#include <QCoreApplication>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace veltrane {

bool prepareLevelsJournal(QCoreApplication* app, const QString& tag)
{
    const QString dataDir = enterHarnessSandbox(app, tag);
    const QString db = journalDbPath();
    if (dataDir.isEmpty() || !isInsideHarnessSandbox(db))
        return false;
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(db + QLatin1String(suffix));
    return true;
}

void waitForLevelWrites()
{
    // Told after every landing posted before it.
    bool landed = false;
    LevelsStore::instance().readAfterWrites(
        QCoreApplication::instance(), [] { return true; }, [&landed](bool) { landed = true; });
    while (!landed)
        waitEventsForMode();
}

int64_t backdateLevel(int64_t id, int64_t createdMs)
{
    return backdateLevelOn(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false), id, createdMs);
}

int64_t backdateLevelOn(const QSqlDatabase& db, int64_t id, int64_t createdMs)
{
    if (!db.isOpen() || !isInsideHarnessSandbox(db.databaseName()))
        return -1;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE levels SET created_ms = ? WHERE id = ?"));
    query.addBindValue(qint64(createdMs));
    query.addBindValue(qint64(id));
    return query.exec() && query.numRowsAffected() == 1 ? id : -1;
}

JournalFileProbe::JournalFileProbe(const QString& connectionName) : name_(connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(journalDbPath());
    open_ = db.open();
}

JournalFileProbe::~JournalFileProbe()
{
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QVariant JournalFileProbe::scalar(const QString& sql, const QVariant& bound) const
{
    QSqlQuery query(QSqlDatabase::database(name_, false));
    query.prepare(sql);
    if (bound.isValid())
        query.addBindValue(bound);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

bool JournalFileProbe::levelsColumnsPresent() const
{
    const QSqlRecord columns = QSqlDatabase::database(name_, false).record(QStringLiteral("levels"));
    for (const char* name : {"backfilled_from_ms", "price3", "t3_ms", "params_json", "line_width", "line_style"}) {
        if (columns.indexOf(QLatin1String(name)) < 0)
            return false;
    }
    return true;
}

LevelReport::LevelReport(const QString& tag, const char* summaryWord, std::FILE* out)
    : reporter_(tag, out), summaryWord_(QString::fromLatin1(summaryWord)), out_(out)
{
    reporter_.keepLinesIn(&lines_);
}

int LevelReport::finish(const QString& selectorValue)
{
    const int total = int(lines_.size());
    const int passed = total - reporter_.failures();
    const QByteArray word = summaryWord_.toLatin1();
    std::fprintf(out_, "%s: %d/%d passed\n", word.constData(), passed, total);
    std::fflush(out_);
    lines_.append(QStringLiteral("%1: %2/%3 passed").arg(summaryWord_, QString::number(passed), QString::number(total)));
    if (selectorValue != QLatin1String("1")) {
        QFile file(selectorValue);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(lines_.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    return reporter_.failures();
}

} // namespace veltrane
