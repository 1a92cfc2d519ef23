#include "services/CappedNetworkAccessManager.h"

#include <QNetworkRequest>

namespace veltrane {

CappedNetworkAccessManager::CappedNetworkAccessManager(QObject* parent) : QNetworkAccessManager(parent) {}

QNetworkReply* CappedNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                         QIODevice* outgoingData)
{
    QNetworkRequest http1(request);
    http1.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    http1.setAttribute(QNetworkRequest::Http2DirectAttribute, false);
    // Offered compression Qt would inflate in its own thread, where no cap sees the output:
    // none is offered, so what comes off the line is what the cap counts.
    if (!http1.hasRawHeader("Accept-Encoding"))
        http1.setRawHeader("Accept-Encoding", "identity");
    return QNetworkAccessManager::createRequest(operation, http1, outgoingData);
}

} // namespace veltrane
