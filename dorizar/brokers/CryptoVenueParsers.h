// The parse halves of the venue handlers whose messages need more than a
// lookup: free of side effects, so the venue self-test calls them too.
// Each returns true for a book message of its venue with a non-empty symbol;
// the snapshot flag is written only then.
#pragma once

#include "brokers/CryptoVenueJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace veltrane {

bool parseBitgetBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks);
bool parseExchangeV1Book(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks);
bool parseBitstampBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks);
bool parseGeminiBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks);
bool parseCoinbaseBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                       bool& snapshot);
bool parseKrakenFuturesBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids,
                            QList<CryptoLevel>& asks, bool& snapshot);
bool parseDydxBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                   bool& snapshot);

bool parseGateBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                   bool& snapshot);
bool parseMexcBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                   bool& snapshot);
// KuCoin, HTX and BitMEX messages are always whole books; Backpack and WOO X always deltas.
bool parseKucoinBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks);
bool parseHtxBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks);
bool parseBackpackBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks);
bool parseWooxBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks);
bool parseBitmexBook(const QJsonObject& msg, QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks);

// Bitfinex [price, count, amount]: the sign of the amount picks the side.
void parseBitfinexLevels(const QJsonArray& payload, bool snapshot, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks);
void parseBitfinexLevel(const QJsonArray& level, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks);

} // namespace veltrane
