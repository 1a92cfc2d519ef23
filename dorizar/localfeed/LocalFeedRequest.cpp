#include "localfeed/LocalFeedRequest.h"

#include "localfeed/LocalDataServer.h"
#include "localfeed/LocalFeedDocuments.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>

namespace veltrane {

namespace {

constexpr int kRequestLineMaxChars = 2048;
constexpr int kRequestMaxLines = 40;

// Stored, not rebuilt: the cheapest answer the rate limit can give.
constexpr char kRateLimitedBody[] =
    "{\"error\":\"Slow down \xE2\x80\x94 this runs on the terminal's UI thread and I cap it at 20 requests a "
    "second.\",\"limitPerSecond\":20}";

QJsonObject requestErrorObject(const QString& text)
{
    return QJsonObject{{QStringLiteral("error"), text}};
}

bool requestAllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString feedNameOfPath(const QString& path)
{
    qsizetype from = 0;
    qsizetype to = path.size();
    while (from < to && path.at(from) == QLatin1Char('/'))
        ++from;
    while (to > from && path.at(to - 1) == QLatin1Char('/'))
        --to;
    return path.mid(from, to - from);
}

} // namespace

RequestLine parseRequestLine(const QString& line)
{
    RequestLine result;
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kRequestLineMaxChars)
        return result;
    const QStringList parts = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return result;
    const QString method = parts.at(0).toUpper();
    for (const QChar c : method) {
        if (!c.isLetter())
            return result;
    }
    QString target = parts.at(1);
    if (!target.startsWith(QLatin1Char('/')))
        return result;
    QString query;
    if (const qsizetype mark = target.indexOf(QLatin1Char('?')); mark >= 0) {
        query = target.mid(mark + 1);
        target.truncate(mark);
    }
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(target.toUtf8()));
    if (path.contains(QLatin1String("..")))
        return result;
    if (parts.size() >= 3 && !parts.at(2).startsWith(QLatin1String("HTTP/")))
        return result;
    result.ok = true;
    result.method = method;
    result.path = path;
    result.query = query;
    return result;
}

bool isReadOnlyMethod(const QString& method)
{
    return method == QLatin1String("GET") || method == QLatin1String("HEAD");
}

bool hostAllowed(const QString& host, quint16 boundPort)
{
    const QString value = host.trimmed();
    if (boundPort == 0 || value.isEmpty())
        return false;
    QString name;
    QString portText;
    if (value.startsWith(QLatin1Char('['))) {
        const qsizetype close = value.indexOf(QLatin1Char(']'));
        if (close < 0 || close + 1 >= value.size() || value.at(close + 1) != QLatin1Char(':'))
            return false;
        name = value.mid(1, close - 1);
        portText = value.mid(close + 2);
    } else {
        const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0)
            return false;
        name = value.left(colon);
        portText = value.mid(colon + 1);
    }
    bool ok = false;
    if (!requestAllDigits(portText) || portText.toUInt(&ok) != boundPort || !ok)
        return false;
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(name) && address.isLoopback();
}

QByteArray buildJsonResponse(int status, const QString& reason, const QByteArray& body, bool headOnly,
                             const QByteArray& extraHeaders)
{
    QByteArray out;
    out.reserve(200 + extraHeaders.size() + (headOnly ? 0 : body.size()));
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason.toUtf8() + "\r\n";
    out += "Content-Type: application/json; charset=utf-8\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    out += "Connection: close\r\n";
    out += extraHeaders;
    out += "\r\n";
    if (!headOnly)
        out += body;
    return out;
}

void writeJsonResponse(QTcpSocket* socket, int status, const QString& reason, const QByteArray& body, bool headOnly,
                       const QByteArray& extraHeaders)
{
    if (!socket)
        return;
    socket->write(buildJsonResponse(status, reason, body, headOnly, extraHeaders));
    socket->flush();
    socket->disconnectFromHost();
}

void writeJsonObject(QTcpSocket* socket, int status, const QString& reason, const QJsonObject& object, bool headOnly,
                     const QByteArray& extraHeaders)
{
    writeJsonResponse(socket, status, reason, QJsonDocument(object).toJson(QJsonDocument::Compact), headOnly,
                      extraHeaders);
}

