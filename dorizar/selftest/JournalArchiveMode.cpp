#include "selftest/JournalArchiveMode.h"

#include "journal/JournalArchive.h"
#include "journal/JournalArchiveExport.h"
#include "journal/JournalBackup.h"
#include "journal/JournalDb.h"
#include "journal/JournalRestore.h"
#include "journal/TradeStore.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace veltrane {

bool touchBackupFile(const QString& name)
{
    QFile file(journalBackupDir() + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("x", 1) == 1;
}

namespace {

void removeInsideSandbox(const QString& path)
{
    if (!isInsideHarnessSandbox(path))
        return;
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

} // namespace

int runJournalArchiveChecks(QCoreApplication* app, std::FILE* out)
{
    const TemporarySettingsSandbox settings;
    const QString dataDir = enterHarnessSandbox(app, QStringLiteral("journalarchive"));
    const QString dbPath = journalDbPath();
    if (dataDir.isEmpty() || !isInsideHarnessSandbox(dbPath) || !isInsideHarnessSandbox(journalBackupDir())) {
        std::fprintf(out, "journalarchive: FAIL journal is not sandboxed (%s)\n", qPrintable(dbPath));
        std::fprintf(out, "journalarchive: FAILED (1 failure(s))\n");
        std::fflush(out);
        return 1;
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        removeInsideSandbox(dbPath + QLatin1String(suffix));
    removeInsideSandbox(journalBackupDir());
    cancelStagedRestore();

    TradeStore& store = TradeStore::instance();
    const auto fill = [&store](const char* side, double price) {
        store.recordFill(QStringLiteral("ZZAR"), QString::fromLatin1(side), 1, price, 0.0, QString(), 0.0,
                         QStringLiteral("PAPER"), 0, QString());
        // A closed trip is in the journal's book once it is stored.
        store.flushWrites();
    };
    fill("BUY", 100.0);
    fill("SELL", 101.0);
    fill("SELL", 101.0);
    fill("BUY", 100.5);
    CheckReporter report(QStringLiteral("journalarchive"), out);
    const int32_t closed = store.countMatching(TradeFilter{});
    report.check(closed >= 2, QStringLiteral("seeded book has closed round trips"));

    // The sandbox's application name holds slashes: the default template would name no folder.
    const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/veltrane-journalarchive-XXXXXX"));
    report.check(folder.isValid(), QStringLiteral("temp export folder created"));
    const QString archive = folder.filePath(QStringLiteral("j.zip"));
    const JournalArchiveReport exported = exportJournalArchive(archive);
    report.check(exported.ok, QStringLiteral("export wrote an archive"));
    report.check(exported.manifest.closedTrades == closed,
                 QStringLiteral("manifest counts the closed trades it actually holds"));
    report.check(!exported.manifest.payloadSha256.isEmpty(), QStringLiteral("manifest carries a payload checksum"));
    report.check(verifyJournalArchive(archive).ok, QStringLiteral("the finished archive verifies"));

    const JournalRestorePlan plan = previewJournalRestore(archive);
    report.check(plan.ok && !plan.lines.isEmpty(), QStringLiteral("restore plan states what it will do"));
    report.check(std::any_of(plan.lines.cbegin(), plan.lines.cend(),
                             [](const QString& line) { return line.contains(QLatin1String("REPLACES")); }),
                 QStringLiteral("restore plan says REPLACES, never merges"));
    report.check(!stagedRestoreStatus(), QStringLiteral("planning a restore stages nothing"));

    const QString bad = folder.filePath(QStringLiteral("bad.zip"));
    bool corrupted = false;
    {
        QFile source(archive);
        QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
        if (bytes.size() >= 9) {
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
            QFile copy(bad);
            corrupted = copy.open(QIODevice::WriteOnly | QIODevice::Truncate) && copy.write(bytes) == bytes.size();
        }
    }
    report.check(corrupted && !verifyJournalArchive(bad).ok, QStringLiteral("a corrupted archive is refused"));

    report.check(!exportJournalArchive(folder.path()).ok, QStringLiteral("export onto a directory fails honestly"));
    report.check(QFileInfo(folder.path()).isDir() && verifyJournalArchive(archive).ok,
                 QStringLiteral("the failed export left the good archive untouched"));
    report.check(QDir(folder.path()).entryList({QStringLiteral("*.part-*")}, QDir::AllEntries | QDir::Hidden).isEmpty(),
                 QStringLiteral("no .part leftovers after a failed export"));

    JournalBackup& backup = JournalBackup::instance();
    if (backupBlockReason().isEmpty()) {
        report.check(backup.runGeneration(true).ok, QStringLiteral("a forced generation lands in the backup folder"));
        report.check(!backup.isStopped(), QStringLiteral("a generation that proved leaves automatic backups ON"));
        report.check(JournalBackup::lastRunMs() >= 1,
                     QStringLiteral("the run is TIMED — the surface quotes a measured figure"));
    }

    removeInsideSandbox(journalBackupDir());
    JournalBackupPolicy policy = backup.policy();
    policy.keepCount = 2;
    policy.maxAgeDays = 0;
    policy.sizeBudgetBytes = 0;
    backup.setPolicy(policy);
    QDir().mkpath(journalBackupDir());
    const QString oldest = QStringLiteral("journal-backup-20260101-000001.veltranebak");
    const QString newest = QStringLiteral("journal-backup-20260101-000003.veltranebak");
    const QString safety = QStringLiteral("journal-before-restore-20250101-000000.veltranebak");
    for (const QString& name : {oldest, QStringLiteral("journal-backup-20260101-000002.veltranebak"), newest, safety})
        touchBackupFile(name);
    const int removed = backup.applyRetention();
    const auto exists = [](const QString& name) { return QFile::exists(journalBackupDir() + QLatin1Char('/') + name); };
    report.check(removed == 1, QStringLiteral("pruner drops exactly what keepCount forbids"));
    report.check(exists(newest), QStringLiteral("the newest generation always survives"));
    report.check(!exists(oldest), QStringLiteral("the oldest generation goes"));
    report.check(exists(safety), QStringLiteral("pre-restore safety copies are never auto-deleted"));

    std::fprintf(out, "journalarchive: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
