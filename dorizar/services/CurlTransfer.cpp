#include "services/CurlTransfer.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QUrl>
#include <QSocketNotifier>
#include <QSslCertificate>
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
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace veltrane::curlnet {
namespace {

// A head past either bound is no real server's: it ends the reply as an invalid answer
// before its lines cost the reader anything.
constexpr int kMaxHeadLines = 300;
constexpr qint64 kMaxHeadBytes = 256 * 1024;
constexpr long kConnectTimeoutMs = 10000;
// Slower than this for its stretch, a transfer ends as too slow.
constexpr long kLowSpeedFloorBytes = 64;

// Never destroyed: the application's end, which stops the thread, may come after statics go.
std::mutex& networkThreadMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

void runPendingWork();

// Lives on the network thread: the receiver of the calls handed to it. They are queued by
// name, so a call carries nothing the posting thread allocates beside its event.
class NetworkHome : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void runWork() { runPendingWork(); }
    Q_INVOKABLE void end() { QThread::currentThread()->quit(); }
};

// The thread every transfer of the process runs on: its sockets, TLS, heads and framing.
struct NetworkThread {
    QThread* thread = nullptr;
    NetworkHome* home = nullptr;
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
        NetworkHome* home = std::exchange(networkThreadSlot().home, nullptr);
        if (!thread)
            return;
        // Queued behind every call handed over before it: none is left undelivered.
        QMetaObject::invokeMethod(home, "end", Qt::QueuedConnection);
    }
    thread->wait();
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

} // namespace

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


QObject* networkHome()
{
    const std::lock_guard<std::mutex> lock(networkThreadMutex());
    NetworkThread& slot = networkThreadSlot();
    if (!slot.thread) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        slot.thread = new QThread;
        slot.thread->setObjectName(QStringLiteral("http-network"));
        slot.home = new NetworkHome;
        slot.home->moveToThread(slot.thread);
        // Nothing is handed over before the thread's event loop can be woken: its wake-up
        // descriptor is made on the thread itself, before started() is emitted.
        std::mutex startMutex;
        std::condition_variable startedCondition;
        bool started = false;
        QObject::connect(slot.thread, &QThread::started, slot.home, [&] {
            const std::lock_guard<std::mutex> startLock(startMutex);
            started = true;
            startedCondition.notify_one();
        }, Qt::DirectConnection);
        slot.thread->start();
        std::unique_lock<std::mutex> startLock(startMutex);
        startedCondition.wait(startLock, [&] { return started; });
        QObject::disconnect(slot.thread, &QThread::started, slot.home, nullptr);
        qAddPostRoutine(endNetworkThread);
    }
    return slot.home;
}

void onNetworkThread(std::function<void()> work)
{
    const std::lock_guard<std::mutex> lock(networkThreadMutex());
    NetworkHome* home = networkThreadSlot().home;
    if (!home)
        return;
    // Work already waiting has its run queued, which takes all there is when it comes.
    const bool runQueued = !pendingWork().empty();
    pendingWork().push_back(std::move(work));
    if (!runQueued)
        QMetaObject::invokeMethod(home, "runWork", Qt::QueuedConnection);
}

// A header name or a method: visible characters, none of HTTP's separators.
bool isHttpToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c > 0x20 && c < 0x7f && !std::strchr("\"(),/:;<=>?@[\\]{}", c);
    });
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


// One transfer on the network thread: its easy handle and what curl tells of it.
class CurlTransfer {
public:
    CurlTransfer(quint64 id, CurlJob job, std::shared_ptr<CurlLink> link)
        : id_(id), job_(std::move(job)), link_(std::move(link)), easy_(curl_easy_init())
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
            if (line.isEmpty() || (line.indexOf(':') > 0 && isHttpToken(QByteArrayView(line).first(line.indexOf(':')))))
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
        if (colon <= 0 || !isHttpToken(QByteArrayView(line).first(colon)))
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
        auto transfer = std::make_unique<CurlTransfer>(id, std::move(job), std::move(link));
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

std::shared_ptr<CurlMulti> makeCurlMulti()
{
    auto* multi = new CurlMulti;
    multi->moveToThread(networkHome()->thread());
    return std::shared_ptr<CurlMulti>(multi, [](CurlMulti* gone) { onNetworkThread([gone] { delete gone; }); });
}

void addTransfer(CurlMulti& multi, quint64 id, CurlJob job, std::shared_ptr<CurlLink> link)
{
    multi.add(id, std::move(job), std::move(link));
}

void cancelTransfer(CurlMulti& multi, quint64 id)
{
    multi.cancel(id);
}

void resumeTransfer(CurlMulti& multi, quint64 id)
{
    multi.resume(id);
}

void retireMulti(CurlMulti& multi)
{
    multi.retire();
}

} // namespace veltrane::curlnet

#include "CurlTransfer.moc"
