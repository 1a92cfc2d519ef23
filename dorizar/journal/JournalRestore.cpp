#include "journal/JournalRestore.h"

#include "journal/JournalBackup.h"
#include "journal/JournalCountTexts.h"
#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "services/SaveFileCommit.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStorageInfo>

#include <limits>
#include <utility>

namespace veltrane {

namespace {

constexpr char kRepathConnection[] = "veltrane_journal_repath";

JournalRestoreRoomProbe& roomProbe()
{
    static JournalRestoreRoomProbe probe;
    return probe;
}

// The folder need not exist yet: the disk of its nearest existing parent.
qint64 bytesFreeFor(const QString& folder)
{
    if (roomProbe())
        return roomProbe()(folder);
    QFileInfo existing(folder);
    while (!existing.exists() && !existing.isRoot() && existing.absolutePath() != existing.absoluteFilePath())
        existing.setFile(existing.absolutePath());
    const QStorageInfo disk(existing.absoluteFilePath());
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

qint64 stagedBytesOf(const JournalArchiveManifest& manifest)
{
    qint64 total = 0;
    for (const JournalArchiveFile& file : manifest.files) {
        const qint64 bytes = std::max<qint64>(0, file.bytes);
        total = bytes > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max() : total + bytes;
    }
    return total;
}

// Refuses, before any entry is read, an archive whose entries would not fit where they are
// staged. The entries' claims bound what staging writes: none is read past its claim.
std::function<QString(const JournalArchiveManifest&)> roomCheck(const QString& stagingDir)
{
    return [stagingDir](const JournalArchiveManifest& manifest) {
        const qint64 needed = stagedBytesOf(manifest);
        const qint64 free = bytesFreeFor(stagingDir);
        if (free < 0 || needed <= free)
            return QString();
        return QStringLiteral("This archive unpacks to %1 and the disk it would be staged on has only %2 free — I did "
                              "not restore it. Your journal is untouched.")
            .arg(formatByteSize(needed), formatByteSize(free));
    };
}

QString stagingManifestPath(const QString& stagingDir)
{
    return stagingDir + QLatin1Char('/') + QLatin1String(kArchiveManifestEntry);
}

int32_t plainFilesIn(const QString& folder)
{
    return int32_t(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).size());
}

// The live book's figures on disk, read over a read-only connection of its own: for a worker.
void countLiveFiles(JournalRestorePlan& plan, const QString& dbPath, const QString& captureFolder)
{
    plan.currentDatabaseBytes = QFileInfo(dbPath).size();
    plan.currentCaptureFiles = plainFilesIn(captureFolder);
    QString connection;
    if (openSnapshotConnection(dbPath, &connection)) {
        plan.currentPlaybooks = countSnapshotRows(connection, QStringLiteral("playbook"));
        plan.currentLevels = countSnapshotRows(connection, QStringLiteral("levels"));
        plan.currentLevelsArmed = countSnapshotRows(connection, QStringLiteral("levels"), QStringLiteral("alert_armed <> 0"));
        plan.currentLevelTouches = countSnapshotRows(connection, QStringLiteral("level_touches"));
    }
    closeSnapshotConnection(connection);
}

// The plan as far as the GUI thread's book gives it: the archive and the closed trades in memory.
JournalRestorePlan planFromBook(const QString& archivePath)
{
    JournalRestorePlan plan;
    plan.archivePath = archivePath;
    TradeFilter closedOnly;
    closedOnly.includeOpen = false;
    plan.currentClosedTrades = TradeStore::instance().countMatching(closedOnly);
    return plan;
}

// "A and no B and no C", each pair through its own template.
QString joinedLosses(const QStringList& lost)
{
    QString joined = lost.value(0);
    for (qsizetype i = 1; i < lost.size(); ++i)
        joined = translate(QStringLiteral("%1 and no %2")).arg(joined, lost.at(i));
    return joined;
}

QString lossWarningLine(const JournalRestorePlan& plan)
{
    const JournalArchiveManifest& m = plan.manifest;
    QStringList lost;
    if (plan.currentPlaybooks > 0 && m.playbooks == 0)
        lost.append(translateCounted(QStringLiteral("%1 playbook(s)"), plan.currentPlaybooks));
    if (plan.currentLevels > 0 && m.levels == 0)
        lost.append(translateCounted(QStringLiteral("%1 saved level(s)"), plan.currentLevels));
    if (plan.currentLevelTouches > 0 && m.levelTouches == 0)
        lost.append(levelTouchesText(plan.currentLevelTouches));
    if (lost.isEmpty())
        return QString();
    return translate(QStringLiteral("WARNING — this archive carries none of them: restoring it leaves you with no %1. The safety "
                                    "archive below is how you get them back."))
        .arg(joinedLosses(lost));
}

QStringList planLines(const JournalRestorePlan& plan)
{
    const JournalArchiveManifest& m = plan.manifest;
    QStringList lines;
    lines.append(translate(QStringLiteral("This REPLACES your journal. It is not a merge — two books cannot be combined without "
                                          "double-counting trades, so I will not pretend to try.")));
    lines.append(restoreMachineText(plan.currentClosedTrades, formatByteSize(plan.currentDatabaseBytes),
                                    plan.currentCaptureFiles));
    lines.append(restoreArchiveText(m.closedTrades, plan.capturesIncluded ? m.captureFiles : 0));
    lines.append(translate(QStringLiteral("Your PLAYBOOK and your SAVED LEVELS are in this same file, so they are replaced too — "
                                          "this is not only about trades.")));
    lines.append(translate(QStringLiteral("Playbooks — now %1, in the archive %2. Saved levels — now %3 (%4 armed), in the "
                                          "archive %5 (%6 armed). Scored level touches — now %7, in the archive %8."))
                     .arg(QString::number(plan.currentPlaybooks), QString::number(m.playbooks),
                          QString::number(plan.currentLevels), QString::number(plan.currentLevelsArmed),
                          QString::number(m.levels), QString::number(m.levelsArmed),
                          QString::number(plan.currentLevelTouches), QString::number(m.levelTouches)));
    const QString warning = lossWarningLine(plan);
    if (!warning.isEmpty())
        lines.append(warning);
    lines.append(translate(QStringLiteral("Before anything is replaced I write a full archive of your CURRENT book — including "
                                          "its images — into the backup folder, so this is reversible.")));
    lines.append(plan.capturesIncluded
                     ? translate(QStringLiteral("Your existing capture folder is MOVED ASIDE, never deleted, and the archive's "
                                                "images take its place."))
                     : translate(QStringLiteral("This archive carries no images, so your existing captures stay exactly where "
                                                "they are — trades whose pictures came from another machine will show no "
                                                "capture.")));
    if (m.schemaVersion > 0)
        lines.append(translate(QStringLiteral("The archive's schema is v%1; anything this build's migrations have added since is "
                                              "applied on the next open."))
                         .arg(m.schemaVersion));
    lines.append(translate(QStringLiteral("The swap happens at the next launch — the database is held open for the whole "
                                          "session, and swapping it under a running book is how journals get corrupted. Restart "
                                          "when you are ready.")));
    return lines;
}

// The archive verified, then the live book counted beside it: on any thread. The plan's
// lines are worded afterwards, on the GUI thread, in the language shown.
JournalRestorePlan completePlan(JournalRestorePlan plan, const QString& dbPath, const QString& captureFolder,
                                const QString& stagingDir)
{
    ArchiveProofSteps steps;
    steps.admit = roomCheck(stagingDir);
    const JournalArchiveReport verified = verifyJournalArchive(plan.archivePath, steps);
    if (!verified.ok) {
        plan.error = verified.error;
        return plan;
    }
    plan.manifest = verified.manifest;
    plan.capturesIncluded = verified.manifest.capturesIncluded;
    countLiveFiles(plan, dbPath, captureFolder);
    plan.ok = true;
    return plan;
}

// A proved plan with its lines, worded on the GUI thread.
JournalRestorePlan worded(JournalRestorePlan plan)
{
    if (plan.ok)
        plan.lines = planLines(plan);
    return plan;
}

// "journal-before-restore-" and the local time; a second staging within the same second
// takes the next free second, so it never replaces the first safety archive.
QString preRestoreArchivePath()
{
    const QString folder = journalBackupDir();
    QDateTime when = QDateTime::currentDateTime();
    for (int step = 0; step < 3600; ++step, when = when.addSecs(1)) {
        const QString path = QStringLiteral("%1/journal-before-restore-%2.%3")
                                 .arg(folder, when.toString(QStringLiteral("yyyyMMdd-HHmmss")), QStringLiteral("veltranebak"));
        if (!QFileInfo::exists(path))
            return path;
    }
    return QStringLiteral("%1/journal-before-restore-%2.veltranebak").arg(folder, when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

JournalArchiveReport stagingFailed(const QString& stagingDir, const QString& error)
{
    QDir(stagingDir).removeRecursively();
    JournalArchiveReport report;
    report.error = error;
    return report;
}

bool saveWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return commitSaveFile(file, "saveWhole");
}

QString timestampText()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

// A regular file of exactly the recorded size and checksum.
bool stagedFileProves(const QString& stagingDir, const JournalArchiveFile& file)
{
    const QFileInfo info(stagingDir + QLatin1Char('/') + file.path);
    return info.isFile() && !info.isSymLink() && info.size() == file.bytes
           && fileSha256Hex(info.filePath()) == file.sha256;
}

// The old book's log files go with it, so the set-aside copy stays whole.
void moveSidecarsAside(const QString& journalPath, const QString& asidePath)
{
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString sidecar = journalPath + QLatin1String(suffix);
        if (!QFileInfo::exists(sidecar))
            continue;
        const QString target = asidePath + QLatin1String(suffix);
        if (!QFile::rename(sidecar, target))
            QFile::remove(sidecar);
    }
}

void restoreSidecars(const QString& journalPath, const QString& asidePath)
{
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString aside = asidePath + QLatin1String(suffix);
        if (QFileInfo::exists(aside))
            QFile::rename(aside, journalPath + QLatin1String(suffix));
    }
}

struct RestoredCaptures {
    int moved = 0;
    QHash<QString, QString> byOrigin;
    QHash<QString, QString> byName;
};

RestoredCaptures moveCapturesIntoPlace(const QString& stagingDir, const JournalArchiveManifest& manifest,
                                       const QString& stamp)
{
    RestoredCaptures restored;
    const QString folder = TradeStore::blackboxDir();
    if (QFileInfo::exists(folder) && !QDir().rename(folder, folder + QStringLiteral(".replaced-") + stamp))
        logFormat(LogLevel::Warn,
                  "Journal restore: could not move the existing capture folder aside ({}); restored images overwrite "
                  "same-named files in place",
                  QDir::toNativeSeparators(folder).toStdString());
    QDir().mkpath(folder);
    const QString prefix = QLatin1String(kArchiveCapturePrefix);
    for (const JournalArchiveFile& file : manifest.files) {
        if (!file.path.startsWith(prefix))
            continue;
        const QString name = file.path.mid(prefix.size());
        const QString destination = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(destination))
            QFile::remove(destination);
        if (!QFile::rename(stagingDir + QLatin1Char('/') + file.path, destination))
            continue;
        ++restored.moved;
        if (!file.origin.isEmpty())
            restored.byOrigin.insert(file.origin, destination);
        restored.byName.insert(name, destination);
    }
    return restored;
}

