// Hands trade prints from the stream thread to the GUI thread: a bounded ring
// drained on a timer into `tradesReceived` batches of at most 4096 prints.
#pragma once

#include "marketdata/TradeTick.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <memory>

class QTimer;

namespace veltrane {

class TradeBus : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxTradesPerDrain = 4096;
    // A backlog under a quarter of the ring goes out this many prints a turn of the event
    // loop: every consumer takes each batch in a queued call, and a whole one's calls in one
    // turn hold the window for milliseconds. A deeper backlog takes whole batches.
    static constexpr int kTradesPerSlice = 512;
    static constexpr int kSymbolChars = 23;  // longer symbols are carried cut

    // Holds at most `capacity` prints; drains max(1, 1000 / max(1, drainRateHz)) ms apart.
    TradeBus(int drainRateHz, uint64_t capacity, QObject* parent = nullptr);
    ~TradeBus() override;

    // Producer side, the stream thread only. False when the ring was full: the
    // new print is lost and the queued ones stay.
    bool publish(QStringView symbol, double price, double size, bool isBuy, int64_t timeUs);
    // A synthetic print, delivered at once as a batch of one; the ring is not touched.
    void inject(const QString& symbol, double price, double size, bool isBuy);
    // Consumer side, the GUI thread; the timer calls it, and the next turn of the event
    // loop again while prints are left.
    void drain();

    uint64_t dropped() const;
    uint64_t pushed() const;
    uint64_t delivered() const;
    // The counters under the names the self-test reads.
    uint64_t droppedCount() const { return dropped(); }
    uint64_t pushedCount() const { return pushed(); }
    uint64_t deliveredCount() const { return delivered(); }

signals:
    void tradesReceived(const QList<veltrane::TradeTick>& batch);

private:
    // One 64-byte ring slot.
    struct Record {
        double price = 0.0;
        double size = 0.0;
        int64_t timeUs = 0;
        uint64_t symbolHash = 0;
        char text[kSymbolChars + 1] = {};  // low 7 bits of each UTF-16 unit, zero-terminated
        uint8_t isBuy = 0;
        uint8_t padding[7] = {};
    };
    static_assert(sizeof(Record) == 64);

    uint64_t nextIndex(uint64_t index) const;
    const QString& symbolFor(const Record& record);

    // Producer and consumer each own a cache line.
    alignas(64) std::unique_ptr<Record[]> records_;
    uint64_t slotCount_ = 0;
    alignas(64) std::atomic<uint64_t> writeIndex_{0};
    alignas(64) std::atomic<uint64_t> readIndex_{0};
    // Each written by one thread; atomic only so diagnostics may read them anywhere.
    alignas(64) std::atomic<uint64_t> dropped_{0};
    std::atomic<uint64_t> pushed_{0};
    std::atomic<uint64_t> delivered_{0};
    alignas(64) QHash<uint64_t, QString> symbolCache_;  // never cleared: one QString per symbol for life
    QTimer* timer_ = nullptr;
    QTimer* followUp_ = nullptr;
};

}  // namespace veltrane
