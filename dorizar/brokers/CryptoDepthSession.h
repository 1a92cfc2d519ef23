// The public order books of one crypto venue over one WebSocket: subscribes
// in the venue's own dialect, keeps a price-keyed book per symbol and emits a
// symbol's best 40 levels a side after every book message that names it.
#pragma once

#include "brokers/CryptoVenueJson.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QWebSocket;

namespace veltrane {

// In the order of the connections form's venue list.
enum class CryptoDepthVenue : int {
    Binance = 0,
    Bybit,
    Okx,
    Kraken,
    Hyperliquid,
    Deribit,
    Bitget,
    ExchangeV1,
    Bitstamp,
    Gemini,
    Coinbase,
    KrakenFutures,
    Dydx,
    Bitfinex,
    Gate,
    Mexc,
    Kucoin,
    Htx,
    Backpack,
    Woox,
    Bitmex,
};
inline constexpr int kCryptoDepthVenueCount = 21;

struct CryptoSymbolBook {
    QMap<double, double> bids;  // ascending; the best bid is the last key
    QMap<double, double> asks;  // ascending; the best ask is the first key
};

class CryptoDepthSession : public QObject {
    Q_OBJECT
public:
    // Waits that tests shorten; the defaults are the venues' own.
    struct Timing {
        int keepAliveMs = 18000;
        int firstReconnectDelayMs = 1000;
        int maxReconnectDelayMs = 30000;
        int connectTimeoutMs = 10000;  // an open that hangs counts as a drop
        int restTimeoutMs = 30000;     // a REST side request that hangs counts as failed
    };

    explicit CryptoDepthSession(QObject* parent = nullptr);
    ~CryptoDepthSession() override;

    void connectToVenue(int venue, const QStringList& symbols);

    // Venue hosts are ours to choose; tests point every venue at one
    // "host:port" (the path and query stay the venue's). The REST side
    // requests go there too, unless a REST host of their own is set.
    void setHostOverride(const QString& authority);
    void setRestHostOverride(const QString& authority);
    void setTiming(Timing timing);

    // The wss URL of `venue` for the stored symbols.
    QString venueUrl() const;
    // The venue last asked for; its books carry its own spellings.
    CryptoDepthVenue currentVenue() const { return venue; }

    // Venue handlers: one decoded message of the session's venue each.
    void handleBinanceMessage(const QJsonObject& msg);
    void handleBybitMessage(const QJsonObject& msg);
    void handleOkxMessage(const QJsonObject& msg);
    void handleKrakenMessage(const QJsonObject& msg);
    void handleHyperliquidMessage(const QJsonObject& msg);
    void handleDeribitMessage(const QJsonObject& msg);
    void handleBitgetMessage(const QJsonObject& msg);
    void handleExchangeV1Message(const QJsonObject& msg);
    void handleBitstampMessage(const QJsonObject& msg);
    void handleGeminiMessage(const QJsonObject& msg);
    void handleCoinbaseMessage(const QJsonObject& msg);
    void handleKrakenFuturesMessage(const QJsonObject& msg);
    void handleDydxMessage(const QJsonObject& msg);
    void handleBitfinexMessage(const QString& text);
    void handleGateMessage(const QJsonObject& msg);
    void handleMexcMessage(const QJsonObject& msg);
    void handleKucoinMessage(const QJsonObject& msg);
    void handleHtxMessage(const QJsonObject& msg);
    void handleBackpackMessage(const QJsonObject& msg);
    void handleWooxMessage(const QJsonObject& msg);
    void handleBitmexMessage(const QJsonObject& msg);

    void applyLevels(const QString& symbol, const QList<CryptoLevel>& bids, const QList<CryptoLevel>& asks,
                     bool snapshot);
    void emitDepth(const QString& symbol);

    // The greeting-triggered subscriptions: one message per symbol.
    static QString dydxSubscribeMessage(const QString& symbol);
    static QString kucoinSubscribeMessage(const QString& symbol);

signals:
    void statusChanged(const QString& state);
    void marketDepthReceived(const QString& symbol, const QJsonObject& depth);
    void errorOccurred(const QString& reason);

private slots:
    void onConnected();
    void onTextMessage(const QString& msg);
    void onBinaryMessage(const QByteArray& msg);
    void onDisconnected();

private:
    void openSocket();
    void sendSubscriptions();
    void sendKeepAlive();
    void sendText(const QString& text);
    void dropSocket();
    void requestContractSizes();
    void onContractSizesFinished(QNetworkReply* reply);
    void storeContractSizes(const QByteArray& body);
    void onKucoinTokenFinished(QNetworkReply* reply);
    void requestRestSnapshots();
    void onRestSnapshotFinished(QNetworkReply* reply, const QString& symbol, bool underData);
    QNetworkReply* sendRestRequest(const QByteArray& verb, const QString& path, const QString& query = {});
    bool isCurrentRequest(QNetworkReply* reply) const;
    // Contract counts to base-asset amounts for the venues that quote in contracts.
    void applyContractLevels(const QString& symbol, QList<CryptoLevel>& bids, QList<CryptoLevel>& asks,
                             bool snapshot);
    bool fromCurrentSocket() const;
    void onSocketLost();

    QWebSocket* socket = nullptr;
    QTimer* pingTimer = nullptr;
    CryptoDepthVenue venue = CryptoDepthVenue::Binance;
    QStringList symbols;
    bool connected = false;
    int reconnectDelayMs = 1000;
    QHash<QString, CryptoSymbolBook> books;
    QHash<int, QString> bitfinexChannels;
    QNetworkAccessManager* network = nullptr;
    QHash<QString, double> contractSizes;
    QString kucoinUrl;

    QString hostOverride;
    QString restHostOverride;
    // Bumped by every connect: a side request's reply for an earlier one is dropped.
    quint64 sideRequestGeneration = 0;
    Timing timing;
    QTimer* reconnectTimer = nullptr;
    QTimer* connectTimer = nullptr;
};

} // namespace veltrane
