#include "services/HostedManifestFetch.h"

#include "services/BackendAddress.h"
#include "services/ReplyBodyCap.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

namespace veltrane {

void fetchHostedManifest(QNetworkAccessManager* network, const QString& path, int timeoutMs, QObject* receiver,
                         std::function<void(const HostedManifest&)> done)
{
    const QUrl url = backendUrl(backendBaseUrl(), path);
    if (!url.isValid() || !mayCarryToken(url)) {
        // Queued, as an answer from the network would be: the caller's state is set first.
        QMetaObject::invokeMethod(
            receiver, [done = std::move(done)] { done(HostedManifest{QString::fromLatin1(kManifestSourceRefused), {}}); },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network->get(request);
    capReplyBody(reply, kAnswerReplyCap);
    QObject::connect(reply, &QNetworkReply::finished, receiver, [reply, done = std::move(done)] {
        reply->deleteLater();
        HostedManifest fetched;
        const QByteArray body = cappedReplyBody(reply, &fetched.problem);
        if (fetched.problem.isEmpty()) {
            const QJsonDocument document = QJsonDocument::fromJson(body);
            fetched.manifest = document.isObject() ? document.object() : QJsonObject();
        }
        done(fetched);
    });
}

} // namespace veltrane
