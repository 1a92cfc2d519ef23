/*
 * Brings the hosted assistant model into the local folder in one chain of callbacks: manifest,
 * comparison with the marker, download to a hidden temporary, size and digest checks, renames,
 * marker. The object's own thread decides and emits signals, while disk work is posted to the
 * `files_` worker and its results are posted back. `busy_` is set when a check starts and cleared
 * where the chain ends, so `file_`, `sha256_` and `bytes_` keep describing one manifest
 * throughout. A model already installed stays in place until the new one has passed its checks.
 */
#include "voice/LlmModelSync.h"

#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/HostedManifestFetch.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"
#include "services/SaveFileCommit.h"
#include "services/SettingsBehind.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace veltrane {

namespace {

// Holds the digest of the last installed model. It has no .gguf ending, so the model listings and
// the temporaries' clean-up pass over it.
constexpr char kLlmSyncedShaMarker[] = ".synced-sha256";
constexpr char kLlmManifestPath[] = "/models/llm/manifest.json";
constexpr char kLlmFilePath[] = "/models/llm/";
// Also matches the prior model that `commitModel` sets aside as .tmp-prior-<ms>.gguf, so one left
// behind goes at the next download.
constexpr char kLlmTempPattern[] = ".tmp-*.gguf";
constexpr char kLlmCaptureEnv[] = "VELTRANE_CAPTURE";
constexpr char kLlmTooSmall[] = "downloaded model too small (%1 bytes)";
// Bounds the bytes one read copies and hands to the file.
constexpr qint64 kLlmReadChunkBytes = 1 << 20;
constexpr char kLlmShaMismatch[] = "model sha256 mismatch (got %1, expected %2) — rejected";

} // namespace

// What the data handler and the end of a download share.
namespace {

std::string llmSyncLogText(const QString& text)
{
    return text.toStdString();
}

// The manifest's size, fraction dropped; absent, negative or non-finite reads as unknown.
qint64 llmManifestBytes(const QJsonValue& value)
{
    const double bytes = value.toDouble(0.0);
    if (!std::isfinite(bytes) || bytes < 1.0)
        return 0;
    // Converting a double beyond the range of qint64 is undefined, so sizes near that limit are
    // pinned to the maximum before the cast.
    if (bytes >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return qint64(std::trunc(bytes));
}

// Lets the download exceed the manifest's size by a tenth, capped at `kCeilingBytes`: 400000000
// expected bytes allow 440000000, while 5000000000 would give 5500000000 and are held to
// 5368709120. An unknown size, passed as 0, gets the full cap.
qint64 llmDownloadCeiling(qint64 expected)
{
    if (expected < 1)
        return LlmModelSync::kCeilingBytes;
    const double grown = std::floor(double(expected) * 1.1);
    return grown >= double(LlmModelSync::kCeilingBytes) ? LlmModelSync::kCeilingBytes : qint64(grown);
}

// `path` must begin with a slash. Trailing slashes of the base are cut first, so a base path of
// "/v1//" and "/models/llm/" join as "/v1/models/llm/" without empty segments.
QUrl llmBackendUrl(const QString& path)
{
    QUrl url(backendBaseUrl());
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

// Goes into the names of temporaries, so that a new one differs from those of earlier runs.
QString llmNowMs()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

// `renameFile` defaults to `QFile::rename`, which refuses to overwrite an existing file;
// `commitModel` is built around that.
LlmModelSync::LlmModelSync(QObject* parent)
    : QObject(parent),
      renameFile([](const QString& from, const QString& to) { return QFile::rename(from, to); }),
      network_(new CappedNetworkAccessManager(this))
{
}

LlmModelSync::~LlmModelSync() = default;

QString LlmModelSync::hostedDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1String("/llm-hosted");
}

bool LlmModelSync::isUsableModelName(const QString& name)
{
    // Anchored whole: "$" alone also matches before a final line feed.
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]+\\.gguf")));
    // The pattern alone would accept ".tmp-1.gguf", so the leading dot is tested apart. Such a
    // name would be skipped by the lookups here and deleted with the temporaries.
    return !name.startsWith(QLatin1Char('.')) && shape.match(name).hasMatch();
}

// Empty when the marker is missing or unreadable. That cannot pass for a match, because
// `handleManifest` refuses a manifest with an empty digest.
QString LlmModelSync::syncedSha()
{
    QFile file(hostedDir() + QLatin1Char('/') + QLatin1String(kLlmSyncedShaMarker));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed().toLower();
}

// `QSaveFile` replaces the old marker only on commit, so a failed write leaves the previous digest
// readable. Lower case matches the form `handleManifest` compares with.
bool LlmModelSync::writeSyncedSha(const QString& digest)
{
    QDir().mkpath(hostedDir());
    QSaveFile file(hostedDir() + QLatin1Char('/') + QLatin1String(kLlmSyncedShaMarker));
    const QByteArray bytes = digest.toLower().toLatin1();
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && commitSaveFile(file, "LlmModelSync::writeSyncedSha"))
        return true;
    logFormat(LogLevel::Error, "LlmModelSync: cannot write {} ({})", std::string(kLlmSyncedShaMarker),
              llmSyncLogText(file.errorString()));
    return false;
}

