#include "services/CurlReply.h"

#include "services/CurlTransfer.h"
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
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

#include <algorithm>
#include <memory>
#include <utility>

namespace veltrane {

using namespace curlnet;

namespace {

constexpr int kRequestDeadlineMs = 30000;
// A download written away as it arrives has no deadline, only the floor: slower than it for
// the stretch (the caller's stall time, else a minute) it ends as too slow.
constexpr int kStreamedStretchMs = 60000;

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

bool hasLineBreak(const QByteArray& value)
{
    return value.contains('\r') || value.contains('\n') || value.contains('\0');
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

QByteArray environmentValue(const char* lower, const char* upper)
{
    const QByteArray value = qgetenv(lower);
    return value.isEmpty() ? qgetenv(upper) : value;
}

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

quint64 nextTransferId()
{
    static std::atomic<quint64> next{1};
    return next.fetch_add(1);
}

} // namespace

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

// One manager's handle, held by its replies too: it goes on the network thread once the
// manager and every reply it made have let go of it.
class CurlConnections : public QObject {
public:
    explicit CurlConnections(QObject* parent) : QObject(parent), multi_(makeCurlMulti()) {}

    std::shared_ptr<CurlMulti> multi() const { return multi_; }

    // Later requests get a handle of their own; the old one closes its connections.
    void clear()
    {
        onNetworkThread([multi = multi_] { retireMulti(*multi); });
        multi_ = makeCurlMulti();
    }

private:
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
        if (!isHttpToken(job_.method))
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
            if (!isHttpToken(name) || hasLineBreak(value)) {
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
            addTransfer(*multi, id, std::move(job), std::move(link));
        });
    }

    // The transfer is let go on its own thread; nothing it tells afterwards is read.
    void release()
    {
        if (!transferRunning_)
            return;
        transferRunning_ = false;
        onNetworkThread([multi = multi_, id = id_] { cancelTransfer(*multi, id); });
    }

    // Tells the transfer the room the reader has now, and wakes it when it waits for some.
    void allowMore()
    {
        const qint64 limit = readBufferSize();
        link_->allowed.store(limit <= 0 ? kUnbounded : consumed_ + limit);
        if (transferRunning_ && link_->waitingForRoom.exchange(false))
            onNetworkThread([multi = multi_, id = id_] { resumeTransfer(*multi, id); });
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