void repathScreenshots(const QString& journalPath, const RestoredCaptures& restored)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kRepathConnection));
        db.setDatabaseName(journalPath);
        if (db.open()) {
            QList<QPair<qint64, QString>> updates;
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT id, screenshots FROM trades WHERE screenshots <> ''"))) {
                while (q.next()) {
                    QStringList parts = q.value(1).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                    bool replaced = false;
                    for (QString& part : parts) {
                        QString target = restored.byOrigin.value(part);
                        if (target.isEmpty())
                            target = restored.byName.value(QFileInfo(part).fileName());
                        if (!target.isEmpty()) {
                            part = target;
                            replaced = true;
                        }
                    }
                    if (replaced)
                        updates.append({q.value(0).toLongLong(), parts.join(QLatin1Char('\n'))});
                }
            }
            q.finish();
            if (!updates.isEmpty() && db.transaction()) {
                QSqlQuery update(db);
                update.prepare(QStringLiteral("UPDATE trades SET screenshots = ? WHERE id = ?"));
                for (const auto& [id, text] : updates) {
                    update.addBindValue(text);
                    update.addBindValue(id);
                    update.exec();
                }
                db.commit();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QLatin1String(kRepathConnection));
}

} // namespace

void setJournalRestoreRoomProbeForTests(JournalRestoreRoomProbe probe)
{
    roomProbe() = std::move(probe);
}

