#include "services/UpdateChecker.h"

#include "services/SettingsBehind.h"
#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"
#include "services/SaveFileCommit.h"
#include "services/UpdateSignature.h"
#include "services/UpdateTemp.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>

#include <utility>

namespace veltrane {

namespace {

constexpr int kManifestTimeoutMs = 15000;
// Stall guard only: Qt restarts this timer whenever bytes arrive.
constexpr int kDownloadStallTimeoutMs = 30000;
// What of the installer may wait for the disk: a disk slower than the line holds the line
// back, not the body in memory.
constexpr qint64 kQueuedWriteBytes = 4 * kStreamedReadBufferBytes;

constexpr char kUserAgentTemplate[] = "VeltraneDorizar/%1";
constexpr char kMalformedManifestText[] = "Malformed update manifest.";
constexpr char kMissingVersionText[] = "Update manifest missing version.";
constexpr char kNoUrlText[] = "No download URL.";
constexpr char kNoChecksumText[] =
    "This update has no integrity checksum — refusing to install it.\nPlease download it manually from the website.";
constexpr char kNoDownloadFileText[] = "Couldn't create the download file.";
constexpr char kDownloadingText[] = "Downloading update…";
constexpr char kDownloadFailedText[] = "Download failed: %1";
constexpr char kCommitFailedText[] = "couldn't save the file";
constexpr char kVerifyingText[] = "Verifying…";
constexpr char kChecksumMismatchText[] = "Update verification failed (checksum mismatch). Nothing was installed.";
constexpr char kSignatureFailedText[] = "Update signature could not be verified. Nothing was installed.";
constexpr char kStageFailedText[] = "Couldn't stage the app for replacement.";
constexpr char kWriteNewFailedText[] = "Couldn't write the new app binary; kept the current one.";
constexpr char kRestartingText[] = "Restarting…";
constexpr char kLaunchingInstallerText[] = "Launching the installer…";
constexpr char kInstallerFailedText[] = "Couldn't launch the installer.";
constexpr char kNoPreviousBuildText[] = "No previous build is kept on this machine.";
constexpr char kWritePreviousFailedText[] = "Couldn't write the previous build; kept the current one.";

QString updateOldPath(const QString& executablePath)
{
    return executablePath + QStringLiteral(".old");
}

QString updatePrevPath(const QString& executablePath)
{
    return executablePath + QStringLiteral(".prev");
}

QString updateText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// What the trader reads: the window showing it translates the template.
TraderText told(const char* utf8, std::vector<TraderText> values = {})
{
    return TraderText::phrased(utf8, std::move(values));
}

int32_t versionPiece(const QStringList& pieces, qsizetype index)
{
    if (index >= pieces.size())
        return 0;
    bool ok = false;
    const int value = pieces[index].toInt(&ok, 10);
    return ok ? value : 0;
}

QString manifestString(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

QNetworkRequest updateRequest(const QUrl& url, const QString& currentVersion)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, updateText(kUserAgentTemplate).arg(currentVersion));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

// Lower-case hex of the file's SHA-256, empty when the file cannot be read.
QString fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// A copy of an executable must stay executable; QSaveFile and QFile::copy on a download
// give it the download's plain permissions.
bool copyExecutable(const QString& from, const QString& to, QFileDevice::Permissions permissions)
{
    if (!QFile::copy(from, to))
        return false;
    if (QFile::setPermissions(to, permissions))
        return true;
    QFile::remove(to);
    return false;
}

QFileDevice::Permissions executablePermissions(const QString& path)
{
    const QFileDevice::Permissions existing = QFile::permissions(path);
    return existing | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
}

// Stages `exe` aside as exe.old and copies `replacement` in; on a failed copy the staged
// build goes back. Returns the error text, empty on success.
TraderText swapExecutable(const QString& exe, const QString& replacement, const char* writeFailedText)
{
    const QFileDevice::Permissions permissions = executablePermissions(exe);
    const QString old = updateOldPath(exe);
    QFile::remove(old);
    if (!QFile::rename(exe, old))
        return told(kStageFailedText);
    if (!copyExecutable(replacement, exe, permissions)) {
        QFile::remove(exe);
        QFile::rename(old, exe);
        return told(writeFailedText);
    }
    return {};
}

// The portable build goes in place of the running one; the download is removed either way.
TraderText installPortable(const QString& exe, const QString& downloadedPath)
{
    const TraderText error = swapExecutable(exe, downloadedPath, kWriteNewFailedText);
    QFile::remove(downloadedPath);
    return error;
}

TraderText prepareInstaller(const QString& downloadedPath)
{
    QFile::setPermissions(downloadedPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return {};
}

void observeStep(const UpdateChecker::FileStepObserver& observe, const char* step)
{
    if (observe)
        observe(step);
}

} // namespace

template <typename Work, typename Deliver>
void UpdateChecker::onFileThread(Work work, Deliver deliver)
{
    fileThread_.start([this, work = std::move(work), deliver = std::move(deliver)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            this, [deliver = std::move(deliver), result = std::move(result)]() mutable { deliver(std::move(result)); },
            Qt::QueuedConnection);
    });
}

ParsedVersion parseVersion(const QString& input)
{
    QString rest = input.trimmed();
    if (rest.startsWith(QLatin1Char('v')) || rest.startsWith(QLatin1Char('V')))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return {};
    rest = rest.section(QLatin1Char('+'), 0, 0);
    ParsedVersion parsed;
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        parsed.preRelease = rest.mid(dash + 1);
        rest.truncate(dash);
    }
    const QStringList pieces = rest.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    parsed.major = versionPiece(pieces, 0);
    parsed.minor = versionPiece(pieces, 1);
    parsed.patch = versionPiece(pieces, 2);
    return parsed;
}

