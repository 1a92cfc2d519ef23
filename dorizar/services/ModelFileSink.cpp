#include "services/ModelFileSink.h"

#include "services/CappedNetworkAccessManager.h"
#include "services/ReplyBodyCap.h"
#include "services/SaveFileCommit.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QThread>
#include <QTimer>

namespace veltrane {

ModelFileSink::ModelFileSink(const QString& destination) : file_(destination) {}

bool ModelFileSink::open()
{
    openThread_.store(QThread::currentThread());
    return file_.open(QIODevice::WriteOnly);
}

void ModelFileSink::append(QObject* worker, QByteArray data)
{
    feedThread_.store(QThread::currentThread());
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
    hash_.addData(data);
}

ModelFileSink::Outcome ModelFileSink::complete(const QString& expectedSha256)
{
    workThread_.store(QThread::currentThread());
    Outcome outcome;
    outcome.digest = QString::fromLatin1(hash_.result().toHex()).toLower();
    outcome.digestMatched = outcome.digest.compare(expectedSha256, Qt::CaseInsensitive) == 0;
    if (!outcome.digestMatched) {
        file_.cancelWriting();
        return outcome;
    }
    outcome.committed = commitSaveFile(file_, "ModelFileSink::complete");
    return outcome;
}

QObject* ModelFileWorker::context()
{
    if (!thread_) {
        thread_ = new QThread;
        thread_->setObjectName(threadName_);
        context_ = std::make_unique<QObject>();
        context_->moveToThread(thread_);
        // Fetches live under the context; they go on their own thread, as it ends.
        QObject* context = context_.get();
        QObject::connect(
            thread_, &QThread::finished, context,
            [context] { qDeleteAll(context->findChildren<QObject*>(Qt::FindDirectChildrenOnly)); },
            Qt::DirectConnection);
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
    context_.reset();
    delete thread_;
    thread_ = nullptr;
}

namespace {

void startModelFetch(QObject* worker, const ModelFetchSpec& spec, const std::shared_ptr<ModelFileSink>& sink,
                     QObject* receiver, const std::function<void(qint64, qint64)>& progress,
                     const std::function<void(const ModelFetchResult&)>& done)
{
    auto* network = new CappedNetworkAccessManager(worker);
    QNetworkReply* reply = network->get(spec.request);
    capReplyBody(reply, spec.ceilingBytes, spec.readChunkBytes);
    auto result = std::make_shared<ModelFetchResult>();
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->setInterval(spec.idleTimeoutMs);
    QObject::connect(idle, &QTimer::timeout, reply, [reply, result] {
        if (!reply->isRunning())
            return;
        result->idleTimedOut = true;
        reply->abort();
    });
    const auto drain = [reply, sink, worker, result] {
        QByteArray chunk = readCappedReply(*reply);
        result->received += chunk.size();
        if (!chunk.isEmpty())
            sink->append(worker, std::move(chunk));
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, sink, drain] {
        drain();
        // A full disk must not wait for the rest of the download to fail it.
        if (sink->writeFailed() && reply->isRunning())
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [idle, receiver, progress](qint64 got, qint64 total) {
        idle->start();
        if (progress)
            QMetaObject::invokeMethod(receiver, [progress, got, total] { progress(got, total); }, Qt::QueuedConnection);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [network, reply, drain, result, receiver, done] {
        if (reply->error() == QNetworkReply::NoError)
            drain();
        // Cut off, or arrived whole with its end: either way past the ceiling.
        if (replyTooLarge(*reply))
            result->overCeilingAt = replyArrivedBytes(*reply);
        result->networkFailed = result->overCeilingAt == 0 && reply->error() != QNetworkReply::NoError;
        result->errorString = reply->errorString();
        network->deleteLater();
        QMetaObject::invokeMethod(receiver, [done, outcome = *result] { done(outcome); }, Qt::QueuedConnection);
    });
    idle->start();
}

} // namespace

void fetchModelFile(QObject* worker, ModelFetchSpec spec, std::shared_ptr<ModelFileSink> sink, QObject* receiver,
                    std::function<void(qint64, qint64)> progress, std::function<void(const ModelFetchResult&)> done)
{
    QMetaObject::invokeMethod(
        worker,
        [worker, spec = std::move(spec), sink = std::move(sink), receiver, progress = std::move(progress),
         done = std::move(done)] { startModelFetch(worker, spec, sink, receiver, progress, done); },
        Qt::QueuedConnection);
}

} // namespace veltrane
