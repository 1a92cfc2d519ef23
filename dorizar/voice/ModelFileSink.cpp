/*
 * Takes a download's chunks and queues them to a worker object's thread, where they are written to
 * a save file and hashed in the order asked. The end of the download compares the digest, commits
 * or discards the file, and queues the outcome back to the receiver.
 */
#include "voice/ModelFileSink.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace veltrane {

ModelFileSink::ModelFileSink(const QString& destination) : file_(destination) {}

bool ModelFileSink::open()
{
    return file_.open(QIODevice::WriteOnly);
}

void ModelFileSink::append(QObject* worker, QByteArray data)
{
    // The captured shared pointer keeps the sink alive until the queued call has run, even when
    // the downloader has dropped its own.
    QMetaObject::invokeMethod(
        worker, [self = shared_from_this(), data = std::move(data)] { self->write(data); }, Qt::QueuedConnection);
}

void ModelFileSink::finish(QObject* worker, const QString& expectedSha256, QObject* receiver, Deliver deliver)
{
    QMetaObject::invokeMethod(
        worker,
        [self = shared_from_this(), expectedSha256, receiver, deliver = std::move(deliver)] {
            const Outcome outcome = self->complete(expectedSha256);
            QMetaObject::invokeMethod(receiver, [deliver, outcome] { deliver(outcome); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ModelFileSink::cancel(QObject* worker)
{
    QMetaObject::invokeMethod(
        worker,
        [self = shared_from_this()] {
            self->workThread_.store(QThread::currentThread());
            self->file_.cancelWriting();
        },
        Qt::QueuedConnection);
}

void ModelFileSink::write(const QByteArray& data)
{
    workThread_.store(QThread::currentThread());
    // A failed write leaves the file in error, so its commit fails.
    if (file_.write(data) != data.size())
        writeFailed_.store(true);
    // The hash takes the chunk even when its write failed, so a digest can match while `committed`
    // stays false.
    hash_.addData(data);
}

ModelFileSink::Outcome ModelFileSink::complete(const QString& expectedSha256)
{
    workThread_.store(QThread::currentThread());
    Outcome outcome;
    outcome.digest = QString::fromLatin1(hash_.result().toHex()).toLower();
    outcome.digestMatched = outcome.digest.compare(expectedSha256, Qt::CaseInsensitive) == 0;
    if (!outcome.digestMatched) {
        // A save file that is cancelled leaves a file already at the destination untouched.
        file_.cancelWriting();
        return outcome;
    }
    outcome.committed = file_.commit();
    return outcome;
}

QObject* ModelFileWorker::context()
{
    if (!thread_) {
        thread_ = new QThread;
        thread_->setObjectName(threadName_);
        context_ = std::make_unique<QObject>();
        context_->moveToThread(thread_);
        thread_->start();
    }
    return context_.get();
}

void ModelFileWorker::stop()
{
    if (!thread_)
        return;
    thread_->quit();
    thread_->wait();
    // Only after the wait has no event loop left to use the object; deleting it drops its pending
    // calls and the sinks they hold.
    context_.reset();
    delete thread_;
    thread_ = nullptr;
}

} // namespace veltrane
