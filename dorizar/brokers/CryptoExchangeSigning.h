// Signing of private requests to the five crypto exchanges with account access, each in
// its own scheme, the exchanges' REST hosts, and the signer's built-in self-test. Pure
// functions: they read no clock and keep no state.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace veltrane {

// Any other value is no exchange: it signs nothing and has no hosts.
enum class CryptoExchange : int { Bybit = 0, Okx = 1, Binance = 2, Kraken = 3, Deribit = 4 };

struct ExchangeEndpoints {
    QString baseUrl;     // scheme and host, no path, no trailing slash
    QString testnetUrl;  // the same for the test network
    bool hasTestnet = true;
};

struct SignedRequestParts {
    QList<QPair<QByteArray, QByteArray>> headers;  // set in list order
    QByteArray query;        // without "?"; empty: no query
    QByteArray body;
    QByteArray contentType;  // empty: no Content-Type
};

QByteArray hmacSha256(const QByteArray& key, const QByteArray& message);
QByteArray hmacSha512(const QByteArray& key, const QByteArray& message);
QByteArray hexText(const QByteArray& bytes);
// "yyyy-MM-ddTHH:mm:ss.zzzZ" in UTC.
QString isoMillisUtc(qint64 msSinceEpoch);

ExchangeEndpoints exchangeEndpoints(CryptoExchange exchange);

SignedRequestParts signExchangeRequest(CryptoExchange exchange, const QString& apiKey, const QByteArray& secret,
                                       const QString& passphrase, const QByteArray& method, const QByteArray& path,
                                       const QByteArray& query, const QByteArray& body, qint64 timestampMs,
                                       qint64 nonce);

// Fills `report` when given; true when every check passed.
bool runSignerSelfTest(QString* report = nullptr);

} // namespace veltrane
