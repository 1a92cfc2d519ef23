/*
 * Drives a model sync as a chain of callbacks: checkForUpdates gets the manifest, a disk check
 * decides whether anything is needed, and planDownload picks file-by-file or archive mode. The
 * object's own thread holds the sync state, while queued calls push disk work to one file worker
 * and archive extraction to a thread of its own. The busy flag spans the whole chain and is
 * cleared where an outcome settles, and fileRound tells late outcomes from current ones. Two
 * marker files in the hosted folder record the installed folder name and digest, which the next
 * check compares with the manifest.
 */
#include "voice/AsrModelSync.h"

#include "services/ModelArchiveFetch.h"

#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/HostedManifestFetch.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"
#include "services/SaveFileCommit.h"
#include "voice/HelperPaths.h"
#include "services/ModelFileSink.h"
#include "voice/ModelInstall.h"
#include "voice/ModelInstallStop.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>


#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace veltrane {

namespace {

// Both markers are plain files directly in the hosted folder. The sweep in commitStagedFiles lists
// directories alone, so they outlive a change of model folder.
constexpr char kAsrSyncedDirMarker[] = ".synced-dir";
constexpr char kAsrSyncedShaMarker[] = ".synced-sha256";

const QStringList& asrEncoderNames()
{
    static const QStringList names{"encoder.onnx",
                                   "encoder.int8.onnx",
                                   "encoder-epoch-99-avg-1.int8.onnx",
                                   "encoder-epoch-99-avg-1-chunk-16-left-128.int8.onnx",
                                   "encoder-epoch-99-avg-1.onnx",
                                   "encoder-epoch-99-avg-1-chunk-16-left-128.onnx"};
    return names;
}

QStringList asrGroupNames(const char* group)
{
    QStringList names;
    // Derives the decoder and joiner names from the encoder list, so a new variant is added in one
    // place: with group "joiner", "encoder.int8.onnx" becomes "joiner.int8.onnx".
    for (const QString& encoder : asrEncoderNames())
        names << QString(encoder).replace(QLatin1String("encoder"), QLatin1String(group));
    return names;
}

QString asrNowMs()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

// Read as a double and truncated toward zero; absent, non-finite or out of range reads as
// the nearest representable value (0 for the first two).
qint64 asrManifestBytes(const QJsonValue& value)
{
    const double bytes = value.toDouble(0.0);
    if (!std::isfinite(bytes))
        return 0;
    if (bytes >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (bytes <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(bytes));
}

bool asrIsSafeEntryName(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    // The name becomes part of a URL and a file path: control bytes have no place there.
    if (hasControlChar(name))
        return false;
    // The check runs on the cleaned path, so inner steps that stay inside the folder are accepted:
    // "a/../b" cleans to "b" and passes, while "a/../../b" cleans to "../b" and is refused.
    const QString cleaned = QDir::cleanPath(name);
    return cleaned != QLatin1String("..") && !cleaned.startsWith(QLatin1String("../"))
           && !cleaned.contains(QLatin1String("/../"));
}

bool asrIsUsableFolderName(const QString& name)
{
    // Accepts a single path component. It lets ".." through, so readSyncedDir and planDownload
    // each test for that themselves; a new caller has to do the same.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !hasControlChar(name);
}

// Each path segment percent-encoded on its own, so manifest text cannot add segments,
// a query or another host.
QString asrEncodedSegments(const QString& path)
{
    QStringList parts;
    // The slashes are split off first and put back after, so they survive while the rest is
    // escaped: "my dir/a?b" becomes "my%20dir/a%3Fb".
    for (const QString& segment : path.split(QLatin1Char('/')))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return parts.join(QLatin1Char('/'));
}

bool asrWriteMarker(const char* marker, const QByteArray& bytes)
{
    const QString dir = AsrModelSync::hostedDir();
    QDir().mkpath(dir);
    QSaveFile file(dir + QLatin1Char('/') + QLatin1String(marker));
    // QSaveFile leaves the existing marker untouched until the commit, so a failed open or a short
    // write keeps the previous record instead of a truncated one.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && commitSaveFile(file, "asrWriteMarker"))
        return true;
    logFormat(LogLevel::Error, "AsrModelSync: cannot write {} ({})", std::string(marker),
              file.errorString().toStdString());
    return false;
}

constexpr qint64 kAsrArchiveCeilingBytes = 419430400;  // 400 MiB
constexpr qint64 kAsrFileReadChunkBytes = 1 << 20;

} // namespace

AsrModelSync::AsrModelSync(QObject* parent) : QObject(parent), network(new CappedNetworkAccessManager(this))
{
    // The same stop routine is registered for application quit and called by the destructor, so it
    // has to stand being run twice.
    stopAtQuit(this, &AsrModelSync::onAboutToQuit);
}

AsrModelSync::~AsrModelSync()
{
    // Stopping comes before the removal below, so that work still under way does not go on filling
    // the staging folder while it is being deleted.
    onAboutToQuit();
    // A download cut short by quitting would otherwise leave its staging folder behind
    // for good: the sweep keeps every folder whose name begins with a dot.
    if (busy && !stagingDir.isEmpty())
        QDir(stagingDir).removeRecursively();
}

QString AsrModelSync::hostedDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1String("/asr-hosted");
}

