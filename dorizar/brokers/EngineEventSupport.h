// What every engine-backed broker session does the same way: read an event's payload
// and its members, word an engine failure, and say when its engine client is up.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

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

} // namespace veltrane
