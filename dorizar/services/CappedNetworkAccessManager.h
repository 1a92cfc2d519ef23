#pragma once

// The network access manager of every request product code makes. Each of its replies is
// read under a cap (ReplyBodyCap.h), which holds at the socket only over HTTP/1.1: over
// HTTP/2 Qt takes in what the peer sends whatever the reply's read buffer, so a busy GUI
// thread would let a reply pile up in memory past its cap. HTTP/2 is therefore never
// offered; every server speaks HTTP/1.1 as well. scripts/check-reply-reads fails on any
// other manager in product code. Redirects are followed here, as soon as a redirect's head
// is in: Qt would read a redirect's whole body first, unseen by any cap. What it can, the
// manager serves over its own HTTP/1.1 client (Http1Reply.h), which reads every answer,
// whatever its status, only as fast as its reader takes it.

#include <QNetworkAccessManager>

namespace veltrane {

class Http1Connections;

class CappedNetworkAccessManager : public QNetworkAccessManager {
public:
    explicit CappedNetworkAccessManager(QObject* parent = nullptr);

    // One request as it stands, its redirects not followed: a hop of a followed reply.
    QNetworkReply* createHop(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    Http1Connections* connections_;
};

} // namespace veltrane
