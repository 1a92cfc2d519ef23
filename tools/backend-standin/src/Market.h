// Every tape of the stand-in, on one clock. A tape starts the first time anything asks for
// its symbol (a subscription, a chart, a quote) and then runs until the stand-in stops.
#pragma once

#include "MarketTape.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace veltrane::standin {

class Market : public QObject {
    Q_OBJECT
public:
    Market(uint32_t seed, double printsPerSecond, std::function<int64_t()> clockMs, QObject* parent = nullptr);
    ~Market() override;

    uint32_t seed() const { return seedValue; }
    double printsPerSecond() const { return rate; }
    int64_t nowMs() const { return clock(); }

    // The tape a symbol trades on, started now when new. Null for a symbol the stand-in
    // refuses, or when kMaxTapes tapes already run.
    MarketTape* tape(const QString& symbol);
    MarketTape* existingTape(const QString& key) const;
    QStringList tapeKeys() const;

    // Brings every tape up to the clock; announces each tape's new prints.
    void advance();

    static constexpr int kMaxTapes = 512;

signals:
    // `count` new prints are the newest of the tape's recent prints.
    void printsMade(const QString& key, qint64 count);

private:
    uint32_t seedValue;
    double rate;
    std::function<int64_t()> clock;
    QHash<QString, std::shared_ptr<MarketTape>> tapes;
    QStringList order;
};

}  // namespace veltrane::standin