QString AsrModelSync::hostedModelPath()
{
    // Reads the marker from disk at each call, so the result changes as soon as a new folder name
    // is recorded. It names a path even when nothing is installed; isValidModelDir tells whether a
    // model is there.
    return hostedDir() + QLatin1Char('/') + readSyncedDir();
}

bool AsrModelSync::isValidModelDir(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    // Needs tokens.txt and a file from each of the three groups. The variants need not match, so
    // encoder.onnx beside decoder.int8.onnx counts. This looks at presence alone; contents are
    // covered by the digest checks at download.
    return QFileInfo(dir + QLatin1String("/tokens.txt")).isFile() && anyFileExistsIn(dir, asrEncoderNames())
           && anyFileExistsIn(dir, asrGroupNames("decoder")) && anyFileExistsIn(dir, asrGroupNames("joiner"));
}

QString AsrModelSync::readSyncedDir()
{
    QFile file(hostedDir() + QLatin1Char('/') + QLatin1String(kAsrSyncedDirMarker));
    QString name;
    if (file.open(QIODevice::ReadOnly))
        name = QString::fromUtf8(file.readAll()).trimmed();
    // A missing, empty or unusable marker falls back to the default folder name, so callers never
    // get an empty component that would make the hosted folder itself look like the model.
    if (!asrIsUsableFolderName(name) || name == QLatin1String(".."))
        return QString::fromLatin1(kAsrDefaultModelDirName);
    return name;
}

QString AsrModelSync::readSyncedSha256()
{
    QFile file(hostedDir() + QLatin1Char('/') + QLatin1String(kAsrSyncedShaMarker));
    // No marker reads as an empty digest. That cannot pass for up to date, because handleManifest
    // and installFromManifest both turn away a manifest whose digest is empty before comparing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed().toLower();
}

bool AsrModelSync::writeSyncedDir(const QString& name)
{
    return asrWriteMarker(kAsrSyncedDirMarker, name.toUtf8());
}

bool AsrModelSync::writeSyncedSha256(const QString& sha256)
{
    return asrWriteMarker(kAsrSyncedShaMarker, sha256.toLower().toLatin1());
}

void AsrModelSync::checkForUpdates()
{
    // One sync at a time: the file list, index, staging path and manifest digest are single
    // members that a second run would overwrite under the first. A call during a sync is dropped,
    // not queued.
    if (busy)
        return;
    busy = true;
    const HostedManifestSource source{QStringLiteral("/models/asr/manifest.json"), kManifestTimeoutMs, "AsrModelSync",
                                      "keeping synced ASR model / SAPI fallback"};
    // A manifest that cannot be fetched ends the sync without the error signal; whatever model is
    // installed stays in use.
    fetchHostedManifest(
        network, source, this, [this](const QJsonObject& manifest) { handleManifest(manifest); },
        [this](const QString&) { busy = false; });
}

