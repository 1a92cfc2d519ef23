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
    return QNetworkAccessManager::createRequest(operation, http1, outgoingData);
}

} // namespace veltrane
