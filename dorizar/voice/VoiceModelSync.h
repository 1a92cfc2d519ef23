// Fetches the hosted neural voice model when none is on disk: a manifest, one zip
// archive verified by its SHA-256, extracted on the worker thread "voice-model-install",
// checked and swapped into place while the previous model is kept until the commit.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include "services/ModelFileSink.h"
#include "voice/ModelInstall.h"

#include <atomic>
#include <memory>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;
class QThread;

namespace veltrane {

struct ModelArchiveFetched;

class VoiceModelSync : public QObject {
    Q_OBJECT
public:
    static constexpr char kManifestPath[] = "/models/squawk/manifest.json";
    static constexpr char kArchivePrefix[] = "/models/squawk/";
    static constexpr int kManifestTimeoutMs = 15000;
    static constexpr int kIdleTimeoutMs = 60000;
    static constexpr qint64 kMaxArchiveBytes = 629145600;
    static constexpr qint64 kMinModelBytes = 104857600;

    explicit VoiceModelSync(QObject* parent = nullptr);
    ~VoiceModelSync() override;

    // One check; nothing while a check, download or install runs.
    void checkForUpdates();
    bool isBusy() const { return busy; }

    // The roaming data folder's "squawk-hosted", and the model installed in it.
    static QString hostedDir();
    static QString hostedModelDir();
    static bool isValidModelDir(const QString& dir);
    static QString syncedSha256();
    static void writeSyncedSha256(const QString& sha256);
    // Worker side: true once the new model is committed; the installed one stays otherwise.
    static bool installArchive(const QByteArray& archive, const QString& expectedSha256, qint64 minTotalBytes,
                               QString* failure, std::shared_ptr<std::atomic<bool>> cancel = {});
    // Installs the archive that landed at `archiveFile`, already checked against
    // `expectedSha256`, and removes it.
    static bool installArchiveFile(const QString& archiveFile, const QString& expectedSha256, qint64 minTotalBytes,
                                   QString* failure, std::shared_ptr<std::atomic<bool>> cancel = {});
    // The hosted folder, the model folder and its check, as every install of this model uses them.
    static ModelInstallPlace installPlace();
    // Without any network, on the calling thread.
    bool installFromManifest(const QByteArray& manifest, const QByteArray& archive, QString* failure = nullptr);
    // Sets the cancel flag, stops the download and waits for the install's worker.
    void stopWorker();
    // The download ceiling for a manifest's byte count.
    static qint64 archiveCeiling(qint64 expectedBytes);
    // Test seam: the idle time-out of the archive download.
    void setIdleTimeoutMs(int ms) { idleTimeoutMs_ = ms; }

signals:
    void modelReady(const QString& dir);
    void error(const QString& reason);

private:
    void onManifest(const QJsonObject& manifest);
    void fetchArchive();
    void onArchiveFetched(const ModelArchiveFetched& fetched);
    void startArchiveInstall(const QString& archiveFile);
    void onInstallFinished(QThread* thread, bool ok, const QString& failure);

    QNetworkAccessManager* network = nullptr;
    bool busy = false;
    QString archive;
    QString expectedSha256;
    qint64 expectedBytes = 0;
    QPointer<QThread> installThread;
    std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>>(false);
    int idleTimeoutMs_ = kIdleTimeoutMs;
    // The archive is fetched and written here. Last: stopping it, it goes before the
    // members its work delivers to.
    ModelFileWorker fileThread{QStringLiteral("voice-model-files")};
};

} // namespace veltrane
