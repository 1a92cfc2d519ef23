#pragma once

// One downloaded model file, written and hashed off the GUI thread. It is made and opened
// on the thread that downloads, then every chunk, the end and a cancel are queued to a
// worker object's thread, where they run in the order asked; the outcome comes back to a
// receiver on the downloading thread by a queued call.

#include <QByteArray>
#include <QCryptographicHash>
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

    // On the downloading thread, before the first chunk.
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

    // The thread that last wrote or finished the file, for tests.
    QThread* workThread() const { return workThread_.load(); }

private:
    void write(const QByteArray& data);
    Outcome complete(const QString& expectedSha256);

    QSaveFile file_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    std::atomic<QThread*> workThread_{nullptr};
    std::atomic_bool writeFailed_{false};
};

// The thread model files are written on, started at first use. Stopping it drops the
// writes still queued: their files are discarded unwritten.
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

} // namespace veltrane