void LocalDataServer::handleRequest(QTcpSocket* socket, const QByteArray& head)
{
    const int64_t now = nowMs();
    if (rateWindowStartMs_ == 0 || now < rateWindowStartMs_ || now - rateWindowStartMs_ >= 1000) {
        rateWindowStartMs_ = now;
        rateWindowCount_ = 0;
    }
    if (rateWindowCount_ >= kRequestsPerSecond) {
        ++refused_;
        writeJsonResponse(socket, 429, QStringLiteral("Too Many Requests"), QByteArray(kRateLimitedBody),
                          head.startsWith("HEAD "), "Retry-After: 1\r\n");
        return;
    }
    ++rateWindowCount_;

    const auto refuseWith = [&](int status, const QString& reason, const QJsonObject& body, bool headOnly,
                                const QByteArray& extra = {}) {
        ++refused_;
        writeJsonObject(socket, status, reason, body, headOnly, extra);
    };
    if (head.isEmpty()) {
        refuseWith(400, QStringLiteral("Bad Request"), requestErrorObject(QStringLiteral("empty request")), false);
        return;
    }
    const QList<QByteArray> lines = head.split('\n');
    if (lines.size() > kRequestMaxLines) {
        refuseWith(431, QStringLiteral("Request Header Fields Too Large"),
                   requestErrorObject(QStringLiteral("too many header lines")), false);
        return;
    }
    const RequestLine request = parseRequestLine(QString::fromUtf8(lines.first()).trimmed());
    if (!request.ok) {
        refuseWith(400, QStringLiteral("Bad Request"), requestErrorObject(QStringLiteral("malformed request line")),
                   false);
        return;
    }
    const bool headOnly = request.method == QLatin1String("HEAD");

    int hostHeaders = 0;
    QString host;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).toLower() != "host")
            continue;
        if (hostHeaders++ == 0)
            host = QString::fromUtf8(line.mid(colon + 1)).trimmed();
    }
    if (hostHeaders != 1) {
        refuseWith(400, QStringLiteral("Bad Request"),
                   requestErrorObject(hostHeaders == 0 ? QStringLiteral("No Host header.")
                                                       : QStringLiteral("More than one Host header.")),
                   false);
        return;
    }
    if (!hostAllowed(host, port_)) {
        refuseWith(421, QStringLiteral("Misdirected Request"),
                   requestErrorObject(
                       QStringLiteral("This feed only answers requests addressed to 127.0.0.1 on its own port.")),
                   headOnly);
        return;
    }
    if (!isReadOnlyMethod(request.method)) {
        refuseWith(405, QStringLiteral("Method Not Allowed"),
                   QJsonObject{{QStringLiteral("error"),
                                QStringLiteral("This feed is read-only. It answers GET and HEAD and nothing else.")},
                               {QStringLiteral("method"), request.method}},
                   false, "Allow: GET, HEAD\r\n");
        return;
    }

    ++served_;
    if (request.path == QLatin1String("/")) {
        writeJsonObject(socket, 200, QStringLiteral("OK"), buildFeedIndex(*this), headOnly);
        return;
    }
    if (request.path == QLatin1String("/health")) {
        writeJsonObject(socket, 200, QStringLiteral("OK"), buildHealth(), headOnly);
        return;
    }
    const QString name = feedNameOfPath(request.path);
    const auto it = feeds_.constFind(name);
    if (it == feeds_.constEnd()) {
        writeJsonObject(socket, 404, QStringLiteral("Not Found"),
                        QJsonObject{{QStringLiteral("error"), QStringLiteral("There is no feed called \"%1\".").arg(name)},
                                    {QStringLiteral("feeds"), QJsonArray::fromStringList(feedNames())}},
                        headOnly);
        return;
    }
    // A copy: the provider may register feeds while it runs.
    const FeedEntry entry = it.value();
    bool available = false;
    const QJsonObject envelope = buildFeedEnvelope(*this, name, entry, &available);
    if (available)
        writeJsonObject(socket, 200, QStringLiteral("OK"), envelope, headOnly);
    else
        writeJsonObject(socket, 503, QStringLiteral("Service Unavailable"), envelope, headOnly);
}

} // namespace veltrane