bool LlmModelSync::hasUsableModel() const
{
    return hostedModelAtLeast(smallestModelBytes_);
}

// One visible .gguf file of at least `smallestBytes` is enough. The dot test matters where the
// platform does not treat dotted names as hidden: there a half-written temporary would otherwise
// count as a model.
bool LlmModelSync::hostedModelAtLeast(qint64 smallestBytes)
{
    const QDir dir(hostedDir());
    if (!dir.exists())
        return false;
    const QFileInfoList models = dir.entryInfoList({QStringLiteral("*.gguf")}, QDir::Files);
    return std::any_of(models.cbegin(), models.cend(), [smallestBytes](const QFileInfo& info) {
        return !info.fileName().startsWith(QLatin1Char('.')) && info.size() >= smallestBytes;
    });
}

// Takes the first visible model by name, which is why `removeOtherModels` leaves only the newest
// one behind.
QString LlmModelSync::firstModelPath()
{
    const QDir dir(hostedDir());
    const QStringList names = dir.entryList({QStringLiteral("*.gguf")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1Char('.')))
            return dir.absoluteFilePath(name);
    }
    return {};
}

void LlmModelSync::checkForUpdates()
{
    // The variable counts as set even when its value is empty.
    if (busy_ || qEnvironmentVariableIsSet(kLlmCaptureEnv))
        return;
    if (!settingValue(QLatin1String(kAssistantEnabledKey), false).toBool())
        return;
    // Set before the request goes out, so a second call during the fetch returns above. From here
    // each ending has to clear it, or no later check would start.
    busy_ = true;
    const HostedManifestSource source{QString::fromLatin1(kLlmManifestPath), kManifestTimeoutMs, "LlmModelSync",
                                      "assistant model not synced this session"};
    // A failed fetch only releases `busy_`; no signal is emitted for it.
    fetchHostedManifest(
        network_, source, this, [this](const QJsonObject& manifest) { handleManifest(manifest); },
        [this](const QString&) { busy_ = false; });
}

