#include "voice/AsrModelSync.h"

#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "voice/HelperPaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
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

namespace veltrane {

namespace {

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
    const QString cleaned = QDir::cleanPath(name);
    return cleaned != QLatin1String("..") && !cleaned.startsWith(QLatin1String("../"))
           && !cleaned.contains(QLatin1String("/../"));
}

bool asrIsUsableFolderName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !hasControlChar(name);
}

// Each path segment percent-encoded on its own, so manifest text cannot add segments,
// a query or another host.
QString asrEncodedSegments(const QString& path)
{
    QStringList parts;
    for (const QString& segment : path.split(QLatin1Char('/')))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return parts.join(QLatin1Char('/'));
}

bool asrWriteMarker(const char* marker, const QByteArray& bytes)
{
    const QString dir = AsrModelSync::hostedDir();
    QDir().mkpath(dir);
    QSaveFile file(dir + QLatin1Char('/') + QLatin1String(marker));
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    logFormat(LogLevel::Error, "AsrModelSync: cannot write {} ({})", std::string(marker),
              file.errorString().toStdString());
    return false;
}

} // namespace

AsrModelSync::AsrModelSync(QObject* parent) : QObject(parent), network(new QNetworkAccessManager(this))
{
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AsrModelSync::onAboutToQuit);
}

AsrModelSync::~AsrModelSync()
{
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
    return hostedDir() + QLatin1Char('/') + readSyncedDir();
}

bool AsrModelSync::isValidModelDir(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    return QFileInfo(dir + QLatin1String("/tokens.txt")).isFile() && anyFileExistsIn(dir, asrEncoderNames())
           && anyFileExistsIn(dir, asrGroupNames("decoder")) && anyFileExistsIn(dir, asrGroupNames("joiner"));
}

QString AsrModelSync::readSyncedDir()
{
    QFile file(hostedDir() + QLatin1Char('/') + QLatin1String(kAsrSyncedDirMarker));
    QString name;
    if (file.open(QIODevice::ReadOnly))
        name = QString::fromUtf8(file.readAll()).trimmed();
    if (!asrIsUsableFolderName(name) || name == QLatin1String(".."))
        return QString::fromLatin1(kAsrDefaultModelDirName);
    return name;
}

QString AsrModelSync::readSyncedSha256()
{
    QFile file(hostedDir() + QLatin1Char('/') + QLatin1String(kAsrSyncedShaMarker));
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
    if (busy)
        return;
    busy = true;
    const QUrl url(backendBaseUrl() + QLatin1String("/models/asr/manifest.json"));
    // The helper runs what this folder holds and the digests come from the same server:
    // only an authenticated (https) or loopback source is trusted.
    if (!url.isValid() || !mayCarryToken(url)) {
        logFormat(LogLevel::Info,
                  "AsrModelSync: manifest unavailable ({}) — keeping synced ASR model / SAPI fallback",
                  std::string("backend address is neither https nor loopback"));
        busy = false;
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kManifestTimeoutMs);
    QNetworkReply* reply = network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            logFormat(LogLevel::Info,
                      "AsrModelSync: manifest unavailable ({}) — keeping synced ASR model / SAPI fallback",
                      reply->errorString().toStdString());
            busy = false;
            return;
        }
        handleManifest(reply->readAll());
    });
}

