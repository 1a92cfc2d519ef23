// Hands trade ticks from the stream thread to the GUI thread: a ring of the
// newest 65536 events, drained by a 60 Hz timer into one `tick` per event.
#pragma once

#include "marketdata/TickEvent.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class QTimer;

namespace veltrane {

class TickCoalescer : public QObject {
    Q_OBJECT

public:
    static constexpr uint64_t kCapacity = 65536;  // events kept; the ring has one slot more
    static constexpr int kMaxEventsPerDrain = 8192;
    static constexpr int kDrainRateHz = 60;

    explicit TickCoalescer(QObject* parent = nullptr);
    ~TickCoalescer() override;

    // Producer side: the stream thread and the GUI thread (engine events) may push at
    // once. When the ring is full the oldest unread event is discarded (counted in
    // dropped()); the newest is always kept.
    void push(const TickEvent& event);

    uint64_t dropped() const;
    uint64_t drained() const;

signals:
    void tick(const veltrane::TickEvent& event);
    void batchDrained(int eventsDrained, int microsElapsed);

public slots:
    void onDrainTimer();

private:
    void storeSlot(uint64_t sequence, const TickEvent& event);
    TickEvent loadSlot(uint64_t sequence) const;

    // Producer and consumer each own a cache line. The indices count events
    // since construction and never wrap, so a slot reused while a drain copies
    // it cannot be mistaken for the one the drain started on.
    alignas(64) std::unique_ptr<std::atomic<uint64_t>[]> words_;
    alignas(64) std::atomic<uint64_t> writeIndex_{0};
    // Producers take turns on the write index; the drain never waits on it.
    std::mutex pushMutex_;
    alignas(64) std::atomic<uint64_t> readIndex_{0};
    alignas(64) std::atomic<uint64_t> dropped_{0};
    std::atomic<uint64_t> drained_{0};
    QTimer* timer_ = nullptr;
};

}  // namespace veltrane
