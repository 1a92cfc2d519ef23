// The paper book: resting orders and net positions per upper-cased symbol, matched
// against the prints it is fed. A market order fills at the last known price half a tick
// against the trader; a limit fills when a print touches it; a stop when a print reaches
// it. Bracket legs are armed at the entry's fill and cancel each other. The saved book
// is not written yet: a restart starts from an empty book.
#pragma once

#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrane {

class PaperZorevavEngine : public QObject {
    Q_OBJECT
public:
    struct Print {
        QString symbol;
        double price = 0.0;
    };

    // Prints kept for inspection; the older half goes when the list is full.
    static constexpr std::size_t kKeptPrints = 4096;
    // The tick used when the caller gives none.
    static constexpr double kDefaultTick = 0.25;

    explicit PaperZorevavEngine(QObject* parent = nullptr) : QObject(parent) {}

    // An order with a bracket in ticks from the fill; the order id, 0 when refused (empty
    // symbol, quantity below 1, a priced order without a readable price above 0). A
    // non-zero `bracketMode` with more than one contract splits the take-profit: half the
    // contracts (rounded up) at the target distance, the rest at twice it.
    int64_t placeOrder(const QString& symbol, bool buy, int qty, double price, bool market, int targetTicks,
                       int stopTicks, double tick, int bracketMode);

    // A ticket order with an absolute-price bracket (0: no leg); null when refused. A
    // quantity below 1 or an unreadable or non-positive price of a priced order is refused:
    // it never becomes a market order. The pointer is valid until the book changes again.
    const PaperOrder* placeTicketOrder(const QString& symbol, bool buy, int qty, double price, bool market,
                                       bool stop, double takeProfit, double stopLoss, double tick);

    bool cancelOrder(int64_t orderId);
    // Moves a resting priced order; false for an unknown id, a market order, a price that
    // is unreadable or <= 0, or one within 1e-9 of the current price.
    bool modifyOrder(int64_t orderId, double price);
    // Cancels every resting order of the symbol; the number cancelled.
    int cancelOrdersFor(const QString& symbol);
    // Cancels the symbol's resting orders, then closes its position at market.
    void flatten(const QString& symbol, double tick);

    // Upper-cased symbols with a non-zero position, then those with only resting orders;
    // each group sorted.
    QStringList activeSymbols() const;
    QList<PaperOrder> ordersFor(const QString& symbol) const { return orders_.value(symbol.toUpper()); }
    PaperPosition positionFor(const QString& symbol) const { return positions_.value(symbol.toUpper()); }
    // The last print the book saw for the symbol; 0 when none.
    double lastPrice(const QString& symbol) const { return lastPrices_.value(symbol.toUpper()); }

    // Replaces the whole position table, as a restart restores it.
    void restoreState(const QHash<QString, PaperPosition>& positions);
    // Loads the saved book of the key ("paper", "options"). Nothing is saved yet, so the
    // book stays as it is and says so through `stateRejected`.
    void restoreState(const QString& key);

    const std::vector<Print>& recentPrints() const { return prints_; }

    // -- hedging --
    // Hedging keeps every entry with its own bracket; off (the default) fills net against the
    // position and a flat position takes its protective orders with it. The owner sets it
    // from its settings: it is not part of the saved book.
    bool hedgingAllowed() const { return hedgingAllowed_; }
    void setHedgingAllowed(bool allowed);
    // (end of hedging)

public slots:
    // One print: resting orders of the symbol that it reaches fill at once. The side is not
    // used; with `queueModel` a limit needs a print through its price, not just at it.
    void onReplayTrade(const QString& symbol, double price, double size, bool isBuy, bool queueModel = false);

signals:
    void filled(const QString& symbol, bool buy, int qty, double price, const QString& kind, bool wasBracketChild);
    void bracketArmed(const QString& symbol, double stopPx, double targetPx);
    void orderBookChanged(const QString& symbol);
    void positionChanged(const QString& symbol);
    // -- hedging --
    void hedgingChanged(bool allowed);
    // (end of hedging)
    void stateRestored(const QString& key);
    void stateRejected(const QString& key, const QString& reason);

private:
    // A bracket given in ticks, turned into prices at the entry's fill.
    struct TickBracket {
        int targetTicks = 0;
        int stopTicks = 0;
        int mode = 0;
    };

    PaperOrder* findOrder(int64_t orderId, QString* key = nullptr);
    int64_t rest(const QString& key, PaperOrder order, double tick);
    // Fills the order (already taken off the book, or never rested) and arms its bracket.
    void fill(const QString& key, const PaperOrder& order, double price);
    void applyToPosition(const QString& key, bool buy, int qty, double price);
    void armBracket(const QString& key, const PaperOrder& entry, double fillPrice);
    void addChild(const QString& key, bool buy, int qty, double price, bool stop, uint64_t group);
    void cancelGroup(const QString& key, uint64_t group);
    void cancelChildren(const QString& key);
    double tickOf(int64_t orderId) const;
    static bool reaches(const PaperOrder& order, double print, bool queueModel);

    QHash<QString, QList<PaperOrder>> orders_;
    QHash<QString, PaperPosition> positions_;
    QHash<QString, double> lastPrices_;
    QHash<int64_t, double> ticks_;
    QHash<int64_t, TickBracket> tickBrackets_;
    std::vector<Print> prints_;
    PaperOrder lastPlaced_;
    int64_t nextOrderId_ = 1;
    uint64_t nextGroupId_ = 1;
    // -- hedging --
    bool hedgingAllowed_ = false;
    // (end of hedging)
};

} // namespace veltrane
