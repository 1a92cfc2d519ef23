/*
 * Finds voice clips on disk and fetches missing languages as single-file packs. Manager works
 * through a queue one language at a time: the index gives a digest and an address, the pack is
 * downloaded on its own files thread, and a pool task verifies and unpacks it. A marker file
 * holding the digest is written after the clips, and it serves both as proof of coverage and as
 * the version compared with the index. Every outcome passes through finishCurrent, which starts
 * the next language. The request set and coverage cache are shared by the whole process and are
 * not touched by the pool task.
 */
#include "voice/VoicePacks.h"

#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "services/ReplyBodyCap.h"
#include "services/SaveFileCommit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

namespace veltrane::voicepacks {
namespace {

// A language stays here even after its pack failed, so it is tried once per run of the program.
QSet<QString>& requestedLanguages()
{
    static QSet<QString> requested;
    return requested;
}

// Holds negative answers too. ensurePack drops an entry and onInstalled sets it to true; otherwise
// the first answer stands.
QHash<QString, bool>& coverageCache()
{
    static QHash<QString, bool> cache;
    return cache;
}

// Clips lie beside the executable, or in the Resources folder next to its own folder, as in a
// macOS bundle.
QStringList installClipFolders()
{
    const QString app = QCoreApplication::applicationDirPath();
    return {app + QStringLiteral("/audio/voice/frag"), app + QStringLiteral("/../Resources/audio/voice/frag")};
}

// A single matching clip, such as de_x.mp3 for "de", counts as the language being shipped.
bool installFoldersHold(const QString& lang)
{
    const QStringList filter{lang + QStringLiteral("_*.mp3")};
    for (const QString& folder : installClipFolders()) {
        if (!QDir(folder).entryList(filter, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

QString downloadPath(const QString& lang)
{
    return fragRoot() + QStringLiteral("/.download-") + lang + QStringLiteral(".svpk");
}

QNetworkRequest packRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("VeltraneDorizar/%1").arg(QCoreApplication::applicationVersion()));
    return request;
}

// Hashes the file as a stream, so a large pack is not loaded into memory. A read failure gives an
// empty string, which can't equal the 64-character digest and so ends as a mismatch.
QString fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// An empty `why` is what marks success; `clips` stays -1 when the unpacking was not reached.
struct PackInstall {
    int clips = -1;
    QString packLang;
    QString why;
};

// Off the GUI thread: verify the download, unpack it, mark it installed, drop the file.
PackInstall installDownloadedPack(const QString& lang, const QString& file, const QString& expectedSha256,
                                  const QString& dest, const QString& marker)
{
    PackInstall result;
    if (fileSha256(file).compare(expectedSha256, Qt::CaseInsensitive) != 0) {
        result.why = QStringLiteral("checksum mismatch");
    } else {
        result.clips = unpackPack(file, dest, &result.packLang, &result.why, lang);
        if (result.clips < 1 && result.why.isEmpty())
            result.why = QStringLiteral("empty pack");
        // Written last and only on success, since the marker's mere existence makes
        // isLanguageCovered answer true. It keeps the index's exact spelling of the digest, which
        // onIndexReply compares as is.
        if (result.why.isEmpty()) {
            QSaveFile out(marker);
            if (out.open(QIODevice::WriteOnly)) {
                out.write(expectedSha256.toLatin1());
                commitSaveFile(out, "installDownloadedPack");
            }
        }
    }
    // The download goes in either case, so a failed pack leaves no large file behind.
    QFile::remove(file);
    return result;
}

} // namespace

const QStringList& packLanguages()
{
    static const QStringList languages{QStringLiteral("zh"), QStringLiteral("ko"), QStringLiteral("es"),
                                       QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("ja"),
                                       QStringLiteral("pt"), QStringLiteral("it"), QStringLiteral("ar")};
    return languages;
}

QString fragRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/voice/frag");
}

QString packMarkerPath(const QString& lang)
{
    return fragRoot() + QStringLiteral("/.pack-") + lang;
}

// The whole name must match, and neither a slash nor a further dot is allowed, so a clip can't
// land outside its folder. For "de", "de_go-1.mp3" passes, while "fr_go.mp3" and "de_../x.mp3" do
// not.
bool isPackClipName(const QString& lang, const QString& name)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z]{2}_[A-Za-z0-9_\\-]+\\.mp3")));
    return name.startsWith(lang + QLatin1Char('_')) && pattern.match(name).hasMatch();
}

