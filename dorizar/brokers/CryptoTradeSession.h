// A crypto venue's signed account session as the shell drives it. The signed requests are
// not here yet: a connect request is recorded and nothing connects.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace veltrane {

class CryptoTradeSession : public QObject {
    Q_OBJECT
public:
    // Venue codes of the account session.
    enum Exchange : int { Bybit = 0, Okx = 1, Binance = 2, Kraken = 3, Deribit = 4 };

    struct AccountRequest {
        int exchange = Bybit;
        QString apiKey;
        QByteArray secret;
        QString passphrase;
        bool testnet = false;
        QStringList symbols;
    };

    using QObject::QObject;

    void connectToBroker(int exchange, const QString& apiKey, const QByteArray& secret, const QString& passphrase,
                         bool testnet, const QStringList& symbols)
    {
        requests_.append(AccountRequest{exchange, apiKey, secret, passphrase, testnet, symbols});
    }
    const QList<AccountRequest>& accountRequests() const { return requests_; }

signals:
    void statusChanged(const QString& status);
    void errorOccurred(const QString& reason);

private:
    QList<AccountRequest> requests_;
};

} // namespace veltrane
