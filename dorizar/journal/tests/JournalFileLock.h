#pragma once

// Another connection holding journal.db against readers. WAL lets readers past any writer,
// so while this lives the file runs on the rollback journal (the store's writer stopped,
// since only a file no other connection holds can change its journal), and afterwards on
// WAL again with the writer as it was.

#include "journal/JournalDb.h"
#include "journal/TradeStoreTestHooks.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace veltrane::testing_support {

class JournalFileLock {
public:
    explicit JournalFileLock(TradeStore& store) : writer_(store, false)
    {
        // A read first brings the connection's cached pages up to what the writer committed:
        // the rollback journal would take them as they are.
        EXPECT_TRUE(QSqlQuery(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false))
                        .exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")));
        EXPECT_EQ(journalMode(QStringLiteral("DELETE")), QStringLiteral("delete"));
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        locker.setDatabaseName(JournalDb::instance().path());
        EXPECT_TRUE(locker.open());
    }
    ~JournalFileLock()
    {
        release();
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
        EXPECT_EQ(journalMode(QStringLiteral("WAL")), QStringLiteral("wal"));
    }
    JournalFileLock(const JournalFileLock&) = delete;
    JournalFileLock& operator=(const JournalFileLock&) = delete;

    void hold()
    {
        EXPECT_TRUE(QSqlQuery(QSqlDatabase::database(kName, false)).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        held_ = true;
    }
    void release()
    {
        if (held_)
            EXPECT_TRUE(QSqlQuery(QSqlDatabase::database(kName, false)).exec(QStringLiteral("ROLLBACK")));
        held_ = false;
    }

private:
    static constexpr const char* kName = "journal-file-locker";

    static QString journalMode(const QString& mode)
    {
        QSqlQuery query(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false));
        return query.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(mode)) && query.next() ? query.value(0).toString()
                                                                                            : QString();
    }

    WriterRunningForTest writer_;
    bool held_ = false;
};

} // namespace veltrane::testing_support
