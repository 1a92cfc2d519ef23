// The journal's watched import folder: broker fill exports (".csv", ".txt") that land in
// the folder the user chose are journaled without a dialog. Re-reading a file is harmless:
// the store skips every fill it holds already. One per process, GUI thread only; the files
// are read and parsed on a worker, their fills booked back on the GUI thread and written by
// the store's writer; what a file booked is told once it is committed.
#pragma once

#include "journal/ImportedFill.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>

namespace veltrane {

// A file as it was when it was last handed to the import.
struct ImportedFileStamp {
    int64_t size = 0;
    int64_t modifiedMs = 0;

    bool operator==(const ImportedFileStamp&) const = default;
};

struct ExportFileImportResult {
    bool recognised = false;
    QString formatId;
    FillImportSummary summary;
    // Why nothing was imported, for the user who picked the file; empty once rows were read.
    QString refusal;
    int32_t filtered = 0; // rows that are not fills
    int32_t bad = 0;      // fill rows that could not be read
};

// One export file as a worker read it: its fills in row order, or why it holds none.
struct ParsedExportFile {
    ExportFileImportResult result; // everything but the summary, which applying gives
    QList<ImportedFill> fills;
};

// A file of the watched folder that is new or changed since it was last read.
struct ScannedExportFile {
    QString path;
    ImportedFileStamp stamp;
    ParsedExportFile parsed;
};

class WatchedFolderImport : public QObject {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 1200;
    // The watched folder in the default settings store; empty means off.
    static constexpr char kFolderSettingsKey[] = "journal/watchedImportFolder";
    // Larger files are refused unread.
    static constexpr int64_t kMaxExportFileBytes = 16 * 1024 * 1024;

    static WatchedFolderImport& instance();

    QString folder() const { return folder_; }
    bool isActive() const { return !folder_.isEmpty(); }
    // The user's choice: kept in the settings and announced; an empty path stops watching.
    void setFolder(const QString& path);
    // Start-up: the saved folder, taken as it stands (nothing written, nothing announced).
    void restoreFolder(const QString& path) { folder_ = path.trimmed(); }
    // Points the file-system watcher at the folder when it exists.
    void rearmWatcher();
    void scanSoon();
    // Reads the new and changed files on a worker and imports them when they arrive
    // (`scanFinished`); a scan asked for while one is out runs after it.
    void scanFolder();
    bool scanRunning() const { return scanRunning_; }

    // Reads and parses one broker export file; safe on any thread.
    static ParsedExportFile readBrokerExportFile(const QString& path);
    // The export files of `folder` whose stamp differs from `seen`, read in name order.
    static QList<ScannedExportFile> readChangedExportFiles(const QString& folder,
                                                           const QHash<QString, ImportedFileStamp>& seen);
    // Journals what a read file holds (GUI thread).
    static ExportFileImportResult applyBrokerExportFile(const ParsedExportFile& parsed);
    // Reads and imports one broker export file on the calling thread.
    ExportFileImportResult importBrokerExportFile(const QString& path);

    QStringList watchedDirectories() const { return watcher_.directories(); }
    bool scanPending() const { return debounce_.isActive(); }

signals:
    void folderChanged(const QString& folder);
    void filesImported(int fills, int roundTrips, int duplicates, const QString& fileName);
    void scanFinished();

private:
    WatchedFolderImport();
    void applyScan(const QString& folder, const QList<ScannedExportFile>& files);

    QFileSystemWatcher watcher_;
    QTimer debounce_;
    QString folder_;
    QHash<QString, ImportedFileStamp> seen_;
    bool scanRunning_ = false;
    bool rescanWanted_ = false;
};

} // namespace veltrane
