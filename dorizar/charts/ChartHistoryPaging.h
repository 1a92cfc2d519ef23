// The chart's road to more history: the periodic poll of the stored bars, the request made
// while the chart is not live, paging in older bars when the view reaches the first loaded
// one, and a jump to a date that may wait for those pages. Decisions only: the chart sends
// the requests and runs the timers; every clock reading comes in as an argument.
#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

namespace veltrane {

// Whether the history must be requested again at `nowMs`.
bool chartPollDue(int64_t nowMs, int64_t barMs, int64_t lastPollMs, int64_t lastPollBar, int32_t printsSincePoll);

// Guarantees: at most one older page in flight; the page that failed last is not asked
// for again within the retry gap; an exhausted history asks for no more; a jump has a
// start after the epoch and an end not before it, and its attempts never go below 0; a
// chart whose owner feeds its history asks for no older page; at most one retry of a jump
// is scheduled, and a reset drops it.
class ChartHistoryPaging {
public:
    static constexpr int64_t kOlderRetryGapMs = 2000;
    // A view this far from the oldest bar no longer waits for an older page.
    static constexpr uint64_t kLeftOldestBars = 31;

    ChartHistoryPaging();
    ~ChartHistoryPaging();
    ChartHistoryPaging(const ChartHistoryPaging&) = delete;
    ChartHistoryPaging& operator=(const ChartHistoryPaging&) = delete;

    // The periodic poll: true, and the poll noted, when one is due.
    bool takePoll(int64_t nowMs, int64_t barMs, int32_t printsSincePoll);
    // Where the bars stand: a replayed chart is fed by its replay, never by the history
    // source, and a live or loading one needs no refresh.
    struct StaleState {
        bool live = false;
        bool loading = false;
        bool replay = false;
        bool hasSymbol = true;
    };
    // The request made while not live: true, and noted, at most once every 30 s.
    bool takeStaleRefresh(int64_t nowMs, StaleState state);

    int64_t oldestLoadedMs() const { return oldestLoadedMs_; }
    void noteOldestLoaded(int64_t firstMs) { oldestLoadedMs_ = firstMs; }
    bool isOlderInFlight() const { return olderInFlight_; }
    qint64 lastOlderSec() const { return lastOlderSec_; }
    bool isExhausted() const { return exhausted_; }

    // The owner feeds the bars (a replay): it is never asked for older ones.
    void setOwnerFed(bool on) { ownerFed_ = on; }
    bool ownerFed() const { return ownerFed_; }

    bool waitsForRetry(qint64 beforeSec, int64_t nowMs) const;
    // Not fed by the owner, nothing in flight, history not exhausted, a new beforeSec, a
    // timeframe with a length, and not the page that just failed within the retry gap.
    bool olderAllowed(qint64 beforeSec, int64_t nowMs, int64_t timeframeSec) const;
    // The frame layout's paging step with the first loaded bar at firstMs and the view's
    // first bar at viewFirstBar: the page in flight ends once older bars came or the view
    // left the oldest bars, the oldest bar is noted, and the beforeSec of the page to ask
    // for comes back, noted as in flight, when a view the user moved (`userView`) is at
    // bar 0; else 0.
    qint64 followOlder(int64_t firstMs, uint64_t viewFirstBar, bool userView, int64_t nowMs, int64_t timeframeSec);
    // The page before beforeSec was asked for; it is in flight until settled or answered.
    void noteOlderRequested(qint64 beforeSec);
    // Bars older than the last page's beforeSec mean that page has arrived.
    void settle(int64_t firstMs);
    // The wait ends without the page: older bars were put in front, or the view left them.
    void endOlderWait() { olderInFlight_ = false; }
    // The owner's answer: bars added (they come through the store), 0 none, negative failed.
    void noteOlderResult(int added, int64_t nowMs);

    // Midnight of that date in the display zone, in seconds, right across a daylight-saving
    // change.
    static int64_t displayMidnightSec(const QDate& date);

    // What the store's ingest of a symbol's history under a timeframe key means for a chart
    // of `chartSymbol` kept under `chartTimeframeKey`, comparing `compareSymbol` (empty for
    // none): the compare series is built again, the chart's own bars are. Symbols match
    // whatever their case.
    struct Arrival {
        bool compare = false;
        bool own = false;
    };
    static Arrival arrival(const QString& symbol, const QString& timeframeKey, const QString& chartSymbol,
                           const QString& chartTimeframeKey, const QString& compareSymbol);
    // A jump to [startMs, endMs]; false, and nothing pending, for a start at or before the
    // epoch or an end before the start.
    bool startJump(int64_t startMs, int64_t endMs, int attempts);
    bool hasJump() const { return jumpMs_ > 0; }
    int64_t jumpMs() const { return jumpMs_; }
    int64_t jumpEndMs() const { return jumpEndMs_; }
    int jumpAttemptsLeft() const { return jumpAttemptsLeft_; }
    void endJump() { jumpMs_ = 0; }
    // The end of the range to show: the newest loaded bar when it comes before the jump's end.
    int64_t jumpShowEndMs(int64_t lastBarMs) const;

    // What a jump whose range is not loaded does next.
    enum class JumpStep {
        // The date is newer than the newest bar, or older than the history reaches.
        FailNewer,
        FailPast,
        // A page is on its way, or the one it would ask for was asked for last.
        Wait,
        // The page it needs failed just now: ask again once the gap is over.
        RetryLater,
        // Ask for the page before the first bar (an attempt is spent, and the page, at
        // lastOlderSec, is in flight).
        RequestOlder,
    };
    JumpStep nextJumpStep(int64_t firstBarMs, int64_t lastBarMs, int64_t timeframeSec, int64_t nowMs);
    // How long the retry waits for the gap after the last failure, 1..2000 ms.
    int retryDelayMs(int64_t nowMs) const;
    // `retry` runs once, after retryDelayMs; a second schedule replaces the first.
    void scheduleJumpRetry(int64_t nowMs, std::function<void()> retry);
    bool isJumpRetryScheduled() const;

    // Paging and jump back to a new symbol's or timeframe's start, a scheduled retry
    // dropped; the poll keeps its clock.
    void resetPaging();

private:
    int64_t lastPollMs_ = 0;
    int64_t lastPollBar_ = -1;
    int64_t lastStaleRefreshMs_ = 0;

    bool ownerFed_ = false;
    int64_t oldestLoadedMs_ = 0;
    bool olderInFlight_ = false;
    qint64 lastOlderSec_ = 0;
    bool exhausted_ = false;
    qint64 failedBeforeSec_ = 0;
    int64_t failedAtMs_ = 0;

    int64_t jumpMs_ = 0;
    int64_t jumpEndMs_ = 0;
    int jumpAttemptsLeft_ = 0;
    std::unique_ptr<QTimer> retryTimer_;
    std::function<void()> retry_;
};

} // namespace veltrane
