/*
 * Splits the bytes of one TCP socket into HTTP requests and writes the replies back, one exchange
 * at a time. Incoming bytes collect in a buffer; parseNext() takes one complete request off its
 * front and announces it by signal, and the receiver answers through respond() or takes the socket
 * over with release(). The busy flag holds back the next request until write() has sent the reply.
 * Input that breaks a rule goes to refuse(), which answers with an error and closes.
 */
#include "HttpConnection.h"

#include <QRegularExpression>

namespace veltrane::standin {
namespace {

// The default at of -1 means no blank line has arrived yet, and parseNext() then waits for more
// bytes.
struct HeaderEnd {
    int at = -1;      // first byte after the blank line
    int length = 0;   // bytes of the head itself
};

// Requests end their head with a blank line; bare line feeds are read as well.
HeaderEnd findHeaderEnd(const QByteArray& buffer)
{
    const int crlf = buffer.indexOf("\r\n\r\n");
    const int lf = buffer.indexOf("\n\n");
    // The earlier blank line wins, so one inside the body is not taken for the end of the head.
    // For "GET / HTTP/1.1" followed by two CRLFs, length is 14 and at is 18.
    if (crlf >= 0 && (lf < 0 || crlf < lf))
        return {crlf + 4, crlf};
    if (lf >= 0)
        return {lf + 2, lf};
    return {};
}

bool isToken(const QByteArray& text)
{
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    return token.match(QString::fromLatin1(text)).hasMatch();
}

bool hasControlBytes(const QByteArray& text)
{
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control bytes
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            return true;
    }
    return false;
}

}  // namespace

HttpConnection::HttpConnection(QTcpSocket* tcp, quint64 id, std::function<qint64()> clockMs, QObject* parent)
    : QObject(parent), socket(tcp), connectionId(id), clock(std::move(clockMs))
{
    socket->setParent(this);
    // Replies go out whole at once; waiting for acknowledgements would only add latency.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        emit closed(connectionId);
        deleteLater();
    });
    idleTimer.setSingleShot(true);
    idleTimer.setInterval(kIdleTimeoutMs);
    connect(&idleTimer, &QTimer::timeout, this, [this] {
        if (!busy && socket)
            socket->disconnectFromHost();
    });
    idleTimer.start();
    // Bytes that came in before the connect above may raise no further readyRead. The call is
    // queued so that the creator can connect to requestReceived before the first request is
    // announced.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

void HttpConnection::onReadyRead()
{
    if (!socket)
        return;
    buffer += socket->readAll();
    idleTimer.start();
    parseNext();
}

void HttpConnection::parseNext()
{
    if (busy || !socket || buffer.isEmpty())
        return;
    const HeaderEnd end = findHeaderEnd(buffer);
    if (end.at < 0) {
        if (buffer.size() > kMaxHeaderBytes)
            refuse(431, QStringLiteral("request head larger than 64 KiB"));
        return;
    }
    if (end.length > kMaxHeaderBytes)
        return refuse(431, QStringLiteral("request head larger than 64 KiB"));

    const QList<QByteArray> lines = buffer.left(end.length).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // The split is on single spaces, so a doubled space yields an empty fourth part and is refused
    // too.
    if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[1].startsWith('/') ||
        hasControlBytes(requestLine[1]) || (requestLine[2] != "HTTP/1.1" && requestLine[2] != "HTTP/1.0"))
        return refuse(400, QStringLiteral("malformed request line"));
    if (lines.size() - 1 > kMaxHeaders)
        return refuse(431, QStringLiteral("more than 100 header fields"));

    HttpRequest request;
    request.connectionId = connectionId;
    request.receivedMs = clock();
    request.method = requestLine[0];
    request.target = requestLine[1];
    request.version = requestLine[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const int colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon)) || hasControlBytes(line.mid(colon + 1)))
            return refuse(400, QStringLiteral("malformed header field"));
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    if (!request.header("Transfer-Encoding").isEmpty())
        return refuse(501, QStringLiteral("chunked request bodies are not supported"));

    qint64 bodyLength = 0;
    const QByteArray lengthText = request.header("Content-Length");
    if (!lengthText.isEmpty()) {
        bool ok = false;
        bodyLength = lengthText.toLongLong(&ok);
        if (!ok || bodyLength < 0)
            return refuse(400, QStringLiteral("malformed Content-Length"));
    }
    if (bodyLength > kMaxBodyBytes)
        return refuse(413, QStringLiteral("request body larger than 1 MiB"));
    // The buffer is still untouched here, so the head is simply parsed again when more of the body
    // arrives.
    if (buffer.size() - end.at < bodyLength)
        return;

    request.body = buffer.mid(end.at, bodyLength);
    buffer.remove(0, end.at + int(bodyLength));
    const QByteArray connection = request.header("Connection").toLower();
    keepAlive = request.version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
    headOnly = request.method == "HEAD";
    // Must be set before the signal: a directly connected slot may call respond() at once, and
    // write() clears the flag again.
    busy = true;
    emit requestReceived(request);
}

void HttpConnection::respond(const HttpReply& reply)
{
    if (reply.delayMs <= 0)
        return write(reply);
    QTimer::singleShot(reply.delayMs, this, [this, reply] { write(reply); });
}

void HttpConnection::write(const HttpReply& reply)
{
    if (!socket)
        return;
    if (reply.header("Connection").compare("close", Qt::CaseInsensitive) == 0)
        keepAlive = false;
    const QByteArray bytes = reply.serialize(keepAlive, headOnly);
    // The count covers the head as well as the body; 0 sends nothing and just closes.
    if (reply.cutAfterBytes >= 0) {
        socket->write(bytes.left(reply.cutAfterBytes));
        socket->disconnectFromHost();
        return;
    }
    socket->write(bytes);
    if (!keepAlive) {
        socket->disconnectFromHost();
        return;
    }
    busy = false;
    idleTimer.start();
    // Queued rather than called directly, so a run of pipelined requests answered at once does not
    // nest parseNext() and write() ever deeper.
    if (!buffer.isEmpty())
        QMetaObject::invokeMethod(this, &HttpConnection::parseNext, Qt::QueuedConnection);
}

void HttpConnection::refuse(int status, const QString& message)
{
    // Stays set, since write() closes without clearing it when keepAlive is false; nothing that
    // arrives afterwards is parsed.
    busy = true;
    buffer.clear();
    keepAlive = false;
    headOnly = false;
    write(HttpReply::error(status, message));
}

QTcpSocket* HttpConnection::release(QByteArray* leftover)
{
    QTcpSocket* tcp = socket;
    *leftover = buffer;
    buffer.clear();
    idleTimer.stop();
    if (tcp) {
        // The signals are cut first, so a later disconnect of the socket cannot emit closed a
        // second time. Clearing the parent keeps the socket alive when this object is deleted. The
        // result is null if the socket was already gone.
        disconnect(tcp, nullptr, this, nullptr);
        tcp->setParent(nullptr);
    }
    socket = nullptr;
    emit closed(connectionId);
    deleteLater();
    return tcp;
}

}  // namespace veltrane::standin