// The caller's folder wins over a downloaded clip. When neither file exists the path in `dir` is
// returned, so a result does not prove that the clip is there.
QString clipPath(const QString& dir, const QString& name)
{
    const QString file = name + QStringLiteral(".mp3");
    const QString local = dir + QLatin1Char('/') + file;
    if (QFileInfo::exists(local))
        return local;
    const QString installed = fragRoot() + QLatin1Char('/') + file;
    return QFileInfo::exists(installed) ? installed : local;
}

// A language for which no pack is listed counts as covered, as there is nothing to fetch for it.
bool isLanguageCovered(const QString& lang)
{
    if (!packLanguages().contains(lang))
        return true;
    if (const auto it = coverageCache().constFind(lang); it != coverageCache().constEnd())
        return it.value();
    const bool covered = installFoldersHold(lang) || QFileInfo::exists(packMarkerPath(lang));
    coverageCache().insert(lang, covered);
    return covered;
}

// A pack is a magic line, one line of JSON header, then the clips' bytes back to back in the
// header's order. Returns the number of clips, or -1 with the reason. Clips placed before a
// failure stay on disk, but the caller then writes no marker.
int unpackPack(const QString& packPath, const QString& destDir, QString* langOut, QString* why,
               const QString& expectedLang)
{
    const auto failed = [why](const QString& text) {
        if (why)
            *why = text;
        return -1;
    };
    QFile pack(packPath);
    if (!pack.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("cannot open the pack"));
    // The length limit keeps a file without line breaks from being read in whole.
    if (pack.readLine(16) != QByteArray(kPackMagicLine))
        return failed(QStringLiteral("not a voice pack"));
    // A header cut off by the limit no longer parses, gives an empty object and is refused by the
    // language test.
    const QJsonObject header = QJsonDocument::fromJson(pack.readLine(kMaxHeaderBytes)).object();
    const QString lang = header.value(QStringLiteral("lang")).toString();
    if (!packLanguages().contains(lang))
        return failed(QStringLiteral("unknown pack language"));
    // A pack of another language never writes a clip.
    if (!expectedLang.isEmpty() && lang != expectedLang)
        return failed(QStringLiteral("pack is for %1").arg(lang));
    const QJsonArray files = header.value(QStringLiteral("files")).toArray();
    if (files.isEmpty())
        return failed(QStringLiteral("empty pack"));
    if (langOut)
        *langOut = lang;
    QDir().mkpath(destDir);
    int written = 0;
    for (const QJsonValue& value : files) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QStringLiteral("name")).toString();
        const QJsonValue sizeValue = entry.value(QStringLiteral("size"));
        // A missing or non-numeric size becomes -1 and is refused below.
        const qint64 size = sizeValue.isDouble() ? qint64(sizeValue.toDouble()) : -1;
        // The size is checked before the read, because it decides how much memory the read may
        // take.
        if (!isPackClipName(lang, name) || size < 0 || size > kMaxClipBytes)
            return failed(QStringLiteral("bad entry %1").arg(name.left(80)));
        const QByteArray bytes = pack.read(size);
        // A short read means the pack ended early; going on would save a damaged clip.
        if (bytes.size() != size)
            return failed(QStringLiteral("truncated at %1").arg(name));
        const QString target = destDir + QLatin1Char('/') + name;
        // The clip is written under a temporary name, so clipPath does not find a half-written one
        // under its real name.
        QFile part(target + QStringLiteral(".part"));
        if (!part.open(QIODevice::WriteOnly) || part.write(bytes) != size) {
            part.remove();
            return failed(QStringLiteral("cannot write %1").arg(name));
        }
        part.close();
        // QFile::rename refuses to overwrite, so the clip of an older pack has to go first.
        QFile::remove(target);
        if (!part.rename(target)) {
            part.remove();
            return failed(QStringLiteral("cannot place %1").arg(name));
        }
        ++written;
    }
    // The listed sizes must use up the file exactly: clips of 100 and 50 bytes need 150 bytes
    // after the header, no more.
    if (!pack.atEnd())
        return failed(QStringLiteral("trailing bytes after the last clip"));
    return written;
}

