// A crypto venue's public order book as the shell drives it. The venue sockets are not
// here yet: a connect request is recorded and no book arrives.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

namespace veltrane {

class CryptoDepthSession : public QObject {
    Q_OBJECT
public:
    struct VenueRequest {
        int exchange = 0;
        QStringList symbols;
    };

    using QObject::QObject;

    void connectToVenue(int exchange, const QStringList& symbols) { requests_.append(VenueRequest{exchange, symbols}); }
    const QList<VenueRequest>& venueRequests() const { return requests_; }

signals:
    void marketDepthReceived(const QString& symbol, const QJsonObject& depth);
    void statusChanged(const QString& status);
    void errorOccurred(const QString& reason);

private:
    QList<VenueRequest> requests_;
};

} // namespace veltrane
