// An HTTPS server on 127.0.0.1 (port chosen by the system) that stands in for the signed
// private REST side of the five crypto exchanges in tests: it checks each request's
// signature in the exchange's own scheme (with Qt's HMAC, not the terminal's), its key
// and its time, and answers balances, positions and Bybit's server time, or the
// exchange's own error. Lives on the test's thread; every wait spins its event loop.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace veltrane::testing {

class ExchangeAccountStandin : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray query;
        QByteArray body;
        QHash<QByteArray, QByteArray> headers;  // names in lower case
        bool verified = false;                  // the signature, key and time held
    };

    // Listens at once with the shared test CA's server certificate.
    explicit ExchangeAccountStandin(QObject* parent = nullptr);
    ~ExchangeAccountStandin() override;

    QString baseUrl() const;  // "https://127.0.0.1:PORT"

    // What the account was issued: the secret as the terminal stores it (Kraken's is
    // Base64 text), the key and OKX's passphrase.
    void setCredentials(const QByteArray& apiKey, const QByteArray& secret, const QByteArray& passphrase = {});
    // The exchange's clock runs this far ahead of ours (negative: behind).
    void setServerClockOffsetMs(qint64 offsetMs);
    // Plays `body` with `status` for `path` instead of the route, signed or not.
    void setAnswer(const QByteArray& path, int status, const QByteArray& body);
    // Answers `path` with `status` (a 3xx) and a Location header naming `location`.
    void setRedirect(const QByteArray& path, int status, const QByteArray& location);
    void clearAnswers();

    QList<Request> requests() const;
    bool waitForRequests(int count, int timeoutMs);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace veltrane::testing
