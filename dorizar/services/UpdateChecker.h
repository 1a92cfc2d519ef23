#pragma once

#include "services/TraderText.h"

// Self-update with one kept previous build. The statics serve start-up, before any window
// exists: promoting the build a portable update moved aside, and telling whether a
// rollback is possible.

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

namespace veltrane {

inline constexpr char kUpdatePrevVersionKey[] = "update/prevVersion";
inline constexpr char kUpdatePendingNotesKey[] = "update/pendingNotes";
inline constexpr char kUpdatePendingNotesVersionKey[] = "update/pendingNotesVersion";
inline constexpr char kNoSelfUpdateEnvVar[] = "VELTRANE_NO_SELF_UPDATE";
// Site address that serves the update manifest instead of the built-in one (the local
// stand-in); what it offers still has to carry the publisher's signature.
inline constexpr char kUpdateSiteEnvVar[] = "VELTRANE_UPDATE_URL";
inline constexpr char kUpdateManifestPath[] = "/dorizar/updates/latest.json";
// The member of the manifest's "platforms" object that applies to this build.
inline constexpr char kUpdatePlatformKey[] = "linux64";
inline constexpr char kPortableKind[] = "portable";
// Given to the build started after a swap or a rollback: it waits for this process to
// release the single-instance lock instead of exiting at once as a second instance.
inline constexpr char kRelaunchArgument[] = "--after-update";
inline constexpr int kRelaunchLockWaitMs = 30000;

struct UpdateInfo {
    QString version;
    QString url;
    QString sha256;
    QString notes;
    bool mandatory = false;
    QString kind = QStringLiteral("installer");
    QString signature; // base64 Ed25519 signature of updateSignedMessage
};

struct ParsedVersion {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    QString preRelease;
};

ParsedVersion parseVersion(const QString& text);
// Negative, zero or positive as `a` is older than, equal to or newer than `b`.
int compareVersions(const ParsedVersion& a, const ParsedVersion& b);

// The offer a manifest object describes; the platform member overrides version, url,
// sha256 and signature when it is a non-empty object.
UpdateInfo updateInfoFromManifest(const QJsonObject& manifest);

// VELTRANE_UPDATE_URL (when set and not empty) or the built-in site address, followed by
// the manifest path.
QUrl updateManifestUrl();

// True when VELTRANE_NO_SELF_UPDATE is set and its value, trimmed, is not "0". Callers
// then skip the automatic check; a check the user asks for stays available.
bool selfUpdateDisabled();

class UpdateChecker;
// Installs a downloaded and verified file: the portable swap or the installer.
void applyUpdate(UpdateChecker* checker, const UpdateInfo& info, const QString& downloadedPath);

class UpdateChecker : public QObject {
    Q_OBJECT

public:
    explicit UpdateChecker(const QString& currentVersion, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // Seams for tests and the stand-in: where the manifest lives, whose signature counts,
    // which executable is swapped, and how a program is started and the application ended.
    void setManifestUrl(const QUrl& url) { manifestUrl_ = url; }
    void setTrustedPublicKey(const QByteArray& pem) { publicKey_ = pem; }
    void setExecutablePath(const QString& path) { executablePath_ = path; }
    using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
    void setProcessStarter(ProcessStarter starter) { startProcess_ = std::move(starter); }
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }
    // Told, on the thread that does it, of each file step of a download ("open", "write",
    // "commit", "hash" and "install") and of a rollback ("rollback").
    using FileStepObserver = std::function<void(const char* step)>;
    void setFileStepObserver(FileStepObserver observer) { fileStepObserver_ = std::move(observer); }

    QString currentVersion() const { return currentVersion_; }
    bool isChecking() const { return checking_; }
    bool isDownloading() const { return downloading_; }

    // Puts the kept previous build back (on the file thread) and restarts into it; `failed`
    // gets the reason on the GUI thread when it cannot, the running build left as it was.
    void rollbackToPrevious(std::function<void(const TraderText& error)> failed);

public slots:
    void checkForUpdates(bool silent);
    void downloadAndApply(const veltrane::UpdateInfo& info);

    // Run once at start-up, before any window exists, on the running executable.
    static void cleanupAfterUpdate();
    static bool rollbackAvailable();
    static QString rollbackVersion();

public:
    // The same for a given executable path.
    // When "<exe>.old" exists it replaces "<exe>.prev" (only one generation is kept); when
    // that fails, "<exe>.old" is deleted and "update/prevVersion" removed.
    static void cleanupAfterUpdateFor(const QString& executablePath);
    // "<exe>.prev" is a regular file that is not empty.
    static bool rollbackAvailableFor(const QString& executablePath);
    // "update/prevVersion" when a rollback is available, else empty.
    static QString rollbackVersionFor(const QString& executablePath);

signals:
    void updateAvailable(const veltrane::UpdateInfo& info);
    void upToDate(const QString& currentVersion);
    void checkFailed(const veltrane::TraderText& message);
    void downloadProgress(qint64 received, qint64 total);
    void updateStatus(const veltrane::TraderText& message);
    void applyFailed(const veltrane::TraderText& message);
    void aboutToApplyUpdate();

private:
    friend void applyUpdate(UpdateChecker* checker, const UpdateInfo& info, const QString& downloadedPath);

    void onManifestFinished(QNetworkReply* reply, bool silent);
    enum class Verdict { Verified, NotSaved, ChecksumMismatch, SignatureFailed };

    // `work()` runs on the file thread, after every step asked before it; `deliver(result)`
    // runs later on this object's thread, unless the checker is gone by then.
    template <typename Work, typename Deliver>
    void onFileThread(Work work, Deliver deliver);
    void onFileOpened(bool opened, const UpdateInfo& info, const QString& path);
    // Hands what `reply` holds to the file thread, unless the pieces queued there already
    // fill the write queue: then it stays in the reply, whose full read buffer stops the
    // socket until the disk has caught up.
    void readDownload(QNetworkReply& reply);
    void writeChunk(const QByteArray& chunk);
    void onDownloadFinished(QNetworkReply* reply, const UpdateInfo& info, const QString& path);
    // Commits the download and checks its checksum and signature; a file that fails is removed.
    static Verdict verifyDownload(QSaveFile& file, const UpdateInfo& info, const QString& path,
                                  const QByteArray& publicKey, const FileStepObserver& observe);
    void onDownloadVerified(Verdict verdict, const UpdateInfo& info, const QString& path);
    void onUpdateInstalled(const UpdateInfo& info, const QString& downloadedPath, const TraderText& error);
    void failDownload(const QString& path, const QString& reason);
    void endDownload(const TraderText& failure);
    bool startProgram(const QString& program, const QStringList& arguments);
    void quitApplication();
    QString executablePath() const;

    const QString currentVersion_;
    QNetworkAccessManager* network_ = nullptr;
    QUrl manifestUrl_;
    QByteArray publicKey_;
    QString executablePath_;
    ProcessStarter startProcess_;
    std::function<void()> quit_;
    FileStepObserver fileStepObserver_;
    // Made here, written, committed and cancelled on the file thread only.
    std::shared_ptr<QSaveFile> download_;
    // The download's reply while it runs, and the bytes handed to the file thread not yet written.
    QPointer<QNetworkReply> downloadReply_;
    qint64 writesQueued_ = 0;
    bool checking_ = false;
    // From the request until the download is installed or its failure reported.
    bool downloading_ = false;
    // One thread, so the download's steps run in the order asked. Last: destroying it waits
    // for the steps still queued, while everything they post to is alive.
    QThreadPool fileThread_;
};

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::UpdateInfo)
