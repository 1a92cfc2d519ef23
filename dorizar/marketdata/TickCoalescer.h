// Hands trade ticks from the stream thread to the GUI thread: a ring of the
// newest 65536 events, drained by a 60 Hz timer into one `tick` per event.
// A drain stops when its time budget is spent and goes on at the next turn of
// the event loop, so a backlog (the first seconds of a session) is delivered in
// order over several turns instead of holding the GUI thread for one long one.
#pragma once

#include "marketdata/TickEvent.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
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
    // A drain shares its turn of the event loop with the paints it causes: the ladder's
    // frame after a burst of prints takes 8 ms, and a 4 ms drain beside it passed a frame.
    static constexpr int64_t kDrainBudgetUs = 2000;
    // A backlog's next turn that waited long for the loop's other work (the ladder's frame
    // after a burst, the replies of the sign-in) takes a short slice: a full one beside that
    // work held one gap of the loop past a frame. Nor does any turn take more than the paint
    // window's budget has left, down to a short slice: a whole budget in a window the frames
    // had nearly filled, then the ladder's frame after the burst, made the longest gaps left.
    // Neither when the ring holds so much that it could fill before the slices caught up.
    static constexpr int64_t kLongWaitUs = 6000;
    static constexpr int64_t kShortSliceUs = 500;
    static constexpr uint64_t kDeepBacklog = kCapacity / 4;

    // Microseconds on a monotonic clock; tests steer it.
    using Clock = std::function<int64_t()>;

    explicit TickCoalescer(QObject* parent = nullptr);
    ~TickCoalescer() override;

    // Producer side: the stream thread and the GUI thread (engine events) may push at
    // once. When the ring is full the oldest unread event is discarded (counted in
    // dropped()); the newest is always kept.
    void push(const TickEvent& event);

    uint64_t dropped() const;
    uint64_t drained() const;

    // An empty clock goes back to the monotonic one.
    void setClock(Clock clock);

signals:
    void tick(const veltrane::TickEvent& event);
    void batchDrained(int eventsDrained, int microsElapsed);

public slots:
    void onDrainTimer();

private:
    void onTimerTick();
    // One budgeted drain; true when it stopped at its budget with events left.
    bool drain();
    void storeSlot(uint64_t sequence, const TickEvent& event);
    TickEvent loadSlot(uint64_t sequence) const;
    int64_t nowUs() const;
    bool isEmpty() const;
    int64_t turnBudgetUs(int64_t startUs) const;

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
    Clock clock_;
    bool continuationPosted_ = false;
    // When the turn of the last drain ended, the batch's consumers included, if that drain
    // stopped at its budget with events left; -1 after one that emptied the ring.
    int64_t carriedSinceUs_ = -1;
};

}  // namespace veltrane
