#pragma once

// A frameless, always-on-top board covering one extra monitor, meant to be read from
// across the room: clock and stream state, up to 12 watchlist symbols with price and
// change, the market's state with a countdown, and the latest alert fires. It never closes
// itself; it asks through `exitRequested` ("esc", "click", "screen lost").

#include "alerts/AlertVocabulary.h"
#include "marketdata/TradeTick.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPainter;
class QRect;
class QScreen;

namespace veltrane {

class PanelDataFetcher;

struct WallTile {
    QString symbol;
    double tradePrice = 0.0;
    int64_t tradeAtMs = 0;
    double last = 0.0;
    double prevClose = 0.0;
};

struct WallAlertFlash {
    AlertEntry entry;
    double price = 0.0;
    QDateTime firedAt;
};

// "h:mm:ss" for a positive span (hours unpadded, past 23 too), else an em dash.
QString formatCountdown(int64_t ms);

class WallBoardWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxTiles = 12;
    static constexpr int kMaxFlashes = 8;
    static constexpr int kFetchTimeoutMs = 9000;
    static constexpr int kFreshPrintMs = 15000;

    explicit WallBoardWindow(QWidget* parent = nullptr);

    // Whether a delivered symbol is the tile's market: the tile itself, one of its contracts,
    // or the same crypto pair (base and quote alike).
    static bool tileMatches(const QString& tileSymbol, const QString& delivered);
    // The line an alert fire shows: "ES >= 6000.25  @ 6001.50" for a price rule, else the
    // symbol and the fire's label (or the rule's description when it has none).
    static QString fireText(const AlertEntry& entry, double price);

    void setSymbols(const QStringList& symbols);
    void fetchQuotes();
    void fetchMarketStatus();
    void setStreamConnected(bool connected);
    void setDataFlowing(bool flowing);
    void setAlertsAvailable(bool available);

    const QList<WallTile>& tileList() const { return tiles; }
    const QList<WallAlertFlash>& flashList() const { return flashes; }
    bool alertsConnected() const { return alertsAvailable; }
    // The board's clock in ms since the epoch; tests pin it.
    std::function<int64_t()> clock;

    QPointer<QScreen> targetScreen;

public slots:
    void onTrades(const QList<veltrane::TradeTick>& batch);
    void onAlertFired(const veltrane::AlertEntry& entry, double price);
    void onScreenChanged(QScreen* screen);

signals:
    void exitRequested(const QString& reason);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int64_t nowMs() const;
    void applyQuotes(const QByteArray& body);
    void applyMarketStatus(const QByteArray& body);
    void repaintIfVisible();
    void paintTiles(QPainter& painter, const QRect& column, double u, int64_t now) const;
    void paintStatus(QPainter& painter, const QRect& area, double u, int64_t now) const;
    void paintFires(QPainter& painter, const QRect& area, double u) const;

    QList<WallTile> tiles;
    QList<WallAlertFlash> flashes;
    bool alertsAvailable = false;
    bool streamConnected = false;
    bool dataFlowing = false;
    QString marketState;
    QString nextChangeLabel;
    int64_t nextChangeMs = 0;
    bool statusFailed = false;
    bool statusLive = false;
    PanelDataFetcher* quotesFetcher = nullptr;
    PanelDataFetcher* statusFetcher = nullptr;
    bool screenWatched = false;
};

} // namespace veltrane
