/*
 * Keeps a local folder of cue sounds in step with the backend's manifest. The manifest's entries
 * are filtered, a pool thread compares digests and removes delisted files, and the cues that
 * differ are then downloaded one at a time. `busy_` stays set from the first request to the last
 * cue, and each way the run can end clears it, or no later check could start. `queue_` and
 * `changed_` belong to that one run. Listeners hear of it only when a file landed or was removed.
 */
#include "audio/SfxSync.h"

#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/HostedManifestFetch.h"
#include "services/Logger.h"
#include "services/ModelArchiveFetch.h"
#include "services/PoolTask.h"
#include "services/ReplyBodyCap.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kSfxManifestPath[] = "/sfx/manifest.json";
constexpr char kSfxCuePrefix[] = "/sfx/";

// The key names a local file: plain ASCII letters, digits, underscores and hyphens only.
bool isPlainCueKey(const QString& key)
{
    // An empty key would name the file ".wav".
    if (key.isEmpty())
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        // Compared by code unit, because QChar's own letter test also accepts letters outside
        // ASCII. "bell_1" passes; "a/b" and "a.b" do not.
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
                           || u == '-';
        if (!plain)
            return false;
    }
    return true;
}

// The file is appended to "/sfx/" as it stands, so it must stay a plain relative path
// under that folder: no parent steps, no backslashes, no query or fragment, no control bytes.
bool isSafeCueFile(const QString& file)
{
    // Two dots are refused anywhere, so "a..b.wav" fails as well, while "bells/open.wav" passes.
    if (file.startsWith(QLatin1Char('/')) || file.contains(QLatin1String("..")) || file.contains(QLatin1Char('\\'))
        || file.contains(QLatin1Char('?')) || file.contains(QLatin1Char('#')))
        return false;
    return std::none_of(file.begin(), file.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString cuePath(const QString& key)
{
    return SfxSync::hostedDir() + QStringLiteral("/%1.wav").arg(key);
}

// Lower-case hex; empty when the file cannot be read.
QString localCueDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the file in pieces, not as a whole, and returns false when a read fails.
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QNetworkRequest sfxRequest(const QString& path, int timeoutMs)
{
    QNetworkRequest request(backendUrl(backendBaseUrl(), path));
    request.setTransferTimeout(timeoutMs);
    return request;
}

} // namespace

SfxSync::SfxSync(QObject* parent) : QObject(parent), network_(new CappedNetworkAccessManager(this)) {}

QString SfxSync::hostedDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/sfx-hosted");
}

void SfxSync::checkForUpdates()
{
    // A check asked for during a run is dropped, not queued.
    if (busy_)
        return;
    busy_ = true;
    const HostedManifestSource source{QString::fromLatin1(kSfxManifestPath), kManifestTimeoutMs, "SfxSync",
                                      "keeping cached/factory cues"};
    // Success hands `busy_` on to applyManifest; failure clears it here and leaves the local files
    // as they are.
    fetchHostedManifest(
        network_, source, this, [this](const QJsonObject& manifest) { applyManifest(manifest); },
        [this](const QString&) { busy_ = false; });
}

void SfxSync::applyManifest(const QJsonObject& manifest)
{
    // A missing or wrongly typed "events" also reads as an empty object. Stopping here keeps such
    // a manifest from pruning the whole folder.
    const QJsonObject events = manifest.value(QStringLiteral("events")).toObject();
    if (events.isEmpty()) {
        logMessage(LogLevel::Warn, "SfxSync: manifest parse failed or empty");
        busy_ = false;
        return;
    }
    QList<PendingCue> listed;
    for (auto it = events.begin(); it != events.end(); ++it) {
        const QString key = it.key();
        if (!isPlainCueKey(key))
            continue;
        const QJsonObject entry = it.value().toObject();
        const QString file = entry.value(QStringLiteral("file")).toString();
        // Lower-cased because localCueDigest gives lower-case hex and the two are compared as
        // text.
        const QString sha256 = entry.value(QStringLiteral("sha256")).toString().toLower();
        if (file.isEmpty() || sha256.isEmpty())
            continue;
        // Only this cue is skipped; the others in the manifest go on.
        if (!isSafeCueFile(file)) {
            logFormat(LogLevel::Warn, "SfxSync: cue {} names an unsafe file — skipped", key.toStdString());
            continue;
        }
        listed.append(PendingCue{key, file, sha256});
    }
    // Hashing every local copy and pruning the folder read the disk: a pool thread does both.
    runOnPool(
        this, [listed, keys = events.keys(), dir = hostedDir()] { return compareLocalCues(dir, listed, keys); },
        [this](const LocalComparison& local) { onLocalCuesCompared(local); });
}

