// Restoring the journal from an archive: planned with its confirmation text, staged in a
// folder after a safety archive of the current book, and swapped in only at the next
// opening of the database, before its connection exists. Never a merge.
#pragma once

#include "journal/JournalArchive.h"
#include "journal/JournalArchiveExport.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace veltrane {

struct JournalRestorePlan {
    bool ok = false;
    QString error;
    QString archivePath;
    JournalArchiveManifest manifest;
    int32_t currentClosedTrades = 0;
    int32_t currentCaptureFiles = 0;
    qint64 currentDatabaseBytes = 0;
    int32_t currentPlaybooks = 0;
    int32_t currentLevels = 0;
    int32_t currentLevelsArmed = 0;
    int32_t currentLevelTouches = 0;
    bool capturesIncluded = false;
    // The confirmation text, one paragraph per element.
    QStringList lines;
};

// The application data folder + "/journal-restore-pending".
QString journalRestoreStagingDir();

// The bytes free on the disk that holds a folder; -1 when unknown.
using JournalRestoreRoomProbe = std::function<qint64(const QString& folder)>;
// An empty probe restores the disk's own figure.
void setJournalRestoreRoomProbeForTests(JournalRestoreRoomProbe probe);
// True exactly when a staging manifest exists.
bool stagedRestoreStatus();
void cancelStagedRestore();

// Verifies the archive and counts the live book on the calling thread. Writes nothing. An
// archive whose entries would not fit the disk the restore is staged on is refused.
JournalRestorePlan previewJournalRestore(const QString& archivePath);
// The same with the verification and the counts on disk on a worker, the closed trades
// counted here first; `done` runs on the GUI thread.
void previewJournalRestoreAsync(QObject* receiver, const QString& archivePath,
                                std::function<void(const JournalRestorePlan&)> done);

// What staging needs from the journal's thread: the plan and the snapshot of the current
// book for its safety archive, or the refusal that ends it.
struct JournalRestoreStaging {
    JournalArchiveReport refusal;
    JournalRestorePlan plan;
    JournalArchiveSnapshot preRestore;
    QString stagingDir;
};
JournalRestoreStaging prepareJournalRestoreStaging(const JournalRestorePlan& plan);
// On any thread: stages the payload as it proves the archive again (beside an earlier
// staged restore, which stays until this one is proved), writes the safety archive, then
// puts the new staging in place.
JournalArchiveReport finishJournalRestoreStaging(const JournalRestoreStaging& staging);
// Both at once on the calling thread.
JournalArchiveReport stageJournalRestore(const JournalRestorePlan& plan);
// The snapshot now, the rest on a worker; `done` runs on the GUI thread.
void stageJournalRestoreAsync(QObject* receiver, const JournalRestorePlan& plan,
                              std::function<void(const JournalArchiveReport&)> done);

// Moves a staged restore into place before the journal's connection opens; true when one
// was applied. On any failure before the restored database is in place the live book is
// left exactly as it was.
bool applyStagedRestore(const QString& journalPath);
// Sets a staged restore aside under its ".failed-" name (or removes it) and says why.
void abandonStagedRestore(const QString& stagingDir, const QString& reason);

} // namespace veltrane
