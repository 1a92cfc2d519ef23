#include "journal/JournalBackup.h"

#include "journal/JournalArchiveExport.h"
#include "journal/JournalCountTexts.h"
#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <utility>

namespace veltrane {

namespace {

constexpr int kMinTimerMs = 1000;
constexpr int kMaxStandDowns = 12;
constexpr qint64 kStoppedRetestMs = 86400000;
constexpr qint64 kDayMs = 86400000;
constexpr char kGenerationPrefix[] = "journal-backup-";
constexpr char kPreRestorePrefix[] = "journal-before-restore-";
constexpr char kStampFormat[] = "yyyyMMdd-HHmmss";

qint64 journalFileBytes()
{
    return QFileInfo(liveJournalDbPath()).size();
}

// The backup's own keys are written by the settings writer: read through settingValue,
// which sees them on their way.
qint64 settingInt64(const char* key)
{
    return settingValue(QLatin1String(key), 0).toLongLong();
}

} // namespace

QString journalBackupDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/journal-backups");
}

int openRoundTripCount()
{
    const TradeStore& store = TradeStore::instance();
    TradeFilter closedOnly;
    closedOnly.includeOpen = false;
    return store.openTripCount() + store.closedTripCount() - store.countMatching(closedOnly);
}

QString backupBlockReason()
{
    JournalDb& db = JournalDb::instance();
    if (!db.isOpen())
        return translate(QStringLiteral("the journal database is not open"));
    // `openTransactions` is the archive's `transactionDepth`.
    if (db.openTransactions() > 0)
        return translate(QStringLiteral("a journal write is in flight"));
    const TradeStore& store = TradeStore::instance();
    // `pendingCloseCount` is the archive's `pendingCloseWrites`.
    if (const int held = store.pendingCloseCount(); held > 0)
        return pendingClosesReasonText(held);
    if (store.isImporting())
        return translate(QStringLiteral("an import is still replaying fills"));
    return QString();
}

QString journalChangeFingerprint()
{
    const TradeStore& store = TradeStore::instance();
    const QString path = liveJournalDbPath();
    const QFileInfo db(path);
    const QFileInfo wal(path + QStringLiteral("-wal"));
    const auto mtime = [](const QFileInfo& info) {
        return info.exists() ? info.lastModified().toMSecsSinceEpoch() : qint64(0);
    };
    return QStringLiteral("t%1|d%2,%3|w%4,%5")
        .arg(QString::number(qint64(store.openTripCount()) + store.closedTripCount()),
             QString::number(db.exists() ? db.size() : 0), QString::number(mtime(db)),
             QString::number(wal.exists() ? wal.size() : 0), QString::number(mtime(wal)));
}

QList<BackupGeneration> listBackupGenerations()
{
    QList<BackupGeneration> generations;
    const QDir folder(journalBackupDir());
    if (!folder.exists())
        return generations;
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.veltranebak"), QStringLiteral("*.zip")},
                                                     QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& info : files) {
        const QString name = info.fileName();
        BackupGeneration g;
        g.path = folder.absoluteFilePath(name);
        g.bytes = info.size();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString base = dot > 0 ? name.left(dot) : name;
        QDateTime stamp;
        if (base.size() >= 15)
            stamp = QDateTime::fromString(base.right(15), QLatin1String(kStampFormat));
        g.takenMs = stamp.isValid() ? stamp.toMSecsSinceEpoch() : info.lastModified().toMSecsSinceEpoch();
        if (name.startsWith(QLatin1String(kPreRestorePrefix))) {
            g.kind = QStringLiteral("pre-restore");
        } else if (name.startsWith(QLatin1String(kGenerationPrefix))) {
            g.kind = QStringLiteral("backup");
            g.automatic = true;
        }
        generations.append(g);
    }
    std::sort(generations.begin(), generations.end(),
              [](const BackupGeneration& a, const BackupGeneration& b) { return a.takenMs > b.takenMs; });
    return generations;
}

int firstGenerationDelayMs(qint64 lastBackupUnixMs, qint64 nowMs, const JournalBackupPolicy& policy)
{
    const qint64 elapsed = nowMs - lastBackupUnixMs;
    qint64 delay = policy.firstDelayMs;
    if (lastBackupUnixMs > 0 && elapsed >= 0 && elapsed < policy.intervalMs)
        delay = std::max<qint64>(policy.firstDelayMs, policy.intervalMs - elapsed);
    return int(std::max<qint64>(delay, kMinTimerMs));
}

JournalBackup& JournalBackup::instance()
{
    static JournalBackup* backup = new JournalBackup;
    return *backup;
}

