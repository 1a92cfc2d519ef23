// The OANDA session as the shell drives it. The REST and streaming calls are not here
// yet: a connect request is recorded and nothing connects.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

namespace veltrane {

class OandaSession : public QObject {
    Q_OBJECT
public:
    struct AccountRequest {
        QString token;
        QString accountId;
        bool practice = false;
        QStringList instruments;
    };

    using QObject::QObject;

    void connectToBroker(const QString& token, const QString& accountId, bool practice, const QStringList& instruments)
    {
        requests_.append(AccountRequest{token, accountId, practice, instruments});
    }
    const QList<AccountRequest>& accountRequests() const { return requests_; }

signals:
    void statusChanged(const QString& status);
    void errorOccurred(const QString& reason);
    // The account summary: "NAV", "balance" and "currency" as text.
    void accountUpdate(const QJsonObject& summary);

private:
    QList<AccountRequest> requests_;
};

} // namespace veltrane