QString journalRestoreStagingDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/journal-restore-pending");
}

bool stagedRestoreStatus()
{
    return QFileInfo::exists(stagingManifestPath(journalRestoreStagingDir()));
}

void cancelStagedRestore()
{
    QDir(journalRestoreStagingDir()).removeRecursively();
}

JournalRestorePlan previewJournalRestore(const QString& archivePath)
{
    return worded(completePlan(planFromBook(archivePath), liveJournalDbPath(), TradeStore::blackboxDir(),
                               journalRestoreStagingDir()));
}

void previewJournalRestoreAsync(QObject* receiver, const QString& archivePath,
                                std::function<void(const JournalRestorePlan&)> done)
{
    runOnPool(
        receiver,
        [plan = planFromBook(archivePath), dbPath = liveJournalDbPath(), captures = TradeStore::blackboxDir(),
         stagingDir = journalRestoreStagingDir()] { return completePlan(plan, dbPath, captures, stagingDir); },
        [done = std::move(done)](const JournalRestorePlan& plan) { done(worded(plan)); });
}

namespace {

JournalRestoreStaging stagingWith(const JournalRestorePlan& plan,
                                  JournalArchiveSnapshot (*snapshot)(const QString&, const JournalExportOptions&))
{
    JournalRestoreStaging staging;
    staging.plan = plan;
    staging.stagingDir = journalRestoreStagingDir();
    if (!plan.ok) {
        staging.refusal.error = plan.error.isEmpty() ? QStringLiteral("That restore plan was never verified.") : plan.error;
        return staging;
    }
    JournalExportOptions options;
    options.kind = QStringLiteral("pre-restore");
    options.includeCaptures = true;
    options.captureBudgetBytes = -1;
    staging.preRestore = snapshot(preRestoreArchivePath(), options);
    return staging;
}

} // namespace