void AsrModelSync::handleManifest(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject manifest = document.isObject() ? document.object() : QJsonObject();
    const QString archive = manifest.value(QLatin1String("archive")).toString();
    const QString sha256 = manifest.value(QLatin1String("sha256")).toString().toLower();
    const qint64 bytes = asrManifestBytes(manifest.value(QLatin1String("bytes")));
    if (sha256.isEmpty()) {
        logFormat(LogLevel::Warn, "AsrModelSync: manifest parse failed or empty");
        busy = false;
        return;
    }
    if (readSyncedSha256() == sha256 && isValidModelDir(hostedModelPath())) {
        logFormat(LogLevel::Info, "AsrModelSync: hosted ASR model up to date");
        busy = false;
        emit modelReady(hostedModelPath());
        return;
    }
    QString folder = manifest.value(QLatin1String("unpackDir")).toString().trimmed();
    if (!asrIsUsableFolderName(folder) || folder.contains(QLatin1String("..")))
        folder = QString::fromLatin1(kAsrDefaultModelDirName);

    const QJsonArray fileArray = manifest.value(QLatin1String("files")).toArray();
    if (!fileArray.isEmpty()) {
        files.clear();
        for (const QJsonValue& element : fileArray) {
            const QJsonObject object = element.toObject();
            ModelFileEntry entry{object.value(QLatin1String("name")).toString(),
                                 object.value(QLatin1String("sha256")).toString().toLower(),
                                 asrManifestBytes(object.value(QLatin1String("bytes")))};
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
        stagingDir = hostedDir() + QLatin1String("/.tmp-files-") + asrNowMs();
        QDir(stagingDir).removeRecursively();
        QDir().mkpath(stagingDir);
        nextFileIndex = 0;
        logFormat(LogLevel::Info,
                  "AsrModelSync: fetching ASR model UNPACKED ({} files, ~{} bytes) — no extraction (cross-platform path)",
                  files.size(), bytes);
        fetchNextFile();
        return;
    }
    if (!archive.isEmpty()) {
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
    // The archive install comes later; until then the model already on disk is kept.
    logFormat(LogLevel::Info, "AsrModelSync: archive models are not installed by this build — keeping prior model");
    busy = false;
}

void AsrModelSync::failFiles(const QString& reason)
{
    QDir(stagingDir).removeRecursively();
    busy = false;
    emit error(reason);
}

void AsrModelSync::fetchNextFile()
{
    if (nextFileIndex >= files.size()) {
        commitFiles();
        return;
    }
    const ModelFileEntry entry = files.at(nextFileIndex);
    const QUrl url(backendBaseUrl() + QLatin1String("/models/asr/") + asrEncodedSegments(modelDirName)
                   + QLatin1Char('/') + asrEncodedSegments(entry.name));
    QNetworkRequest request(url);
    request.setTransferTimeout(0);
    QNetworkReply* reply = network->get(request);

    const qint64 ceiling = entry.bytes >= 1 ? std::min<qint64>(qint64(double(entry.bytes) * 1.25), kFileCeilingBytes)
                                            : kFileCeilingBytes;
    const QString destination = stagingDir + QLatin1Char('/') + entry.name;
    QDir().mkpath(QFileInfo(destination).absolutePath());
    auto* file = new QSaveFile(destination, reply);
    if (!file->open(QIODevice::WriteOnly)) {
        reply->abort();
        reply->deleteLater();
        failFiles(QStringLiteral("cannot open model file: %1").arg(entry.name));
        return;
    }
    auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->setInterval(fileIdleTimeoutMs);
    connect(idle, &QTimer::timeout, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
    const auto drain = [reply, file, hash] {
        const QByteArray data = reply->readAll();
        if (data.isEmpty())
            return;
        file->write(data);
        hash->addData(data);
    };
    connect(reply, &QNetworkReply::readyRead, this, drain);
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, idle, ceiling](qint64 received, qint64) {
        idle->start();
        if (received > ceiling && reply->isRunning())
            reply->abort();
    });
    idle->start();
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, hash, drain, entry] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError)
            drain();
        const QString digest = QString::fromLatin1(hash->result().toHex()).toLower();
        if (reply->error() != QNetworkReply::NoError) {
            logFormat(LogLevel::Info, "AsrModelSync: file fetch failed ({}: {}) — keeping prior model",
                      entry.name.toStdString(), reply->errorString().toStdString());
            file->cancelWriting();
            QDir(stagingDir).removeRecursively();
            busy = false;
            return;
        }
        if (digest.compare(entry.sha256, Qt::CaseInsensitive) != 0) {
            logFormat(LogLevel::Warn, "AsrModelSync: file sha256 mismatch ({}) — rejected", entry.name.toStdString());
            file->cancelWriting();
            failFiles(QStringLiteral("model file sha256 mismatch: %1").arg(entry.name));
            return;
        }
        if (!file->commit()) {
            failFiles(QStringLiteral("cannot write model file: %1").arg(entry.name));
            return;
        }
        ++nextFileIndex;
        fetchNextFile();
    });
}

void AsrModelSync::commitFiles()
{
    if (!isValidModelDir(stagingDir)) {
        failFiles(QStringLiteral("downloaded model missing tokens.txt / encoder onnx"));
        return;
    }
    qint64 total = 0;
    QDirIterator sizes(stagingDir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (sizes.hasNext()) {
        sizes.next();
        total += sizes.fileInfo().size();
    }
    if (total < kMinModelBytes) {
        failFiles(QStringLiteral("downloaded model too small (%1 < %2 bytes)").arg(total).arg(kMinModelBytes));
        return;
    }
    QDir hosted(hostedDir());
    const QString backupName = modelDirName + QLatin1String(".old-") + asrNowMs();
    const bool hadModel = QFileInfo::exists(hosted.filePath(modelDirName));
    if (hadModel && !hosted.rename(modelDirName, backupName)) {
        failFiles(QStringLiteral("cannot replace existing model dir"));
        return;
    }
    if (!hosted.rename(QFileInfo(stagingDir).fileName(), modelDirName)) {
        if (hadModel)
            hosted.rename(backupName, modelDirName);
        failFiles(QStringLiteral("atomic rename into target failed"));
        return;
    }
    if (hadModel)
        QDir(hosted.filePath(backupName)).removeRecursively();
    writeSyncedDir(modelDirName);
    writeSyncedSha256(manifestSha256);
    // Earlier model folders and stale backups go; staging folders and markers stay.
    const QStringList folders = hosted.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& folder : folders) {
        if (folder != modelDirName && !folder.startsWith(QLatin1Char('.')))
            QDir(hosted.filePath(folder)).removeRecursively();
    }
    logFormat(LogLevel::Info, "AsrModelSync: ASR model installed UNPACKED at {}", hostedModelPath().toStdString());
    busy = false;
    emit modelReady(hostedModelPath());
}

void AsrModelSync::onAboutToQuit()
{
    if (cancelFlag)
        cancelFlag->store(true);
    if (installThread) {
        installThread->wait();
        installThread = nullptr;
    }
}

} // namespace veltrane
