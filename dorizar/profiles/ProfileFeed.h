// What the TPO and footprint windows share of their data feed: the stored profile
// history of a symbol, the status badge of their header and the feed state both keep
// (heartbeat, failed poll, badge, dirty flag and the token of the build in flight).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace veltrane {

inline constexpr uint32_t kBadgeOrange = 0xFFFF6B35;
inline constexpr uint32_t kBadgeRed = 0xFFFF4D6E;
inline constexpr int kBadgeBufferSize = 40;

// The timeframe key under which profile histories are stored.
QString profileTimeframe();

// The stored profile history of the symbol; empty when none.
QByteArray readSnapshotJson(const QString& symbol);

// True when a badge is to be shown: its text (UTF-8, NUL-terminated, at most 39 bytes)
// in `text` and its colour in `color`. `color` is orange whenever nothing else is said.
// The clock is depthClockMs().
bool profileStatusBadge(const QString& symbol, bool hasData, bool pollingEnabled, int64_t lastHeartbeatMs,
                        bool pollFailed, char (&text)[kBadgeBufferSize], uint32_t& color);

// Heartbeats, failures and ingests name their symbol in any case.
bool sameProfileSymbol(const QString& windowSymbol, const QString& reported);

// The feed state of one profile window. Plain data plus the rules that only read and
// write it; the window does the fetching, building and painting.
struct ProfileFeedState {
    static constexpr int kPollIntervalMs = 5000;
    static constexpr int kRepaintIntervalMs = 100;
    static constexpr int64_t kRefetchAfterMs = 4000;
    static constexpr int kTicksPerBadge = 10;

    bool pollingEnabled = true;
    int64_t lastHeartbeatMs = 0;
    bool pollFailed = false;
    int badgeTicks = 0;
    QString badge;
    bool dirty = true;
    qulonglong pendingToken = 0;
    QByteArray pendingJson;
    QByteArray installedJson;

    // No heartbeat yet, or the last one at least 4 s old.
    bool heartbeatDue(int64_t nowMs) const;
    // Counts a repaint tick; every tenth re-reads the badge and marks a change dirty.
    void countRepaintTick(const QString& symbol, bool hasData);
    // Clears `dirty` and says whether a repaint was wanted.
    bool takeDirty();
    // A reply for the window's symbol.
    void noteHeartbeat(int64_t nowMs);
    // True only for the first failure since the last reply (the one to log).
    bool noteFailure();
    // True when the build with this token is the one awaited; it is then no longer pending.
    bool acceptBuilt(qulonglong token);
    // A new symbol is "LOADING..." again until its first reply.
    void forgetHeartbeat();
};

} // namespace veltrane
