#include "brokers/EngineEventSupport.h"

#include "services/Logger.h"

#include "veltrane/engine.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace veltrane {

QString textMember(const QJsonObject& object, QLatin1String key)
{
    return object.value(key).toString();
}

QJsonObject enginePayloadObject(const QByteArray& payload)
{
    if (payload.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    return document.isObject() ? document.object() : QJsonObject();
}

QString engineErrorReason(const QJsonObject& event)
{
    const QString kind = event.value(QLatin1String("kind")).toString();
    const QString error = event.value(QLatin1String("error")).toString();
    return error.isEmpty() ? kind : QStringLiteral("%1: %2").arg(kind, error);
}

QString engineFailureText(const char* functionName)
{
    const QString detail = QString::fromUtf8(veltrane_last_error());
    const QString name = QString::fromUtf8(functionName);
    return detail.isEmpty() ? QStringLiteral("%1: <no error detail>").arg(name) : QStringLiteral("%1: %2").arg(name, detail);
}

void keepSessionFailure(QString& lastError, const char* broker, const QString& failure)
{
    lastError = failure;
    logFormat(LogLevel::Warn, "{} FFI failure — {}", broker, lastError.toStdString());
}

void keepEngineFailure(QString& lastError, const char* broker, const char* functionName)
{
    keepSessionFailure(lastError, broker, engineFailureText(functionName));
}

std::optional<OwnEngineEvent> ownEngineEvent(const QString& eventType, const QByteArray& payload, QLatin1String prefix)
{
    if (!eventType.startsWith(prefix))
        return std::nullopt;
    return OwnEngineEvent{QStringView(eventType).mid(prefix.size()), enginePayloadObject(payload)};
}

} // namespace veltrane