// Clears the shared records only; a Manager's queue and current download are left as they are.
void resetForTesting()
{
    requestedLanguages().clear();
    coverageCache().clear();
}

// -- the manager --

Manager& Manager::instance()
{
    // Parented to the application object, so the first call has to come after that object was
    // created.
    static Manager* manager = new Manager(QCoreApplication::instance());
    return *manager;
}

Manager::Manager(QObject* parent) : QObject(parent), network_(new CappedNetworkAccessManager(this)) {}

// An installed pack does not stop the request: its marker is compared with the index later, which
// is how a newer pack gets fetched. Only clips shipped with the program end it here.
void Manager::ensurePack(const QString& lang)
{
    if (!packLanguages().contains(lang) || requestedLanguages().contains(lang))
        return;
    requestedLanguages().insert(lang);
    coverageCache().remove(lang);
    if (installFoldersHold(lang))
        return;
    queue_.append(lang);
    // While a language is in progress the new one only waits; finishCurrent picks it up.
    if (current_.isEmpty())
        startNext();
}

void Manager::startNext()
{
    if (queue_.isEmpty())
        return;
    current_ = queue_.takeFirst();
    const QUrl url = backendUrl(backendBaseUrl(), QLatin1String(kPacksIndexPath));
    QNetworkRequest request = packRequest(url);
    request.setTransferTimeout(kIndexTimeoutMs);
    QNetworkReply* reply = network_->get(request);
    // Copied because current_ changes as soon as this language is finished.
    const QString lang = current_;
    capReplyBody(reply, kMaxIndexBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, lang] { onIndexReply(reply, lang); });
}

void Manager::onIndexReply(QNetworkReply* reply, const QString& lang)
{
    reply->deleteLater();
    QString problem;
    const QByteArray body = cappedReplyBody(reply, &problem);
    if (!problem.isEmpty()) {
        fail(lang, problem);
        return;
    }
    // Missing or mistyped levels turn into empty objects, so a broken index and an unlisted
    // language both end at the test below.
    const QJsonObject entry = QJsonDocument::fromJson(body)
                                  .object()
                                  .value(QStringLiteral("packs"))
                                  .toObject()
                                  .value(lang)
                                  .toObject();
    const QString sha256 = entry.value(QStringLiteral("sha256")).toString();
    const QString url = entry.value(QStringLiteral("url")).toString();
    // A SHA-256 written in hex has 64 characters.
    if (sha256.size() != 64 || url.isEmpty()) {
        fail(lang, QStringLiteral("no pack published"));
        return;
    }
    QFile marker(packMarkerPath(lang));
    // The pack on disk is already the published one, so the turn ends without packReady or
    // packFailed.
    if (marker.open(QIODevice::ReadOnly) && QString::fromLatin1(marker.readAll()).trimmed() == sha256) {
        logFormat(LogLevel::Info, "voice pack {} is current", lang.toStdString());
        finishCurrent();
        return;
    }
    expectedSha256_ = sha256;
    download(lang, url);
}

