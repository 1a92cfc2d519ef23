// The MetaTrader 5 bridge as the shell drives it. The loopback listener is not here yet,
// so `listen` records the request and reports that nothing was bound.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace veltrane {

class MtBridgeSession : public QObject {
    Q_OBJECT
public:
    struct ListenRequest {
        uint16_t port = 0;
        QString token;
        QStringList symbols;
    };

    using QObject::QObject;

    // True when the loopback listener is up.
    bool listen(uint16_t port, const QString& token, const QStringList& symbols)
    {
        requests_.append(ListenRequest{port, token, symbols});
        return false;
    }
    const QList<ListenRequest>& listenRequests() const { return requests_; }

signals:
    void marketDepthReceived(const QString& symbol, const QJsonObject& depth);
    void statusChanged(const QString& status);
    void errorOccurred(const QString& reason);
    // {"equity": number, "currency": text}
    void accountUpdate(const QJsonObject& account);

private:
    QList<ListenRequest> requests_;
};

} // namespace veltrane
