// What the backend stand-in's benchmarks send on its market stream.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

namespace veltrane::bench {

inline void subscribeTo(QWebSocket& socket, const QString& channel)
{
    const QJsonObject message{{QStringLiteral("type"), QStringLiteral("subscribe")}, {QStringLiteral("channel"), channel}};
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

} // namespace veltrane::bench
