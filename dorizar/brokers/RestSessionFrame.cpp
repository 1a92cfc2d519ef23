#include "brokers/RestSessionFrame.h"

#include "services/CappedNetworkAccessManager.h"
#include "services/ReplyBodyCap.h"

#include <QNetworkAccessManager>
#include <QTimer>

namespace veltrane {

QUrl RestSessionFrame::urlFor(const char* defaultHost, const QString& path) const
{
    QUrl url = endpoint.baseUrl.isValid() ? endpoint.baseUrl
                                          : QUrl(QStringLiteral("https://") + QLatin1String(defaultHost));
    QString basePath = url.path();
    if (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

QNetworkRequest RestSessionFrame::jsonRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(endpoint.requestTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QNetworkAccessManager* RestSessionFrame::network()
{
    if (!network_)
        network_ = new CappedNetworkAccessManager(owner_);
    return network_;
}

QNetworkReply* RestSessionFrame::send(const QByteArray& method, const QNetworkRequest& request,
                                      const QByteArray& body, Finished finished)
{
    QNetworkReply* reply = nullptr;
    if (method == "GET")
        reply = network()->get(request);
    else if (method == "POST")
        reply = network()->post(request, body);
    else if (method == "PUT")
        reply = network()->put(request, body);
    else if (method == "DELETE")
        reply = network()->deleteResource(request);
    else
        reply = network()->sendCustomRequest(request, method, body);
    capReplyBody(reply, kBrokerReplyCap);

    QObject::connect(reply, &QNetworkReply::finished, owner_, [reply, finished = std::move(finished)] {
        reply->deleteLater();
        Reply answer;
        // An answer refused for its size counts as none.
        answer.status = replyTooLarge(*reply) ? 0 : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.error = replyError(*reply);
        answer.body = readCappedReply(*reply);
        answer.timedOut =
            answer.error == QNetworkReply::OperationCanceledError || answer.error == QNetworkReply::TimeoutError;
        answer.errorString = replyErrorText(*reply);
        finished(answer);
    });
    return reply;
}

void RestSessionFrame::startPolling(std::function<void()> poll)
{
    poll_ = std::move(poll);
    if (!pollTimer_) {
        pollTimer_ = new QTimer(owner_);
        QObject::connect(pollTimer_, &QTimer::timeout, owner_, [this] {
            if (poll_)
                poll_();
        });
    }
    pollTimer_->start(endpoint.pollIntervalMs);
}

void RestSessionFrame::drop(std::initializer_list<QPointer<QNetworkReply>*> pending) const
{
    for (QPointer<QNetworkReply>* slot : pending) {
        if (QNetworkReply* reply = *slot) {
            reply->disconnect(owner_);
            reply->abort();
            reply->deleteLater();
        }
        *slot = nullptr;
    }
}

} // namespace veltrane
