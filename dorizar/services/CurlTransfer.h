#pragma once

// The transport's parts on the network thread: one libcurl transfer of a reply, and the
// multi handle of a manager that drives its transfers and keeps their connections, on one
// thread of the process (its sockets watched by that thread's event loop). What a reply
// and its transfer tell each other travels through their link.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMetaObject>
#include <QNetworkReply>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace veltrane::curlnet {

inline constexpr qint64 kUnbounded = std::numeric_limits<qint64>::max();

// The network thread's home object, the thread started on first use.
QObject* networkHome();
// Runs `work` on the network thread's event loop; dropped once the thread has ended. The
// work travels under our own lock, the queued call carrying nothing, so its hand-over is
// ordered by the lock alone, also for a thread that runs it while the process exits.
void onNetworkThread(std::function<void()> work);

// A header name or a method: visible characters, none of HTTP's separators.
bool isHttpToken(QByteArrayView text);

QList<QSslCertificate> certificatesOf(const std::vector<QByteArray>& ders);
// "sha256//<base64>" of the certificate's public key, as curl pins it; empty when unreadable.
QByteArray publicKeyPin(const QByteArray& der);

// The proxy a request goes through, as curl names it ("" for none): the manager's own when
// it sets one, else the environment's, read here and not looked up anywhere.
struct ProxyChoice {
    QByteArray proxy;
    QByteArray noProxy;
    QByteArray user;
    QByteArray password;
};

// What a transfer needs, made on the reply's thread.
struct CurlJob {
    QByteArray url;
    QByteArray method;
    QList<QByteArray> headers;
    QByteArray acceptEncoding;
    QByteArray body;
    bool sendsBody = false;
    bool idempotent = true;
    int deadlineMs = 0;
    long lowSpeedSeconds = 0;
    ProxyChoice proxy;
    // The authorities the request's configuration names (trusted beside the system's), put
    // in PEM on the network thread.
    QList<QSslCertificate> authorities;
    QByteArray caPem;
    bool verifyPeer = true;
    QByteArray pinnedKey;
    qint64 cap = kDocumentReplyCap;
};

struct CurlHead {
    int status = 0;
    QString reason;
    QList<QNetworkReply::RawHeaderPair> headers;
};

// How a transfer ended, as the reply tells it.
struct CurlEnd {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString text;
    bool closed = false;
    // A certificate the request does not trust: its chain and what is wrong with it.
    QList<QSslError> sslErrors;
    std::vector<QByteArray> chain;
};

// What a reply is told of its transfer, on the reply's own thread, in the order it happened.
class CurlSink {
public:
    virtual void onConnected(const QList<QSslCertificate>& chain) = 0;
    virtual void onHead(const CurlHead& head) = 0;
    virtual void onUpload(qint64 sent, qint64 total) = 0;
    virtual void onDrain() = 0;
    virtual void onEnd(const CurlEnd& end) = 0;

protected:
    ~CurlSink() = default;
};

// What a reply and its transfer share across their threads.
struct CurlLink {
    // Held while the transfer posts to the reply, and while the reply goes: no post is made
    // to a reply being deleted.
    std::mutex mutex;
    QObject* reply = nullptr;
    // Read on the reply's thread only, where it is cleared as the reply goes.
    CurlSink* sink = nullptr;
    // Body handed over and not yet taken, guarded by the mutex.
    QByteArray arrived;
    qint64 received = 0;
    qint64 total = -1;
    bool drainPosted = false;
    // The body bytes the transfer may hand over in all: what the reader has read and its room.
    std::atomic<qint64> allowed{kUnbounded};
    std::atomic<bool> waitingForRoom{false};

    // Posts `tell` to the reply's sink, while the reply lives.
    void post(std::function<void(CurlSink&)> tell)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!reply)
            return;
        QMetaObject::invokeMethod(
            reply,
            [this, tell = std::move(tell)] {
                if (sink)
                    tell(*sink);
            },
            Qt::QueuedConnection);
    }
};

// One manager's multi handle, on the network thread. Made on any thread; it goes on the
// network thread once its last holder lets go. The calls below run on the network thread.
class CurlMulti;

std::shared_ptr<CurlMulti> makeCurlMulti();
void addTransfer(CurlMulti& multi, quint64 id, CurlJob job, std::shared_ptr<CurlLink> link);
void cancelTransfer(CurlMulti& multi, quint64 id);
void resumeTransfer(CurlMulti& multi, quint64 id);
// No new transfer comes to `multi` any more: its kept connections close as soon as its
// transfers under way are done.
void retireMulti(CurlMulti& multi);

} // namespace veltrane::curlnet