int compareVersions(const ParsedVersion& a, const ParsedVersion& b)
{
    for (const auto& [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.preRelease.isEmpty() || b.preRelease.isEmpty())
        return int(a.preRelease.isEmpty()) - int(b.preRelease.isEmpty());
    return QString::compare(a.preRelease, b.preRelease, Qt::CaseSensitive);
}

UpdateInfo updateInfoFromManifest(const QJsonObject& manifest)
{
    QJsonObject source = manifest;
    const QJsonValue platform =
        manifest.value(QLatin1String("platforms")).toObject().value(QLatin1String(kUpdatePlatformKey));
    if (platform.isObject() && !platform.toObject().isEmpty())
        source = platform.toObject();
    UpdateInfo info;
    info.version = manifestString(source, "version");
    info.url = manifestString(source, "url");
    info.sha256 = manifestString(source, "sha256");
    info.signature = manifestString(source, "signature");
    info.notes = manifestString(manifest, "notes");
    info.mandatory = manifest.value(QLatin1String("mandatory")).toBool(false);
    const QJsonValue kind = manifest.value(QLatin1String("kind"));
    if (kind.isString())
        info.kind = kind.toString();
    return info;
}

QUrl updateManifestUrl()
{
    QString site = qEnvironmentVariable(kUpdateSiteEnvVar).trimmed();
    if (site.isEmpty())
        site = QString::fromLatin1(kBuiltInSiteAddress);
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return QUrl(site + QLatin1String(kUpdateManifestPath));
}

bool selfUpdateDisabled()
{
    if (!qEnvironmentVariableIsSet(kNoSelfUpdateEnvVar))
        return false;
    return qEnvironmentVariable(kNoSelfUpdateEnvVar).trimmed() != QLatin1String("0");
}

UpdateChecker::UpdateChecker(const QString& currentVersion, QObject* parent)
    : QObject(parent),
      currentVersion_(currentVersion),
      network_(new CappedNetworkAccessManager(this)),
      manifestUrl_(updateManifestUrl()),
      publicKey_(builtInUpdatePublicKey())
{
    qRegisterMetaType<UpdateInfo>();
    fileThread_.setMaxThreadCount(1);
}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::checkForUpdates(bool silent)
{
    if (checking_)
        return;
    checking_ = true;
    QNetworkRequest request = updateRequest(manifestUrl_, currentVersion_);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(kManifestTimeoutMs);
    QNetworkReply* reply = network_->get(request);
    capReplyBody(reply, kAnswerReplyCap);
    connect(reply, &QNetworkReply::finished, this, [this, reply, silent] { onManifestFinished(reply, silent); });
}

void UpdateChecker::onManifestFinished(QNetworkReply* reply, bool silent)
{
    reply->deleteLater();
    checking_ = false;
    QString error;
    const QByteArray body = cappedReplyBody(reply, &error);
    if (!error.isEmpty()) {
        logFormat(LogLevel::Warn, "update check failed: {}", error.toStdString());
        if (!silent)
            emit checkFailed(TraderText::shownAsIs(error));
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        const QString reason = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                            : QStringLiteral("not a JSON object");
        logFormat(LogLevel::Warn, "update manifest parse error: {}", reason.toStdString());
        if (!silent)
            emit checkFailed(told(kMalformedManifestText));
        return;
    }
    const UpdateInfo info = updateInfoFromManifest(document.object());
    if (info.version.isEmpty()) {
        if (!silent)
            emit checkFailed(told(kMissingVersionText));
        return;
    }
    if (compareVersions(parseVersion(info.version), parseVersion(currentVersion_)) > 0) {
        logFormat(LogLevel::Info, "update available: {} (current {})", info.version.toStdString(),
                  currentVersion_.toStdString());
        emit updateAvailable(info);
        return;
    }
    logFormat(LogLevel::Info, "up to date: {} (latest {})", currentVersion_.toStdString(), info.version.toStdString());
    if (!silent)
        emit upToDate(currentVersion_);
}

void UpdateChecker::downloadAndApply(const UpdateInfo& info)
{
    if (downloading_)
        return;
    if (info.url.isEmpty()) {
        emit applyFailed(told(kNoUrlText));
        return;
    }
    if (info.sha256.trimmed().isEmpty()) {
        emit applyFailed(told(kNoChecksumText));
        return;
    }
    // Empty when the version could steer the path out of the folder, or there is no private folder.
    const QString path = updateInstallerPath(info.version);
    if (path.isEmpty()) {
        emit applyFailed(told(kNoDownloadFileText));
        return;
    }
    downloading_ = true;
    emit updateStatus(told(kDownloadingText));
    auto file = std::make_shared<QSaveFile>(path);
    download_ = file;
    onFileThread(
        [file, path, observe = fileStepObserver_] {
            sweepUpdateTemp();
            QFile::remove(path);
            observeStep(observe, "open");
            return file->open(QIODevice::WriteOnly);
        },
        [this, info, path](bool opened) { onFileOpened(opened, info, path); });
}

void UpdateChecker::onFileOpened(bool opened, const UpdateInfo& info, const QString& path)
{
    if (!opened) {
        download_.reset();
        endDownload(told(kNoDownloadFileText));
        return;
    }
    QNetworkRequest request = updateRequest(QUrl(info.url), currentVersion_);
    request.setTransferTimeout(kDownloadStallTimeoutMs);
    QNetworkReply* reply = network_->get(request);
    capReplyBody(reply, kInstallerReplyCap, kStreamedReadBufferBytes);
    connect(reply, &QNetworkReply::downloadProgress, this, &UpdateChecker::downloadProgress);
    downloadReply_ = reply;
    writesQueued_ = 0;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readDownload(*reply); });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, info, path] { onDownloadFinished(reply, info, path); });
}

