// What every engine-backed broker session does the same way: read an event's payload
// and its members, word an engine failure, and say when its engine client is up.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace veltrane {

// The status a session reports once its engine client is up.
inline constexpr char kEngineClientConnected[] = "connected";

// The member `key` as text; empty when it is missing or not a text.
QString textMember(const QJsonObject& object, QLatin1String key);

// The payload as a JSON object; empty for an empty, unreadable or non-object payload.
QJsonObject enginePayloadObject(const QByteArray& payload);

// "kind: error" of an error event, or the kind alone when it carries no text.
QString engineErrorReason(const QJsonObject& event);

// "function: <engine's last error>", or "function: <no error detail>". Read right after
// the failing call: the engine keeps one last error per thread and later calls replace it.
QString engineFailureText(const char* functionName);

// A session's last error in the language shown: the engine's and the session's fixed
// templates read back and translated, their values (the network's or broker's own words)
// shown as they came, the engine function's name kept. An unknown text comes back as it is.
QString shownSessionReason(const QString& reason);

// Keeps `failure` as a session's last error and logs it as `broker`'s ("IBKR FFI failure — …").
void keepSessionFailure(QString& lastError, const char* broker, const QString& failure);
// The same for the engine's reason, right after a non-zero result of `functionName`.
void keepEngineFailure(QString& lastError, const char* broker, const char* functionName);

// One session's engine event: its kind (the type after the session's prefix) and its payload.
struct OwnEngineEvent {
    QStringView kind;
    QJsonObject event;
};

// The event when its type opens with `prefix` ("ibkr." for "ibkr.market_depth"); nothing
// for another session's. Every session sees every engine event: others' are dropped before
// any parse. The kind views `eventType`.
std::optional<OwnEngineEvent> ownEngineEvent(const QString& eventType, const QByteArray& payload, QLatin1String prefix);

} // namespace veltrane
