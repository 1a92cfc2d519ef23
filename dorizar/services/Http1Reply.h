#pragma once

// The manager's own HTTP/1.1 client. Qt's HTTP thread reads some replies whole before it
// tells the reply anything (a 401 or 407 answer's body, past any read buffer), where no cap
// can see them: a reply made here reads off its socket only what its reader has room for,
// whatever the status, and tells its reader of every piece. Its connection (the socket, TLS,
// the head and framing read) runs on one network thread of the process, the reply on the
// manager's thread; while that thread is busy the reply's room runs out, the kernel holds
// the rest and the peer waits.

#include <QNetworkAccessManager>
#include <QObject>

class QNetworkReply;
class QNetworkRequest;
class QIODevice;

namespace veltrane {

// Idle kept-alive connections of one manager, by origin and TLS configuration, kept on the
// network thread.
class Http1Connections;

Http1Connections* makeHttp1Connections(QObject* parent);

// Whether a request is served here: http and https, straight to the host (no proxy, no
// cache, no credentials in the address), its body (if any) one that can be read whole and
// sent again, its redirects followed by the caller or not at all.
bool servesOverHttp1(QNetworkAccessManager& manager, const QNetworkRequest& request, QIODevice* outgoingData);

QNetworkReply* createHttp1Reply(QNetworkAccessManager* manager, Http1Connections* connections,
                                QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                                QIODevice* outgoingData);

} // namespace veltrane
