// The chart's road to more history: the periodic poll of the stored bars, the request made
// while the chart is not live, paging in older bars when the view reaches the first loaded
// one, and a jump to a date that may wait for those pages.
#pragma once

#include <QtGlobal>

#include <cstdint>

class QTimer;

namespace veltrane {

struct ChartHistoryPaging {
    // The periodic poll.
    QTimer* pollTimer = nullptr;
    int64_t lastPollMs = 0;
    int64_t lastPollBar = -1;
    // Wall-clock ms of the last history request made because the chart was not live.
    int64_t lastStaleRefreshMs = 0;

    // Older pages.
    int64_t oldestLoadedMs = 0;
    bool olderInFlight = false;
    qint64 lastOlderSec = 0;
    bool exhausted = false;
    // The page that failed last and when, so it is not asked again at once.
    qint64 failedBeforeSec = 0;
    int64_t failedAtMs = 0;

    // A jump to a date.
    int64_t jumpMs = 0;
    int64_t jumpEndMs = 0;
    int jumpAttemptsLeft = 0;
    QTimer* jumpRetryTimer = nullptr;
};

} // namespace veltrane
