// Writing a journal archive: a VACUUM INTO snapshot of the book, counted and packed into a
// zip beside the destination, proved by the full verification and only then moved in.
// The refusals that read the live book run on the GUI thread once the store's writes
// booked before are committed; the folders, the snapshot (through a read-only connection
// of its own, which sees the last committed state), the zip, the read-back and the move
// run on a worker.
#pragma once

#include "journal/JournalArchive.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QZipWriter;

namespace veltrane {

struct JournalExportOptions {
    QString kind = QStringLiteral("export");
    bool includeCaptures = true;
    // The most bytes all captures together may take; negative for no budget.
    qint64 captureBudgetBytes = -1;
};

// The temporary zip and its work folder beside the destination.
struct ArchiveWorkArea {
    QString workDir;
    QString tempZip;
    // Removes the work folder with everything in it, then the temporary zip.
    void discard() const;
};

// The open zip writer with the manifest being filled.
class ArchiveEntryWriter {
public:
    ArchiveEntryWriter(QZipWriter& zip, JournalArchiveManifest& manifest) : zip_(zip), manifest_(manifest) {}
    // Adds a file from disk and its files entry; false when it cannot be read.
    bool addFile(const QString& source, const QString& entryName, const QString& origin);

private:
    QZipWriter& zip_;
    JournalArchiveManifest& manifest_;
};

// What the GUI thread hands the worker: the snapshot taken and the manifest begun, or the
// refusal that ends the export.
struct JournalArchiveSnapshot {
    JournalArchiveReport refusal;
    QString destination;
    JournalExportOptions options;
    ArchiveWorkArea work;
    // The live journal.db, copied by the worker through a read-only connection of its own.
    QString liveDatabase;
    QString snapshotFile;
    // The capture folder: only images inside it are archived.
    QString captureFolder;
    JournalArchiveManifest manifest;

    bool taken() const { return refusal.error.isEmpty(); }
};

// On the journal's thread once the writes the archive must hold are committed (the store's
// whenBooked): the refusals that need the live book and the manifest begun.
JournalArchiveSnapshot takeArchiveSnapshot(const QString& destination, const JournalExportOptions& options);
// The same after waiting here for the store's writer, for callers that may block.
JournalArchiveSnapshot snapshotJournalForArchive(const QString& destination, const JournalExportOptions& options);
// On any thread: everything after the snapshot, ending with the archive in place or
// nothing changed at the destination.
JournalArchiveReport writeJournalArchive(const JournalArchiveSnapshot& snapshot);

// Both at once on the calling thread, for callers that may block (tests, a child process).
JournalArchiveReport exportJournalArchive(const QString& destination,
                                          const JournalExportOptions& options = JournalExportOptions());
// The snapshot once the writes booked before the call are committed, the rest on a worker;
// `done` runs on the GUI thread while `receiver` lives.
void exportJournalArchiveAsync(QObject* receiver, const QString& destination, const JournalExportOptions& options,
                               std::function<void(const JournalArchiveReport&)> done);

// Opens a read-only connection on a snapshot; the name is set even when it fails.
bool openSnapshotConnection(const QString& snapshotPath, QString* connectionName);
void closeSnapshotConnection(const QString& connectionName);
// 0 when the table does not exist or a query fails. Table and condition become SQL
// text, so only the fixed ones the archive counts pass.
int32_t countSnapshotRows(const QString& connectionName, const QString& table, const QString& condition = QString());
// The distinct capture paths of the trades whose images are regular files inside
// `captureFolder` (symlinks resolved); every other path adds to `missing`.
QStringList collectCapturePaths(const QString& connectionName, const QString& captureFolder, int32_t* missing);

} // namespace veltrane