void AsrModelSync::handleManifest(const QJsonObject& manifest)
{
    const QString archive = manifest.value(QLatin1String("archive")).toString();
    const QString sha256 = manifest.value(QLatin1String("sha256")).toString().toLower();
    const qint64 bytes = asrManifestBytes(manifest.value(QLatin1String("bytes")));
    // The top-level digest identifies the model as a whole and is what the marker records, so it
    // is required in files mode too, where each file also has a digest of its own.
    if (sha256.isEmpty()) {
        logFormat(LogLevel::Warn, "AsrModelSync: manifest parse failed or empty");
        busy = false;
        return;
    }
    // The marker and the model folder are the disk's: the files' worker looks.
    QMetaObject::invokeMethod(
        fileWorker(),
        [this, manifest, sha256, archive, bytes] {
            // Both halves matter: a matching digest with a damaged or deleted folder still leads
            // to a new download. The folder is looked at only when the digest matches.
            const bool upToDate = readSyncedSha256() == sha256 && isValidModelDir(hostedModelPath());
            // Returns to the object's thread before touching busy or the plan's members, which are
            // not locked.
            QMetaObject::invokeMethod(
                this,
                [this, upToDate, manifest, sha256, archive, bytes] {
                    if (!upToDate) {
                        planDownload(manifest, sha256, archive, bytes);
                        return;
                    }
                    logFormat(LogLevel::Info, "AsrModelSync: hosted ASR model up to date");
                    busy = false;
                    emit modelReady(hostedModelPath());
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void AsrModelSync::planDownload(const QJsonObject& manifest, const QString& sha256, const QString& archive, qint64 bytes)
{
    QString folder = manifest.value(QLatin1String("unpackDir")).toString().trimmed();
    // An unusable name does not fail the sync; it is replaced by the default. For example "a/b" or
    // "..x" becomes the default folder, which then also forms part of the download URLs.
    if (!asrIsUsableFolderName(folder) || folder.contains(QLatin1String("..")))
        folder = QString::fromLatin1(kAsrDefaultModelDirName);

    const QJsonArray fileArray = manifest.value(QLatin1String("files")).toArray();
    // A non-empty files list wins over an archive. If none of its entries is usable the sync ends
    // here, without trying the archive.
    if (!fileArray.isEmpty()) {
        files.clear();
        for (const QJsonValue& element : fileArray) {
            const QJsonObject object = element.toObject();
            ModelFileEntry entry{object.value(QLatin1String("name")).toString(),
                                 object.value(QLatin1String("sha256")).toString().toLower(),
                                 asrManifestBytes(object.value(QLatin1String("bytes")))};
            // A bad entry is skipped rather than ending the sync. If it was one the model cannot
            // do without, commitStagedFiles finds the folder incomplete after the other files have
            // arrived.
            if (entry.name.isEmpty() || entry.sha256.isEmpty() || !asrIsSafeEntryName(entry.name))
                continue;
            files.append(entry);
        }
        if (files.isEmpty()) {
            logFormat(LogLevel::Warn, "AsrModelSync: manifest 'files' present but empty");
            busy = false;
            return;
        }
        modelDirName = folder;
        manifestSha256 = sha256;
        // The leading dot keeps the folder out of the sweep of old models, and the time stamp
        // keeps it apart from folders of earlier runs.
        stagingDir = hostedDir() + QLatin1String("/.tmp-files-") + asrNowMs();
        // Queued before fetchNextFile posts its first task to the same worker, so the folder is
        // emptied and made before a file is opened in it. The path is captured by value because
        // the member belongs to the other thread.
        QMetaObject::invokeMethod(
            fileWorker(),
            [staging = stagingDir] {
                QDir(staging).removeRecursively();
                QDir().mkpath(staging);
            },
            Qt::QueuedConnection);
        nextFileIndex = 0;
        logFormat(LogLevel::Info,
                  "AsrModelSync: fetching ASR model UNPACKED ({} files, ~{} bytes) — no extraction (cross-platform path)",
                  files.size(), bytes);
        fetchNextFile();
        return;
    }
    if (!archive.isEmpty()) {
        // The name becomes a URL path below the model folder, as the file names of files mode do.
        if (!asrIsSafeEntryName(archive)) {
            logFormat(LogLevel::Warn, "AsrModelSync: manifest archive name '{}' is not a safe relative path — rejected",
                      archive.left(200).toStdString());
            busy = false;
            return;
        }
        archivePath = archive;
        manifestSha256 = sha256;
        archiveBytes = bytes;
        logFormat(LogLevel::Info, "AsrModelSync: fetching ASR model {} (~{} bytes)", archive.toStdString(), bytes);
        fetchArchive();
        return;
    }
    logFormat(LogLevel::Warn, "AsrModelSync: manifest has neither files[] nor archive");
    busy = false;
}

void AsrModelSync::fetchArchive()
{
    ModelArchiveFetchSpec spec;
    spec.request = QNetworkRequest(QUrl(backendBaseUrl() + QLatin1String("/models/asr/") + asrEncodedSegments(archivePath)));
    // Zero turns off Qt's own transfer timeout; the idle timeout set below watches for a stalled
    // transfer instead.
    spec.request.setTransferTimeout(0);
    spec.folder = hostedDir();
    spec.sha256 = manifestSha256;
    // Allows a quarter over the declared size, capped at the fixed ceiling: 100,000,000 bytes
    // gives 125,000,000, while 400,000,000 would give 500,000,000 and is cut to 419,430,400. A
    // missing, zero or negative size uses the ceiling itself.
    spec.ceilingBytes = archiveBytes >= 1 ? std::min<qint64>(qint64(double(archiveBytes) * 1.25), kAsrArchiveCeilingBytes)
                                          : kAsrArchiveCeilingBytes;
    spec.idleTimeoutMs = archiveIdleTimeoutMs;
    const qint64 ceiling = spec.ceilingBytes;
    const int round = fileRound;
    fetchModelArchive(fileWorker(), std::move(spec), this, [this, ceiling, round](const ModelArchiveFetched& fetched) {
        // onAboutToQuit advances the round, so an archive that arrives after the stop does not
        // start an install.
        if (round != fileRound)
            return;
        onArchiveFetched(fetched, ceiling);
    });
}

void AsrModelSync::onArchiveFetched(const ModelArchiveFetched& fetched, qint64 ceiling)
{
    using Result = ModelArchiveFetched::Result;
    // A landed archive keeps busy set, since the install still has to run. A wrong digest or a
    // staging failure emits error; an oversized, stalled or broken transfer is just logged. Each
    // failing branch clears busy, or later checks would be dropped.
    switch (fetched.result) {
    case Result::Landed:
        startArchiveInstall(fetched.path);
        return;
    case Result::DigestMismatch: {
        const QString reason =
            QStringLiteral("archive sha256 mismatch (got %1, expected %2) — archive rejected, not extracted")
                .arg(fetched.digest, manifestSha256.toLower());
        logFormat(LogLevel::Warn, "AsrModelSync: install rejected — {}", reason.toStdString());
        busy = false;
        emit error(reason);
        return;
    }
    case Result::NotOpened:
    case Result::NotWritten: {
        const QString reason = QStringLiteral("cannot stage archive to disk");
        logFormat(LogLevel::Warn, "AsrModelSync: install rejected — {}", reason.toStdString());
        busy = false;
        emit error(reason);
        return;
    }
    case Result::OverCeiling:
        logFormat(LogLevel::Warn,
                  "AsrModelSync: archive exceeds size ceiling ({} > {} bytes) — aborting, keeping prior model",
                  fetched.overCeilingAt, ceiling);
        break;
    case Result::IdleTimedOut:
        logFormat(LogLevel::Info, "AsrModelSync: archive GET idle-timeout — no progress; aborting, keeping prior model");
        break;
    case Result::NetworkFailed:
        break;
    }
    logFormat(LogLevel::Info, "AsrModelSync: archive fetch failed ({}) — keeping prior model",
              fetched.errorString.toStdString());
    busy = false;
}

void AsrModelSync::startArchiveInstall(const QString& archiveFile)
{
    // The result and reason are shared by the install thread and the finished handler. The thread
    // writes them before it finishes and the handler reads them afterwards, so they need no lock.
    // The cancel flag is new for each install, so an earlier stop cannot cancel this one.
    auto ok = std::make_shared<bool>(false);
    auto reason = std::make_shared<QString>();
    cancelFlag = std::make_shared<std::atomic_bool>(false);
    const auto cancel = cancelFlag;
    QThread* thread = QThread::create([archiveFile, sha = manifestSha256, ok, reason, cancel] {
        *ok = installArchiveFile(archiveFile, sha, kMinModelBytes, reason.get(), cancel.get());
    });
    thread->setObjectName(QStringLiteral("asr-model-install"));
    installThread = thread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, thread, ok, reason] {
        // onAboutToQuit may already have taken the pointer, so it is cleared only while it still
        // names this thread.
        if (installThread == thread)
            installThread = nullptr;
        busy = false;
        if (*ok) {
            logFormat(LogLevel::Info, "AsrModelSync: ASR model installed at {}", hostedModelPath().toStdString());
            emit modelReady(hostedModelPath());
            return;
        }
        logFormat(LogLevel::Warn, "AsrModelSync: install rejected — {}", reason->toStdString());
        emit error(*reason);
    });
    thread->start(QThread::InheritPriority);
}

bool AsrModelSync::installArchive(const QByteArray& archive, const QString& expectedSha256, qint64 minBytes,
                                  QString* reason, const std::atomic_bool* cancel)
{
    const auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    // The digest is compared before anything reaches the disk, so a rejected archive leaves no
    // staged file behind.
    const QString got = QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
    const QString expected = expectedSha256.toLower();
    if (got != expected)
        return fail(QStringLiteral("archive sha256 mismatch (got %1, expected %2) — archive rejected, not extracted")
                        .arg(got, expected));
    QDir().mkpath(hostedDir());
    const QString archiveFile = hostedDir() + QStringLiteral("/.tmp-archive-%1.zip").arg(asrNowMs());
    QSaveFile staged(archiveFile);
    if (!staged.open(QIODevice::WriteOnly) || staged.write(archive) != archive.size()
        || !commitSaveFile(staged, "AsrModelSync::installArchive"))
        return fail(QStringLiteral("cannot stage archive to disk"));
    return installArchiveFile(archiveFile, expected, minBytes, reason, cancel);
}

bool AsrModelSync::installArchiveFile(const QString& archiveFile, const QString& sha256, qint64 minBytes,
                                      QString* reason, const std::atomic_bool* cancel)
{
    // Archive mode installs under the default folder name, whatever unpackDir the manifest gave.
    // The validity test is handed over so the extracted tree is judged by the same rule as a
    // downloaded one.
    const ModelInstallPlace place{hostedDir(), QString::fromLatin1(kAsrDefaultModelDirName), &isValidModelDir,
                                  QStringLiteral("extracted tree missing tokens.txt / encoder onnx — not a valid ASR model")};
    if (!installModelArchiveFile(archiveFile, place, minBytes, reason, cancel))
        return false;
    // The folder name is recorded first and the digest last. If the program ends between the two,
    // the old digest still differs from the manifest's and the next check installs again.
    writeSyncedDir(place.folderName);
    writeSyncedSha256(sha256.toLower());
    return true;
}

bool AsrModelSync::installFromManifest(const QByteArray& manifestJson, const QByteArray& archive, QString* reason)
{
    const QJsonDocument document = QJsonDocument::fromJson(manifestJson);
    const QJsonObject manifest = document.isObject() ? document.object() : QJsonObject();
    const QString digest = manifest.value(QLatin1String("sha256")).toString().toLower();
    if (digest.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("manifest missing sha256");
        return false;
    }
    // When the digest is already installed the archive argument is not looked at, and modelReady
    // is still emitted. Otherwise the install below runs with a minimum of 0, so small archives
    // are accepted.
    if (readSyncedSha256() == digest && isValidModelDir(hostedModelPath())) {
        emit modelReady(hostedModelPath());
        return true;
    }
    if (!installArchive(archive, digest, 0, reason, nullptr))
        return false;
    emit modelReady(hostedModelPath());
    return true;
}

void AsrModelSync::failFiles(const QString& reason)
{
    // The round advances before the removal is queued, because the removal captures the new value.
    // A failure in round 4 settles as round 5, while outcomes still carrying 4 are ignored.
    ++fileRound;
    removeStagingThenSettle(reason);
}

// The staging folder goes on the files' worker; the sync ends after it has, with `reason`
// as its error unless empty. Quitting first leaves the folder to the destructor, which
// still sees the sync busy.
void AsrModelSync::removeStagingThenSettle(const QString& reason)
{
    const uint64_t round = fileRound;
    QMetaObject::invokeMethod(
        fileWorker(),
        [this, staging = stagingDir, reason, round] {
            QDir(staging).removeRecursively();
            QMetaObject::invokeMethod(
                this,
                [this, reason, round] {
                    // A stop in the meantime leaves busy set on purpose: the destructor takes that
                    // as its sign to remove the folder.
                    if (round != fileRound)
                        return;
                    busy = false;
                    if (!reason.isEmpty())
                        emit error(reason);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void AsrModelSync::fetchNextFile()
{
    // Files are fetched one after another: onFileWritten advances the index and calls back here,
    // and passing the last entry leads to the commit.
    if (nextFileIndex >= files.size()) {
        commitFiles();
        return;
    }
    const ModelFileEntry entry = files.at(nextFileIndex);
    const QUrl url(backendBaseUrl() + QLatin1String("/models/asr/") + asrEncodedSegments(modelDirName)
                   + QLatin1Char('/') + asrEncodedSegments(entry.name));
    // The same margin as for archives with the larger cap: a declared 800,000,000 bytes would give
    // 1,000,000,000 and is held to 943,718,400.
    const qint64 ceiling = entry.bytes >= 1 ? std::min<qint64>(qint64(double(entry.bytes) * 1.25), kFileCeilingBytes)
                                            : kFileCeilingBytes;
    const QString destination = stagingDir + QLatin1Char('/') + entry.name;
    ModelFetchSpec spec;
    spec.request = QNetworkRequest(url);
    spec.request.setTransferTimeout(0);
    spec.readChunkBytes = kAsrFileReadChunkBytes;
    spec.ceilingBytes = ceiling;
    spec.idleTimeoutMs = fileIdleTimeoutMs;
    const uint64_t round = fileRound;
    // Reading, hashing and writing tens of megabytes is no work for the GUI thread: the
    // files' worker makes the file and does all three, chunk by chunk in arrival order.
    QObject* worker = fileWorker();
    QMetaObject::invokeMethod(
        worker,
        [this, worker, spec = std::move(spec), destination, entry, round]() mutable {
            // Entry names may contain subfolders, so the parent of the destination is made for
            // each file.
            QDir().mkpath(QFileInfo(destination).absolutePath());
            auto sink = std::make_shared<ModelFileSink>(destination);
            if (!sink->open()) {
                QMetaObject::invokeMethod(
                    this,
                    [this, entry, round] {
                        if (round == fileRound)
                            failFiles(QStringLiteral("cannot open model file: %1").arg(entry.name));
                    },
                    Qt::QueuedConnection);
                return;
            }
            fetchModelFile(worker, std::move(spec), sink, this, {},
                           [this, sink, worker, entry, round](const ModelFetchResult& fetched) {
                               onFileFetched(sink, worker, entry, round, fetched);
                           });
        },
        Qt::QueuedConnection);
}

void AsrModelSync::onFileFetched(const std::shared_ptr<ModelFileSink>& sink, QObject* worker,
                                 const ModelFileEntry& entry, uint64_t round, const ModelFetchResult& fetched)
{
    // A sync that failed or stopped since this file began has moved on.
    if (round != fileRound) {
        sink->cancel(worker);
        return;
    }
    const bool oversized = fetched.overCeilingAt > 0;
    // A chunk the disk refused ended the fetch: the file fails as one that cannot be written.
    if ((fetched.networkFailed && !sink->writeFailed()) || oversized) {
        const QString why = oversized ? QStringLiteral("over its size ceiling") : fetched.errorString;
        logFormat(LogLevel::Info, "AsrModelSync: file fetch failed ({}: {}) — keeping prior model",
                  entry.name.toStdString(), why.toStdString());
        // The sink is cancelled before the removal is queued, as its file lies in the folder about
        // to be deleted.
        sink->cancel(worker);
        ++fileRound;
        removeStagingThenSettle({});
        return;
    }
    sink->finish(worker, entry.sha256, this, [this, sink, entry, round](const ModelFileSink::Outcome& outcome) {
        lastFileWorkThread_ = sink->workThread();
        lastFileFeedThread_ = sink->feedThread();
        if (round != fileRound)
            return;
        onFileWritten(entry, outcome);
    });
}

void AsrModelSync::onFileWritten(const ModelFileEntry& entry, const ModelFileSink::Outcome& outcome)
{
    // The digest is tested first, so damaged content is reported as a mismatch and not as a disk
    // problem.
    if (!outcome.digestMatched) {
        logFormat(LogLevel::Warn, "AsrModelSync: file sha256 mismatch ({}) — rejected", entry.name.toStdString());
        failFiles(QStringLiteral("model file sha256 mismatch: %1").arg(entry.name));
        return;
    }
    if (!outcome.committed) {
        failFiles(QStringLiteral("cannot write model file: %1").arg(entry.name));
        return;
    }
    ++nextFileIndex;
    fetchNextFile();
}

QObject* AsrModelSync::fileWorker()
{
    return fileThread.context();
}

void AsrModelSync::stopFileWorker()
{
    fileThread.stop();
}

void AsrModelSync::commitFiles()
{
    // Checking, renaming and sweeping folders of tens of megabytes are the worker's.
    QMetaObject::invokeMethod(
        fileWorker(),
        [this, staging = stagingDir, folderName = modelDirName, sha = manifestSha256, round = fileRound] {
            // Stored on the worker's thread and read through a getter on another, hence the
            // atomic.
            lastCommitThread_.store(QThread::currentThread());
            const QString failure = commitStagedFiles(staging, folderName, sha);
            QMetaObject::invokeMethod(
                this,
                [this, failure, round] {
                    if (round != fileRound)
                        return;
                    // The staged folder is of no more use after a failed commit; failFiles removes
                    // it, clears busy and emits the reason.
                    if (!failure.isEmpty()) {
                        failFiles(failure);
                        return;
                    }
                    logFormat(LogLevel::Info, "AsrModelSync: ASR model installed UNPACKED at {}",
                              hostedModelPath().toStdString());
                    busy = false;
                    emit modelReady(hostedModelPath());
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// The reason it failed; empty when the staged folder became the model.
QString AsrModelSync::commitStagedFiles(const QString& staging, const QString& folderName, const QString& sha256)
{
    // Completeness and size are checked while the files are still in staging, so a refusal here
    // leaves the installed model and its markers as they were. A total of exactly 41,943,040 bytes
    // is accepted.
    if (!isValidModelDir(staging))
        return QStringLiteral("downloaded model missing tokens.txt / encoder onnx");
    const qint64 total = modelFolderBytes(staging);
    if (total < kMinModelBytes)
        return QStringLiteral("downloaded model too small (%1 < %2 bytes)").arg(QString::number(total),
                                                                                QString::number(kMinModelBytes));
    QString problem;
    if (!commitModelFolder(hostedDir(), staging, folderName, &AsrModelSync::isValidModelDir, &problem))
        return problem;
    const QDir hosted(hostedDir());
    writeSyncedDir(folderName);
    writeSyncedSha256(sha256);
    // Earlier model folders and stale backups go; staging folders and markers stay.
    const QStringList folders = hosted.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& folder : folders) {
        // With "new" just installed, a listing of "old", "new" and ".tmp-files-1" loses "old"
        // alone. Symbolic links are left out of the listing, so they are not removed.
        if (folder != folderName && !folder.startsWith(QLatin1Char('.')))
            QDir(hosted.filePath(folder)).removeRecursively();
    }
    return {};
}

void AsrModelSync::onAboutToQuit()
{
    // The round goes first so that results already queued for this object count as stale. Taking
    // the install thread with exchange leaves null behind, so a second call does not stop the same
    // thread again.
    ++fileRound;
    stopFileWorker();
    stopModelInstall(cancelFlag, std::exchange(installThread, nullptr));
}

} // namespace veltrane
