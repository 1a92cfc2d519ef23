/*
 * Keeps the hosted voice model current by comparing a manifest's digest with the one recorded
 * beside the installed model. A check runs from the manifest to the archive download on
 * fileThread, then to an install thread, and comes back through onInstallFinished. The busy flag
 * covers that whole path, so every way out of it has to clear the flag or later checks would do
 * nothing. A usable model is announced with modelReady; a rejected install emits error, while
 * manifest and network failures are only logged. installFromManifest takes the same decisions
 * synchronously from bytes in memory.
 */
#include "voice/VoiceModelSync.h"

#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/HostedManifestFetch.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"
#include "services/SaveFileCommit.h"
#include "voice/ModelInstall.h"
#include "services/ModelArchiveFetch.h"
#include "voice/ModelInstallStop.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr char kModelFolder[] = "vits-piper-en_US-libritts-high";
// Carries its leading slash because it is appended directly to hostedDir().
constexpr char kSyncedFile[] = "/.synced-sha256";

} // namespace

VoiceModelSync::VoiceModelSync(QObject* parent) : QObject(parent), network(new CappedNetworkAccessManager(this))
{
    stopAtQuit(this, &VoiceModelSync::stopWorker);
}

// Stops the work while the members that stopWorker uses still exist.
VoiceModelSync::~VoiceModelSync()
{
    stopWorker();
}

QString VoiceModelSync::hostedDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/squawk-hosted");
}

QString VoiceModelSync::hostedModelDir()
{
    return hostedDir() + QLatin1Char('/') + QLatin1String(kModelFolder);
}

// The presence of tokens.txt as a regular file is the whole test. An empty path is refused first,
// as it would otherwise look for the file in the root folder.
bool VoiceModelSync::isValidModelDir(const QString& dir)
{
    return !dir.isEmpty() && QFileInfo(dir + QStringLiteral("/tokens.txt")).isFile();
}

// An absent or unreadable marker gives an empty string. Callers refuse an empty manifest digest
// before comparing, so a missing marker does not pass for a match.
QString VoiceModelSync::syncedSha256()
{
    QFile file(hostedDir() + QLatin1String(kSyncedFile));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll()).trimmed().toLower();
}

// QSaveFile replaces the marker only at the commit, so a failed write leaves the old digest. The
// next check then sees a difference and fetches the archive again.
void VoiceModelSync::writeSyncedSha256(const QString& sha256)
{
    QDir().mkpath(hostedDir());
    QSaveFile file(hostedDir() + QLatin1String(kSyncedFile));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(sha256.toLower().toLatin1());
    commitSaveFile(file, "VoiceModelSync::writeSyncedSha256");
}

// Allows 25 % over the announced size, within the fixed maximum: 100,000,000 gives 125,000,000,
// while 600,000,000 would give 750,000,000 and is held to 629,145,600. A count of 0, meaning
// unknown, gets the maximum.
qint64 VoiceModelSync::archiveCeiling(qint64 expectedBytes)
{
    if (expectedBytes >= 1)
        return std::min(kMaxArchiveBytes, qint64(1.25 * double(expectedBytes)));
    return kMaxArchiveBytes;
}

void VoiceModelSync::checkForUpdates()
{
    if (busy)
        return;
    busy = true;
    const HostedManifestSource source{QString::fromLatin1(kManifestPath), kManifestTimeoutMs, "VoiceModelSync",
                                      "keeping synced model / SAPI fallback"};
    // A manifest that can't be fetched ends the check without a signal; only the busy flag is
    // released.
    fetchHostedManifest(
        network, source, this, [this](const QJsonObject& manifest) { onManifest(manifest); },
        [this](const QString&) { busy = false; });
}

