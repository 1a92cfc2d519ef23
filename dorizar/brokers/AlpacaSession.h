// The Alpaca session as the shell drives it. The REST and streaming calls are not here
// yet: a connect request is recorded and nothing connects.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

namespace veltrane {

class AlpacaSession : public QObject {
    Q_OBJECT
public:
    struct AccountRequest {
        QString keyId;
        QByteArray secret;
        bool paper = true;
        QStringList symbols;
    };

    using QObject::QObject;

    void connectToBroker(const QString& keyId, const QByteArray& secret, bool paper, const QStringList& symbols)
    {
        requests_.append(AccountRequest{keyId, secret, paper, symbols});
    }
    const QList<AccountRequest>& accountRequests() const { return requests_; }

signals:
    void statusChanged(const QString& status);
    void errorOccurred(const QString& reason);
    // The account: "equity" and "currency" as text.
    void accountUpdate(const QJsonObject& account);

private:
    QList<AccountRequest> requests_;
};

} // namespace veltrane
