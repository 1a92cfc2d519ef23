// Keeps a verified copy of the backend's hosted recognition model in the data folder:
// fetches the manifest, downloads the model file by file into a staging folder, checks
// every digest, swaps the folder in with a backup and records what it installed.
#pragma once

#include "services/ModelFileSink.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QJsonObject;
class QNetworkAccessManager;
class QThread;

namespace veltrane {

struct ModelArchiveFetched;

inline constexpr char kAsrDefaultModelDirName[] = "sherpa-onnx-streaming-zipformer-en-2023-06-26";

struct ModelFileEntry {
    QString name;
    QString sha256;
    qint64 bytes = 0;
};

class AsrModelSync : public QObject {
    Q_OBJECT
public:
    static constexpr int kManifestTimeoutMs = 15000;
    static constexpr int kFileIdleTimeoutMs = 60000;
    static constexpr qint64 kFileCeilingBytes = 943718400;  // 900 MiB
    static constexpr qint64 kMinModelBytes = 41943040;      // 40 MiB
    static constexpr int kArchiveIdleTimeoutMs = 60000;

    explicit AsrModelSync(QObject* parent = nullptr);
    ~AsrModelSync() override;

    void checkForUpdates();
    bool isBusy() const { return busy; }
    // The thread that hashed and wrote the last model file fetched, for tests.
    QThread* lastFileWorkThread() const { return lastFileWorkThread_; }
    // The thread that read the last file off the network, and the one that last moved a
    // staged model into place, for tests.
    QThread* lastFileFeedThread() const { return lastFileFeedThread_; }
    QThread* lastCommitThread() const { return lastCommitThread_.load(); }
    // Tests shorten the wait for a stalled file.
    void setFileIdleTimeoutMs(int ms) { fileIdleTimeoutMs = ms; }

    static QString hostedDir();
    static QString hostedModelPath();
    static bool isValidModelDir(const QString& dir);
    static QString readSyncedDir();
    static QString readSyncedSha256();
    static bool writeSyncedDir(const QString& name);
    static bool writeSyncedSha256(const QString& sha256);

    // Verifies, stages and extracts a zip of the model into the hosted folder and records
    // it; any thread. A minimum of 0 or less checks no size; `cancel` is read between steps.
    static bool installArchive(const QByteArray& archive, const QString& expectedSha256, qint64 minBytes,
                               QString* reason = nullptr, const std::atomic_bool* cancel = nullptr);
    // The same on the caller's thread for a manifest and archive in hand; emits modelReady
    // on success, never error.
    bool installFromManifest(const QByteArray& manifestJson, const QByteArray& archive, QString* reason = nullptr);
    // Tests shorten the wait for a stalled archive.
    void setArchiveIdleTimeoutMs(int ms) { archiveIdleTimeoutMs = ms; }
    // The worker of the archive install running now; null when none.
    QThread* archiveInstallThread() const { return installThread; }

signals:
    void modelReady(const QString& dir);
    void error(const QString& reason);

private:
    void handleManifest(const QJsonObject& manifest);
    void planDownload(const QJsonObject& manifest, const QString& sha256, const QString& archive, qint64 bytes);
    void fetchNextFile();
    void onFileFetched(const std::shared_ptr<ModelFileSink>& sink, QObject* worker,
                       const ModelFileEntry& entry, uint64_t round, const ModelFetchResult& fetched);
    void commitFiles();
    static QString commitStagedFiles(const QString& staging, const QString& folderName, const QString& sha256);
    void fetchArchive();
    void onArchiveFetched(const ModelArchiveFetched& fetched, qint64 ceiling);
    void startArchiveInstall(const QString& archiveFile);
    // Installs the archive that landed at `archiveFile`, already checked against `sha256`,
    // and removes it.
    static bool installArchiveFile(const QString& archiveFile, const QString& sha256, qint64 minBytes,
                                   QString* reason, const std::atomic_bool* cancel);
    void onFileWritten(const ModelFileEntry& entry, const ModelFileSink::Outcome& outcome);
    void failFiles(const QString& reason);
    void removeStagingThenSettle(const QString& reason);
    void onAboutToQuit();
    // The context the model files are written on, on a thread of its own made at first use.
    QObject* fileWorker();
    void stopFileWorker();

    QNetworkAccessManager* network = nullptr;
    bool busy = false;
    QString archivePath;
    QString manifestSha256;
    qint64 archiveBytes = 0;
    QThread* installThread = nullptr;
    std::shared_ptr<std::atomic_bool> cancelFlag;
    QList<ModelFileEntry> files;
    int nextFileIndex = 0;
    QString stagingDir;
    QString modelDirName;
    int fileIdleTimeoutMs = kFileIdleTimeoutMs;
    int archiveIdleTimeoutMs = kArchiveIdleTimeoutMs;
    ModelFileWorker fileThread{QStringLiteral("asr-model-files")};
    QThread* lastFileWorkThread_ = nullptr;
    QThread* lastFileFeedThread_ = nullptr;
    std::atomic<QThread*> lastCommitThread_{nullptr};
    // Counts the files' failures and stops: an outcome from an earlier round is stale.
    uint64_t fileRound = 0;
};

} // namespace veltrane
