#include "services/HostedManifestFetch.h"

#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

#include <string>

namespace veltrane {

void fetchHostedManifest(QNetworkAccessManager* network, const HostedManifestSource& source, QObject* receiver,
                         std::function<void(const QJsonObject&)> onManifest,
                         std::function<void(const QString& problem)> onUnavailable)
{
    auto unavailable = [owner = std::string(source.owner), kept = std::string(source.kept),
                        onUnavailable = std::move(onUnavailable)](const QString& problem) {
        logFormat(LogLevel::Info, "{}: manifest unavailable ({}) — {}", owner, problem.toStdString(), kept);
        onUnavailable(problem);
    };
    const QUrl url = backendUrl(backendBaseUrl(), source.path);
    if (!url.isValid() || !mayCarryToken(url)) {
        unavailable(QString::fromLatin1(kManifestSourceRefused));
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(source.timeoutMs);
    QNetworkReply* reply = network->get(request);
    capReplyBody(reply, kAnswerReplyCap);
    QObject::connect(reply, &QNetworkReply::finished, receiver,
                     [reply, onManifest = std::move(onManifest), unavailable = std::move(unavailable)] {
                         reply->deleteLater();
                         QString problem;
                         const QByteArray body = cappedReplyBody(reply, &problem);
                         if (!problem.isEmpty()) {
                             unavailable(problem);
                             return;
                         }
                         const QJsonDocument document = QJsonDocument::fromJson(body);
                         onManifest(document.isObject() ? document.object() : QJsonObject());
                     });
}

} // namespace veltrane
