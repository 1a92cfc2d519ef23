// Automatic backup generations of the journal: a proved archive every six hours in
// "journal-backups", skipped when nothing changed, pruned by count, age and size, and
// stopped when a generation cannot be proved. Armed once, right after the database opened.
#pragma once

#include "journal/JournalArchive.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace veltrane {

inline constexpr char kBackupLastUnixMsKey[] = "journal/backup/lastUnixMs";
inline constexpr char kBackupLastFingerprintKey[] = "journal/backup/lastFingerprint";
inline constexpr char kBackupLastRunMsKey[] = "journal/backup/lastRunMs";

struct JournalBackupPolicy {
    int keepCount = 10;
    // 0 or less: no age rule.
    int maxAgeDays = 45;
    // 0 or less: no size rule.
    qint64 sizeBudgetBytes = 402653184;
    qint64 captureBudgetBytes = 100663296;
    int firstDelayMs = 90000;
    int intervalMs = 21600000;
    int retryMs = 300000;
};

struct BackupGeneration {
    QString path;
    // "backup", "pre-restore" or empty for a foreign file.
    QString kind;
    // Only automatic generations are pruned.
    bool automatic = false;
    qint64 takenMs = 0;
    qint64 bytes = 0;
};

// The application data folder + "/journal-backups" (not created here).
QString journalBackupDir();
// Why no snapshot may be taken right now, in the language shown (GUI thread); empty when one may.
QString backupBlockReason();
// Held trades without a close time: the open positions.
int openRoundTripCount();
// Changes with every committed write; costs two file stats.
QString journalChangeFingerprint();
// The backup folder's archives, newest first.
QList<BackupGeneration> listBackupGenerations();
// The first automatic generation's wait after arming.
int firstGenerationDelayMs(qint64 lastBackupUnixMs, qint64 nowMs, const JournalBackupPolicy& policy);

class JournalBackup : public QObject {
    Q_OBJECT
public:
    // One per process; tests make their own with a clock of theirs.
    static JournalBackup& instance();
    explicit JournalBackup(std::function<qint64()> nowMs = {});

    static qint64 lastBackupUnixMs();
    static qint64 lastRunMs();

    // Schedules automatic generations once per process; nothing in test mode or with
    // VELTRANE_NO_JOURNAL_BACKUP set.
    void arm();
    bool isArmed() const { return armed; }

    // One generation now, on the calling thread.
    JournalArchiveReport runGeneration(bool forced);
    // One generation with the zip, the proof and the move on a worker; `done` and the
    // signals follow on the GUI thread. The timer's road.
    void startGeneration(bool forced, std::function<void(const JournalArchiveReport&)> done = {});
    int applyRetention();

    JournalBackupPolicy policy() const { return policy_; }
    void setPolicy(const JournalBackupPolicy& policy) { policy_ = policy; }
    bool isStopped() const { return stoppedAtBytes > 0; }
    bool isRunning() const { return running_; }
    // The single-shot timer of the automatic runs; null until armed.
    const QTimer* scheduleTimer() const { return timer_; }
    // What the timer runs: an automatic generation, then the timer again after the
    // interval, or after the retry wait when the run asked to be retried.
    void onTimer();

    // Read by the backup dialog; lifting the latch by hand clears both latch fields and
    // the status.
    bool armed = false;
    QString lastStatus;
    qint64 stoppedAtBytes = 0;
    qint64 stoppedAtMs = 0;

signals:
    void backupCompleted(const QString& path);
    void backupFailed(const QString& reason);

private:
    struct Generation {
        JournalArchiveReport report;
        QString path;
        QString fingerprint;
        bool started = false;
    };

    // The refusals, the latch and the stand-downs; `started` when the export should run.
    Generation beginGeneration(bool forced);
    // `prunedBehind`: the old generations the worker pruned; none, pruned here.
    void finishGeneration(JournalArchiveReport& report, const Generation& generation, qint64 elapsedMs,
                          std::optional<int> prunedBehind);
    void restartTimer(const JournalArchiveReport& report);
    qint64 now() const { return nowMs_(); }

    JournalBackupPolicy policy_;
    QTimer* timer_ = nullptr;
    bool running_ = false;
    bool retrySoon_ = false;
    int standDownCount_ = 0;
    std::function<qint64()> nowMs_;
};

} // namespace veltrane
