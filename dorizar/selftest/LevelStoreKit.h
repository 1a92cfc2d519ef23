#pragma once

// What the levels store, scorecard and level touch modes share: a fresh journal in the
// mode's own harness sandbox, the collected report with its "<MODE>: p/n passed" summary
// and report file, and the harness-only backdating of a level.

#include "selftest/CheckReporter.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <cstdio>

class QCoreApplication;
class QSqlDatabase;

namespace veltrane {

// Enters the sandbox named `tag` and deletes its "journal.db" with the "-wal" and "-shm"
// files, so the levels store opens an empty journal. False, deleting nothing, when the
// journal does not lie inside the sandbox.
bool prepareLevelsJournal(QCoreApplication* app, const QString& tag);

// Sets a stored level's creation time on the journal connection; the id, or -1 when the
// journal is not the sandbox's or the update failed. Harness only: the running terminal
// never rewrites a level's history.
int64_t backdateLevel(int64_t id, int64_t createdMs);
// The same on `db`, refused unless the file it has open lies inside the sandbox.
int64_t backdateLevelOn(const QSqlDatabase& db, int64_t id, int64_t createdMs);

// Returns once every write the levels store was handed has landed and been told, pumping
// the mode's events meanwhile.
void waitForLevelWrites();

// A second connection on the journal file, for what reached the disk; removed by name when
// the object goes.
class JournalFileProbe {
public:
    explicit JournalFileProbe(const QString& connectionName);
    ~JournalFileProbe();
    JournalFileProbe(const JournalFileProbe&) = delete;
    JournalFileProbe& operator=(const JournalFileProbe&) = delete;

    bool isOpen() const { return open_; }
    // The first column of the first row; an invalid value when there is none.
    QVariant scalar(const QString& sql, const QVariant& bound = QVariant()) const;
    // The user_version is shared with the journal's own schema, which is ahead of the levels
    // tables': the level tables are judged by their columns.
    bool levelsColumnsPresent() const;

private:
    QString name_;
    bool open_ = false;
};

// The check lines of one mode, kept for the report file, and its summary.
class LevelReport {
public:
    LevelReport(const QString& tag, const char* summaryWord, std::FILE* out);

    bool check(bool passed, const QString& label) { return reporter_.check(passed, label); }
    int failures() const { return reporter_.failures(); }
    // Prints and keeps "<WORD>: p/n passed"; writes the kept lines to the file the selector
    // names unless it is "1"; returns the failure count.
    int finish(const QString& selectorValue);

private:
    QStringList lines_;
    CheckReporter reporter_;
    QString summaryWord_;
    std::FILE* out_;
};

} // namespace veltrane
