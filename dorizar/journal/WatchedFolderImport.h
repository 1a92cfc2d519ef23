// The journal's watched import folder: broker statement files dropped there are
// imported as fills and round trips. Until the importer is built it keeps the folder
// it watches and counts the scans it was asked for.
#pragma once

#include <QObject>
#include <QString>

namespace veltrane {

class WatchedFolderImport : public QObject {
    Q_OBJECT
public:
    // One watcher per process, like the journal it feeds.
    static WatchedFolderImport& instance()
    {
        static WatchedFolderImport* importer = new WatchedFolderImport;
        return *importer;
    }

    QString folder() const { return folder_; }
    void setFolder(const QString& folder) { folder_ = folder; }

    // Points the file-system watcher at the configured folder (none when it is empty).
    void rearmWatcher() { watchedFolder_ = folder_; }
    QString watchedFolder() const { return watchedFolder_; }

    void scanSoon() { ++scansScheduled_; }
    int scansScheduled() const { return scansScheduled_; }

signals:
    void filesImported(int fills, int roundTrips, int duplicates, const QString& fileName);

private:
    WatchedFolderImport() = default;

    QString folder_;
    QString watchedFolder_;
    int scansScheduled_ = 0;
};

} // namespace veltrane
