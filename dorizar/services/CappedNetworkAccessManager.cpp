#include "services/CappedNetworkAccessManager.h"

#include "services/CurlReply.h"
#include "services/ReplyBodyCap.h"

#include <QEvent>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>

#include <memory>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
                  == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// A credential by its header's name: the standard ones, and the API keys, tokens, secrets,
// signatures and passphrases services name their own way ("X-API-Key", "ACCESS-SIGN").
bool carriesCredential(const QNetworkRequest& request)
{
    static const char* const kMarks[] = {"auth", "cookie", "key", "token", "secret", "sign", "passphrase"};
    for (const QByteArray& name : request.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        for (const char* mark : kMarks) {
            if (lower.contains(mark))
                return true;
        }
    }
    return false;
}

// A reply whose redirects are followed here rather than by Qt. Qt reads a redirect's whole
// body before it follows, and tells its reply nothing of it, so no cap can see it: each hop
// is made with Qt's following off, and a redirect is followed as soon as its head is in,
// its body never read. The caller holds this one reply over every hop.
class FollowingReply : public QNetworkReply {
    using Operation = QNetworkAccessManager::Operation;

public:
    FollowingReply(CappedNetworkAccessManager* manager, Operation operation, const QNetworkRequest& request,
                   QIODevice* outgoingData, QNetworkRequest::RedirectPolicy policy)
        : QNetworkReply(manager), manager_(manager), outgoing_(outgoingData), policy_(policy),
          hopsLeft_(request.maximumRedirectsAllowed())
    {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        startHop(operation, request, outgoingData);
    }

    ~FollowingReply() override
    {
        for (const std::unique_ptr<QNetworkReply>& hop : hops_)
            disconnect(hop.get(), nullptr, this, nullptr);
    }

    void abort() override
    {
        if (isFinished())
            return;
        if (hop_ && hop_->isRunning()) {
            hop_->abort();
            return;
        }
        finishWith(OperationCanceledError, QStringLiteral("Operation canceled"));
    }

    void close() override
    {
        abort();
        QNetworkReply::close();
    }

    qint64 bytesAvailable() const override
    {
        return QNetworkReply::bytesAvailable() + (hop_ && hop_->isOpen() ? hop_->bytesAvailable() : 0);
    }

    void setReadBufferSize(qint64 size) override
    {
        QNetworkReply::setReadBufferSize(size);
        if (hop_)
            hop_->setReadBufferSize(size);
    }

    void ignoreSslErrors() override
    {
        ignoreAllSslErrors_ = true;
        if (hop_)
            hop_->ignoreSslErrors();
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::DynamicPropertyChange && hop_)
            shareReplyCap(*this, *hop_, static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName());
        return QNetworkReply::event(event);
    }

    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 read = hop_ ? relayReplyBytes(*hop_, data, maxSize) : -1;
        return read < 0 ? (isFinished() ? -1 : 0) : read;
    }

    void sslConfigurationImplementation(QSslConfiguration& configuration) const override
    {
        if (hop_)
            configuration = hop_->sslConfiguration();
    }

    void setSslConfigurationImplementation(const QSslConfiguration& configuration) override
    {
        if (hop_)
            hop_->setSslConfiguration(configuration);
    }

    void ignoreSslErrorsImplementation(const QList<QSslError>& errors) override
    {
        ignoredSslErrors_ = errors;
        if (hop_)
            hop_->ignoreSslErrors(errors);
    }

