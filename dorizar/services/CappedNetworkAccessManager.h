#pragma once

// The network access manager of every request product code makes. Each of its replies is
// read under a cap (ReplyBodyCap.h); every http(s) request is a libcurl transfer
// (CurlReply.h) that hands its reply only what the reader has room for, whatever the status,
// coding or proxy, so the cap holds at the socket. Redirects are followed here, as soon as a
// redirect's head is in, its body never read. scripts/check-reply-reads fails on any other
// manager in product code.

#include <QNetworkAccessManager>

namespace veltrane {

class CurlConnections;

class CappedNetworkAccessManager : public QNetworkAccessManager {
public:
    explicit CappedNetworkAccessManager(QObject* parent = nullptr);

    // One request as it stands, its redirects not followed: a hop of a followed reply.
    QNetworkReply* createHop(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData);

    // Closes the kept-alive connections; QNetworkAccessManager's own does not reach them.
    void clearConnectionCache();

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    CurlConnections* connections_;
};

} // namespace veltrane
