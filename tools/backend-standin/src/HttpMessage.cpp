/*
 * Reads the parts of a received request on demand and turns a reply into the bytes for the wire.
 * The request keeps its target and headers as sent, and each accessor decodes or searches them
 * anew. Replies are built by the static factories and become text in serialize(), which adds the
 * framing headers the reply did not set itself.
 */
#include "HttpMessage.h"

#include <QJsonDocument>
#include <QUrl>

namespace veltrane::standin {
namespace {

QByteArray firstHeader(const HeaderList& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Cuts at the question mark before decoding, so an encoded one stays in the path: "/a%3Fb?x=1"
// gives the path "/a?b".
QByteArray rawPath(const QByteArray& target)
{
    const int query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

}  // namespace

QString HttpRequest::path() const
{
    return QUrl::fromPercentEncoding(rawPath(target));
}

QUrlQuery HttpRequest::query() const
{
    const int start = target.indexOf('?');
    return start < 0 ? QUrlQuery() : QUrlQuery(QString::fromUtf8(target.mid(start + 1)));
}

QString HttpRequest::queryItem(const QString& key) const
{
    // Noted even when the key is absent, so readItem() tells what was asked for, not what was
    // sent.
    itemsRead.insert(key);
    return query().queryItemValue(key, QUrl::FullyDecoded);
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    return firstHeader(headers, name);
}

QByteArray HttpRequest::bearerToken() const
{
    const QByteArray value = header("Authorization").trimmed();
    static const QByteArray prefix("Bearer ");
    // The scheme is matched with its exact case and one space; any other scheme gives an empty
    // token.
    return value.startsWith(prefix) ? value.mid(prefix.size()).trimmed() : QByteArray();
}

QByteArray HttpRequest::cookie(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& pair : value.split(';')) {
            const QByteArray trimmed = pair.trimmed();
            const int equals = trimmed.indexOf('=');
            // Only the first equals sign separates, so "sid=a=b" has the value "a=b". Names are
            // compared with case, unlike header names, and the first match in any Cookie header
            // wins.
            if (equals > 0 && trimmed.left(equals) == name)
                return trimmed.mid(equals + 1);
        }
    }
    return {};
}

bool HttpRequest::isWebSocketUpgrade() const
{
    // Connection can be a list such as "keep-alive, Upgrade", so it is searched rather than
    // compared whole.
    return header("Upgrade").trimmed().compare("websocket", Qt::CaseInsensitive) == 0 &&
           header("Connection").toLower().contains("upgrade");
}

HttpReply HttpReply::json(int status, const QJsonObject& object)
{
    HttpReply reply;
    reply.status = status;
    reply.headers.emplaceBack("Content-Type", "application/json");
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

HttpReply HttpReply::error(int status, const QString& message)
{
    return json(status, QJsonObject{{QStringLiteral("error"), message}});
}

HttpReply HttpReply::noContent()
{
    HttpReply reply;
    reply.status = 204;
    return reply;
}

HttpReply HttpReply::closeWithoutReply()
{
    HttpReply reply;
    // HttpConnection::write() takes a limit of 0 as sending no byte at all before it closes.
    reply.cutAfterBytes = 0;
    return reply;
}

QByteArray HttpReply::header(const QByteArray& name) const
{
    return firstHeader(headers, name);
}

QByteArray HttpReply::serialize(bool keepAlive, bool headOnly) const
{
    QByteArray out;
    out.reserve(body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [key, value] : headers)
        out += key + ": " + value + "\r\n";
    const bool bodyless = status == 204 || status == 304 || (status >= 100 && status < 200);
    // A HEAD reply still announces the length of the body it leaves out, while statuses that
    // cannot carry a body get no computed length. A Content-Length set by the reply is kept.
    if (!bodyless && header("Content-Length").isEmpty())
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (header("Connection").isEmpty())
        out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (!headOnly && !bodyless)
        out += body;
    return out;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

}  // namespace veltrane::standin
