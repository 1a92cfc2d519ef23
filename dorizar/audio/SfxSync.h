#pragma once

#include "services/ModelFileSink.h"
#include "services/ReplyBodyCap.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;
class QThread;

namespace veltrane {

struct ModelArchiveFetched;

// Keeps the local copy of the backend's hosted cue pack: fetches the manifest, downloads
// each cue whose local copy is missing or differs, checks it against the manifest's
// SHA-256 before writing it, and deletes cues the manifest no longer lists. GUI thread; each
// cue goes to disk as it arrives, hashed on the way on the cue files' thread, and the local
// copies are hashed on a pool thread.
class SfxSync : public QObject {
    Q_OBJECT
public:
    static constexpr int kManifestTimeoutMs = 15000;
    static constexpr int kCueTimeoutMs = 20000;
    static constexpr qint64 kMaxCueBytes = kMediaReplyCap;

    explicit SfxSync(QObject* parent = nullptr);

    // <app data>/sfx-hosted; each cue is "<key>.wav" in it.
    static QString hostedDir();
    bool isBusy() const { return busy_; }
    // The thread that hashed and wrote the last cue landed, for tests.
    QThread* lastCueWriteThread() const { return lastCueWriteThread_; }
    // The thread that hashed the local copies against the last manifest, for tests.
    QThread* lastLocalCompareThread() const { return lastLocalCompareThread_; }

    // Starts a sync; does nothing while one is in flight.
    void checkForUpdates();

signals:
    // At the end of a sync that changed local files: files written plus files deleted.
    void packUpdated(int filesChanged);

private:
    struct PendingCue {
        QString key;
        QString file;
        QString sha256;
    };

    // What the local folder holds against the manifest: the cues to fetch and the files pruned.
    struct LocalComparison {
        QThread* thread = nullptr;
        QList<PendingCue> toFetch;
        QStringList pruned;
    };

    void applyManifest(const QJsonObject& manifest);
    static LocalComparison compareLocalCues(const QString& dir, const QList<PendingCue>& listed,
                                            const QStringList& keys);
    void onLocalCuesCompared(const LocalComparison& local);
    void fetchNext();
    void onCueFetched(const ModelArchiveFetched& fetched, const PendingCue& cue);
    void finishSync();

    QNetworkAccessManager* network_ = nullptr;
    QList<PendingCue> queue_;
    int changed_ = 0;
    bool busy_ = false;
    QThread* lastCueWriteThread_ = nullptr;
    QThread* lastLocalCompareThread_ = nullptr;
    // Last, so it stops before anything its fetches report to goes.
    ModelFileWorker cueFiles_{QStringLiteral("sfx cue files")};
};

} // namespace veltrane
