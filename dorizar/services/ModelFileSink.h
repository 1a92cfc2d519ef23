#pragma once

// One downloaded model file, written and hashed off the GUI thread. It is made and opened
// on the thread that downloads, then every chunk, the end and a cancel are queued to a
// worker object's thread, where they run in the order asked; the outcome comes back to a
// receiver on the downloading thread by a queued call.

#include <QByteArray>
#include <QCryptographicHash>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QObject;
class QThread;

namespace veltrane {

class ModelFileSink : public std::enable_shared_from_this<ModelFileSink> {
public:
    struct Outcome {
        QString digest;  // lower-case hex SHA-256 of every byte appended
        bool digestMatched = false;
        bool committed = false;
    };
    using Deliver = std::function<void(const Outcome&)>;

    explicit ModelFileSink(const QString& destination);

    // Before the first chunk.
    bool open();
    QString errorString() const { return file_.errorString(); }

    // Queued to `worker`'s thread. `worker` and `receiver` must outlive the calls queued
    // to them: the owner stops the worker's thread before either goes.
    void append(QObject* worker, QByteArray data);
    // Commits the file when its digest equals `expectedSha256` (any case), else discards it.
    void finish(QObject* worker, const QString& expectedSha256, QObject* receiver, Deliver deliver);
    void cancel(QObject* worker);

    // A chunk could not be written: the download can stop early, the commit fails anyway.
    bool writeFailed() const { return writeFailed_.load(); }

    // The thread that last wrote or finished the file, the one that handed it its last
    // chunk and the one that opened it, for tests.
    QThread* workThread() const { return workThread_.load(); }
    QThread* feedThread() const { return feedThread_.load(); }
    QThread* openThread() const { return openThread_.load(); }

private:
    void write(const QByteArray& data);
    Outcome complete(const QString& expectedSha256);

    QSaveFile file_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    std::atomic<QThread*> workThread_{nullptr};
    std::atomic<QThread*> feedThread_{nullptr};
    std::atomic<QThread*> openThread_{nullptr};
    std::atomic_bool writeFailed_{false};
};

// The thread model files are fetched and written on, started at first use. Stopping it
// drops the writes still queued, their files discarded unwritten, and aborts the fetches.
class ModelFileWorker {
public:
    explicit ModelFileWorker(QString threadName) : threadName_(std::move(threadName)) {}
    ~ModelFileWorker() { stop(); }
    ModelFileWorker(const ModelFileWorker&) = delete;
    ModelFileWorker& operator=(const ModelFileWorker&) = delete;

    QObject* context();
    void stop();

private:
    QString threadName_;
    QThread* thread_ = nullptr;
    std::unique_ptr<QObject> context_;
};

// How a model file's GET ended. The sink says whether a chunk failed to be written.
struct ModelFetchResult {
    qint64 received = 0;
    bool networkFailed = false;
    QString errorString;
    bool idleTimedOut = false;
    // What had arrived when the fetch passed the ceiling (aborted, or done before a progress
    // report could stop it); 0 when it stayed under.
    qint64 overCeilingAt = 0;
};

struct ModelFetchSpec {
    QNetworkRequest request;
    // Bounded reads: a fast local server otherwise hands one read of many megabytes to copy.
    qint64 readChunkBytes = 1 << 20;
    qint64 ceilingBytes = 0;
    int idleTimeoutMs = 60000;
};

// Fetches one model file on `worker`'s thread, so no read of the download runs on the
// caller's; every chunk goes to `sink` in arrival order. A fetch that reads nothing for
// the idle time, or receives more than the ceiling, is aborted; so is one whose sink
// cannot write. `progress` (may be empty) and `done` run on `receiver`'s thread, which
// must outlive the worker's. `done` runs once, after the last chunk was handed over.
void fetchModelFile(QObject* worker, ModelFetchSpec spec, std::shared_ptr<ModelFileSink> sink, QObject* receiver,
                    std::function<void(qint64 received, qint64 total)> progress,
                    std::function<void(const ModelFetchResult&)> done);

} // namespace veltrane