// Runs on a pool thread and works from its arguments alone, so it touches no member. `keys` holds
// every key of the manifest, including entries that were skipped, so a cue with a bad entry keeps
// its local file.
SfxSync::LocalComparison SfxSync::compareLocalCues(const QString& dir, const QList<PendingCue>& listed,
                                                   const QStringList& keys)
{
    LocalComparison local;
    local.thread = QThread::currentThread();
    QDir().mkpath(dir);
    for (const PendingCue& cue : listed) {
        // A missing or unreadable file has an empty digest. Listed digests are never empty, so
        // such a cue is always fetched.
        if (localCueDigest(QStringLiteral("%1/%2.wav").arg(dir, cue.key)) != cue.sha256)
            local.toFetch.append(cue);
    }
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.wav")}, QDir::Files);
    for (const QString& name : names) {
        // Only the last suffix is cut off, so "a.b.wav" is looked up as "a.b". A file that could
        // not be removed is not counted and is tried again at the next check.
        if (!keys.contains(QFileInfo(name).completeBaseName()) && QFile::remove(dir + QLatin1Char('/') + name))
            local.pruned.append(name);
    }
    return local;
}

void SfxSync::onLocalCuesCompared(const LocalComparison& local)
{
    lastLocalCompareThread_ = local.thread;
    for (const QString& name : local.pruned)
        logFormat(LogLevel::Info, "SfxSync: pruned delisted cue {}", name.toStdString());
    queue_ = local.toFetch;
    // Starts from the removals, so a run that only pruned still announces a change.
    changed_ = int(local.pruned.size());
    if (!queue_.isEmpty()) {
        logFormat(LogLevel::Info, "SfxSync: {} cue(s) to fetch", queue_.size());
        fetchNext();
        return;
    }
    logMessage(LogLevel::Info, "SfxSync: hosted pack up to date");
    // Cleared before the signal, so a slot connected directly can start a new check.
    busy_ = false;
    if (changed_ > 0)
        emit packUpdated(changed_);
}

void SfxSync::fetchNext()
{
    if (queue_.isEmpty()) {
        finishSync();
        return;
    }
    // Taken off the queue before the fetch starts, so a cue that fails is not tried again in this
    // run.
    const PendingCue cue = queue_.takeFirst();
    ModelArchiveFetchSpec spec;
    spec.request = sfxRequest(QString::fromLatin1(kSfxCuePrefix) + cue.file, kCueTimeoutMs);
    // Replaced only once whole and under its digest: a cut-off or tampered cue leaves the old one.
    spec.destination = cuePath(cue.key);
    // The manifest's digest, which the finished download has to match.
    spec.sha256 = cue.sha256;
    // A cue is a short sound: a body past the bound is no cue, and is not read any further.
    spec.ceilingBytes = kMaxCueBytes;
    spec.idleTimeoutMs = kCueTimeoutMs;
    fetchModelArchive(cueFiles_.context(), std::move(spec), this,
                      [this, cue](const ModelArchiveFetched& fetched) { onCueFetched(fetched, cue); });
}

void SfxSync::onCueFetched(const ModelArchiveFetched& fetched, const PendingCue& cue)
{
    using Result = ModelArchiveFetched::Result;
    // Only a landed file counts as a change. Every other result leaves the old copy in place, and
    // the next check finds the digest still different and fetches the cue again.
    if (fetched.result == Result::Landed) {
        lastCueWriteThread_ = cueFiles_.context()->thread();
        ++changed_;
    } else if (fetched.result == Result::OverCeiling) {
        logFormat(LogLevel::Warn, "SfxSync: cue {} is over 16 MiB — dropped", cue.key.toStdString());
    } else if (fetched.result == Result::DigestMismatch) {
        logFormat(LogLevel::Warn, "SfxSync: hash mismatch for {} — dropped", cue.key.toStdString());
    }
    // The next cue is asked for once this one is settled, so they land in order.
    fetchNext();
}

void SfxSync::finishSync()
{
    busy_ = false;
    // With 2 files pruned and 2 of 3 cues landed the count is 4; with nothing pruned and nothing
    // landed no signal is sent.
    if (changed_ <= 0)
        return;
    logFormat(LogLevel::Info, "SfxSync: hosted pack updated ({} file(s))", changed_);
    emit packUpdated(changed_);
}

} // namespace veltrane