JournalRestoreStaging prepareJournalRestoreStaging(const JournalRestorePlan& plan)
{
    return stagingWith(plan, snapshotJournalForArchive);
}

JournalArchiveReport finishJournalRestoreStaging(const JournalRestoreStaging& staging)
{
    if (!staging.refusal.error.isEmpty())
        return staging.refusal;
    // The archive may have changed since the plan, so it is proved again as it is staged,
    // in one pass and beside the staging folder: an earlier staged restore stays staged
    // until this one is proved and the current book archived. The snapshot taken for the
    // safety copy goes unused when the archive fails.
    const QString incoming = staging.stagingDir + QStringLiteral(".incoming");
    QDir(incoming).removeRecursively();
    if (!QDir().mkpath(incoming + QStringLiteral("/captures"))) {
        staging.preRestore.work.discard();
        return stagingFailed(incoming, QStringLiteral("Could not create the staging folder."));
    }
    ArchiveProofSteps steps;
    steps.admit = roomCheck(staging.stagingDir);
    steps.writeInto = incoming;
    const JournalArchiveReport verified = verifyJournalArchive(staging.plan.archivePath, steps);
    if (!verified.ok) {
        staging.preRestore.work.discard();
        JournalArchiveReport report = stagingFailed(incoming, verified.error);
        report.readCeilingHit = verified.readCeilingHit;
        return report;
    }
    const JournalArchiveReport safety = writeJournalArchive(staging.preRestore);
    if (!safety.ok) {
        JournalArchiveReport report =
            stagingFailed(incoming, QStringLiteral("I could not archive your current book first (%1), so I did not touch "
                                                   "it. Nothing was restored.")
                                        .arg(safety.error));
        report.readCeilingHit = safety.readCeilingHit;
        return report;
    }
    QDir(staging.stagingDir).removeRecursively();
    if (!QDir().rename(incoming, staging.stagingDir))
        return stagingFailed(incoming, QStringLiteral("Could not create the staging folder."));
    if (!saveWhole(stagingManifestPath(staging.stagingDir), writeArchiveManifest(verified.manifest)))
        return stagingFailed(staging.stagingDir,
                             QStringLiteral("Could not write the staging manifest. Your journal is untouched."));
    JournalArchiveReport report;
    report.ok = true;
    report.manifest = verified.manifest;
    report.path = safety.path;
    report.bytes = safety.bytes;
    logFormat(LogLevel::Info, "Journal restore staged from {} (old book archived to {})",
              QDir::toNativeSeparators(staging.plan.archivePath).toStdString(),
              QDir::toNativeSeparators(safety.path).toStdString());
    return report;
}

