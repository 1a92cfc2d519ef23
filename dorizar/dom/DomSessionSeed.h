// The ladder's seed of the session's VWAP and profile from the stored ticks: it walks the
// backend's ticks back from the moment its symbol was loaded to the session start, 15-minute
// windows at a time. One seed of the process holds the fetch slot at a time so a workspace of
// ladders does not hit the backend at once; the others wait in line.
#pragma once

#include "marketdata/HistoricalTick.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace veltrane {

class HistoricalTickFetcher;

class DomSessionSeed {
public:
    enum State : uint8_t { Idle = 0, Seeding = 1, Complete = 2, Partial = 3, NoData = 4 };

    // What the seed asks of its ladder.
    struct Sink {
        // Hands in a fetcher to read with when none was.
        std::function<void()> makeFetcher;
        // One tick of the session before the anchor, then once per window that counted any.
        std::function<void(const HistoricalTick&)> foldTick;
        std::function<void()> ticksFolded;
        // A seed began (queued or reading) or ended.
        std::function<void()> started;
        std::function<void()> ended;
    };

    DomSessionSeed() = default;
    // A seed that goes away leaves the line and hands the slot on.
    ~DomSessionSeed();
    DomSessionSeed(const DomSessionSeed&) = delete;
    DomSessionSeed& operator=(const DomSessionSeed&) = delete;

    // 18:00 New York of the trading day the moment belongs to.
    static int64_t sessionStartFor(int64_t ms);

    void setSink(Sink sink) { sink_ = std::move(sink); }
    // Tests steer it; empty: the depth clock.
    void setClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
    int64_t nowMs() const;
    // The ladder owns the fetcher; the seed reads with it.
    void setFetcher(HistoricalTickFetcher* fetcher) { fetcher_ = fetcher; }
    HistoricalTickFetcher* fetcher() const { return fetcher_; }

    // Seeds `symbol`: reads at once when the slot is free, else waits in line. A symbol already
    // seeding or seeded is left as it stands.
    void start(const QString& symbol);
    // Starts `symbol`'s seed unless the ladder fetches no history, the clock is pinned (a
    // replay or a picture), there is no symbol, or nobody is signed in.
    void startIfAllowed(const QString& symbol, bool historyFetch);
    // Back to idle from `now`, nothing covered, the read dropped and the slot handed on.
    void restart(int64_t now);
    // Idle for good: the read dropped, out of the line, the slot handed on.
    void stop();

    // A window the fetcher read for `symbol`, and one it could not.
    void windowReady(const QString& symbol, int64_t fromMs, const QList<HistoricalTick>& ticks, bool truncated,
                     bool clamped);
    void windowFailed(const QString& symbol, int httpStatus, const QString& reason);

    int state() const { return state_; }
    const QString& symbol() const { return symbol_; }
    int64_t anchorMs() const { return anchorMs_; }
    int64_t sessionStartMs() const { return sessionStartMs_; }
    int64_t coveredFromMs() const { return coveredFromMs_; }
    // How far back of the anchor the ticks read reach; 0 before the first window.
    int64_t coveredMs() const;
    int windowsLeft() const { return windowsLeft_; }
    bool holdsSlot() const { return holdsSlot_; }

private:
    void step();
    void requestWindow(int64_t from, int64_t to);
    void foldTicks(const QList<HistoricalTick>& ticks);
    void finish(State state);
    void releaseSlot();

    Sink sink_;
    std::function<int64_t()> clock_;
    HistoricalTickFetcher* fetcher_ = nullptr;
    State state_ = Idle;
    QString symbol_;
    int64_t anchorMs_ = 0;
    int64_t sessionStartMs_ = 0;
    int64_t coveredFromMs_ = 0;
    int64_t cursorMs_ = 0;
    int windowsLeft_ = 0;
    bool gotData_ = false;
    int emptyWindows_ = 0;
    bool truncated_ = false;
    bool holdsSlot_ = false;
};

} // namespace veltrane
