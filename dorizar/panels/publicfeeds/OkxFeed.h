// What the funding and open-interest panels share of OKX's public REST API: the host
// setting, the "data" array of an answer and its string-encoded numbers.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace veltrane {

inline constexpr char kOkxHostKey[] = "byod/okx_host";
inline constexpr char kOkxDefaultHost[] = "https://www.okx.com";
inline constexpr char kOkxTickersPath[] = "/api/v5/market/tickers?instType=SWAP";
inline constexpr char kOkxTickTag[] = "TICK";

// The array under "data" of the answer's object; empty when the body is not such a document.
QJsonArray okxDataArray(const QByteArray& body);
// A number OKX sends as a JSON string; 0 when missing, not a string, not a number or not finite.
double okxNumber(const QJsonObject& item, const char* key);
// Only USDT-margined perpetuals ("BTC-USDT-SWAP"), case-sensitive.
bool isUsdtSwap(const QString& instId);
// The instrument id up to its first "-".
QString okxSymbol(const QString& instId);
// 4 decimals below 10, else 2.
QString formatPerpPrice(double price);

} // namespace veltrane
