// Fills in the touches a level had before the terminal watched it: the last hours of the
// level's trades are fetched from the replay service in 15-minute windows, each window
// is classified as it arrives by the job's one classifier, and the rows are stored with the
// level's backfill start in one transaction on a worker. One level and one window at a time.
// Process-wide, GUI thread only.
#pragma once

#include "journal/HistoricalTickFetcher.h"
#include "journal/LevelObject.h"
#include "journal/LevelTouchClassifier.h"
#include "journal/LevelTouchRow.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace veltrane {

// The classification of one level's history, fed window by window in time order.
struct BackfillClassification {
    LevelTouchClassifier classifier;
    QList<LevelTouchRow> rows;
    bool anyTicks = false;
    // The newest tick fed; an older one can only be a repeat of what a window already gave.
    int64_t lastFedMs = 0;

    explicit BackfillClassification(const LevelObject& level);
    BackfillClassification() = default;
    // Ticks before fromMs or after nowMs are left out.
    void feed(const QList<HistoricalTick>& ticks, int64_t fromMs, int64_t nowMs);
};

struct BackfillJob {
    LevelObject level;
    int64_t coveredFromMs = 0;
    QList<QPair<int64_t, int64_t>> windows;
    int32_t chunkTotal = 0;
    // In place of the ticks received: what they have been classified into so far.
    BackfillClassification classified;
};

class LevelBackfiller : public QObject {
    Q_OBJECT
public:
    static constexpr int64_t kLookBackMs = 21'600'000;
    static constexpr int64_t kWindowMs = 900'000;
    static constexpr int kMaxWindows = 24;
    static constexpr int kNoRetryStatus = 403;

    static LevelBackfiller& instance();

    // Queues the level's recent history and starts the queue when idle; a level already
    // queued or in flight is not queued twice.
    void backfillLevel(const LevelObject& level);
    // Whether the level's backfill is queued or in flight.
    bool holdsJobFor(qint64 levelId) const;
    // Drops the fetch in flight and every queued job; none of them is told, and nothing of
    // them is stored but a store already handed to its worker.
    void cancelAll();
    // The same for the jobs of every symbol but `kept` (compared in any case); the jobs of
    // those symbols go on where they were.
    void cancelExcept(const QStringList& kept);
    // Classifies time-ordered ticks from fromMs on and stores the new rows; the rows added.
    int32_t backfillFromTicks(const LevelObject& level, const QList<HistoricalTick>& ticks, int64_t fromMs);

    // The wall clock (ms since the epoch) unless a test sets its own; empty restores it.
    void setClock(std::function<int64_t()> clock);

    // The windows a level's backfill is cut into at `nowMs`, oldest first.
    static QList<QPair<int64_t, int64_t>> windowsFor(const LevelObject& level, int64_t nowMs);

    LevelBackfiller(const LevelBackfiller&) = delete;
    LevelBackfiller& operator=(const LevelBackfiller&) = delete;

signals:
    void backfillProgress(qint64 levelId, int chunkDone, int chunkTotal);
    void backfillDone(qint64 levelId, const QString& symbol, int rowsInserted);

private:
    LevelBackfiller();

    void startNextJob();
    void fetchNextWindow();
    void onWindowReady(const QString& symbol, qint64 fromMs, qint64 toMs, const QList<HistoricalTick>& ticks,
                       bool truncated, bool clamped);
    void onWindowFailed(const QString& symbol, qint64 fromMs, qint64 toMs, int httpStatus, const QString& reason);
    void finishJob();
    void endJob(const LevelObject& level, int32_t rows);
    bool isCurrentSymbol(const QString& symbol) const;

    HistoricalTickFetcher* fetcher = nullptr;
    QList<BackfillJob> queue;
    bool busy = false;
    BackfillJob current;
    int64_t currentFromMs = 0;
    int64_t currentToMs = 0;
    bool retried = false;
    // Moved on by each cancel: a store answered after it ends nothing.
    uint64_t jobSerial_ = 0;
    std::function<int64_t()> clock_;
};

} // namespace veltrane
