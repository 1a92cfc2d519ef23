#pragma once

// Answers one GET on 127.0.0.1 from a thread of its own with a body of `size` bytes, sent
// as fast as the client takes it, so that it goes on sending while the client's thread is
// busy. Over plain HTTP/1.1, or over TLS offering HTTP/2 and HTTP/1.1 as an HTTPS host
// does (a certificate for 127.0.0.1 that the test makes; the client trusts it through
// clientTls()), speaking whichever the client picks. Over HTTP/2 it sends all that the
// client's flow-control windows allow, taking every WINDOW_UPDATE as it comes. Held, the
// head goes out at once and the body waits for resume(), so a test can make its thread
// busy first; stalled() tells when the client takes no more.

#include <QByteArray>
#include <QHostAddress>
#include <QHostInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace veltrane::test {

// What this process holds on the heap now, every thread's arena and mapped block together:
// a body buffered anywhere in the process (a reply, a queued event, a protocol handler)
// counts, wherever Qt keeps it.
inline qint64 processHeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The highest the process's heap goes while a sampler thread watches it, above where it
// stood when the sampler started.
class HeapPeak {
public:
    HeapPeak() : before_(processHeapBytes()), most_(before_)
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                const qint64 now = processHeapBytes();
                if (now > most_)
                    most_ = now;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    }
    ~HeapPeak() { stopSampling(); }
    qint64 stopSampling()
    {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
        return most_ - before_;
    }

private:
    const qint64 before_;
    std::atomic<qint64> most_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A self-signed certificate for 127.0.0.1 and its key, made for one test.
struct TestTlsIdentity {
    QSslCertificate certificate;
    QSslKey key;

    static TestTlsIdentity make()
    {
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
        std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
        X509_set_pubkey(cert.get(), key.get());
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert.get(), name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
        // The machine's own name too: a request through a proxy names this machine so, since
        // loopback addresses are never proxied.
        const QByteArray names = "IP:127.0.0.1,DNS:" + QHostInfo::localHostName().toLatin1();
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, names.constData()},
                                         std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                         std::pair{NID_key_usage, "digitalSignature,keyCertSign"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            X509_add_ext(cert.get(), extension, -1);
            X509_EXTENSION_free(extension);
        }
        X509_sign(cert.get(), key.get(), EVP_sha256());
        return {QSslCertificate(pem([&](BIO* bio) { PEM_write_bio_X509(bio, cert.get()); })),
                QSslKey(pem([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); }),
                        QSsl::Ec)};
    }

private:
    template <typename Write>
    static QByteArray pem(Write write)
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        write(bio.get());
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, length);
    }
};

enum class BodyProtocol { Http1, TlsOfferingHttp2 };
enum class BodyStart { AtOnce, Held };
// Unannounced, an HTTP/1.1 body has no Content-Length and ends with the connection, so a
// client cannot refuse it from its head.
enum class BodyLength { Announced, Unannounced };

class ThreadedBodyServer {
public:
    explicit ThreadedBodyServer(qint64 size, BodyProtocol protocol = BodyProtocol::Http1,
                                BodyStart start = BodyStart::AtOnce, BodyLength length = BodyLength::Announced)
        : protocol_(protocol), announced_(length == BodyLength::Announced), held_(start == BodyStart::Held)
    {
        if (protocol_ == BodyProtocol::TlsOfferingHttp2)
            identity_ = TestTlsIdentity::make();
        std::promise<quint16> listening;
        port_ = listening.get_future().share();
        thread_ = std::thread([this, size, listening = std::move(listening)]() mutable {
            HandleServer server;
            listening.set_value(server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0);
            // A client that refused the certificate comes back on a new connection once
            // its caller accepted it: the first connection whose handshake holds is served.
            for (int waited = 0; !stop_ && waited < 10000; waited += 50) {
                if (!server.waitForNewConnection(50) || server.handle == 0)
                    continue;
                if (accept(std::exchange(server.handle, 0), size))
                    break;
            }
            ended_ = true;
        });
    }
    ~ThreadedBodyServer()
    {
        stop_ = true;
        thread_.join();
    }
    ThreadedBodyServer(const ThreadedBodyServer&) = delete;
    ThreadedBodyServer& operator=(const ThreadedBodyServer&) = delete;

