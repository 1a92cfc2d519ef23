// Keeps the backend's hosted copy of the assistant's model in the data folder: fetches the
// manifest, downloads the named file when the local copy is missing or differs, checks its
// size and digest and installs it under its own name.
#pragma once

#include "services/ModelFileSink.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QJsonObject;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace veltrane {

inline constexpr char kAssistantEnabledKey[] = "voice/assistant_enabled";

class LlmModelSync : public QObject {
    Q_OBJECT
public:
    static constexpr int kManifestTimeoutMs = 15000;
    static constexpr int kIdleTimeoutMs = 60000;
    static constexpr qint64 kCeilingBytes = 5368709120LL;      // 5 GiB
    static constexpr qint64 kSmallestModelBytes = 209715200;  // 200 MiB

    explicit LlmModelSync(QObject* parent = nullptr);
    ~LlmModelSync() override;

    // Starts one sync unless one runs, a capture runs or the assistant is off.
    void checkForUpdates();
    bool isBusy() const { return busy_; }

    static QString hostedDir();
    // Letters, digits, dots, underscores and hyphens, ending in ".gguf", not hidden: the
    // name becomes a URL segment and a file beside the marker.
    static bool isUsableModelName(const QString& name);
    static QString syncedSha();
    static bool writeSyncedSha(const QString& digest);
    bool hasUsableModel() const;

    // Tests serve small files and stall on purpose.
    void setSmallestModelBytes(qint64 bytes) { smallestModelBytes_ = bytes; }
    void setIdleTimeoutMs(int ms) { idleTimeoutMs_ = ms; }
    // Tests fail a chosen rename of the commit.
    std::function<bool(const QString& from, const QString& to)> renameFile;
    // The thread that hashed and wrote the last download, for tests.
    QThread* lastDownloadWorkThread() const { return sink_ ? sink_->workThread() : nullptr; }
    // The threads that opened the last download's file and read it off the network, for tests.
    QThread* lastDownloadOpenThread() const { return sink_ ? sink_->openThread() : nullptr; }
    QThread* lastDownloadFeedThread() const { return sink_ ? sink_->feedThread() : nullptr; }

signals:
    void modelReady(const QString& path);
    void error(const QString& reason);
    void progress(qint64 received, qint64 total);

private:
    void handleManifest(const QJsonObject& manifest);
    void reportUpToDate(const QString& path);
    void startDownload();
    void prepareDownload(QObject* worker, ModelFetchSpec spec);
    static bool hostedModelAtLeast(qint64 smallestBytes);
    void finishDownload(const QString& tempPath, qint64 received, const ModelFileSink::Outcome& outcome);
    bool commitModel(const QString& tempPath, const QString& finalPath);
    void finishInstall(bool committed, const QString& finalPath);
    // The refused download's temporary goes on the files' worker; the sync ends, with
    // `why` told as its error unless empty, once it is gone.
    void dropDownload(const QString& tempPath, const QString& why);
    void removeOtherModels(const QString& keepName) const;
    static QString firstModelPath();

    QNetworkAccessManager* network_ = nullptr;
    bool busy_ = false;
    QString file_;
    QString sha256_;
    qint64 bytes_ = 0;
    qint64 smallestModelBytes_ = kSmallestModelBytes;
    int idleTimeoutMs_ = kIdleTimeoutMs;
    // Hashing and writing a model of gigabytes is no work for the GUI thread.
    ModelFileWorker files_{QStringLiteral("llm-model-file")};
    std::shared_ptr<ModelFileSink> sink_;
};

} // namespace veltrane
