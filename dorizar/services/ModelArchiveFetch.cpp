#include "services/ModelArchiveFetch.h"

#include "services/ModelFileSink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <memory>

namespace veltrane {
namespace {

using Result = ModelArchiveFetched::Result;

void deliver(QObject* receiver, const std::function<void(const ModelArchiveFetched&)>& done, ModelArchiveFetched fetched)
{
    QMetaObject::invokeMethod(receiver, [done, fetched = std::move(fetched)] { done(fetched); }, Qt::QueuedConnection);
}

// Runs on the worker: the folder's sweep and the file's opening are disk work too.
void startArchiveFetch(QObject* worker, const ModelArchiveFetchSpec& spec, QObject* receiver,
                       const std::function<void(const ModelArchiveFetched&)>& done)
{
    QString path = spec.destination;
    if (path.isEmpty()) {
        QDir folder(spec.folder);
        folder.mkpath(QStringLiteral("."));
        for (const QString& leftover :
             folder.entryList({QLatin1String(kModelArchiveTempPattern)}, QDir::Files | QDir::Hidden))
            folder.remove(leftover);
        path = folder.filePath(QStringLiteral(".tmp-archive-%1.zip").arg(QDateTime::currentMSecsSinceEpoch()));
    }
    auto sink = std::make_shared<ModelFileSink>(path);
    if (!sink->open()) {
        ModelArchiveFetched fetched;
        fetched.errorString = sink->errorString();
        deliver(receiver, done, std::move(fetched));
        return;
    }
    ModelFetchSpec fetch;
    fetch.request = spec.request;
    fetch.ceilingBytes = spec.ceilingBytes;
    fetch.idleTimeoutMs = spec.idleTimeoutMs;
    // The outcome is made on the worker and handed to the receiver from there.
    fetchModelFile(worker, std::move(fetch), sink, worker, {},
                   [worker, sink, path, sha = spec.sha256, receiver, done](const ModelFetchResult& got) {
                       ModelArchiveFetched fetched;
                       fetched.errorString = got.errorString;
                       fetched.overCeilingAt = got.overCeilingAt;
                       const Result failure = got.overCeilingAt > 0 ? Result::OverCeiling
                                              : got.idleTimedOut    ? Result::IdleTimedOut
                                              : got.networkFailed   ? Result::NetworkFailed
                                              : sink->writeFailed() ? Result::NotWritten
                                                                    : Result::Landed;
                       if (failure != Result::Landed) {
                           fetched.result = failure;
                           sink->cancel(worker);
                           deliver(receiver, done, std::move(fetched));
                           return;
                       }
                       sink->finish(worker, sha, worker,
                                    [path, receiver, done, fetched](const ModelFileSink::Outcome& outcome) mutable {
                                        fetched.digest = outcome.digest;
                                        fetched.result = !outcome.digestMatched ? Result::DigestMismatch
                                                         : !outcome.committed   ? Result::NotWritten
                                                                                : Result::Landed;
                                        if (fetched.result == Result::Landed)
                                            fetched.path = path;
                                        deliver(receiver, done, std::move(fetched));
                                    });
                   });
}

} // namespace

void fetchModelArchive(QObject* worker, ModelArchiveFetchSpec spec, QObject* receiver,
                       std::function<void(const ModelArchiveFetched&)> done)
{
    QMetaObject::invokeMethod(
        worker,
        [worker, spec = std::move(spec), receiver, done = std::move(done)] {
            startArchiveFetch(worker, spec, receiver, done);
        },
        Qt::QueuedConnection);
}

} // namespace veltrane
