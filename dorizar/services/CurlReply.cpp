#include "services/CurlReply.h"

#include "services/ReplyBodyCap.h"

#include <QtNetwork/private/qtlsbackend_p.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QThread>
#include <QTimer>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace veltrane {
// The transport's parts on the network thread, named so one manager's handle can hold them.
namespace curlnet {

// A head past either bound is no real server's: it ends the reply as an invalid answer
// before its lines cost the reader anything.
constexpr int kMaxHeadLines = 300;
constexpr qint64 kMaxHeadBytes = 256 * 1024;
constexpr long kConnectTimeoutMs = 10000;
constexpr int kRequestDeadlineMs = 30000;
// A download written away as it arrives has no deadline, only this floor: slower than it
// for the stretch (the caller's stall time, else a minute) it ends as too slow.
constexpr long kLowSpeedFloorBytes = 64;
constexpr int kStreamedStretchMs = 60000;
constexpr qint64 kUnbounded = std::numeric_limits<qint64>::max();

// Never destroyed: the application's end, which stops the thread, may come after statics go.
std::mutex& networkThreadMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

// The thread every transfer of the process runs on: its sockets, TLS, heads and framing.
struct NetworkThread {
    QThread* thread = nullptr;
    // Lives on the thread: the context of the calls handed to it.
    QObject* home = nullptr;
};

NetworkThread& networkThreadSlot()
{
    static NetworkThread slot;
    return slot;
}

// Ended with the application, whose sockets it holds.
void endNetworkThread()
{
    QThread* thread = nullptr;
    {
        const std::lock_guard<std::mutex> lock(networkThreadMutex());
        thread = std::exchange(networkThreadSlot().thread, nullptr);
        networkThreadSlot().home = nullptr;
    }
    if (!thread)
        return;
    thread->quit();
    thread->wait();
}

QObject* networkHome()
{
    const std::lock_guard<std::mutex> lock(networkThreadMutex());
    NetworkThread& slot = networkThreadSlot();
    if (!slot.thread) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        slot.thread = new QThread;
        slot.thread->setObjectName(QStringLiteral("http-network"));
        slot.home = new QObject;
        slot.home->moveToThread(slot.thread);
        slot.thread->start();
        qAddPostRoutine(endNetworkThread);
    }
    return slot.home;
}

// Work handed to the network thread, in the order it was handed over; guarded by
// networkThreadMutex(). Never destroyed: the thread may still run while statics go.
std::vector<std::function<void()>>& pendingWork()
{
    static auto* const pending = new std::vector<std::function<void()>>;
    return *pending;
}

void runPendingWork()
{
    std::vector<std::function<void()>> taken;
    {
        const std::lock_guard<std::mutex> lock(networkThreadMutex());
        taken.swap(pendingWork());
    }
    for (std::function<void()>& work : taken)
        work();
}

// Runs `work` on the network thread's event loop; dropped once the thread has ended. The
// work travels under our own lock, the queued call carrying nothing, so its hand-over is
// ordered by the lock alone, also for a thread that runs it while the process exits.
void onNetworkThread(std::function<void()> work)
{
    const std::lock_guard<std::mutex> lock(networkThreadMutex());
    QObject* home = networkThreadSlot().home;
    if (!home)
        return;
    pendingWork().push_back(std::move(work));
    QMetaObject::invokeMethod(home, [] { runPendingWork(); }, Qt::QueuedConnection);
}

QByteArray methodOf(QNetworkAccessManager::Operation operation, const QNetworkRequest& request)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return "HEAD";
    case QNetworkAccessManager::GetOperation:
        return "GET";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::DeleteOperation:
        return "DELETE";
    default:
        return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}

// Sent again by the transport after its connection died unanswered only when asking twice
// changes nothing: an order posted twice is two orders.
bool isIdempotent(const QByteArray& method)
{
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" || method == "OPTIONS";
}

// A header name or a method: visible characters, none of HTTP's separators.
bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c > 0x20 && c < 0x7f && !std::strchr("\"(),/:;<=>?@[\\]{}", c);
    });
}

bool hasLineBreak(const QByteArray& value)
{
    return value.contains('\r') || value.contains('\n') || value.contains('\0');
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

// The error Qt gives an HTTP status, so callers read a reply from here as they read Qt's.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

QSslError::SslError sslErrorOf(long verifyResult)
{
    switch (verifyResult) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        return QSslError::UnableToGetIssuerCertificate;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        return QSslError::UnableToGetLocalIssuerCertificate;
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return QSslError::UnableToVerifyFirstCertificate;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        return QSslError::CertificateSignatureFailed;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QSslError::CertificateNotYetValid;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QSslError::CertificateExpired;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return QSslError::SelfSignedCertificate;
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return QSslError::SelfSignedCertificateInChain;
    case X509_V_ERR_CERT_REVOKED:
        return QSslError::CertificateRevoked;
    case X509_V_ERR_INVALID_CA:
        return QSslError::InvalidCaCertificate;
    case X509_V_ERR_CERT_UNTRUSTED:
        return QSslError::CertificateUntrusted;
    case X509_V_ERR_CERT_REJECTED:
        return QSslError::CertificateRejected;
    default:
        return QSslError::UnspecifiedError;
    }
}