private:
    void startHop(Operation operation, QNetworkRequest request, QIODevice* body)
    {
        hopRequest_ = request;
        hopOperation_ = operation;
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* hop = manager_->createHop(operation, request, body);
        // Owned here, outside the manager's children: the manager deletes each of its
        // replies, so a hop under this reply would be deleted twice.
        hop->setParent(nullptr);
        hops_.emplace_back(hop);
        hop->setReadBufferSize(readBufferSize());
        shareReplyCap(*this, *hop);
        if (ignoreAllSslErrors_)
            hop->ignoreSslErrors();
        if (!ignoredSslErrors_.isEmpty())
            hop->ignoreSslErrors(ignoredSslErrors_);
        hop_ = hop;
        connect(hop, &QNetworkReply::metaDataChanged, this, [this, hop] { onHopHead(hop); });
        connect(hop, &QNetworkReply::readyRead, this, [this, hop] {
            if (hop == hop_)
                emit readyRead();
        });
        connect(hop, &QNetworkReply::downloadProgress, this, [this, hop](qint64 got, qint64 total) {
            if (hop == hop_)
                emit downloadProgress(got, total);
        });
        connect(hop, &QNetworkReply::uploadProgress, this, &QNetworkReply::uploadProgress);
        connect(hop, &QNetworkReply::socketStartedConnecting, this, &QNetworkReply::socketStartedConnecting);
        connect(hop, &QNetworkReply::requestSent, this, &QNetworkReply::requestSent);
        connect(hop, &QNetworkReply::encrypted, this, &QNetworkReply::encrypted);
        connect(hop, &QNetworkReply::sslErrors, this, &QNetworkReply::sslErrors);
        connect(hop, &QNetworkReply::finished, this, [this, hop] { onHopFinished(hop); });
    }

    void takeHead(const QNetworkReply& hop)
    {
        setUrl(hop.url());
        for (const RawHeaderPair& header : hop.rawHeaderPairs())
            setRawHeader(header.first, header.second);
        for (int code = 0; code < QNetworkRequest::User; ++code) {
            const auto attribute = QNetworkRequest::Attribute(code);
            const QVariant value = hop.attribute(attribute);
            if (value.isValid())
                setAttribute(attribute, value);
        }
    }

    // A redirect is followed, or refused, as soon as its head is in. Its own head stays the
    // hop's: only the last hop's head is this reply's.
    void onHopHead(QNetworkReply* hop)
    {
        if (hop != hop_)
            return;
        const int status = hop->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl location = hop->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (!isRedirectStatus(status) || location.isEmpty()) {
            takeHead(*hop);
            emit metaDataChanged();
            return;
        }
        const QUrl target = hop->url().resolved(location);
        const auto [refusal, text] = refusalOf(target);
        if (refusal != NoError) {
            takeHead(*hop);
            dropHop();
            return finishWith(refusal, text);
        }
        dropHop();
        follow(status, target);
    }

    std::pair<NetworkError, QString> refusalOf(const QUrl& target)
    {
        const QUrl from = hopRequest_.url();
        if (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https"))
            return {ProtocolUnknownError, QStringLiteral("Redirect to an unsupported scheme refused")};
        if (hopsLeft_-- <= 0)
            return {TooManyRedirectsError, QStringLiteral("Too many redirects")};
        const bool downgrade = from.scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http");
        if ((policy_ == QNetworkRequest::NoLessSafeRedirectPolicy && downgrade)
            || (policy_ == QNetworkRequest::SameOriginRedirectPolicy && !sameOrigin(from, target)))
            return {InsecureRedirectError, QStringLiteral("Insecure redirect refused")};
        if (carriesCredential(hopRequest_) && !sameOrigin(from, target))
            return {InsecureRedirectError,
                    QStringLiteral("Redirect to another origin refused: the request carries a credential")};
        return {NoError, {}};
    }

    void follow(int status, const QUrl& target)
    {
        QNetworkRequest next(hopRequest_);
        next.setUrl(target);
        Operation operation = hopOperation_;
        const bool keepsMethod = status == 307 || status == 308;
        if (!keepsMethod && operation != QNetworkAccessManager::HeadOperation && (status == 303 || operation == QNetworkAccessManager::PostOperation)) {
            operation = QNetworkAccessManager::GetOperation;
            next.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
            next.setHeader(QNetworkRequest::ContentLengthHeader, QVariant());
        }
        QIODevice* body = operation == hopOperation_ ? outgoing_.data() : nullptr;
        if (body && (body->isSequential() || !body->reset()))
            return finishWith(ContentReSendError, QStringLiteral("The request's body cannot be sent again"));
        emit redirected(target);
        if (isFinished())
            return;
        startHop(operation, next, body);
    }

    // The hop's body is never needed: it is aborted unread, its outcome no longer this reply's.
    // It is kept until this reply goes: this may run inside one of its own signals.
    void dropHop()
    {
        QNetworkReply* hop = std::exchange(hop_, nullptr);
        disconnect(hop, nullptr, this, nullptr);
        hop->abort();
    }

    void onHopFinished(QNetworkReply* hop)
    {
        if (hop != hop_ || isFinished())
            return;
        takeHead(*hop);
        // A hop Qt closed as it ended (a cancel, a timeout) leaves nothing to read here either.
        if (!hop->isOpen())
            QNetworkReply::close();
        if (hop->error() != NoError)
            return finishWith(hop->error(), hop->errorString());
        setFinished(true);
        emit finished();
    }

    void finishWith(NetworkError error, const QString& text)
    {
        if (isFinished())
            return;
        setError(error, text);
        setFinished(true);
        emit errorOccurred(error);
        emit finished();
    }

    CappedNetworkAccessManager* manager_;
    QPointer<QIODevice> outgoing_;
    const QNetworkRequest::RedirectPolicy policy_;
    int hopsLeft_;
    std::vector<std::unique_ptr<QNetworkReply>> hops_;
    QNetworkReply* hop_ = nullptr;
    QNetworkRequest hopRequest_;
    Operation hopOperation_ = QNetworkAccessManager::GetOperation;
    bool ignoreAllSslErrors_ = false;
    QList<QSslError> ignoredSslErrors_;
};

} // namespace

CappedNetworkAccessManager::CappedNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent), connections_(makeCurlConnections(this))
{
}

QNetworkReply* CappedNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                         QIODevice* outgoingData)
{
    const QVariant asked = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    const auto policy = asked.isValid() ? QNetworkRequest::RedirectPolicy(asked.toInt()) : redirectPolicy();
    // A manual caller, and one that would verify each redirect (no product request does),
    // reads a redirect as an ordinary reply, under its cap.
    const QString scheme = request.url().scheme();
    if (policy == QNetworkRequest::ManualRedirectPolicy || policy == QNetworkRequest::UserVerifiedRedirectPolicy
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return createHop(operation, request, outgoingData);
    // Qt reports the reply returned here finished, never a hop made past its back.
    return new FollowingReply(this, operation, request, outgoingData, policy);
}

QNetworkReply* CappedNetworkAccessManager::createHop(Operation operation, const QNetworkRequest& request,
                                                     QIODevice* outgoingData)
{
    const QString scheme = request.url().scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return createCurlReply(this, connections_, operation, request, outgoingData);
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}

void CappedNetworkAccessManager::clearConnectionCache()
{
    QNetworkAccessManager::clearConnectionCache();
    clearCurlConnections(connections_);
}

} // namespace veltrane