JournalBackup::JournalBackup(std::function<qint64()> nowMs)
    : nowMs_(nowMs ? std::move(nowMs) : std::function<qint64()>([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
}

qint64 JournalBackup::lastBackupUnixMs()
{
    return settingInt64(kBackupLastUnixMsKey);
}

qint64 JournalBackup::lastRunMs()
{
    return settingInt64(kBackupLastRunMsKey);
}

void JournalBackup::arm()
{
    if (armed || QStandardPaths::isTestModeEnabled() || qEnvironmentVariableIsSet("VELTRANE_NO_JOURNAL_BACKUP"))
        return;
    armed = true;
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &JournalBackup::onTimer);
    const int delay = firstGenerationDelayMs(lastBackupUnixMs(), now(), policy_);
    timer_->start(delay);
    logFormat(LogLevel::Info, "Journal backup armed — first generation due in {}s (folder {})", delay / 1000,
              QDir::toNativeSeparators(journalBackupDir()).toStdString());
}

void JournalBackup::onTimer()
{
    startGeneration(false, [this](const JournalArchiveReport& report) { restartTimer(report); });
}

void JournalBackup::restartTimer(const JournalArchiveReport& report)
{
    if (!timer_)
        return;
    const int wait = report.ok || !retrySoon_ ? policy_.intervalMs : policy_.retryMs;
    timer_->start(std::max(wait, kMinTimerMs));
}

// A refusal here is told to the trader, not logged: it is worded in the language shown.
JournalBackup::Generation JournalBackup::beginGeneration(bool forced)
{
    Generation g;
    JournalArchiveReport& report = g.report;
    if (running_) {
        report.error = translate(QStringLiteral("A backup is already running."));
        return g;
    }
    if (const QString reason = backupBlockReason(); !reason.isEmpty()) {
        report.error = translate(QStringLiteral("Waiting for a safe moment — %1.")).arg(reason);
        lastStatus = report.error;
        retrySoon_ = true;
        return g;
    }
    retrySoon_ = false;

    if (stoppedAtBytes > 0) {
        const qint64 size = journalFileBytes();
        const qint64 sinceLatch = now() - stoppedAtMs;
        const bool due = stoppedAtMs <= 0 || sinceLatch < 0 || sinceLatch >= kStoppedRetestMs;
        if (!forced && size >= stoppedAtBytes && !due) {
            report.error = backupsStoppedText(formatByteSize(size));
            lastStatus = report.error;
            return g;
        }
        if (!forced) {
            if (const int open = openRoundTripCount(); open >= 1) {
                report.error = backupsStoppedWhileOpenText(formatByteSize(size), open);
                lastStatus = report.error;
                retrySoon_ = true;
                return g;
            }
        }
        if (due) {
            const qint64 hours = stoppedAtMs <= 0 ? 0 : std::max<qint64>(sinceLatch, 0) / 3600000;
            logFormat(LogLevel::Info, "Journal backup: re-testing the STOPPED ceiling ({}h since it latched, flat)", hours);
            stoppedAtBytes = 0;
            stoppedAtMs = 0;
        } else if (size < stoppedAtBytes) {
            stoppedAtBytes = 0;
            stoppedAtMs = 0;
        }
    }

    g.fingerprint = journalChangeFingerprint();
    if (!forced && settingValue(QLatin1String(kBackupLastFingerprintKey)).toString() == g.fingerprint
        && lastBackupUnixMs() > 0) {
        report.error = translate(QStringLiteral("The journal has not changed since the last backup."));
        lastStatus.clear();
        return g;
    }
    if (!forced) {
        // A thirteenth attempt in a row goes ahead, so open positions never stop backups for good.
        if (const int open = openRoundTripCount(); open > 0 && standDownCount_ < kMaxStandDowns) {
            ++standDownCount_;
            report.error = standDownText(open);
            lastStatus.clear();
            retrySoon_ = true;
            return g;
        }
    }
    standDownCount_ = 0;
    running_ = true;
    g.path = QStringLiteral("%1/%2%3.%4")
                 .arg(journalBackupDir(), QLatin1String(kGenerationPrefix),
                      QDateTime::fromMSecsSinceEpoch(now()).toString(QLatin1String(kStampFormat)),
                      QStringLiteral("veltranebak"));
    g.started = true;
    return g;
}

namespace {

// Any thread: the file writer's after a timed generation, the caller's otherwise.
int pruneGenerations(const JournalBackupPolicy& policy, qint64 nowMs)
{
    QList<BackupGeneration> generations = listBackupGenerations();
    generations.erase(std::remove_if(generations.begin(), generations.end(),
                                     [](const BackupGeneration& g) { return !g.automatic; }),
                      generations.end());
    if (generations.isEmpty())
        return 0;
    const qint64 maxAge = policy.maxAgeDays > 0 ? qint64(policy.maxAgeDays) * kDayMs : 0;
    const bool sizeRule = policy.sizeBudgetBytes > 0;
    int kept = 1;
    qint64 total = generations.first().bytes;
    const bool budgetBlown = sizeRule && total > policy.sizeBudgetBytes;
    int deleted = 0;
    for (qsizetype i = 1; i < generations.size(); ++i) {
        const BackupGeneration& g = generations.at(i);
        const bool drop = kept >= policy.keepCount || (maxAge > 0 && g.takenMs > 0 && nowMs - g.takenMs > maxAge)
                          || (sizeRule && total + g.bytes > policy.sizeBudgetBytes);
        if (!drop) {
            ++kept;
            total += g.bytes;
        } else if (QFile::remove(g.path)) {
            ++deleted;
        }
    }
    if (budgetBlown)
        logFormat(LogLevel::Warn, "Journal backup: the newest generation is larger than the whole retention budget — "
                                  "kept anyway (losing the only copy is never the failure mode)");
    return deleted;
}

} // namespace

int JournalBackup::applyRetention()
{
    return pruneGenerations(policy_, now());
}

void JournalBackup::finishGeneration(JournalArchiveReport& report, const Generation& g, qint64 elapsedMs,
                                     std::optional<int> prunedBehind)
{
    running_ = false;
    if (report.ok) {
        if (stoppedAtBytes > 0) {
            logFormat(LogLevel::Info,
                      "Journal backup: a generation proved — the STOPPED latch is lifted, automatic backups resume");
            stoppedAtBytes = 0;
            stoppedAtMs = 0;
        }
        lastStatus.clear();
        writeSettingsBehind({{QLatin1String(kBackupLastUnixMsKey), report.manifest.createdUnixMs},
                             {QLatin1String(kBackupLastFingerprintKey), g.fingerprint},
                             {QLatin1String(kBackupLastRunMsKey), elapsedMs}});
        const int pruned = prunedBehind ? *prunedBehind : applyRetention();
        logFormat(LogLevel::Info, "Journal backup: {} ({}, {} trades, {} images) in {}ms — {} old generation(s) pruned",
                  QDir::toNativeSeparators(report.path).toStdString(), formatByteSize(report.bytes).toStdString(),
                  report.manifest.closedTrades, report.manifest.captureFiles, elapsedMs, pruned);
        emit backupCompleted(report.path);
        return;
    }
    if (report.readCeilingHit) {
        stoppedAtBytes = journalFileBytes();
        stoppedAtMs = now();
        report.error = backupsStoppedByRunText(formatByteSize(stoppedAtBytes));
        logFormat(LogLevel::Warn,
                  "Journal backup STOPPED — journal.db is {} bytes, past this build's archive read ceiling; re-testing in "
                  "24h",
                  stoppedAtBytes);
    }
    lastStatus = report.error;
    logFormat(LogLevel::Warn, "Journal backup FAILED — {}", report.error.toStdString());
    emit backupFailed(report.error);
}

namespace {

JournalExportOptions backupExportOptions(const JournalBackupPolicy& policy)
{
    JournalExportOptions options;
    options.kind = QStringLiteral("backup");
    options.includeCaptures = true;
    options.captureBudgetBytes = policy.captureBudgetBytes;
    return options;
}

} // namespace

JournalArchiveReport JournalBackup::runGeneration(bool forced)
{
    const Generation g = beginGeneration(forced);
    if (!g.started)
        return g.report;
    QElapsedTimer elapsed;
    elapsed.start();
    QDir().mkpath(journalBackupDir());
    JournalArchiveReport report = exportJournalArchive(g.path, backupExportOptions(policy_));
    finishGeneration(report, g, elapsed.elapsed(), std::nullopt);
    return report;
}

void JournalBackup::startGeneration(bool forced, std::function<void(const JournalArchiveReport&)> done)
{
    const Generation g = beginGeneration(forced);
    if (!g.started) {
        if (done)
            done(g.report);
        return;
    }
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    // Snapshot once the store's writes booked before are committed: nothing here waits for its writer.
    TradeStore::instance().whenBooked([this, g, elapsed, done = std::move(done)]() mutable {
        JournalArchiveSnapshot snapshot = takeArchiveSnapshot(g.path, backupExportOptions(policy_));
        // The folder is made and the old generations pruned beside the write, the new one proved first.
        runOnPool(
            this,
            [snapshot = std::move(snapshot), policy = policy_, nowMs = now()] {
                QDir().mkpath(journalBackupDir());
                std::pair<JournalArchiveReport, int> written{writeJournalArchive(snapshot), 0};
                if (written.first.ok)
                    written.second = pruneGenerations(policy, nowMs);
                return written;
            },
            [this, g, elapsed, done = std::move(done)](std::pair<JournalArchiveReport, int> written) {
                JournalArchiveReport& report = written.first;
                finishGeneration(report, g, elapsed->elapsed(), written.second);
                if (done)
                    done(report);
            });
    });
}

} // namespace veltrane