void VoiceModelSync::onManifest(const QJsonObject& manifest)
{
    const QString name = manifest.value(QStringLiteral("archive")).toString();
    const QString sha = manifest.value(QStringLiteral("sha256")).toString().toLower();
    const double bytes = manifest.value(QStringLiteral("bytes")).toDouble();
    if (name.isEmpty() || sha.isEmpty()) {
        logMessage(LogLevel::Warn, "VoiceModelSync: manifest parse failed or empty");
        busy = false;
        return;
    }
    // Both tests are needed: the marker can outlive a deleted model folder, and a valid folder may
    // hold an older model.
    if (syncedSha256() == sha && isValidModelDir(hostedModelDir())) {
        logMessage(LogLevel::Info, "VoiceModelSync: hosted voice model up to date");
        // Cleared before the signal, so a directly connected slot may start another check.
        busy = false;
        emit modelReady(hostedModelDir());
        return;
    }
    archive = name;
    expectedSha256 = sha;
    // The bound comes before the cast because converting a double outside the range of qint64 is
    // undefined. A missing, negative or non-finite count becomes 0.
    expectedBytes = std::isfinite(bytes) && bytes > 0 ? qint64(std::min(bytes, 9.0e15)) : 0;
    logFormat(LogLevel::Info, "VoiceModelSync: fetching voice model {} (~{} bytes)", name.toStdString(), expectedBytes);
    fetchArchive();
}

void VoiceModelSync::fetchArchive()
{
    // The archive's name is the backend's text: it becomes one path under the model folder.
    const QUrl url = backendUrl(backendBaseUrl(), QLatin1String(kArchivePrefix) + archive);
    // Names such as "a/b.zip" or "b.zip?x=1" would change the request's path or add a query, so
    // they end the check here, with a log line and no error signal.
    if (!url.isValid() || archive.contains(QLatin1Char('/')) || archive.contains(QLatin1Char('?'))) {
        logFormat(LogLevel::Info, "VoiceModelSync: archive fetch failed ({}) — keeping prior model",
                  "the manifest's archive name is not a file name");
        busy = false;
        return;
    }
    ModelArchiveFetchSpec spec;
    spec.request = QNetworkRequest(url);
    spec.folder = hostedDir();
    spec.sha256 = expectedSha256;
    spec.ceilingBytes = archiveCeiling(expectedBytes);
    spec.idleTimeoutMs = idleTimeoutMs_;
    fetchModelArchive(fileThread.context(), std::move(spec), this,
                      [this](const ModelArchiveFetched& fetched) { onArchiveFetched(fetched); });
}

// A landed archive goes on to the install with busy still set. Digest and disk failures go through
// onInstallFinished and emit error; the cases that break share the log line at the end and emit
// nothing.
void VoiceModelSync::onArchiveFetched(const ModelArchiveFetched& fetched)
{
    using Result = ModelArchiveFetched::Result;
    switch (fetched.result) {
    case Result::Landed:
        startArchiveInstall(fetched.path);
        return;
    case Result::DigestMismatch:
        // The thread is null because no install thread was started for this archive.
        onInstallFinished(nullptr, false,
                          QStringLiteral("archive sha256 mismatch (got %1, expected %2) — archive rejected, not extracted")
                              .arg(fetched.digest, expectedSha256.toLower()));
        return;
    case Result::NotOpened:
    case Result::NotWritten:
        onInstallFinished(nullptr, false, QStringLiteral("cannot stage archive to disk"));
        return;
    case Result::OverCeiling:
        logFormat(LogLevel::Warn,
                  "VoiceModelSync: archive exceeds size ceiling ({} > {} bytes) — aborting, keeping prior model",
                  fetched.overCeilingAt, archiveCeiling(expectedBytes));
        break;
    case Result::IdleTimedOut:
        logMessage(LogLevel::Info, "VoiceModelSync: archive GET idle-timeout — no progress; aborting, keeping prior model");
        break;
    case Result::NetworkFailed:
        break;
    }
    logFormat(LogLevel::Info, "VoiceModelSync: archive fetch failed ({}) — keeping prior model",
              fetched.errorString.toStdString());
    busy = false;
}