void LlmModelSync::handleManifest(const QJsonObject& manifest)
{
    const QString file = manifest.value(QStringLiteral("file")).toString();
    const QString sha256 = manifest.value(QStringLiteral("sha256")).toString().toLower();
    // Both values are checked before any member changes, and the name before it is used in a URL
    // or a file path.
    if (sha256.isEmpty() || !isUsableModelName(file)) {
        logMessage(LogLevel::Warn, "LlmModelSync: manifest parse failed or empty");
        busy_ = false;
        return;
    }
    file_ = file;
    sha256_ = sha256;
    bytes_ = llmManifestBytes(manifest.value(QStringLiteral("bytes")));
    // The marker, the folder's listing and the temp file are the disk's: the files' worker
    // looks and prepares, then the download starts there too.
    const qint64 smallest = smallestModelBytes_;
    // The digest and the size limit are copied into the call, so the worker does not read members
    // that belong to the other thread.
    QMetaObject::invokeMethod(
        files_.context(),
        [this, sha256, smallest] {
            // The marker stands in for the file's digest, since hashing gigabytes at each check
            // would be slow. The size test catches a marker whose model has been deleted or cut
            // short.
            const bool upToDate = syncedSha() == sha256 && hostedModelAtLeast(smallest);
            const QString path = upToDate ? firstModelPath() : QString();
            QMetaObject::invokeMethod(
                this, [this, upToDate, path] { upToDate ? reportUpToDate(path) : startDownload(); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void LlmModelSync::reportUpToDate(const QString& path)
{
    logMessage(LogLevel::Info, "LlmModelSync: assistant model up to date");
    // Cleared before the signal, so a slot connected to `modelReady` can start another check
    // directly.
    busy_ = false;
    emit modelReady(path);
}

void LlmModelSync::startDownload()
{
    logFormat(LogLevel::Info, "LlmModelSync: fetching assistant model {} (~{} bytes)", llmSyncLogText(file_), bytes_);
    ModelFetchSpec spec;
    spec.request = QNetworkRequest(llmBackendUrl(QString::fromLatin1(kLlmFilePath) + file_));
    // Zero turns off Qt's own transfer timeout; the limit for a stalled download travels in
    // `idleTimeoutMs` instead.
    spec.request.setTransferTimeout(0);
    spec.readChunkBytes = kLlmReadChunkBytes;
    spec.ceilingBytes = llmDownloadCeiling(bytes_);
    spec.idleTimeoutMs = idleTimeoutMs_;
    QObject* worker = files_.context();
    QMetaObject::invokeMethod(
        worker, [this, worker, spec = std::move(spec)]() mutable { prepareDownload(worker, std::move(spec)); },
        Qt::QueuedConnection);
}

// On the files' worker, with what it needs of the GUI thread's state in `spec`.
void LlmModelSync::prepareDownload(QObject* worker, ModelFetchSpec spec)
{
    QDir dir(hostedDir());
    dir.mkpath(QStringLiteral("."));
    // `QDir::Hidden` is needed because dotted names are otherwise left out of the listing on Unix.
    // The second pattern catches temporaries that carry a further suffix after .gguf. This runs
    // before the new temporary is created, which would match as well.
    for (const QString& leftover : dir.entryList({QLatin1String(kLlmTempPattern), QLatin1String(kLlmTempPattern) + QStringLiteral(".*")},
                                                   QDir::Files | QDir::Hidden))
        dir.remove(leftover);
    const QString tempPath = hostedDir() + QStringLiteral("/.tmp-") + llmNowMs() + QStringLiteral(".gguf");
    auto sink = std::make_shared<ModelFileSink>(tempPath);
    // Without a temporary nothing is requested from the network; the sync just ends, and `busy_`
    // is cleared on its own thread.
    if (!sink->open()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                logMessage(LogLevel::Warn, "LlmModelSync: cannot open temp file for model");
                busy_ = false;
            },
            Qt::QueuedConnection);
        return;
    }
    // Queued ahead of anything the download reports.
    QMetaObject::invokeMethod(this, [this, sink] { sink_ = sink; }, Qt::QueuedConnection);
    // Every chunk is read, hashed and written here in arrival order; the GUI thread hears of
    // progress and of the end.
    const qint64 ceiling = spec.ceilingBytes;
    fetchModelFile(
        worker, std::move(spec), sink, this, [this](qint64 got, qint64 total) { emit progress(got, total); },
        [this, sink, worker, ceiling, tempPath](const ModelFetchResult& fetched) {
            if (fetched.idleTimedOut)
                logMessage(LogLevel::Info, "LlmModelSync: download idle-timeout — aborting, keeping any prior model");
            if (fetched.overCeilingAt > 0)
                logFormat(LogLevel::Warn, "LlmModelSync: download exceeds ceiling ({} > {}) — aborting",
                          fetched.overCeilingAt, ceiling);
            if (fetched.networkFailed || sink->writeFailed() || fetched.overCeilingAt > 0) {
                // A full disk must not install a cut-off file: the download ends as a failed one.
                if (sink->writeFailed())
                    logMessage(LogLevel::Warn, "LlmModelSync: cannot write the model download");
                // Several causes can hold at once; a write failure is named first, then the
                // network, then the ceiling.
                const QString why = sink->writeFailed() ? QStringLiteral("cannot write")
                    : fetched.networkFailed             ? fetched.errorString
                                                        : QStringLiteral("larger than its ceiling");
                logFormat(LogLevel::Info, "LlmModelSync: download failed ({}) — keeping any prior model",
                          llmSyncLogText(why));
                sink->cancel(worker);
                busy_ = false;
                return;
            }
            // Copied out because `fetched` is a reference that the later callback must not rely
            // on.
            const qint64 received = fetched.received;
            sink->finish(worker, sha256_, this, [this, sink, received, tempPath](const ModelFileSink::Outcome& outcome) {
                // Only the download still awaited is installed.
                if (sink != sink_)
                    return;
                finishDownload(tempPath, received, outcome);
            });
        });
}

void LlmModelSync::finishDownload(const QString& tempPath, qint64 received, const ModelFileSink::Outcome& outcome)
{
    // The content was right but could not be stored, so this is a local disk failure. The empty
    // reason makes `dropDownload` end the sync without an `error` signal.
    if (outcome.digestMatched && !outcome.committed) {
        logMessage(LogLevel::Info, "LlmModelSync: download failed (cannot write) — keeping any prior model");
        dropDownload(tempPath, QString());
        return;
    }
    const qint64 size = received;
    // Tested before the digest, so a short reply is reported by its size: 1500 bytes give
    // "downloaded model too small (1500 bytes)" rather than a digest mismatch. A size equal to the
    // limit passes.
    if (size < smallestModelBytes_) {
        dropDownload(tempPath, QString::fromLatin1(kLlmTooSmall).arg(size));
        return;
    }
    if (!outcome.digestMatched) {
        dropDownload(tempPath, QString::fromUtf8(kLlmShaMismatch).arg(outcome.digest, sha256_));
        return;
    }
    const QString finalPath = hostedDir() + QLatin1Char('/') + file_;
    // The renames, the removals and the marker's flush to disk are the files' worker's too:
    // on a busy disk they held the GUI thread for over 100 ms. The worker stops, waiting
    // for this, before the members it uses go.
    const QPointer<LlmModelSync> guard(this);
    // The name and digest are copied for the worker. Its answer is posted to the application
    // object, which may outlive this one, hence the guard.
    QMetaObject::invokeMethod(
        files_.context(),
        [this, guard, tempPath, finalPath, keep = file_, sha = sha256_] {
            const bool committed = commitModel(tempPath, finalPath);
            if (committed) {
                removeOtherModels(keep);
                // Written last: if the run ends before this, the old marker no longer matches the
                // manifest and the next check downloads again, instead of trusting an unfinished
                // install.
                writeSyncedSha(sha);
            } else {
                QFile::remove(tempPath);
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, committed, finalPath] {
                    if (guard)
                        guard->finishInstall(committed, finalPath);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void LlmModelSync::dropDownload(const QString& tempPath, const QString& why)
{
    // Removing a model of gigabytes can hold a busy disk for long.
    const QPointer<LlmModelSync> guard(this);
    // Captures the guard but not `this`, since deleting the file needs no member.
    QMetaObject::invokeMethod(
        files_.context(),
        [guard, tempPath, why] {
            QFile::remove(tempPath);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, why] {
                    if (!guard)
                        return;
                    // Released only after the removal, and before the signal, so a slot may start
                    // the next sync.
                    guard->busy_ = false;
                    if (!why.isEmpty())
                        emit guard->error(why);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// A failed commit is logged without an `error` signal; the marker was not touched, so a later
// check still sees a difference.
void LlmModelSync::finishInstall(bool committed, const QString& finalPath)
{
    busy_ = false;
    if (!committed) {
        logMessage(LogLevel::Warn, "LlmModelSync: cannot commit model (in use?) — will retry next launch");
        return;
    }
    logFormat(LogLevel::Info, "LlmModelSync: assistant model installed at {}", llmSyncLogText(finalPath));
    emit modelReady(finalPath);
}

// The installed model is moved aside, not deleted, so a failed rename puts it back.
bool LlmModelSync::commitModel(const QString& tempPath, const QString& finalPath)
{
    // With nothing under the final name, one rename installs the model and there is nothing to
    // restore.
    if (!QFileInfo::exists(finalPath))
        return renameFile(tempPath, finalPath);
    const QString aside = hostedDir() + QStringLiteral("/.tmp-prior-") + llmNowMs() + QStringLiteral(".gguf");
    // If the old model cannot be moved, for instance because it is held open, both files are still
    // where they were and the caller deletes the temporary.
    if (!renameFile(finalPath, aside))
        return false;
    if (renameFile(tempPath, finalPath)) {
        QFile::remove(aside);
        return true;
    }
    // Reached with the final name vacant, so the old model can take it back. If this fails too,
    // the old model remains under its hidden name, where the lookups do not find it.
    if (!renameFile(aside, finalPath))
        logFormat(LogLevel::Error, "LlmModelSync: cannot restore the prior model from {}", llmSyncLogText(aside));
    return false;
}

// Models of earlier manifests sort before the new one and would be taken instead of it.
void LlmModelSync::removeOtherModels(const QString& keepName) const
{
    QDir dir(hostedDir());
    for (const QString& name : dir.entryList({QStringLiteral("*.gguf")}, QDir::Files)) {
        // Dotted names are left to the clean-up in `prepareDownload`. A file that cannot be
        // removed is passed over.
        if (name != keepName && !name.startsWith(QLatin1Char('.')))
            dir.remove(name);
    }
}

} // namespace veltrane