void UpdateChecker::readDownload(QNetworkReply& reply)
{
    if (writesQueued_ < kQueuedWriteBytes)
        writeChunk(readCappedReply(reply));
}

void UpdateChecker::writeChunk(const QByteArray& chunk)
{
    if (!download_ || chunk.isEmpty())
        return;
    writesQueued_ += chunk.size();
    // A failed write leaves the file in error, so its commit fails.
    onFileThread(
        [file = download_, chunk, observe = fileStepObserver_] {
            observeStep(observe, "write");
            file->write(chunk);
            return chunk.size();
        },
        [this](qsizetype written) {
            writesQueued_ -= written;
            if (downloadReply_ && downloadReply_->isOpen())
                readDownload(*downloadReply_);
        });
}

void UpdateChecker::failDownload(const QString& path, const QString& reason)
{
    const TraderText failure = told(kDownloadFailedText, {TraderText::shownAsIs(reason)});
    onFileThread(
        [file = std::exchange(download_, nullptr), path] {
            if (file)
                file->cancelWriting();
            return QFile::remove(path);
        },
        [this, failure](bool) { endDownload(failure); });
}

void UpdateChecker::endDownload(const TraderText& failure)
{
    downloading_ = false;
    if (!failure.isEmpty())
        emit applyFailed(failure);
}

