/*
 * Installs a downloaded model archive by extracting it into a staging folder inside the hosted
 * folder, checking the tree, and swapping it in by renames. Each failure goes through one local
 * handler that cleans up and gives the reason, and the commit step has its own that puts the
 * previous model back.
 */
#include "voice/ModelInstall.h"

#include "services/Logger.h"
#include "voice/HelperPaths.h"
#include "voice/ModelArchive.h"
#include "voice/ModelInstallStop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace veltrane {
namespace {

constexpr char kStagingPrefix[] = ".tmp-extract-";

QString nowMs()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

bool commitModelFolder(const QString& hostedDir, const QString& stagedRoot, const QString& folderName,
                       const std::function<bool(const QString&)>& committedIsValid, QString* reason)
{
    QDir hosted(hostedDir);
    const QString target = hosted.filePath(folderName);
    // The time in the name keeps this backup apart from one an earlier run left behind.
    const QString backup = folderName + QLatin1String(".old-") + nowMs();
    const bool hadModel = QFileInfo::exists(target);
    const auto putBack = [&](const char* why) {
        if (hadModel && !hosted.rename(backup, folderName))
            logFormat(LogLevel::Error, "model install: cannot put the previous model back from {}",
                      hosted.filePath(backup).toStdString());
        if (reason)
            *reason = QString::fromLatin1(why);
        return false;
    };
    if (hadModel && !hosted.rename(folderName, backup)) {
        if (reason)
            *reason = QStringLiteral("cannot replace existing model dir");
        return false;
    }
    // The installer stages inside the hosted folder, so this is a rename within one folder tree
    // and not a copy.
    if (!QDir().rename(stagedRoot, target))
        return putBack("atomic rename into target failed");
    if (!committedIsValid(target)) {
        // The rejected folder must go first, as the backup cannot be renamed onto a name still in
        // use.
        QDir(target).removeRecursively();
        return putBack("committed model missing qualifier files");
    }
    if (hadModel)
        QDir(hosted.filePath(backup)).removeRecursively();
    return true;
}

bool installModelArchiveFile(const QString& archiveFile, const ModelInstallPlace& place, qint64 minBytes,
                             QString* reason, const std::atomic_bool* cancel)
{
    QString staging;
    // Ends a failed install: staging tree and archive are both removed, so a retry needs the
    // archive again. `staging` stays empty until its name is chosen, and the check matters because
    // an empty QDir path means the current directory.
    const auto fail = [&](const QString& why) {
        if (!staging.isEmpty())
            QDir(staging).removeRecursively();
        QFile::remove(archiveFile);
        if (reason)
            *reason = why;
        return false;
    };
    QDir hosted(place.hostedDir);
    QDir().mkpath(place.hostedDir);
    // Staging folders of an interrupted earlier run.
    const QStringList stale = hosted.entryList({QLatin1String(kStagingPrefix) + QLatin1Char('*')},
                                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // This sweeps every folder with the staging prefix, so two installs into one hosted folder
    // must not overlap.
    for (const QString& folder : stale)
        QDir(hosted.filePath(folder)).removeRecursively();
    if (installCancelled(cancel))
        return fail(QString::fromLatin1(kInstallCancelledReason));

    staging = hosted.filePath(QLatin1String(kStagingPrefix) + nowMs());
    if (!QDir().mkpath(staging))
        return fail(QStringLiteral("cannot stage archive to disk"));
    // A cancel also makes the extraction fail, so the flag is read again to report the cancel and
    // not a broken archive.
    if (const QString problem = extractModelZip(archiveFile, staging, cancel); !problem.isEmpty())
        return fail(installCancelled(cancel) ? QString::fromLatin1(kInstallCancelledReason) : problem);
    QFile::remove(archiveFile);
    if (installCancelled(cancel))
        return fail(QString::fromLatin1(kInstallCancelledReason));

    // The model sits in its own folder in the archive, or at the archive's top.
    QString root = staging + QLatin1Char('/') + place.folderName;
    if (!place.isValid(root))
        root = staging;
    if (!place.isValid(root))
        return fail(place.notAModelReason);
    // With a minimum of 1000, a tree of 999 bytes is refused and one of 1000 passes.
    if (minBytes >= 1) {
        const qint64 total = modelFolderBytes(root);
        if (total < minBytes)
            return fail(QStringLiteral("extracted model too small (%1 < %2 bytes) — truncated extraction rejected")
                            .arg(QString::number(total), QString::number(minBytes)));
    }

    QString problem;
    if (!commitModelFolder(place.hostedDir, root, place.folderName, place.isValid, &problem))
        return fail(problem);
    // Removes what is left around the moved model folder; when the staging folder itself was moved
    // in, there is nothing here to remove.
    QDir(staging).removeRecursively();
    return true;
}

} // namespace veltrane
