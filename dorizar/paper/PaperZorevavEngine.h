// The paper-trading engine as the shell reaches it. Until matching is built it
// rests every accepted ticket order, fills nothing, and keeps the prints it was
// fed; positions arrive whole through `restoreState`.
#pragma once

#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cmath>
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

    explicit PaperZorevavEngine(QObject* parent = nullptr) : QObject(parent) {}

    // A ticket order with an absolute-price bracket; null when refused. A quantity
    // below 1 or an unreadable or non-positive price of a priced order is refused:
    // it never becomes a market order.
    const PaperOrder* placeTicketOrder(const QString& symbol, bool buy, int qty, double price, bool market,
                                       bool stop, double takeProfit, double stopLoss, double tick)
    {
        const QString key = symbol.trimmed().toUpper();
        if (key.isEmpty() || qty < 1 || !std::isfinite(tick))
            return nullptr;
        if (!market && !(std::isfinite(price) && price > 0))
            return nullptr;
        QList<PaperOrder>& book = orders_[key];
        book.append(PaperOrder{nextOrderId_++, key, buy, qty, market ? 0.0 : price, stop, takeProfit, stopLoss});
        emit orderBookChanged(key);
        return &book.last();  // valid until the book changes again
    }

    bool cancelOrder(int64_t orderId)
    {
        for (auto it = orders_.begin(); it != orders_.end(); ++it) {
            for (qsizetype i = 0; i < it->size(); ++i) {
                if (it->at(i).id != orderId)
                    continue;
                it->removeAt(i);
                emit orderBookChanged(it.key());
                return true;
            }
        }
        return false;
    }

    // -- order moves --
    // Moves a resting priced order; false for an unknown id, a market order, a price that
    // is unreadable or <= 0, or one within 1e-9 of the current price.
    bool modifyOrder(int64_t orderId, double price)
    {
        if (!std::isfinite(price) || price <= 0)
            return false;
        for (auto it = orders_.begin(); it != orders_.end(); ++it) {
            for (PaperOrder& order : *it) {
                if (order.id != orderId)
                    continue;
                if (order.price <= 0 || std::abs(order.price - price) <= 1e-9)
                    return false;
                order.price = price;
                emit orderBookChanged(it.key());
                return true;
            }
        }
        return false;
    }
    // (end of order moves)

    // Cancels every resting order of the symbol; the number cancelled.
    int cancelOrdersFor(const QString& symbol)
    {
        const auto it = orders_.find(symbol.toUpper());
        if (it == orders_.end() || it->isEmpty())
            return 0;
        const int count = static_cast<int>(it->size());
        const QString key = it.key();
        orders_.erase(it);
        emit orderBookChanged(key);
        return count;
    }

    // Upper-cased symbols holding a position or a resting order, sorted.
    QStringList activeSymbols() const
    {
        QStringList symbols;
        for (auto it = orders_.cbegin(); it != orders_.cend(); ++it) {
            if (!it->isEmpty())
                symbols.append(it.key());
        }
        for (auto it = positions_.cbegin(); it != positions_.cend(); ++it) {
            if (it->qty != 0 && !symbols.contains(it.key()))
                symbols.append(it.key());
        }
        symbols.sort();
        return symbols;
    }

    QList<PaperOrder> ordersFor(const QString& symbol) const { return orders_.value(symbol.toUpper()); }
    PaperPosition positionFor(const QString& symbol) const { return positions_.value(symbol.toUpper()); }

    // Replaces the whole position table, as a restart restores it.
    void restoreState(const QHash<QString, PaperPosition>& positions)
    {
        positions_.clear();
        for (auto it = positions.begin(); it != positions.end(); ++it)
            positions_.insert(it.key().toUpper(), it.value());
        for (auto it = positions_.cbegin(); it != positions_.cend(); ++it)
            emit positionChanged(it.key());
    }

    const std::vector<Print>& recentPrints() const { return prints_; }

    // -- hedging --
    // Hedging keeps every entry with its own bracket; off (the default) fills net against the
    // position. The owner sets it from its settings: it is not part of the saved book.
    bool hedgingAllowed() const { return hedgingAllowed_; }
    void setHedgingAllowed(bool allowed)
    {
        if (allowed == hedgingAllowed_)
            return;
        hedgingAllowed_ = allowed;
        emit hedgingChanged(allowed);
    }
    // (end of hedging)

public slots:
    void onReplayTrade(const QString& symbol, double price, double /*size*/, bool /*isBuy*/)
    {
        if (prints_.size() == kKeptPrints)
            prints_.erase(prints_.begin(), prints_.begin() + kKeptPrints / 2);
        prints_.push_back(Print{symbol, price});
    }

signals:
    void filled(const QString& symbol, bool buy, int qty, double price, const QString& kind, bool wasBracketChild);
    void bracketArmed(const QString& symbol, double stopPx, double targetPx);
    void orderBookChanged(const QString& symbol);
    void positionChanged(const QString& symbol);
    // -- hedging --
    void hedgingChanged(bool allowed);
    // (end of hedging)

private:
    QHash<QString, QList<PaperOrder>> orders_;
    QHash<QString, PaperPosition> positions_;
    std::vector<Print> prints_;
    int64_t nextOrderId_ = 1;
    // -- hedging --
    bool hedgingAllowed_ = false;
    // (end of hedging)
};

} // namespace veltrane