void UpdateChecker::onDownloadFinished(QNetworkReply* reply, const UpdateInfo& info, const QString& path)
{
    reply->deleteLater();
    downloadReply_ = nullptr;
    if (replyTooLarge(*reply) || reply->error() != QNetworkReply::NoError) {
        failDownload(path, replyErrorText(*reply));
        return;
    }
    // The rest, past a full write queue: no more than the reply's read buffer.
    writeChunk(readCappedReply(*reply));
    emit updateStatus(told(kVerifyingText));
    onFileThread(
        [file = std::exchange(download_, nullptr), info, path, key = publicKey_, observe = fileStepObserver_] {
            return verifyDownload(*file, info, path, key, observe);
        },
        [this, info, path](Verdict verdict) { onDownloadVerified(verdict, info, path); });
}

UpdateChecker::Verdict UpdateChecker::verifyDownload(QSaveFile& file, const UpdateInfo& info, const QString& path,
                                                     const QByteArray& publicKey, const FileStepObserver& observe)
{
    observeStep(observe, "commit");
    if (!commitSaveFile(file, "UpdateChecker::verifyDownload")) {
        QFile::remove(path);
        return Verdict::NotSaved;
    }
    observeStep(observe, "hash");
    const QString digest = fileSha256(path);
    if (digest.isEmpty() || digest.compare(info.sha256.trimmed(), Qt::CaseInsensitive) != 0) {
        QFile::remove(path);
        return Verdict::ChecksumMismatch;
    }
    if (!verifyUpdateSignature(updateSignedMessage(info.version, info.kind, digest), info.signature, publicKey)) {
        QFile::remove(path);
        return Verdict::SignatureFailed;
    }
    return Verdict::Verified;
}

void UpdateChecker::onDownloadVerified(Verdict verdict, const UpdateInfo& info, const QString& path)
{
    switch (verdict) {
    case Verdict::Verified:
        applyUpdate(this, info, path);
        return;
    case Verdict::NotSaved:
        endDownload(told(kDownloadFailedText, {told(kCommitFailedText)}));
        return;
    case Verdict::ChecksumMismatch:
        logFormat(LogLevel::Warn, "update {}: checksum mismatch", info.version.toStdString());
        endDownload(told(kChecksumMismatchText));
        return;
    case Verdict::SignatureFailed:
        logFormat(LogLevel::Warn, "update {}: signature not verified", info.version.toStdString());
        endDownload(told(kSignatureFailedText));
        return;
    }
}

void applyUpdate(UpdateChecker* checker, const UpdateInfo& info, const QString& downloadedPath)
{
    emit checker->aboutToApplyUpdate();
    SettingsBatch settings;
    settings.setValue(QLatin1String(kUpdatePendingNotesKey), info.notes);
    settings.setValue(QLatin1String(kUpdatePendingNotesVersionKey), info.version);
    const bool portable = info.kind == QLatin1String(kPortableKind);
    if (portable)
        settings.setValue(QLatin1String(kUpdatePrevVersionKey), checker->currentVersion_);
    checker->onFileThread(
        [portable, exe = checker->executablePath(), downloadedPath, observe = checker->fileStepObserver_] {
            observeStep(observe, "install");
            return portable ? installPortable(exe, downloadedPath) : prepareInstaller(downloadedPath);
        },
        [checker, info, downloadedPath](const TraderText& error) {
            checker->onUpdateInstalled(info, downloadedPath, error);
        });
}