    QUrl url(const QString& host = QStringLiteral("127.0.0.1")) const
    {
        const QString scheme = protocol_ == BodyProtocol::Http1 ? QStringLiteral("http") : QStringLiteral("https");
        return QUrl(QStringLiteral("%1://%2:%3/body").arg(scheme, host, QString::number(port_.get())));
    }
    // What a client trusts this server's certificate with.
    QSslConfiguration clientTls() const
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({identity_.certificate});
        return tls;
    }
    // Body bytes handed to the kernel so far.
    qint64 sent() const { return sent_; }
    // The protocol the TLS handshake settled on ("h2", "http/1.1"); empty over plain HTTP.
    std::string negotiated() const
    {
        std::lock_guard<std::mutex> lock(negotiatedMutex_);
        return negotiated_;
    }
    // The request has come and its head is answered.
    bool requested() const { return requested_; }
    // With body left to send, neither the kernel nor the client's window has taken any of it
    // for the server's last kStalledWaits waits: the client reads no more.
    bool stalled() const { return idleWaits_ >= kStalledWaits; }
    void resume() { held_ = false; }
    // Done serving: the body is sent, or the client closed the connection.
    bool ended() const { return ended_; }

private:
    // Hands the connection's descriptor over, for a TLS socket to take it.
    class HandleServer : public QTcpServer {
    public:
        qintptr handle = 0;

    protected:
        void incomingConnection(qintptr descriptor) override { handle = descriptor; }
    };

    // Whether the connection got as far as its request.
    bool accept(qintptr handle, qint64 size)
    {
        if (protocol_ == BodyProtocol::Http1) {
            QTcpSocket socket;
            socket.setSocketDescriptor(handle);
            serveHttp1(socket, size);
            return true;
        }
        QSslSocket socket;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(identity_.certificate);
        tls.setPrivateKey(identity_.key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls.setAllowedNextProtocols({QByteArrayLiteral("h2"), QByteArrayLiteral("http/1.1")});
        socket.setSslConfiguration(tls);
        socket.setSocketDescriptor(handle);
        socket.startServerEncryption();
        if (!socket.waitForEncrypted(10000))
            return false;
        const QByteArray agreed = socket.sslConfiguration().nextNegotiatedProtocol();
        {
            std::lock_guard<std::mutex> lock(negotiatedMutex_);
            // A client that offers no protocol speaks HTTP/1.1.
            negotiated_ = agreed.isEmpty() ? std::string("http/1.1") : agreed.toStdString();
        }
        if (agreed == "h2")
            serveHttp2(socket, size);
        else
            serveHttp1(socket, size);
        return true;
    }

    // Counts one wait of the body's loop: one that let bytes out, or one that did not.
    void noteWait(bool progressed)
    {
        idleWaits_ = held_ || progressed ? 0 : idleWaits_ + 1;
    }

    void serveHttp1(QTcpSocket& socket, qint64 size)
    {
        QByteArray head;
        // What came with the handshake is already held: waiting for more would wait for nothing.
        while (!head.contains("\r\n\r\n") && !stop_ && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(10000)))
            head += socket.readAll();
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" +
                     (announced_ ? "Content-Length: " + QByteArray::number(size) : QByteArray("Connection: close")) +
                     "\r\n\r\n");
        requested_ = true;
        const QByteArray chunk(kPiece, 'x');
        qint64 queued = 0;
        while (!stop_ && socket.state() == QAbstractSocket::ConnectedState && sent_ < size) {
            while (!held_ && queued < size && queuedOn(socket) < kQueued) {
                const qint64 piece = std::min<qint64>(chunk.size(), size - queued);
                socket.write(chunk.constData(), piece);
                queued += piece;
            }
            const qint64 before = sent_;
            if (queuedOn(socket) > 0)
                socket.waitForBytesWritten(kWaitMs);
            else
                socket.waitForReadyRead(kWaitMs);
            sent_ = queued - queuedOn(socket);
            noteWait(sent_ > before);
        }
    }

    // Just enough HTTP/2 for one GET: the settings exchange, the answer's head (":status"
    // 200 as one indexed field) and the body in frames the flow-control windows allow.
    void serveHttp2(QSslSocket& socket, qint64 size)
    {
        constexpr char kPreface[] = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
        constexpr qsizetype kPrefaceBytes = sizeof(kPreface) - 1;
        constexpr qint64 kMaxFrame = 16384;
        QByteArray in;
        while (in.size() < kPrefaceBytes && !stop_ && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(10000)))
            in += socket.readAll();
        if (!in.startsWith(kPreface))
            return;
        in.remove(0, kPrefaceBytes);
        writeFrame(socket, 4, 0, 0, {});
        qint64 connectionWindow = 65535;
        qint64 streamWindow = 65535;
        qint64 initialStreamWindow = 65535;
        quint32 stream = 0;
        bool ended = false;
        qint64 queued = 0;
        const QByteArray chunk(kMaxFrame, 'x');
        while (!stop_ && !ended && socket.state() == QAbstractSocket::ConnectedState) {
            in += socket.readAll();
            while (in.size() >= 9) {
                const qint64 length = (quint8(in[0]) << 16) | (quint8(in[1]) << 8) | quint8(in[2]);
                if (in.size() < 9 + length)
                    break;
                const quint8 type = quint8(in[3]);
                const quint8 flags = quint8(in[4]);
                const quint32 id = readUint32(in.constData() + 5) & 0x7fffffffu;
                const QByteArray payload = in.mid(9, length);
                in.remove(0, 9 + length);
                if (type == 4 && !(flags & 1)) {
                    for (qsizetype at = 0; at + 6 <= payload.size(); at += 6) {
                        const int setting = (quint8(payload[at]) << 8) | quint8(payload[at + 1]);
                        if (setting == 4) {
                            const qint64 window = readUint32(payload.constData() + at + 2);
                            streamWindow += window - initialStreamWindow;
                            initialStreamWindow = window;
                        }
                    }
                    writeFrame(socket, 4, 1, 0, {});
                } else if (type == 8 && payload.size() == 4) {
                    (id == 0 ? connectionWindow : streamWindow) += readUint32(payload.constData()) & 0x7fffffffu;
                } else if (type == 1) {
                    stream = id;
                    writeFrame(socket, 1, 0x4, stream, QByteArray(1, char(0x88)));
                    requested_ = true;
                } else if (type == 6 && !(flags & 1)) {
                    writeFrame(socket, 6, 1, 0, payload);
                } else if (type == 3 || type == 7) {
                    ended = true;
                }
            }
            // As many frames as the windows allow, up to what the socket may hold queued.
            QByteArray out;
            while (!held_ && stream != 0 && queued < size && queuedOn(socket) + out.size() < kQueued) {
                const qint64 piece = std::min({kMaxFrame, connectionWindow, streamWindow, size - queued});
                if (piece <= 0)
                    break;
                const bool last = queued + piece == size;
                out += frame(0, last ? 1 : 0, stream, QByteArray::fromRawData(chunk.constData(), piece));
                queued += piece;
                connectionWindow -= piece;
                streamWindow -= piece;
            }
            if (!out.isEmpty())
                socket.write(out);
            const qint64 before = sent_;
            if (queuedOn(socket) > 0)
                socket.waitForBytesWritten(kWaitMs);
            else
                socket.waitForReadyRead(kWaitMs);
            sent_ = std::max<qint64>(0, queued - queuedOn(socket));
            if (stream != 0)
                noteWait(sent_ > before);
        }
    }

    static quint32 readUint32(const char* at)
    {
        return (quint32(quint8(at[0])) << 24) | (quint32(quint8(at[1])) << 16) | (quint32(quint8(at[2])) << 8) |
               quint32(quint8(at[3]));
    }

    // What waits on `socket` for the kernel, before and after encryption: this process holds
    // it, so the body's loop keeps it small.
    static qint64 queuedOn(QTcpSocket& socket)
    {
        const auto* tls = qobject_cast<QSslSocket*>(&socket);
        return socket.bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
    }

    static QByteArray frame(quint8 type, quint8 flags, quint32 stream, const QByteArray& payload)
    {
        const qint64 length = payload.size();
        const char head[9] = {char(length >> 16), char(length >> 8), char(length), char(type), char(flags),
                              char(stream >> 24), char(stream >> 16), char(stream >> 8), char(stream)};
        return QByteArray(head, 9) + payload;
    }

    static void writeFrame(QSslSocket& socket, quint8 type, quint8 flags, quint32 stream, const QByteArray& payload)
    {
        socket.write(frame(type, flags, stream, payload));
    }

    // What the body's loop keeps queued on its socket, in pieces of kPiece, waiting at most
    // kWaitMs at a time for the kernel or the client.
    static constexpr qint64 kQueued = 64 * 1024;
    static constexpr qint64 kPiece = 16 * 1024;
    static constexpr int kWaitMs = 20;
    static constexpr int kStalledWaits = 10;

    const BodyProtocol protocol_;
    const bool announced_;
    TestTlsIdentity identity_;
    std::shared_future<quint16> port_;
    std::atomic<qint64> sent_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> held_;
    std::atomic<bool> requested_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> idleWaits_{0};
    mutable std::mutex negotiatedMutex_;
    std::string negotiated_;
    std::thread thread_;
};

} // namespace veltrane::test
