#pragma once

// A hosted model's archive (or any file under a digest: a sound cue), fetched to disk as it
// arrives and hashed on the way, on a files' worker thread: no part of the download holds
// the file whole, and no hash of it runs after the last byte. It lands under its folder as
// a hidden file, or as its destination, whole and under its digest, or not at all.

#include <QNetworkRequest>
#include <QString>

#include <functional>

class QObject;

namespace veltrane {

struct ModelArchiveFetchSpec {
    QNetworkRequest request;
    // The folder the archive lands in as a hidden file, or the file it lands as when set;
    // and its digest (any case).
    QString folder;
    QString destination;
    QString sha256;
    qint64 ceilingBytes = 0;
    int idleTimeoutMs = 60000;
};

struct ModelArchiveFetched {
    enum class Result { Landed, NotOpened, NetworkFailed, IdleTimedOut, OverCeiling, NotWritten, DigestMismatch };
    Result result = Result::NotOpened;
    // Where the archive landed, once it has.
    QString path;
    QString errorString;
    // What had arrived when the download passed the ceiling.
    qint64 overCeilingAt = 0;
    // The digest of what arrived, for a mismatch.
    QString digest;
};

// Archives that an earlier run left half-fetched, removed when a fetch starts.
inline constexpr char kModelArchiveTempPattern[] = ".tmp-archive-*";

// Fetches on `worker`'s thread; `done` runs once on `receiver`'s thread, which must outlive
// the worker's.
void fetchModelArchive(QObject* worker, ModelArchiveFetchSpec spec, QObject* receiver,
                       std::function<void(const ModelArchiveFetched&)> done);

} // namespace veltrane
