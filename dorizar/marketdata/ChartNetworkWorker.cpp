/*
 * Sends each chart GET through one network manager and reports its outcome under the caller's id.
 */
#include "marketdata/ChartNetworkWorker.h"

#include "marketdata/ArrivingReplyBody.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace veltrane {

void ChartNetworkWorker::get(quint64 id, const QNetworkRequest& request)
{
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkReply* reply = network_->get(request);
    ArrivingReplyBody::whenFinished(reply, this, [this, reply, id](const QByteArray& body) {
        // Deletion waits for the event loop, so the reply can still be read for its error and
        // status in the emit below.
        reply->deleteLater();
        emit finished(id, reply->error() != QNetworkReply::NoError,
                      reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->errorString(), body);
    });
    emit replyStarted(reply);
}

} // namespace veltrane
