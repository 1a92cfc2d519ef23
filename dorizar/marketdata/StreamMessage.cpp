/*
 * Sorts a parsed frame by its channel first and by its type after that, and decides whether
 * another recovery attempt may start. Neither function keeps state, so the caller supplies the
 * clock and the attempt count.
 */
#include "marketdata/StreamMessage.h"

#include <QString>

namespace veltrane {

StreamMessageKind classifyStreamMessage(const QJsonObject& frame) {
    // A member of another JSON type reads as empty text.
    const QString channel = frame.value(QLatin1String("channel")).toString();
    if (channel.startsWith(QLatin1String("depth:")))
        return StreamMessageKind::Depth;
    if (channel.startsWith(QLatin1String("trades:")))
        return StreamMessageKind::Trades;
    // A "_system" frame is settled here and its type is not read.
    if (channel == QLatin1String("_system")) {
        return frame.value(QLatin1String("event")).toString() == QLatin1String("session_expired")
                   ? StreamMessageKind::AuthRejected
                   : StreamMessageKind::Other;
    }
    const QString type = frame.value(QLatin1String("type")).toString();
    if (type == QLatin1String("authenticated"))
        return StreamMessageKind::AuthOk;
    if (type == QLatin1String("error")
        && frame.value(QLatin1String("message")).toString().contains(QLatin1String("expired token"), Qt::CaseInsensitive))
        return StreamMessageKind::AuthRejected;
    return StreamMessageKind::Other;
}

// With a cooldown of 5000, a last attempt at 10000 and a cap of 3, time 15000 allows a third
// attempt (attempts is 2), while 14999 does not.
bool authRecoveryAllowed(int64_t nowMs, int64_t lastAttemptMs, int64_t cooldownMs, int attempts, int cap) {
    return attempts < cap && nowMs - lastAttemptMs >= cooldownMs;
}

}  // namespace veltrane