void UpdateChecker::onUpdateInstalled(const UpdateInfo& info, const QString& downloadedPath, const TraderText& error)
{
    endDownload(error);
    if (!error.isEmpty())
        return;
    if (info.kind == QLatin1String(kPortableKind)) {
        emit updateStatus(told(kRestartingText));
        const QString exe = executablePath();
        // The new build reads what this one stored, so it is on disk first; the window goes next.
        waitForSettingsBehind();
        startProgram(exe, {QString::fromLatin1(kRelaunchArgument)});
        quitApplication();
        return;
    }
    emit updateStatus(told(kLaunchingInstallerText));
    waitForSettingsBehind();
    if (!startProgram(downloadedPath, {})) {
        emit applyFailed(told(kInstallerFailedText));
        return;
    }
    quitApplication();
}

void UpdateChecker::rollbackToPrevious(std::function<void(const TraderText& error)> failed)
{
    const QString exe = executablePath();
    if (!rollbackAvailableFor(exe)) {
        failed(told(kNoPreviousBuildText));
        return;
    }
    emit aboutToApplyUpdate();
    // The copy of a whole executable runs on the file thread, never on the window's.
    onFileThread(
        [exe, observe = fileStepObserver_] {
            observeStep(observe, "rollback");
            const TraderText error = swapExecutable(exe, updatePrevPath(exe), kWritePreviousFailedText);
            if (error.isEmpty())
                QFile::remove(updatePrevPath(exe));
            return error;
        },
        [this, exe, failed = std::move(failed)](const TraderText& error) {
            if (!error.isEmpty()) {
                failed(error);
                return;
            }
            writeSettingBehind(QLatin1String(kUpdatePrevVersionKey), currentVersion_);
            logFormat(LogLevel::Info, "update: rolled back from {}", currentVersion_.toStdString());
            waitForSettingsBehind();
            startProgram(exe, {QString::fromLatin1(kRelaunchArgument)});
            quitApplication();
        });
}

bool UpdateChecker::startProgram(const QString& program, const QStringList& arguments)
{
    if (startProcess_)
        return startProcess_(program, arguments);
    return QProcess::startDetached(program, arguments);
}

void UpdateChecker::quitApplication()
{
    if (quit_)
        quit_();
    else
        QCoreApplication::quit();
}

QString UpdateChecker::executablePath() const
{
    return executablePath_.isEmpty() ? QCoreApplication::applicationFilePath() : executablePath_;
}

void UpdateChecker::cleanupAfterUpdate()
{
    cleanupAfterUpdateFor(QCoreApplication::applicationFilePath());
}

bool UpdateChecker::rollbackAvailable()
{
    return rollbackAvailableFor(QCoreApplication::applicationFilePath());
}

QString UpdateChecker::rollbackVersion()
{
    return rollbackVersionFor(QCoreApplication::applicationFilePath());
}

void UpdateChecker::cleanupAfterUpdateFor(const QString& executablePath)
{
    const QString old = updateOldPath(executablePath);
    if (!QFileInfo::exists(old))
        return;
    const QString prev = updatePrevPath(executablePath);
    QFile::remove(prev);
    if (QFile::rename(old, prev))
        return;
    // The version key would otherwise name a build that is no longer kept.
    QFile::remove(old);
    writeSettingBehind(QLatin1String(kUpdatePrevVersionKey), QVariant());
}

bool UpdateChecker::rollbackAvailableFor(const QString& executablePath)
{
    const QFileInfo prev(updatePrevPath(executablePath));
    return prev.isFile() && prev.size() > 0;
}

QString UpdateChecker::rollbackVersionFor(const QString& executablePath)
{
    if (!rollbackAvailableFor(executablePath))
        return {};
    return settingValue(QLatin1String(kUpdatePrevVersionKey)).toString();
}

} // namespace veltrane
