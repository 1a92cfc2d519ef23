#pragma once

// Answers GETs on 127.0.0.1 from a thread of its own with one crafted head and body: any
// status and headers, the body sent as it stands (already chunked or compressed as the head
// says) as fast as the client takes it, until it is all sent or the client closes. It
// counts the body bytes the kernel took, so a test can tell how far the client let it go.
// A redirect's target, "/elsewhere", may have a head and body of its own.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace veltrane::test {

// Produces the body piece by piece: appends the next piece to `out`, false once it has
// nothing more to give.
using BodySource = std::function<bool(QByteArray& out)>;

// `total` bytes of 'x', in pieces.
inline BodySource plainBody(qint64 total)
{
    auto left = std::make_shared<qint64>(total);
    return [left](QByteArray& out) {
        const qint64 piece = std::min<qint64>(*left, 64 * 1024);
        out.append(QByteArray(piece, 'x'));
        *left -= piece;
        return *left > 0;
    };
}

// `total` bytes of 'x' in HTTP chunks of 16 KiB, then the last chunk.
inline BodySource chunkedBody(qint64 total)
{
    auto left = std::make_shared<qint64>(total);
    return [left](QByteArray& out) {
        const qint64 piece = std::min<qint64>(*left, 16 * 1024);
        if (piece > 0)
            out += QByteArray::number(piece, 16) + "\r\n" + QByteArray(piece, 'x') + "\r\n";
        *left -= piece;
        if (*left > 0)
            return true;
        out += "0\r\n\r\n";
        return false;
    };
}

// `inflated` bytes of 'x' compressed as a gzip (`gzip`) or zlib stream, made once.
inline QByteArray compressedBody(qint64 inflated, bool gzip)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
    const QByteArray piece(1024 * 1024, 'x');
    QByteArray out;
    QByteArray buffer(256 * 1024, '\0');
    for (qint64 fed = 0; fed < inflated;) {
        const qint64 size = std::min<qint64>(piece.size(), inflated - fed);
        fed += size;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
        stream.avail_in = uInt(size);
        const int flush = fed == inflated ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

inline BodySource fixedBody(QByteArray body)
{
    auto sent = std::make_shared<bool>(false);
    return [body = std::move(body), sent](QByteArray& out) {
        if (!*sent)
            out += body;
        *sent = true;
        return false;
    };
}

class CraftedReplyServer {
public:
    CraftedReplyServer(QByteArray head, std::function<BodySource()> body, QByteArray elsewhereHead = {},
                       std::function<BodySource()> elsewhereBody = {})
        : head_(std::move(head)), body_(std::move(body)), elsewhereHead_(std::move(elsewhereHead)),
          elsewhereBody_(std::move(elsewhereBody))
    {
        std::promise<quint16> listening;
        port_ = listening.get_future().share();
        thread_ = std::thread([this, listening = std::move(listening)]() mutable {
            QTcpServer server;
            listening.set_value(server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0);
            while (!stop_) {
                if (!server.waitForNewConnection(50))
                    continue;
                std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
                serve(*socket);
            }
        });
    }
    ~CraftedReplyServer()
    {
        stop_ = true;
        thread_.join();
    }
    CraftedReplyServer(const CraftedReplyServer&) = delete;
    CraftedReplyServer& operator=(const CraftedReplyServer&) = delete;

    QUrl url(const char* path = "/body") const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_.get()).arg(QLatin1String(path)));
    }
    // Body bytes the kernel took, over every request.
    qint64 sent() const { return sent_; }
    int requests() const { return requests_; }
    // The last request's head.
    QByteArray requestHead() const
    {
        std::lock_guard<std::mutex> lock(headMutex_);
        return requestHead_;
    }

private:
    void serve(QTcpSocket& socket)
    {
        QByteArray head;
        while (!head.contains("\r\n\r\n") && !stop_ && socket.waitForReadyRead(5000))
            head += socket.readAll();
        {
            std::lock_guard<std::mutex> lock(headMutex_);
            requestHead_ = head;
        }
        ++requests_;
        const bool elsewhere = !elsewhereHead_.isEmpty() && head.left(head.indexOf('\n')).contains(" /elsewhere ");
        socket.write(elsewhere ? elsewhereHead_ : head_);
        const BodySource next = elsewhere && elsewhereBody_ ? elsewhereBody_() : body_();
        QByteArray pending;
        bool more = true;
        qint64 queued = 0;
        while (!stop_ && socket.state() == QAbstractSocket::ConnectedState) {
            while (more && socket.bytesToWrite() < kQueued) {
                pending.clear();
                more = next(pending);
                socket.write(pending);
                queued += pending.size();
            }
            if (socket.bytesToWrite() == 0 && !more)
                break;
            socket.waitForBytesWritten(20);
            sent_ = sentBefore_ + queued - std::min<qint64>(queued, socket.bytesToWrite());
        }
        if (socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForBytesWritten(1000);
        sentBefore_ += queued - std::min<qint64>(queued, socket.bytesToWrite());
        sent_ = sentBefore_.load();
        // Closed after each answer: the next request, a redirect's, comes on a new connection.
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(1000);
    }

    static constexpr qint64 kQueued = 256 * 1024;

    const QByteArray head_;
    const std::function<BodySource()> body_;
    const QByteArray elsewhereHead_;
    const std::function<BodySource()> elsewhereBody_;
    std::atomic<int> requests_{0};
    std::shared_future<quint16> port_;
    std::atomic<qint64> sent_{0};
    std::atomic<qint64> sentBefore_{0};
    std::atomic<bool> stop_{false};
    mutable std::mutex headMutex_;
    QByteArray requestHead_;
    std::thread thread_;
};

} // namespace veltrane::test