void VoiceModelSync::startArchiveInstall(const QString& archiveFile)
{
    // Each install gets its own flag, so a cancel meant for an earlier one can't end this one. The
    // worker holds a share of it, which keeps it alive even after the member is replaced.
    cancelFlag = std::make_shared<std::atomic<bool>>(false);
    auto ok = std::make_shared<bool>(false);
    auto failure = std::make_shared<QString>();
    // The worker gets copies and shared results and calls a static function, so it does not touch
    // this object's members. The results are read only after the thread has finished.
    QThread* thread = QThread::create([archiveFile, sha = expectedSha256, cancel = cancelFlag, ok, failure] {
        *ok = installArchiveFile(archiveFile, sha, kMinModelBytes, failure.get(), cancel);
    });
    thread->setObjectName(QStringLiteral("voice-model-install"));
    installThread = thread;
    connect(thread, &QThread::finished, this, [this, thread, ok, failure] { onInstallFinished(thread, *ok, *failure); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

void VoiceModelSync::onInstallFinished(QThread* thread, bool ok, const QString& failure)
{
    // Forgets the thread only when it is the one reporting, so a late report can't drop a newer
    // install's pointer.
    if (installThread == thread)
        installThread = nullptr;
    busy = false;
    if (ok) {
        logFormat(LogLevel::Info, "VoiceModelSync: voice model installed at {}", hostedModelDir().toStdString());
        emit modelReady(hostedModelDir());
        return;
    }
    logFormat(LogLevel::Warn, "VoiceModelSync: install rejected — {}", failure.toStdString());
    emit error(failure);
}

// Before the first install this is harmless to call: cancelFlag exists from construction and
// installThread is null.
void VoiceModelSync::stopWorker()
{
    fileThread.stop();
    stopModelInstall(cancelFlag, installThread.data());
}

// Checks and stages an archive held in memory, then joins the path a download takes. The digest is
// compared before anything is written to disk.
bool VoiceModelSync::installArchive(const QByteArray& archiveBytes, const QString& expected, qint64 minTotalBytes,
                                    QString* failure, std::shared_ptr<std::atomic<bool>> cancel)
{
    const auto fail = [&](const QString& text) {
        if (failure)
            *failure = text;
        return false;
    };
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(archiveBytes, QCryptographicHash::Sha256).toHex());
    if (digest != expected.toLower())
        return fail(QStringLiteral("archive sha256 mismatch (got %1, expected %2) — archive rejected, not extracted")
                        .arg(digest, expected.toLower()));
    // QSaveFile does not create missing folders.
    QDir().mkpath(hostedDir());
    const QString archiveFile =
        hostedDir() + QStringLiteral("/.tmp-archive-%1.zip").arg(QDateTime::currentMSecsSinceEpoch());
    QSaveFile file(archiveFile);
    // The order matters: the commit is reached only after a complete write, and a QSaveFile
    // destroyed without a commit leaves no file under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(archiveBytes) != archiveBytes.size()
        || !commitSaveFile(file, "VoiceModelSync::installArchive"))
        return fail(QStringLiteral("cannot stage archive to disk"));
    return installArchiveFile(archiveFile, expected, minTotalBytes, failure, std::move(cancel));
}

ModelInstallPlace VoiceModelSync::installPlace()
{
    return {hostedDir(), QString::fromLatin1(kModelFolder), &isValidModelDir,
            QStringLiteral("extracted tree missing tokens.txt — not a valid voice model")};
}

// The digest is recorded only after the new model is in place. If the program ends between the two
// steps, the old marker makes the next check install again instead of trusting a model it can't
// identify.
bool VoiceModelSync::installArchiveFile(const QString& archiveFile, const QString& expected, qint64 minTotalBytes,
                                        QString* failure, std::shared_ptr<std::atomic<bool>> cancel)
{
    if (!installModelArchiveFile(archiveFile, installPlace(), minTotalBytes, failure, cancel.get()))
        return false;
    writeSyncedSha256(expected);
    return true;
}

// Works without the busy flag or the error signal: failures come back through the return value and
// `failure`. It passes 0 as the minimum size, where a download demands kMinModelBytes. modelReady
// is emitted also when the model was already current.
bool VoiceModelSync::installFromManifest(const QByteArray& manifest, const QByteArray& archiveBytes, QString* failure)
{
    const QString sha = QJsonDocument::fromJson(manifest).object().value(QStringLiteral("sha256")).toString().toLower();
    if (sha.isEmpty()) {
        if (failure)
            *failure = QStringLiteral("manifest missing sha256");
        return false;
    }
    if (syncedSha256() == sha && isValidModelDir(hostedModelDir())) {
        emit modelReady(hostedModelDir());
        return true;
    }
    if (!installArchive(archiveBytes, sha, 0, failure))
        return false;
    emit modelReady(hostedModelDir());
    return true;
}

} // namespace veltrane