QByteArray derOf(X509* certificate)
{
    const int size = i2d_X509(certificate, nullptr);
    if (size <= 0)
        return {};
    QByteArray der(size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    i2d_X509(certificate, &out);
    return der;
}

std::vector<QByteArray> chainOf(STACK_OF(X509) * chain)
{
    std::vector<QByteArray> ders;
    for (int i = 0; chain && i < sk_X509_num(chain); ++i)
        ders.push_back(derOf(sk_X509_value(chain, i)));
    return ders;
}

QList<QSslCertificate> certificatesOf(const std::vector<QByteArray>& ders)
{
    QList<QSslCertificate> certificates;
    for (const QByteArray& der : ders)
        certificates.append(QSslCertificate(der, QSsl::Der));
    return certificates;
}

// "sha256//<base64>" of the certificate's public key, as curl pins it.
QByteArray publicKeyPin(const QByteArray& der)
{
    const auto* in = reinterpret_cast<const unsigned char*>(der.constData());
    X509* certificate = d2i_X509(nullptr, &in, der.size());
    if (!certificate)
        return {};
    QByteArray key;
    const int size = i2d_PUBKEY(X509_get0_pubkey(certificate), nullptr);
    if (size > 0) {
        key.resize(size);
        auto* out = reinterpret_cast<unsigned char*>(key.data());
        i2d_PUBKEY(X509_get0_pubkey(certificate), &out);
    }
    X509_free(certificate);
    if (key.isEmpty())
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(key.constData(), size_t(key.size()), digest, &length, EVP_sha256(), nullptr);
    return "sha256//" + QByteArray(reinterpret_cast<const char*>(digest), int(length)).toBase64();
}

QByteArray environmentValue(const char* lower, const char* upper)
{
    const QByteArray value = qgetenv(lower);
    return value.isEmpty() ? qgetenv(upper) : value;
}

// The proxy a request goes through, as curl names it ("" for none): the manager's own when
// it sets one, else the environment's, read here and not looked up anywhere.
struct ProxyChoice {
    QByteArray proxy;
    QByteArray noProxy;
    QByteArray user;
    QByteArray password;
};

ProxyChoice proxyFor(const QUrl& url, const QNetworkProxy& set)
{
    ProxyChoice choice;
    switch (set.type()) {
    case QNetworkProxy::NoProxy:
        return choice;
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
    case QNetworkProxy::Socks5Proxy: {
        const char* scheme = set.type() == QNetworkProxy::Socks5Proxy ? "socks5h://" : "http://";
        QString host = set.hostName();
        if (host.contains(QLatin1Char(':')))
            host = QLatin1Char('[') + host + QLatin1Char(']');
        choice.proxy = scheme + QUrl::toAce(host) + ':' + QByteArray::number(set.port());
        choice.user = set.user().toUtf8();
        choice.password = set.password().toUtf8();
        return choice;
    }
    default:
        break;
    }
    // This machine is never reached through the environment's proxy, as with Qt's own client:
    // a broker's gateway, a local helper or a stand-in on loopback stays reachable behind an
    // office proxy that knows nothing of it.
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))
        || QHostAddress(host).isLoopback())
        return choice;
    const bool tls = url.scheme() == QLatin1String("https");
    choice.proxy = tls ? environmentValue("https_proxy", "HTTPS_PROXY") : environmentValue("http_proxy", "HTTP_PROXY");
    if (choice.proxy.isEmpty())
        choice.proxy = environmentValue("all_proxy", "ALL_PROXY");
    choice.noProxy = environmentValue("no_proxy", "NO_PROXY");
    return choice;
}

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
    // Decoded by libcurl: its content coding's headers describe bytes nobody reads.
    bool decoded = false;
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

// A body the server compressed (by its content or transfer coding, asked for or not),
// inflated as it arrives on the network thread, so the cap counts what the reader gets and
// a stream cut short is told from a whole one.
class BodyDecoder {
public:
    BodyDecoder() = default;
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;
    ~BodyDecoder()
    {
        if (started_)
            inflateEnd(&stream_);
    }

    // The codings of a head; false for none.
    bool take(const QList<QByteArray>& codings)
    {
        for (const QByteArray& coding : codings) {
            if (coding.isEmpty() || coding == "identity" || coding == "chunked")
                continue;
            supported_ = !active_ && (coding == "gzip" || coding == "x-gzip" || coding == "deflate");
            deflate_ = coding == "deflate";
            active_ = true;
        }
        return active_;
    }

    bool active() const { return active_; }
    // A stream that began and did not end is a body cut short.
    bool whole() const { return !fed_ || ended_; }

    // Appends what `data` inflates to, stopping once `out` passes `limit`; false when the
    // stream is damaged or its coding is not one this reads.
    bool feed(const char* data, qint64 size, QByteArray& out, qint64 limit)
    {
        if (!supported_)
            return false;
        if (!started_ && !start(data, size))
            return false;
        fed_ = true;
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_.avail_in = uInt(size);
        char piece[64 * 1024];
        while (stream_.avail_in > 0 && out.size() <= limit) {
            if (ended_) {
                // A gzip body may be several members, one after the other.
                if (inflateReset(&stream_) != Z_OK)
                    return false;
                ended_ = false;
            }
            stream_.next_out = reinterpret_cast<Bytef*>(piece);
            stream_.avail_out = sizeof piece;
            const int result = inflate(&stream_, Z_NO_FLUSH);
            out.append(piece, qsizetype(sizeof piece - stream_.avail_out));
            if (result == Z_STREAM_END)
                ended_ = true;
            else if (result != Z_OK && !(result == Z_BUF_ERROR && stream_.avail_in == 0))
                return false;
        }
        return true;
    }

private:
    // "deflate" is a zlib stream, or by an old mistake of servers a bare one.
    bool start(const char* data, qint64 size)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        const bool zlibHeader = size >= 2 && (bytes[0] & 0x0f) == 8 && ((bytes[0] << 8) | bytes[1]) % 31 == 0;
        const int window = deflate_ ? (zlibHeader ? 15 : -15) : 15 + 16;
        started_ = inflateInit2(&stream_, window) == Z_OK;
        return started_;
    }

    z_stream stream_{};
    bool active_ = false;
    bool supported_ = false;
    bool deflate_ = false;
    bool started_ = false;
    bool fed_ = false;
    bool ended_ = false;
};

class CurlMulti;

// One transfer on the network thread: its easy handle and what curl tells of it.
class CurlTransfer {
public:
    CurlTransfer(CurlMulti* multi, quint64 id, CurlJob job, std::shared_ptr<CurlLink> link)
        : multi_(multi), id_(id), job_(std::move(job)), link_(std::move(link)), easy_(curl_easy_init())
    {
        setUp();
    }

