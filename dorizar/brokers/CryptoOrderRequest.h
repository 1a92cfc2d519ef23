// The unsigned request that places a market or limit order on one of the five crypto
// exchanges with account access, in the exchange's own dialect, and the order-shape
// self-test. Nothing sends these requests yet: CryptoTradeSession::signedRequest takes
// the four parts as they are.
#pragma once

#include "brokers/CryptoExchangeSigning.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace veltrane {

struct CryptoOrderRequest {
    QByteArray method;
    QString path;
    QByteArray query;  // without "?"
    QByteArray body;
    bool ok = false;   // false: no such exchange, or a quantity or price that is no number
};

// The order: "symbol", "side", "type", "qty", "price"; absent members read as empty text and 0.
CryptoOrderRequest buildCryptoOrderRequest(CryptoExchange exchange, const QJsonObject& order,
                                           const QString& clientOrderId, const QString& krakenClientOrderId);

struct CryptoOrderCheckContext {
    QString& report;
    int failures = 0;
};

// Appends "order: PASS <name>" or "order: FAIL <name>"; a failure is counted.
void recordOrderCheck(CryptoOrderCheckContext& context, bool ok, const char* name);

// Fills `report` when given; true when no check failed.
bool runCryptoOrderShapeSelfTest(QString* report = nullptr);

} // namespace veltrane
