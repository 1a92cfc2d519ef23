// The connected brokers' accounts and positions, turned into the engine's account and
// positions documents and kept in the snapshot store for the Account and Positions
// panels. Each broker reports through its own session; the readers below make one
// broker's answer into the engine's record. GUI thread only.
#pragma once

#include "brokers/CryptoExchangeSigning.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace veltrane {

// Engine account records ({"id", "type", "cash_balance", ...}): the id is never empty.
QJsonObject alpacaAccountRecord(const QJsonObject& account, bool paper);
QJsonObject oandaAccountRecord(const QJsonObject& summary, bool practice);
QJsonObject mtBridgeAccountRecord(const QJsonObject& message);
// The Client Portal's portfolio summary ({"netliquidation": {"amount", "currency"}, ...});
// an account starting "DU" is a paper one.
QJsonObject ibkrAccountRecord(const QJsonObject& summary, const QString& accountId);
// tastytrade's balances record ({"cash-balance", "equity-buying-power", "net-liquidating-value"}).
QJsonObject tastytradeAccountRecord(const QJsonObject& balances, const QString& accountNumber);

// Engine position rows ({"symbol", "qty", "avg", "mark", "pnl_u"}); flat rows are left out.
QJsonArray alpacaPositionRows(const QJsonObject& positions);
QJsonArray oandaPositionRows(const QJsonObject& positions);
QJsonArray cryptoPositionRows(CryptoExchange exchange, const QJsonObject& answer);
// The Client Portal's position rows ({"ticker" or "contractDesc", "position", "avgPrice",
// "mktPrice", "unrealizedPnl"}).
QJsonArray ibkrPositionRows(const QJsonArray& rows);
// tastytrade's position items ({"symbol", "quantity", "quantity-direction" "Long"/"Short",
// "average-open-price", "close-price"}).
QJsonArray tastytradePositionRows(const QJsonArray& items);
// The bridge advisor's items: {"sym", "type" ("buy"/"sell"), "volume", "price_open",
// "price_current", "profit"}, MetaTrader's own names.
QJsonArray mtBridgePositionRows(const QJsonArray& items);

// The amount and its currency in one exchange's balance answer, the amount as the
// exchange wrote it.
struct CryptoWallet {
    QString amountText;
    QString currency;
};
std::optional<CryptoWallet> readCryptoWallet(CryptoExchange exchange, const QJsonObject& wallet);
QJsonObject cryptoAccountRecord(CryptoExchange exchange, const CryptoWallet& wallet, bool testnet);

class BrokerAccountFeed {
public:
    // A broker asked to connect: its account is the one shown from its first report on.
    void brokerConnecting(const QString& broker);
    // An account record without an id is refused.
    void setAccount(const QString& broker, const QJsonObject& record);
    // The broker's whole list each time.
    void setPositions(const QString& broker, const QJsonArray& rows);
    // The broker's account and positions leave the snapshot; the one connected before it
    // is shown again, or none.
    void brokerDisconnected(const QString& broker);

    // The broker whose account the snapshot store holds; empty when none has reported.
    QString shownBroker() const;

private:
    struct Entry {
        QJsonObject account;
        QJsonArray positions;
        bool hasPositions = false;
        quint64 connectOrder = 0;
    };

    Entry& entry(const QString& broker);
    void publishAccount();
    void publishPositions();

    QHash<QString, Entry> entries_;
    quint64 nextOrder_ = 1;
};

} // namespace veltrane
