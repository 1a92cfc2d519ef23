// The history fetcher of drawn levels: for each queued level it reads the prints since
// the level was drawn and stores its touches. Until the fetch is built it keeps the
// queue of level ids it was handed, so the callers can be checked. GUI thread only.
#pragma once

#include "journal/LevelObject.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

namespace veltrane {

class LevelBackfiller : public QObject {
    Q_OBJECT
public:
    static LevelBackfiller& instance()
    {
        static LevelBackfiller backfiller;
        return backfiller;
    }

    // Queues the level's history (in 15-minute windows, once fetching exists).
    void backfillLevel(const LevelObject& level) { queue_.append(level.id); }
    // Aborts the running fetch and clears the queue.
    void cancelAll()
    {
        queue_.clear();
        ++cancelCount_;
    }

    const QList<int64_t>& queuedLevelIds() const { return queue_; }
    int cancelCount() const { return cancelCount_; }
    // Forgets what was recorded (tests share the one instance).
    void clearRecorded()
    {
        queue_.clear();
        cancelCount_ = 0;
    }

signals:
    void backfillDone(qint64 levelId, const QString& symbol, int rowsInserted);

private:
    LevelBackfiller() = default;

    QList<int64_t> queue_;
    int cancelCount_ = 0;
};

} // namespace veltrane
