// Follows a basket of related symbols from the live prints: per leg a buy/sell pressure of
// decayed aggressor volume, and volume candles of the basket price for the ladder's strip.
// A plain object of the GUI thread.
#pragma once

#include "marketdata/HistoricalTick.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>

namespace veltrane {

// Traded buy and sell volume at one price.
struct BuySellVolume {
    double buy = 0;
    double sell = 0;

    friend bool operator==(const BuySellVolume&, const BuySellVolume&) = default;
};

// One leg as the ladder's strip shows it.
struct Mag7Leg {
    QString text;   // the leg's symbol
    QString letter; // one character drawn for the leg
    double value = 0; // pressure, -1..1
    double weight = 0;
    double change = 0; // left 0 by the tracker
    friend bool operator==(const Mag7Leg&, const Mag7Leg&) = default;
};

// One basket candle: buy and sell volume per bucket index (price / basket tick).
struct Mag7Candle {
    int64_t timeMs = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    QMap<int64_t, BuySellVolume> levels;
    friend bool operator==(const Mag7Candle&, const Mag7Candle&) = default;
};

// One leg of a basket as it is built.
struct Mag7LegSpec {
    QString symbol;
    QString tag;
    double weight = 1.0;
};

// History windows by leg symbol, each in time order.
using Mag7History = QHash<QString, QList<HistoricalTick>>;

class Mag7Tracker {
public:
    static constexpr double kDefaultCandleVolume = 50000;
    static constexpr int kMaxCompletedCandles = 14;
    static constexpr double kFlowDecayMs = 30000;

    Mag7Tracker();
    explicit Mag7Tracker(const QList<Mag7LegSpec>& legs);

    // False when the symbol is no leg (exact match); unreadable or empty prints are ignored.
    bool ingestTrade(const QString& symbol, double price, double size, bool isBuy);
    QList<Mag7Leg> legs() const;
    double legNorm() const { return 1.0; }
    // Completed candles oldest first, then the current one when it holds a bucket.
    QList<Mag7Candle> candles() const;
    // The bucket size, 1.0 while unset.
    double basketTick() const { return basketTick_ > 0 ? basketTick_ : 1.0; }
    bool basketTickSet() const { return basketTick_ > 0; }

    void addProfilePrint(double price, double size, bool isBuy);
    void seedProfile(const Mag7History& history);
    void reset();
    void resetProfile();

    QStringList symbols() const;
    bool hasLeg(const QString& symbol) const { return legSymbols_.contains(symbol); }
    const QList<Mag7LegSpec>& legSpecs() const { return specs_; }
    // True once a leg has a last price.
    bool hasPrints() const;

    void setAnchorSymbol(const QString& symbol) { anchorSymbol_ = symbol.trimmed().toUpper(); }
    const QString& anchorSymbol() const { return anchorSymbol_; }
    void setCandleVolume(double volume) { candleVolume_ = volume; }
    double candleVolume() const { return candleVolume_; }

private:
    struct LegState {
        double lastPrice = 0;
        double signedVolume = 0;
        double totalVolume = 0;
        double buy = 0;
        double sell = 0;
        int64_t updatedMs = 0;
    };

    // Weighted average of the legs' prices above 0 (`priceOf(i)` for leg i); 0 when none has one.
    template <typename PriceOf>
    double compositePrice(PriceOf priceOf) const
    {
        double weighted = 0;
        double weights = 0;
        for (qsizetype i = 0; i < specs_.size(); ++i) {
            const double price = priceOf(i);
            if (price <= 0)
                continue;
            weighted += specs_.at(i).weight * price;
            weights += specs_.at(i).weight;
        }
        return weights > 0 ? weighted / weights : 0;
    }
    void closeCurrentCandle();

    QList<Mag7LegSpec> specs_;
    QSet<QString> legSymbols_;
    QList<LegState> state_;
    QString anchorSymbol_;
    double candleVolume_ = kDefaultCandleVolume;
    double basketTick_ = 0;
    Mag7Candle current_;
    double currentVolume_ = 0;
    std::deque<Mag7Candle> completed_;
};

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::Mag7Leg)
Q_DECLARE_METATYPE(veltrane::Mag7Candle)
