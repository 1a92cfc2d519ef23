/*
 * Tracks how fresh a profile window's data is and turns that into a short badge. Heartbeats and
 * failures update the state, and a periodic tick recomputes the badge from it and from the
 * snapshot store. Whatever changes the picture sets one dirty flag, which takeDirty reads and
 * clears in a single step. Finished builds are matched by token, so a late result is turned away.
 */
#include "profiles/ProfileFeed.h"
#include "ui/Utf8Cut.h"

#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "ui/Translate.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cstring>
#include <utility>

namespace veltrane {

namespace {

constexpr uint64_t kHeartbeatStaleMs = 30000;
// The weekend is judged on a fixed clock 5 hours behind UTC, with no daylight rule.
constexpr int64_t kWeekendClockOffsetSec = -18000;

// Saturday 03:00 UTC is still Friday 22:00 on this clock and so not a weekend, while Monday 04:59
// UTC still is.
bool isWeekendOnFixedClock(int64_t nowMs)
{
    const int64_t seconds = nowMs / 1000 + kWeekendClockOffsetSec;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).date().dayOfWeek() >= Qt::Saturday;
}

// A heartbeat stamped later than now is as suspect as an old one.
bool heartbeatStale(bool pollingEnabled, int64_t lastHeartbeatMs, int64_t nowMs)
{
    if (!pollingEnabled)
        return false;
    // A future stamp gives a negative difference, which the unsigned cast turns into a huge
    // number, so one comparison covers both cases.
    return lastHeartbeatMs <= 0 || uint64_t(nowMs - lastHeartbeatMs) > kHeartbeatStaleMs;
}

// Cut on a character boundary so the buffer never ends inside a UTF-8 sequence.
void copyBadgeText(const QString& text, char (&buffer)[kBadgeBufferSize])
{
    const QByteArray utf8 = text.toUtf8();
    const qsizetype length = wholeUtf8Length(utf8, kBadgeBufferSize - 1);
    std::memcpy(buffer, utf8.constData(), size_t(length));
    buffer[length] = '\0';
}

} // namespace

QString profileTimeframe()
{
    return QStringLiteral("tpo");
}

QByteArray readSnapshotJson(const QString& symbol)
{
    return SnapshotStore::instance().historyJson(symbol, profileTimeframe());
}

bool profileStatusBadge(const QString& symbol, bool hasData, bool pollingEnabled, int64_t lastHeartbeatMs,
                        bool pollFailed, char (&text)[kBadgeBufferSize], uint32_t& color)
{
    color = kBadgeOrange;
    text[0] = '\0';
    bool delayed = false;
    int delaySeconds = 0;
    bool staleSource = false;
    SnapshotStore::instance().historyInfo(symbol, profileTimeframe(), &delayed, &delaySeconds, &staleSource);
    const int64_t nowMs = depthClockMs();

    // The order sets priority: missing data hides staleness, and staleness hides the delay notice.
    // False means no badge, with text left empty.
    if (!hasData) {
        color = pollFailed ? kBadgeRed : kBadgeOrange;
        copyBadgeText(pollFailed ? translate(QStringLiteral("STALE")) : translate(QStringLiteral("LOADING...")), text);
        return true;
    }
    if (staleSource || pollFailed || heartbeatStale(pollingEnabled, lastHeartbeatMs, nowMs)) {
        color = isWeekendOnFixedClock(nowMs) ? kBadgeOrange : kBadgeRed;
        copyBadgeText(translate(QStringLiteral("STALE")), text);
        return true;
    }
    if (delayed) {
        // Whole minutes, at least 1: 30 seconds shows 1 and 900 shows 15.
        const int minutes = std::max(1, delaySeconds / 60);
        copyBadgeText(translate(QStringLiteral("%1 MIN DELAYED")).arg(minutes), text);
        return true;
    }
    return false;
}

bool sameProfileSymbol(const QString& windowSymbol, const QString& reported)
{
    return windowSymbol.toUpper() == reported.toUpper();
}

bool ProfileFeedState::heartbeatDue(int64_t nowMs) const
{
    return lastHeartbeatMs <= 0 || nowMs - lastHeartbeatMs >= kRefetchAfterMs;
}

void ProfileFeedState::countRepaintTick(const QString& symbol, bool hasData)
{
    if (++badgeTicks < kTicksPerBadge)
        return;
    badgeTicks = 0;
    char text[kBadgeBufferSize];
    uint32_t color = kBadgeOrange;
    QString current;
    // Text and colour are joined into one key, so a change of colour alone also triggers a
    // repaint.
    if (profileStatusBadge(symbol, hasData, pollingEnabled, lastHeartbeatMs, pollFailed, text, color))
        current = QStringLiteral("%1#%2").arg(QString::fromUtf8(text), QString::number(color, 16));
    if (current == badge)
        return;
    badge = current;
    dirty = true;
}

bool ProfileFeedState::takeDirty()
{
    return std::exchange(dirty, false);
}

void ProfileFeedState::noteHeartbeat(int64_t nowMs)
{
    lastHeartbeatMs = nowMs;
    if (std::exchange(pollFailed, false))
        dirty = true;
}

// Returns true only for the first failure in a row, until a heartbeat clears the flag.
bool ProfileFeedState::noteFailure()
{
    if (pollFailed)
        return false;
    pollFailed = true;
    dirty = true;
    return true;
}

bool ProfileFeedState::acceptBuilt(qulonglong token)
{
    // Zero means no build is pending and is never accepted. Clearing the token on success makes it
    // valid just once.
    if (token == 0 || token != pendingToken)
        return false;
    pendingToken = 0;
    return true;
}

void ProfileFeedState::forgetHeartbeat()
{
    lastHeartbeatMs = 0;
    pollFailed = false;
}

} // namespace veltrane