    ~CurlTransfer()
    {
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
    }

    CURL* easy() const { return easy_; }
    quint64 id() const { return id_; }

    void resume() { curl_easy_pause(easy_, CURLPAUSE_CONT); }

    void tellEnd(CURLcode code) const
    {
        link_->post([end = ending(code)](CurlSink& sink) { sink.onEnd(end); });
    }

    CurlEnd ending(CURLcode code) const;

    QString host() const { return QUrl::fromEncoded(job_.url).host(); }

private:
    enum class HeadState { StatusLine, Fields, Body };

    void setUp()
    {
        curl_easy_setopt(easy_, CURLOPT_URL, job_.url.constData());
        curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        if (job_.deadlineMs > 0)
            curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, long(job_.deadlineMs));
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedFloorBytes);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, job_.lowSpeedSeconds);
        curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

        if (job_.method == "HEAD") {
            curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        } else if (job_.sendsBody) {
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(job_.body.size()));
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, job_.body.constData());
            if (job_.method != "POST")
                curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, job_.method.constData());
        } else if (job_.method != "GET") {
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, job_.method.constData());
        }
        for (const QByteArray& line : std::as_const(job_.headers))
            headers_ = curl_slist_append(headers_, line.constData());
        headers_ = curl_slist_append(headers_, ("Accept-Encoding: " + job_.acceptEncoding).constData());
        // No interim answer is waited for before a body goes.
        headers_ = curl_slist_append(headers_, "Expect:");
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);

        curl_easy_setopt(easy_, CURLOPT_PROXY, job_.proxy.proxy.constData());
        if (!job_.proxy.noProxy.isEmpty())
            curl_easy_setopt(easy_, CURLOPT_NOPROXY, job_.proxy.noProxy.constData());
        if (!job_.proxy.user.isEmpty()) {
            curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, job_.proxy.user.constData());
            curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, job_.proxy.password.constData());
        }

        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, job_.verifyPeer ? 1L : 0L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, job_.verifyPeer ? 2L : 0L);
        if (!job_.pinnedKey.isEmpty())
            curl_easy_setopt(easy_, CURLOPT_PINNEDPUBLICKEY, job_.pinnedKey.constData());
        for (const QSslCertificate& authority : std::as_const(job_.authorities))
            job_.caPem += authority.toPem();
        if (!job_.caPem.isEmpty()) {
            curl_blob blob{job_.caPem.data(), size_t(job_.caPem.size()), CURL_BLOB_NOCOPY};
            curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
        }
        curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &CurlTransfer::onSslContext);
        curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, this);

        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeaderLine);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &CurlTransfer::onRequestReady);
        curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
        curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    }

    // Ends the transfer from inside a callback, with what the reply is told.
    size_t refuse(QNetworkReply::NetworkError error, const QString& text)
    {
        if (!refusal_) {
            refusal_ = error;
            refusalText_ = text;
        }
        return 0;
    }

    static CURLcode onSslContext(CURL*, void* context, void* self)
    {
        SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(context), &CurlTransfer::onVerify, self);
        return CURLE_OK;
    }

    // The chain is verified as OpenSSL would, and kept with its verdict: a caller told of
    // a refused certificate sees which one it was.
    static int onVerify(X509_STORE_CTX* store, void* self)
    {
        auto* transfer = static_cast<CurlTransfer*>(self);
        const int ok = X509_verify_cert(store);
        transfer->verifyResult_ = ok == 1 ? X509_V_OK : X509_STORE_CTX_get_error(store);
        std::vector<QByteArray> chain = chainOf(X509_STORE_CTX_get0_chain(store));
        if (chain.empty())
            chain.push_back(derOf(X509_STORE_CTX_get0_cert(store)));
        transfer->chain_ = std::move(chain);
        return ok;
    }

    static int onRequestReady(void* self, char*, char*, int, int)
    {
        auto* transfer = static_cast<CurlTransfer*>(self);
        ++transfer->requestsMade_;
        // A connection that died unanswered is asked again on a new one only for a request
        // that may be asked twice, and only once.
        if (transfer->requestsMade_ > (transfer->job_.idempotent ? 2 : 1)) {
            transfer->refuse(QNetworkReply::RemoteHostClosedError,
                             QStringLiteral("Connection closed before the answer came; the request was not sent again"));
            return CURL_PREREQFUNC_ABORT;
        }
        transfer->tellConnected();
        return CURL_PREREQFUNC_OK;
    }

    void tellConnected()
    {
        const curl_tlssessioninfo* info = nullptr;
        std::vector<QByteArray> chain;
        if (curl_easy_getinfo(easy_, CURLINFO_TLS_SSL_PTR, &info) == CURLE_OK && info
            && info->backend == CURLSSLBACKEND_OPENSSL && info->internals)
            chain = chainOf(SSL_get_peer_cert_chain(static_cast<SSL*>(info->internals)));
        encrypted_ = !chain.empty();
        link_->post([chain = std::move(chain)](CurlSink& sink) { sink.onConnected(certificatesOf(chain)); });
    }

    static size_t onHeaderLine(char* data, size_t, size_t size, void* self)
    {
        return static_cast<CurlTransfer*>(self)->takeHeaderLine(QByteArray(data, qsizetype(size)));
    }

    size_t takeHeaderLine(QByteArray line)
    {
        const size_t size = size_t(line.size());
        headBytes_ += line.size();
        if (++headLines_ > kMaxHeadLines || headBytes_ > kMaxHeadBytes)
            return refuse(QNetworkReply::ProtocolFailure, QStringLiteral("The answer's head is too large"));
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        switch (headState_) {
        case HeadState::StatusLine:
            return takeStatusLine(line) ? size : refuse(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid status line"));
        case HeadState::Fields:
            if (line.isEmpty())
                return endHead() ? size : 0;
            return takeField(line) ? size : refuse(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid header line"));
        case HeadState::Body:
            // A chunked body's trailer: fields, or the blank line that ends it.
            if (line.isEmpty() || (line.indexOf(':') > 0 && isToken(QByteArrayView(line).first(line.indexOf(':')))))
                return size;
            return refuse(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid chunked body"));
        }
        return size;
    }

    bool takeStatusLine(const QByteArray& line)
    {
        if (!line.startsWith("HTTP/"))
            return false;
        const QList<QByteArray> parts = line.split(' ');
        bool ok = false;
        head_ = {};
        head_.status = parts.value(1).toInt(&ok);
        if (!ok || head_.status < 100 || head_.status > 999)
            return false;
        const qsizetype reasonAt = line.indexOf(' ', line.indexOf(' ') + 1);
        head_.reason = reasonAt > 0 ? QString::fromLatin1(line.mid(reasonAt + 1)) : QString();
        contentLength_.clear();
        headState_ = HeadState::Fields;
        return true;
    }

    bool takeField(const QByteArray& line)
    {
        if (line.front() == ' ' || line.front() == '\t') {
            // A value folded onto the next line continues the one before; no head starts so.
            if (head_.headers.isEmpty())
                return false;
            head_.headers.last().second += ' ' + line.trimmed();
            return true;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
            return false;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            // Two lengths that differ leave the body's end unknowable.
            if (!contentLength_.isEmpty() && contentLength_ != value)
                return false;
            contentLength_ = value;
        }
        head_.headers.append({name, value});
        return true;
    }

    bool endHead()
    {
        // Interim answers (100 Continue, 103 Early Hints) precede the real one.
        if (head_.status < 200 && head_.status != 101) {
            headState_ = HeadState::StatusLine;
            return true;
        }
        headState_ = HeadState::Body;
        QList<QNetworkReply::RawHeaderPair> shown;
        // curl undoes a transfer coding itself; a content coding is undone here, one only: a
        // body under two is refused as it arrives.
        QList<QByteArray> contentCodings;
        QList<QByteArray> transferCodings;
        for (const QNetworkReply::RawHeaderPair& header : std::as_const(head_.headers)) {
            const QByteArray name = header.first.toLower();
            QList<QByteArray>* codings = name == "content-encoding"    ? &contentCodings
                                         : name == "transfer-encoding" ? &transferCodings
                                                                       : nullptr;
            for (const QByteArray& coding : codings ? header.second.split(',') : QList<QByteArray>())
                codings->append(coding.trimmed().toLower());
        }
        const bool coded = decoder_.take(contentCodings);
        // What curl inflates while the transfer is held back would pile up unseen: a body
        // under a compressing transfer coding is never held back, only cut at its cap.
        curlInflates_ = std::any_of(transferCodings.begin(), transferCodings.end(),
                                    [](const QByteArray& coding) { return coding != "chunked" && coding != "identity"; });
        // A length beside chunks may be a smuggled answer: the connection is not trusted after.
        if (!contentLength_.isEmpty() && transferCodings.contains("chunked"))
            curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
        head_.decoded = coded;
        // Equal names are one header, their values joined as Qt joins them.
        for (const QNetworkReply::RawHeaderPair& header : std::as_const(head_.headers)) {
            const QByteArray name = header.first.toLower();
            if (coded && (name == "content-encoding" || name == "content-length"))
                continue;
            const auto same = std::find_if(shown.begin(), shown.end(), [&](const QNetworkReply::RawHeaderPair& s) {
                return s.first.compare(header.first, Qt::CaseInsensitive) == 0;
            });
            if (same == shown.end())
                shown.append(header);
            else
                same->second += (name == "set-cookie" ? "\n" : ", ") + header.second;
        }
        head_.headers = std::move(shown);
        link_->post([head = head_](CurlSink& sink) { sink.onHead(head); });
        return true;
    }

    static size_t onBody(char* data, size_t, size_t size, void* self)
    {
        return static_cast<CurlTransfer*>(self)->takeBody(data, qint64(size));
    }

    size_t takeBody(const char* data, qint64 size)
    {
        if (refusal_)
            return 0;
        // Held back while the reader has no room: curl keeps the piece and the socket the rest.
        if (!curlInflates_ && handed_ < job_.cap && handed_ >= link_->allowed.load()) {
            link_->waitingForRoom.store(true);
            if (handed_ >= link_->allowed.load())
                return CURL_WRITEFUNC_PAUSE;
            link_->waitingForRoom.store(false);
        }
        if (!decoder_.active())
            return hand(data, size) ? size_t(size) : 0;
        QByteArray inflated;
        if (!decoder_.feed(data, size, inflated, job_.cap - handed_))
            return refuse(QNetworkReply::UnknownContentError, QStringLiteral("reply body damaged"));
        return hand(inflated.constData(), inflated.size()) ? size_t(size) : 0;
    }

    // Hands `size` bytes of body to the reply; false once they take it past its cap: they
    // still go, so the reader sees the reply outgrew it.
    bool hand(const char* data, qint64 size)
    {
        if (size == 0)
            return true;
        const bool pastCap = handed_ + size > job_.cap;
        handed_ += size;
        if (pastCap)
            refuse(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
        curl_off_t total = -1;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        {
            const std::lock_guard<std::mutex> lock(link_->mutex);
            link_->arrived.append(data, qsizetype(size));
            link_->received = handed_;
            link_->total = decoder_.active() ? -1 : qint64(total);
            if (link_->reply && !link_->drainPosted) {
                link_->drainPosted = true;
                QMetaObject::invokeMethod(
                    link_->reply,
                    [link = link_.get()] {
                        if (link->sink)
                            link->sink->onDrain();
                    },
                    Qt::QueuedConnection);
            }
        }
        return !pastCap;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
    {
        auto* transfer = static_cast<CurlTransfer*>(self);
        if (uploadTotal > 0 && uploaded != transfer->uploaded_) {
            transfer->uploaded_ = uploaded;
            transfer->link_->post([sent = qint64(uploaded), total = qint64(uploadTotal)](CurlSink& sink) {
                sink.onUpload(sent, total);
            });
        }
        return 0;
    }

    CurlMulti* multi_;
    const quint64 id_;
    CurlJob job_;
    std::shared_ptr<CurlLink> link_;
    CURL* easy_;
    curl_slist* headers_ = nullptr;
    char errorText_[CURL_ERROR_SIZE] = {};
    HeadState headState_ = HeadState::StatusLine;
    int headLines_ = 0;
    qint64 headBytes_ = 0;
    CurlHead head_;
    QByteArray contentLength_;
    BodyDecoder decoder_;
    bool curlInflates_ = false;
    bool encrypted_ = false;
    qint64 handed_ = 0;
    curl_off_t uploaded_ = -1;
    int requestsMade_ = 0;
    QNetworkReply::NetworkError refusal_ = QNetworkReply::NoError;
    QString refusalText_;
    long verifyResult_ = X509_V_OK;
    std::vector<QByteArray> chain_;
};

CurlEnd CurlTransfer::ending(CURLcode code) const
{
    CurlEnd end;
    const QString detail = QString::fromUtf8(errorText_[0] ? errorText_ : curl_easy_strerror(code));
    if (refusal_) {
        end.error = refusal_;
        end.text = refusalText_;
        return end;
    }
    if (code == CURLE_OK && headState_ != HeadState::Body) {
        end.error = QNetworkReply::ProtocolFailure;
        end.text = QStringLiteral("No answer's head");
        return end;
    }
    if (code == CURLE_OK && !decoder_.whole()) {
        end.error = QNetworkReply::UnknownContentError;
        end.text = QStringLiteral("reply body damaged");
        return end;
    }
    // A proxy that refused the tunnel answered for itself: its status is the reply's reason.
    long connectCode = 0;
    curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (code != CURLE_OK && connectCode >= 300) {
        end.error = connectCode == 407 ? QNetworkReply::ProxyAuthenticationRequiredError
                                       : QNetworkReply::ProxyConnectionRefusedError;
        end.text = detail;
        return end;
    }
    // Told in Qt's words where Qt has them: callers and the trader read these.
    const auto told = [&](QNetworkReply::NetworkError error, const QString& text) {
        end.error = error;
        end.text = text;
        return end;
    };
    // A chunked body curl could not read, whatever code it gave for it.
    if (code != CURLE_OK && detail.contains(QLatin1String("chunk")))
        return told(QNetworkReply::ProtocolFailure, detail);
    switch (code) {
    case CURLE_OK:
        return end;
    case CURLE_OPERATION_TIMEDOUT:
        // Ended as Qt ends a timed-out reply, so callers read it as they did.
        end.closed = true;
        return told(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
    case CURLE_COULDNT_RESOLVE_HOST:
        return told(QNetworkReply::HostNotFoundError, QStringLiteral("Host %1 not found").arg(host()));
    case CURLE_COULDNT_RESOLVE_PROXY:
        return told(QNetworkReply::ProxyNotFoundError, QStringLiteral("Proxy host not found"));
    case CURLE_COULDNT_CONNECT:
        if (!job_.proxy.proxy.isEmpty())
            return told(QNetworkReply::ProxyConnectionRefusedError, QStringLiteral("Proxy connection refused"));
        return told(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_ISSUER_ERROR:
        if (code == CURLE_PEER_FAILED_VERIFICATION && !chain_.empty()) {
            const QSslCertificate leaf(chain_.front(), QSsl::Der);
            end.sslErrors.append(verifyResult_ != X509_V_OK ? QSslError(sslErrorOf(verifyResult_), leaf)
                                                              : QSslError(QSslError::HostNameMismatch, leaf));
            end.chain = chain_;
        }
        return told(QNetworkReply::SslHandshakeFailedError, QStringLiteral("SSL handshake failed: %1").arg(detail));
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return told(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
    case CURLE_RECV_ERROR:
        return told(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
    case CURLE_OUT_OF_MEMORY:
    case CURLE_BAD_FUNCTION_ARGUMENT:
        // curl's own refusals of a head: a line past its limit, a fold with nothing before.
        if (headState_ != HeadState::Body)
            return told(QNetworkReply::ProtocolFailure, QStringLiteral("The answer's head is invalid"));
        return told(QNetworkReply::UnknownNetworkError, detail);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return told(QNetworkReply::ProtocolFailure, detail);
    default:
        return told(QNetworkReply::UnknownNetworkError, detail);
    }
}

// One manager's transfers and kept-alive connections, on the network thread: libcurl's
// multi handle, its sockets watched by this thread's event loop.
class CurlMulti : public QObject {
public:
    CurlMulti() : multi_(curl_multi_init()), timer_(this)
    {
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }

    ~CurlMulti() override
    {
        for (auto& [id, transfer] : transfers_)
            curl_multi_remove_handle(multi_, transfer->easy());
        transfers_.clear();
        curl_multi_cleanup(multi_);
        for (auto& [socket, watch] : watches_) {
            delete watch.read;
            delete watch.write;
        }
    }

    void add(quint64 id, CurlJob job, std::shared_ptr<CurlLink> link)
    {
        auto transfer = std::make_unique<CurlTransfer>(this, id, std::move(job), std::move(link));
        curl_multi_add_handle(multi_, transfer->easy());
        transfers_.emplace(id, std::move(transfer));
    }

    void cancel(quint64 id)
    {
        const auto it = transfers_.find(id);
        if (it == transfers_.end())
            return;
        curl_multi_remove_handle(multi_, it->second->easy());
        transfers_.erase(it);
    }

    void resume(quint64 id)
    {
        const auto it = transfers_.find(id);
        if (it != transfers_.end())
            it->second->resume();
        finishDone();
    }

    // No new transfer comes here any more: its kept connections close as soon as its
    // transfers under way are done.
    void retire()
    {
        retired_ = true;
        if (transfers_.empty())
            closeConnections();
    }

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    void closeConnections()
    {
        curl_multi_cleanup(multi_);
        for (auto& [socket, watch] : watches_) {
            delete watch.read;
            delete watch.write;
        }
        watches_.clear();
        timer_.stop();
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
    {
        static_cast<CurlMulti*>(self)->watch(socket, what);
        return 0;
    }

    static int onTimer(CURLM*, long timeoutMs, void* self)
    {
        auto* multi = static_cast<CurlMulti*>(self);
        if (timeoutMs < 0)
            multi->timer_.stop();
        else
            multi->timer_.start(int(std::min<long>(timeoutMs, std::numeric_limits<int>::max())));
        return 0;
    }

    void watch(curl_socket_t socket, int what)
    {
        Watch& watch = watches_[socket];
        const auto set = [this, socket](QSocketNotifier*& notifier, QSocketNotifier::Type type, bool wanted, int flag) {
            if (!wanted) {
                if (notifier) {
                    notifier->setEnabled(false);
                    notifier->deleteLater();
                    notifier = nullptr;
                }
                return;
            }
            if (!notifier) {
                notifier = new QSocketNotifier(qintptr(socket), type, this);
                connect(notifier, &QSocketNotifier::activated, this, [this, socket, flag] { act(socket, flag); });
            }
            notifier->setEnabled(true);
        };
        const bool remove = what == CURL_POLL_REMOVE;
        set(watch.read, QSocketNotifier::Read, !remove && (what == CURL_POLL_IN || what == CURL_POLL_INOUT),
            CURL_CSELECT_IN);
        set(watch.write, QSocketNotifier::Write, !remove && (what == CURL_POLL_OUT || what == CURL_POLL_INOUT),
            CURL_CSELECT_OUT);
        if (remove)
            watches_.erase(socket);
    }

    void act(curl_socket_t socket, int flags)
    {
        int running = 0;
        curl_multi_socket_action(multi_, socket, flags, &running);
        finishDone();
    }

    void finishDone()
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CurlTransfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi_, message->easy_handle);
            const auto it = transfers_.find(transfer->id());
            if (it == transfers_.end())
                continue;
            std::unique_ptr<CurlTransfer> done = std::move(it->second);
            transfers_.erase(it);
            deliverEnd(*done, code);
        }
        // Closed from the event loop: this may run inside one of curl's own calls.
        if (retired_ && transfers_.empty())
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (retired_ && transfers_.empty())
                        closeConnections();
                },
                Qt::QueuedConnection);
    }

    static void deliverEnd(const CurlTransfer& transfer, CURLcode code);

    CURLM* multi_;
    QTimer timer_;
    std::map<quint64, std::unique_ptr<CurlTransfer>> transfers_;
    std::map<curl_socket_t, Watch> watches_;
    bool retired_ = false;
};

void CurlMulti::deliverEnd(const CurlTransfer& transfer, CURLcode code)
{
    transfer.tellEnd(code);
}

quint64 nextTransferId()
{
    static std::atomic<quint64> next{1};
    return next.fetch_add(1);
}

} // namespace curlnet

using namespace curlnet;

// One manager's handle, held by its replies too: it goes on the network thread once the
// manager and every reply it made have let go of it.
class CurlConnections : public QObject {
public:
    explicit CurlConnections(QObject* parent) : QObject(parent) { renew(); }

    std::shared_ptr<CurlMulti> multi() const { return multi_; }

    // Later requests get a handle of their own; the old one closes its connections.
    void clear()
    {
        onNetworkThread([multi = multi_] { multi->retire(); });
        renew();
    }

private:
    void renew()
    {
        auto* multi = new CurlMulti;
        multi->moveToThread(networkHome()->thread());
        multi_ = std::shared_ptr<CurlMulti>(multi, [](CurlMulti* gone) { onNetworkThread([gone] { delete gone; }); });
    }

    std::shared_ptr<CurlMulti> multi_;
};

namespace {

class CurlReply : public QNetworkReply, private CurlSink {
    using Operation = QNetworkAccessManager::Operation;

public:
    CurlReply(QNetworkAccessManager* manager, CurlConnections* connections, Operation operation,
              const QNetworkRequest& request, QIODevice* outgoingData)
        : QNetworkReply(manager), manager_(manager), multi_(connections->multi()), id_(nextTransferId()),
          link_(std::make_shared<CurlLink>())
    {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        tlsConfiguration_ = request.sslConfiguration();
        if (outgoingData && outgoingData->isOpen())
            job_.body = outgoingData->readAll();
        job_.sendsBody = outgoingData != nullptr || operation == QNetworkAccessManager::PostOperation
                         || operation == QNetworkAccessManager::PutOperation;
        describe(operation, request);
        link_->reply = this;
        link_->sink = this;
        // Begun from the event loop, as Qt's replies are: the caller sets the reply up first.
        QMetaObject::invokeMethod(this, &CurlReply::start, Qt::QueuedConnection);
    }

    ~CurlReply() override
    {
        {
            const std::lock_guard<std::mutex> lock(link_->mutex);
            link_->reply = nullptr;
            link_->sink = nullptr;
        }
        release();
    }

    void abort() override
    {
        if (done_)
            return;
        QNetworkReply::close();
        release();
        finishWith(OperationCanceledError, QStringLiteral("Operation canceled"));
    }

    void close() override { abort(); }

    qint64 bytesAvailable() const override { return QNetworkReply::bytesAvailable() + (body_.size() - bodyRead_); }

    void setReadBufferSize(qint64 size) override
    {
        QNetworkReply::setReadBufferSize(size);
        allowMore();
    }

    void ignoreSslErrors() override { ignoreAllSslErrors_ = true; }

private:
    void onConnected(const QList<QSslCertificate>& chain) override
    {
        if (done_ || chain.isEmpty())
            return;
        storePeer(chain);
        setAttribute(QNetworkRequest::ConnectionEncryptedAttribute, true);
        emit encrypted();
    }

    void onHead(const CurlHead& head) override
    {
        if (done_)
            return;
        QPointer<CurlReply> alive(this);
        if (!job_.body.isEmpty() && uploaded_ < job_.body.size())
            onUpload(job_.body.size(), job_.body.size());
        if (!alive || done_)
            return;
        if (job_.sendsBody)
            emit requestSent();
        if (!alive || done_)
            return;
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, head.status);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, head.reason);
        setAttribute(QNetworkRequest::Http2WasUsedAttribute, false);
        setAttribute(QNetworkRequest::HttpPipeliningWasUsedAttribute, false);
        for (const RawHeaderPair& header : head.headers)
            setRawHeader(header.first, header.second);
        if (isRedirectStatus(head.status) && hasRawHeader("Location")) {
            const QByteArray value = rawHeader("Location");
            QUrl target(QString::fromUtf8(value));
            if (!target.isValid())
                target = QUrl(QString::fromLatin1(value));
            setAttribute(QNetworkRequest::RedirectionTargetAttribute, target);
        }
        const QVariant save =
            request().attribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Automatic);
        if (save.toInt() == QNetworkRequest::Automatic && hasRawHeader("Set-Cookie") && manager_->cookieJar())
            manager_->cookieJar()->setCookiesFromUrl(
                header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>(), url());
        status_ = head.status;
        reason_ = head.reason;
        emit metaDataChanged();
    }

    void onUpload(qint64 sent, qint64 total) override
    {
        if (done_ || sent <= uploaded_)
            return;
        uploaded_ = sent;
        emit uploadProgress(sent, total);
    }

    void onDrain() override { drain(); }

    void onEnd(const CurlEnd& end) override
    {
        if (done_)
            return;
        QPointer<CurlReply> alive(this);
        drain();
        if (!alive || done_)
            return;
        transferRunning_ = false;
        const QList<QSslCertificate> chain = certificatesOf(end.chain);
        if (!end.sslErrors.isEmpty() && askedToIgnore(end.sslErrors, chain)) {
            if (alive && !done_)
                restartTrusting(chain.value(0));
            return;
        }
        if (!alive || done_)
            return;
        if (end.closed)
            QNetworkReply::close();
        if (end.error == NoError && status_ >= 400)
            return finishWith(errorOfStatus(status_), QStringLiteral("Error transferring %1 - server replied: %2")
                                                          .arg(url().toString(QUrl::RemoveUserInfo), reason_));
        finishWith(end.error, end.text);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 held = body_.size() - bodyRead_;
        if (held <= 0)
            return done_ ? -1 : 0;
        const qint64 read = std::min(held, maxSize);
        std::copy_n(body_.constData() + bodyRead_, read, data);
        bodyRead_ += read;
        consumed_ += read;
        if (bodyRead_ == body_.size()) {
            body_.clear();
            bodyRead_ = 0;
        }
        allowMore();
        return read;
    }

    void sslConfigurationImplementation(QSslConfiguration& configuration) const override
    {
        configuration = tlsConfiguration_;
    }

    void setSslConfigurationImplementation(const QSslConfiguration& configuration) override
    {
        tlsConfiguration_ = configuration;
    }

    void ignoreSslErrorsImplementation(const QList<QSslError>& errors) override { ignoredSslErrors_ = errors; }

private:
    // The request as the transfer sends it, refused here when it would split its head.
    void describe(Operation operation, const QNetworkRequest& request)
    {
        job_.url = request.url().toEncoded(QUrl::RemoveFragment);
        job_.method = methodOf(operation, request);
        job_.idempotent = isIdempotent(job_.method);
        if (!isToken(job_.method))
            refusal_ = QStringLiteral("The request's method is not a token");
        bool agent = false;
        job_.acceptEncoding = "identity";
        for (const QByteArray& name : request.rawHeaderList()) {
            const QByteArray lower = name.toLower();
            const QByteArray value = request.rawHeader(name);
            // Framing and the origin are the transport's to state.
            if (lower == "host" || lower == "content-length" || lower == "transfer-encoding" || lower == "te")
                continue;
            // A line end in a header would start a header, or a request, of the caller's making.
            if (!isToken(name) || hasLineBreak(value)) {
                refusal_ = QStringLiteral("The request's header %1 holds a line break or is no name")
                               .arg(QString::fromLatin1(name.left(64)));
                continue;
            }
            if (lower == "accept-encoding") {
                job_.acceptEncoding = value;
                continue;
            }
            agent = agent || lower == "user-agent";
            // An empty value would be read by curl as "send no such header".
            job_.headers.append(value.isEmpty() ? name + ";" : name + ": " + value);
        }
        if (!agent)
            job_.headers.append("User-Agent: Mozilla/5.0");
        const QVariant load =
            request.attribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Automatic);
        if (load.toInt() == QNetworkRequest::Automatic && !request.hasRawHeader("Cookie") && manager_->cookieJar()) {
            QByteArrayList pairs;
            for (const QNetworkCookie& cookie : manager_->cookieJar()->cookiesForUrl(request.url()))
                pairs += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
            if (!pairs.isEmpty())
                job_.headers.append("Cookie: " + pairs.join("; "));
        }
        if (job_.sendsBody && !request.header(QNetworkRequest::ContentTypeHeader).isValid()
            && !request.hasRawHeader("Content-Type"))
            job_.headers.append("Content-Type: application/x-www-form-urlencoded");
        job_.proxy = proxyFor(request.url(), manager_->proxy());
    }

    // Hands the request to the network thread, set up as the caller left it.
    void start()
    {
        if (done_)
            return;
        if (!refusal_.isEmpty())
            return finishWith(ProtocolInvalidOperationError, refusal_);
        job_.cap = replyCap(*this);
        // A reply read away as it arrives (a download to disk) has no deadline, only a floor.
        const bool streamed = readBufferSize() > 0 && readBufferSize() < job_.cap;
        const int asked = request().transferTimeout() > 0 ? request().transferTimeout() : manager_->transferTimeout();
        if (streamed) {
            job_.deadlineMs = 0;
            job_.lowSpeedSeconds = std::max(1, (asked > 0 ? asked : kStreamedStretchMs) / 1000);
        } else {
            job_.deadlineMs = asked > 0 ? asked : kRequestDeadlineMs;
            job_.lowSpeedSeconds = std::max(1, job_.deadlineMs / 1000);
        }
        job_.verifyPeer = !ignoreAllSslErrors_ && pinnedKey_.isEmpty();
        job_.pinnedKey = pinnedKey_;
        if (!QTlsBackend::rootLoadingOnDemandAllowed(tlsConfiguration_))
            job_.authorities = tlsConfiguration_.caCertificates();
        allowMore();
        transferRunning_ = true;
        emit socketStartedConnecting();
        onNetworkThread([multi = multi_, id = id_, job = job_, link = link_]() mutable {
            multi->add(id, std::move(job), std::move(link));
        });
    }

    // The transfer is let go on its own thread; nothing it tells afterwards is read.
    void release()
    {
        if (!transferRunning_)
            return;
        transferRunning_ = false;
        onNetworkThread([multi = multi_, id = id_] { multi->cancel(id); });
    }

    // Tells the transfer the room the reader has now, and wakes it when it waits for some.
    void allowMore()
    {
        const qint64 limit = readBufferSize();
        link_->allowed.store(limit <= 0 ? kUnbounded : consumed_ + limit);
        if (transferRunning_ && link_->waitingForRoom.exchange(false))
            onNetworkThread([multi = multi_, id = id_] { multi->resume(id); });
    }

    // Takes what the transfer handed over since the last time.
    void drain()
    {
        QByteArray bytes;
        qint64 received = 0;
        qint64 total = -1;
        {
            const std::lock_guard<std::mutex> lock(link_->mutex);
            link_->drainPosted = false;
            bytes = std::exchange(link_->arrived, {});
            received = link_->received;
            total = link_->total;
        }
        if (done_ || bytes.isEmpty())
            return;
        // A reader that takes little at a time leaves what it read at the front: dropped once
        // it outweighs what waits, so the buffer stays within twice what it may hold.
        if (bodyRead_ > 0 && bodyRead_ >= body_.size() - bodyRead_) {
            body_.remove(0, bodyRead_);
            bodyRead_ = 0;
        }
        body_.isEmpty() ? void(body_ = std::move(bytes)) : void(body_.append(bytes));
        QPointer<CurlReply> alive(this);
        emit readyRead();
        if (!alive || done_)
            return;
        emit downloadProgress(received, total);
    }

    void storePeer(const QList<QSslCertificate>& chain)
    {
        QTlsBackend::storePeerCertificate(tlsConfiguration_, chain.value(0));
        QTlsBackend::storePeerCertificateChain(tlsConfiguration_, chain);
    }

    // Tells the caller of a certificate the request does not trust; whether it said to
    // ignore what it was told.
    bool askedToIgnore(const QList<QSslError>& errors, const QList<QSslCertificate>& chain)
    {
        if (!pinnedKey_.isEmpty())
            return false;
        storePeer(chain);
        QPointer<CurlReply> alive(this);
        emit sslErrors(errors);
        if (!alive)
            return false;
        if (ignoreAllSslErrors_)
            return true;
        return std::all_of(errors.begin(), errors.end(), [this](const QSslError& e) {
            return std::any_of(ignoredSslErrors_.begin(), ignoredSslErrors_.end(), [&](const QSslError& i) {
                return i.error() == e.error() && (i.certificate().isNull() || i.certificate() == e.certificate());
            });
        });
    }

    // Asked again trusting only the certificate the caller accepted: its key is pinned.
    // Nothing of the request went out: its connection ended in the handshake.
    void restartTrusting(const QSslCertificate& accepted)
    {
        const QByteArray pin = publicKeyPin(accepted.toDer());
        if (pin.isEmpty())
            return finishWith(SslHandshakeFailedError, QStringLiteral("The server's certificate is unreadable"));
        pinnedKey_ = pin;
        link_->waitingForRoom.store(false);
        start();
    }

    void finishWith(NetworkError error, const QString& text)
    {
        if (done_)
            return;
        done_ = true;
        QPointer<CurlReply> alive(this);
        if (error != NoError) {
            setError(error, text);
            emit errorOccurred(error);
            if (!alive)
                return;
        }
        setFinished(true);
        emit finished();
    }

    QNetworkAccessManager* manager_;
    const std::shared_ptr<CurlMulti> multi_;
    const quint64 id_;
    const std::shared_ptr<CurlLink> link_;
    CurlJob job_;
    QString refusal_;
    QSslConfiguration tlsConfiguration_;
    bool ignoreAllSslErrors_ = false;
    QList<QSslError> ignoredSslErrors_;
    QByteArray pinnedKey_;
    bool transferRunning_ = false;
    bool done_ = false;
    int status_ = 0;
    QString reason_;
    qint64 uploaded_ = 0;
    QByteArray body_;
    qint64 bodyRead_ = 0;
    // What the reader has read in all.
    qint64 consumed_ = 0;
};

} // namespace

CurlConnections* makeCurlConnections(QObject* parent)
{
    return new CurlConnections(parent);
}

void clearCurlConnections(CurlConnections* connections)
{
    connections->clear();
}

QNetworkReply* createCurlReply(QNetworkAccessManager* manager, CurlConnections* connections,
                               QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                               QIODevice* outgoingData)
{
    return new CurlReply(manager, connections, operation, request, outgoingData);
}

} // namespace veltrane