void Manager::download(const QString& lang, const QString& url)
{
    // A path goes under the backend's own address; only a whole http(s) address goes elsewhere.
    const QUrl absolute = url.startsWith(QLatin1String("http")) ? QUrl(url, QUrl::StrictMode)
                                                                 : backendUrl(backendBaseUrl(), url);
    const QString scheme = absolute.scheme();
    // The prefix test above accepts anything that begins with "http", so the parsed scheme is
    // checked again here.
    if (!absolute.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fail(lang, QStringLiteral("bad pack address"));
        return;
    }
    logFormat(LogLevel::Info, "voice pack {}: downloading {}", lang.toStdString(), absolute.toString().toStdString());
    ModelArchiveFetchSpec spec;
    spec.request = packRequest(absolute);
    // Redirects are followed, but not from https down to http.
    spec.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    spec.destination = downloadPath(lang);
    spec.sha256 = expectedSha256_;
    spec.ceilingBytes = packCeilingBytes_;
    // No overall limit: a pack may take long on a slow line, but it must keep arriving.
    spec.idleTimeoutMs = packIdleTimeoutMs_;
    // Made on the pack files' thread, ahead of the fetch queued there after it.
    QMetaObject::invokeMethod(
        files_.context(), [folder = fragRoot()] { QDir().mkpath(folder); }, Qt::QueuedConnection);
    fetchModelArchive(files_.context(), std::move(spec), this,
                      [this, lang](const ModelArchiveFetched& fetched) { onDownloaded(lang, fetched); });
}

// Every result except a landed file ends in fail, which also moves the queue on.
void Manager::onDownloaded(const QString& lang, const ModelArchiveFetched& fetched)
{
    using Result = ModelArchiveFetched::Result;
    switch (fetched.result) {
    case Result::Landed:
        break;
    case Result::NotOpened:
        logFormat(LogLevel::Warn, "voice pack {}: cannot write {}", lang.toStdString(),
                  downloadPath(lang).toStdString());
        // A file that could not be opened gets its path logged and then the same failure text as a
        // broken write.
        [[fallthrough]];
    case Result::NotWritten:
        fail(lang, QStringLiteral("cannot write the download"));
        return;
    case Result::OverCeiling:
        fail(lang, QStringLiteral("pack larger than %1 bytes").arg(packCeilingBytes_));
        return;
    case Result::IdleTimedOut:
        // Whole seconds: a limit of 1500 ms would be reported as 1 s.
        fail(lang, QStringLiteral("no data for %1 s").arg(packIdleTimeoutMs_ / 1000));
        return;
    case Result::NetworkFailed:
        fail(lang, fetched.errorString);
        return;
    case Result::DigestMismatch:
        fail(lang, QStringLiteral("checksum mismatch"));
        return;
    }
    // The task gets copies of its paths and digest, so it needs none of the manager's members
    // while it runs.
    runOnPool(
        this,
        [lang, path = fetched.path, sha = expectedSha256_, dest = fragRoot(), marker = packMarkerPath(lang)] {
            return installDownloadedPack(lang, path, sha, dest, marker);
        },
        [this, lang](PackInstall result) { onInstalled(lang, result.clips, result.why); });
}

void Manager::onInstalled(const QString& lang, int clips, const QString& why)
{
    if (!why.isEmpty()) {
        fail(lang, why);
        return;
    }
    // Set before packReady, so a slot that asks isLanguageCovered gets the new answer.
    coverageCache().insert(lang, true);
    logFormat(LogLevel::Info, "voice pack {}: {} clips installed", lang.toStdString(), clips);
    emit packReady(lang);
    finishCurrent();
}

void Manager::fail(const QString& lang, const QString& why)
{
    logFormat(LogLevel::Warn, "voice pack {}: {}", lang.toStdString(), why.toStdString());
    // current_ is still set during the signal, so a slot calling ensurePack only queues its
    // language, and the next line starts it.
    emit packFailed(lang, why);
    finishCurrent();
}

// Both members are emptied before startNext, which sets current_ again if another language is
// waiting; left set, current_ would make ensurePack queue languages that nothing starts.
void Manager::finishCurrent()
{
    current_.clear();
    expectedSha256_.clear();
    startNext();
}

} // namespace veltrane::voicepacks
