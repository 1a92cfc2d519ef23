// Every tape of the stand-in, on one clock. A tape starts the first time anything asks for
// its symbol (a subscription, a chart, a quote) and then runs until the stand-in stops.
#pragma once

#include "MarketTape.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace veltrane::standin {

// When each tape of one stand-in began, shared by all its markets: a tape's prints follow
// from its seed and start alone, so markets that agree on the starts make the same prints.
class TapeStarts {
public:
    // The start of the tape `key`, `nowUs` when it had none; none when kMaxTapes have begun.
    std::optional<int64_t> startOf(const QString& key, int64_t nowUs);
    // Every tape begun so far, in the order they began.
    QList<QPair<QString, int64_t>> all() const;

private:
    mutable QMutex mutex;
    QHash<QString, int64_t> starts;
    QList<QPair<QString, int64_t>> order;
};

class Market : public QObject {
    Q_OBJECT
public:
    Market(uint32_t seed, double printsPerSecond, std::function<int64_t()> clockMs, QObject* parent = nullptr);
    // A market on the tapes `starts` records, as another thread's copy: each tape it hands
    // out has been brought up to the clock.
    Market(uint32_t seed, double printsPerSecond, std::function<int64_t()> clockMs,
           std::shared_ptr<TapeStarts> starts, bool catchUp);
    ~Market() override;

    uint32_t seed() const { return seedValue; }
    // The market hours are read this much later than the clock (a harness's session); set
    // before the first tape.
    void setSessionShiftMs(int64_t shiftMs) { sessionShiftMs = shiftMs; }
    int64_t sessionShift() const { return sessionShiftMs; }
    double printsPerSecond() const { return rate; }
    int64_t nowMs() const { return clock(); }

    // The tape a symbol trades on, started now when new. Null for a symbol the stand-in
    // refuses, or when kMaxTapes tapes already run.
    MarketTape* tape(const QString& symbol);
    MarketTape* existingTape(const QString& key) const;
    QStringList tapeKeys() const;

    // Brings every tape up to the clock; announces each tape's new prints.
    void advance();
    // Starts here every tape another market of the same starts began.
    void adoptStartedTapes();
    std::shared_ptr<TapeStarts> tapeStarts() const { return starts; }

    static constexpr int kMaxTapes = 512;

signals:
    // `count` new prints are the newest of the tape's recent prints.
    void printsMade(const QString& key, qint64 count);

private:
    uint32_t seedValue;
    double rate;
    std::function<int64_t()> clock;
    std::shared_ptr<TapeStarts> starts;
    bool catchUp = false;
    int64_t sessionShiftMs = 0;
    QHash<QString, std::shared_ptr<MarketTape>> tapes;
    QStringList order;
};

}  // namespace veltrane::standin