JournalArchiveReport stageJournalRestore(const JournalRestorePlan& plan)
{
    return finishJournalRestoreStaging(prepareJournalRestoreStaging(plan));
}

void stageJournalRestoreAsync(QObject* receiver, const JournalRestorePlan& plan,
                              std::function<void(const JournalArchiveReport&)> done)
{
    // The safety archive's snapshot once the writes booked before are committed: nothing
    // here waits for the store's writer.
    const QPointer<QObject> guard(receiver);
    TradeStore::instance().whenBooked([guard, plan, done = std::move(done)]() mutable {
        if (!guard)
            return;
        JournalRestoreStaging staging = stagingWith(plan, takeArchiveSnapshot);
        runOnPool(
            guard.data(), [staging = std::move(staging)] { return finishJournalRestoreStaging(staging); },
            [done = std::move(done)](JournalArchiveReport report) { done(report); });
    });
}

void abandonStagedRestore(const QString& stagingDir, const QString& reason)
{
    if (!QDir().rename(stagingDir, stagingDir + QStringLiteral(".failed-") + timestampText()))
        QDir(stagingDir).removeRecursively();
    logFormat(LogLevel::Warn, "Journal restore ABANDONED ({}) — the live book was left exactly as it was",
              reason.toStdString());
}

bool applyStagedRestore(const QString& journalPath)
{
    const QString stagingDir = journalRestoreStagingDir();
    const auto abandon = [&stagingDir](const char* reason) {
        abandonStagedRestore(stagingDir, QString::fromUtf8(reason));
        return false;
    };
    QFile manifestFile(stagingManifestPath(stagingDir));
    if (!manifestFile.exists())
        return false;
    if (!manifestFile.open(QIODevice::ReadOnly))
        return abandon("staged manifest unreadable");
    if (manifestFile.size() > kMaxArchiveManifestBytes)
        return abandon("staged manifest invalid");
    bool accepted = false;
    const JournalArchiveManifest manifest = readArchiveManifest(manifestFile.readAll(), &accepted);
    manifestFile.close();
    // Paths below become file names under the staging and capture folders.
    const bool pathsAllowed = std::all_of(manifest.files.cbegin(), manifest.files.cend(),
                                          [](const JournalArchiveFile& file) { return isAllowedArchiveEntry(file.path); });
    if (!accepted || !pathsAllowed)
        return abandon("staged manifest invalid");
    for (const JournalArchiveFile& file : manifest.files) {
        if (!stagedFileProves(stagingDir, file))
            return abandon("staged payload failed its checksum");
    }
    const QString stagedDb = stagingDir + QLatin1Char('/') + QLatin1String(kArchiveDatabaseEntry);
    if (!QFileInfo::exists(stagedDb))
        return abandon("staged payload has no database");

    const QString stamp = timestampText();
    const QString aside = journalPath + QStringLiteral(".replaced-") + stamp;
    bool movedAside = false;
    if (QFileInfo::exists(journalPath)) {
        if (!QFile::rename(journalPath, aside))
            return abandon("the current database could not be moved aside");
        movedAside = true;
    }
    moveSidecarsAside(journalPath, aside);
    if (!QFile::rename(stagedDb, journalPath)) {
        if (movedAside) {
            QFile::rename(aside, journalPath);
            restoreSidecars(journalPath, aside);
        }
        return abandon("the restored database could not be moved into place");
    }

    int images = 0;
    if (manifest.capturesIncluded) {
        const RestoredCaptures restored = moveCapturesIntoPlace(stagingDir, manifest, stamp);
        images = restored.moved;
        repathScreenshots(journalPath, restored);
    }
    QDir(stagingDir).removeRecursively();
    logFormat(LogLevel::Info,
              "Journal RESTORED from a staged archive: {} closed trades, {} capture images; previous database kept at {}",
              manifest.closedTrades, images, QDir::toNativeSeparators(aside).toStdString());
    return true;
}

} // namespace veltrane
