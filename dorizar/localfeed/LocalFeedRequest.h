// The request rules of the local feed: the request line, the method and Host rules and
// the one response a connection gets.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class QTcpSocket;

namespace veltrane {

struct RequestLine {
    bool ok = false;
    QString method;  // upper-cased
    QString path;    // without the query, percent-decoded
    QString query;   // after the first "?"; empty if none
};

RequestLine parseRequestLine(const QString& line);
bool isReadOnlyMethod(const QString& method);
// Whether the Host value names this server: localhost or a loopback literal, on its port.
bool hostAllowed(const QString& host, quint16 boundPort);

// Writes the status line, the fixed headers, `extraHeaders` (each ending in CR LF) and,
// unless `headOnly`, the body; then closes the connection once the bytes are out.
void writeJsonResponse(QTcpSocket* socket, int status, const QString& reason, const QByteArray& body, bool headOnly,
                       const QByteArray& extraHeaders = {});
void writeJsonObject(QTcpSocket* socket, int status, const QString& reason, const QJsonObject& object, bool headOnly,
                     const QByteArray& extraHeaders = {});
QByteArray buildJsonResponse(int status, const QString& reason, const QByteArray& body, bool headOnly,
                             const QByteArray& extraHeaders = {});

} // namespace veltrane
