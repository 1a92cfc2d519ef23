#pragma once

// The manager's transport: every http(s) request is a libcurl transfer, all of them driven
// on one network thread of the process, the reply a caller holds staying on its manager's
// thread. A transfer hands its reply only as much body as the reader has room for and is
// paused past that, so the socket, not the process, holds the rest while the reader's
// thread is busy. Its head is read there too, bounded in lines and bytes, and told to the
// reply once whole.

#include <QNetworkAccessManager>

class QNetworkReply;
class QNetworkRequest;
class QIODevice;
class QObject;

namespace veltrane {

// A status whose Location the manager follows.
bool isRedirectStatus(int status);

// The kept-alive connections of one manager (a curl multi handle on the network thread).
class CurlConnections;

CurlConnections* makeCurlConnections(QObject* parent);
// Closes the manager's idle connections; transfers under way end on theirs.
void clearCurlConnections(CurlConnections* connections);

QNetworkReply* createCurlReply(QNetworkAccessManager* manager, CurlConnections* connections,
                               QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                               QIODevice* outgoingData);

} // namespace veltrane
