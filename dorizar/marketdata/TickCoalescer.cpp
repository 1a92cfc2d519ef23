#include "marketdata/TickCoalescer.h"

#include "ui/PaintPacer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>

namespace veltrane {

namespace {

constexpr uint64_t kSlots = TickCoalescer::kCapacity + 1;
constexpr std::size_t kWordsPerSlot = sizeof(TickEvent) / sizeof(uint64_t);
static_assert(sizeof(TickEvent) % sizeof(uint64_t) == 0);

int clampToInt(int64_t value) {
    return static_cast<int>(std::min<int64_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

TickCoalescer::TickCoalescer(QObject* parent)
    : QObject(parent)
    , words_(std::make_unique<std::atomic<uint64_t>[]>(kSlots * kWordsPerSlot))
    , timer_(new QTimer(this)) {
    qRegisterMetaType<TickEvent>();
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TickCoalescer::onTimerTick);
    timer_->start(1000 / kDrainRateHz);
}

TickCoalescer::~TickCoalescer() = default;

// Slots are copied word by word through relaxed atomics: on overflow the
// producer may rewrite a slot that a drain is still copying; the drain then
// notices through the read index and throws its copy away.
void TickCoalescer::storeSlot(uint64_t sequence, const TickEvent& event) {
    uint64_t words[kWordsPerSlot];
    std::memcpy(words, &event, sizeof(words));
    std::atomic<uint64_t>* slot = &words_[(sequence % kSlots) * kWordsPerSlot];
    for (std::size_t i = 0; i < kWordsPerSlot; ++i)
        slot[i].store(words[i], std::memory_order_relaxed);
}

TickEvent TickCoalescer::loadSlot(uint64_t sequence) const {
    uint64_t words[kWordsPerSlot];
    const std::atomic<uint64_t>* slot = &words_[(sequence % kSlots) * kWordsPerSlot];
    for (std::size_t i = 0; i < kWordsPerSlot; ++i)
        words[i] = slot[i].load(std::memory_order_relaxed);
    TickEvent event;
    std::memcpy(&event, words, sizeof(words));
    return event;
}

void TickCoalescer::push(const TickEvent& event) {
    const std::lock_guard<std::mutex> producerTurn(pushMutex_);
    const uint64_t write = writeIndex_.load(std::memory_order_relaxed);
    uint64_t read = readIndex_.load(std::memory_order_acquire);
    // Full: discard the oldest, unless a drain takes it first (the exchange then
    // fails with the new read index and the ring has room again).
    while (write - read >= kCapacity) {
        if (readIndex_.compare_exchange_weak(read, read + 1, std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            // Orders the discard before any later rewrite of that slot, so a
            // drain that sees the new contents also sees the moved read index.
            std::atomic_thread_fence(std::memory_order_release);
            break;
        }
    }
    storeSlot(write, event);
    writeIndex_.store(write + 1, std::memory_order_release);
}

void TickCoalescer::setClock(Clock clock) {
    clock_ = std::move(clock);
}

int64_t TickCoalescer::nowUs() const {
    if (clock_)
        return clock_();
    static const QElapsedTimer monotonic = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return monotonic.nsecsElapsed() / 1000;
}

bool TickCoalescer::isEmpty() const {
    return readIndex_.load(std::memory_order_acquire) == writeIndex_.load(std::memory_order_acquire);
}

// The timer's drains: a backlog goes on at the next turns of the timer itself, due at once
// until the ring is empty. Carried on by a posted call instead, a turn ran among the
// posted events, right after the timer's drain: two budgets before the loop served its
// next timer.
void TickCoalescer::onTimerTick() {
    // A turn posted by a direct drain goes first: no second budget in this turn.
    if (continuationPosted_)
        return;
    const bool backlog = drain();
    const int interval = backlog ? 0 : 1000 / kDrainRateHz;
    if (timer_->interval() != interval)
        timer_->start(interval);
}

void TickCoalescer::onDrainTimer() {
    continuationPosted_ = false;
    // The rest goes at the next turn, after what else waits there (a paint, a click),
    // and not a whole timer period later: the ring must not fill meanwhile.
    if (drain() && !continuationPosted_) {
        continuationPosted_ = true;
        QMetaObject::invokeMethod(this, &TickCoalescer::onDrainTimer, Qt::QueuedConnection);
    }
}

int64_t TickCoalescer::turnBudgetUs(int64_t startUs) const {
    const uint64_t backlog = writeIndex_.load(std::memory_order_acquire) - readIndex_.load(std::memory_order_acquire);
    if (backlog >= kDeepBacklog)
        return kDrainBudgetUs;
    const bool longWait = carriedSinceUs_ >= 0 && startUs - carriedSinceUs_ >= kLongWaitUs;
    const int64_t budgetUs = longWait ? kShortSliceUs : kDrainBudgetUs;
    // A drain counts against the paint window with the frames it sets off: a window the
    // frames have nearly filled leaves it a short slice.
    const auto roomUs = static_cast<int64_t>(PaintPacer::instance().roomLeftMs() * 1000.0);
    return std::clamp(roomUs, kShortSliceUs, budgetUs);
}

bool TickCoalescer::drain() {
    const int64_t startUs = nowUs();
    const int64_t budgetUs = turnBudgetUs(startUs);
    int taken = 0;
    bool budgetSpent = false;
    while (taken < kMaxEventsPerDrain) {
        if (taken > 0 && nowUs() - startUs >= budgetUs) {
            budgetSpent = true;
            break;
        }
        uint64_t read = readIndex_.load(std::memory_order_acquire);
        if (read == writeIndex_.load(std::memory_order_acquire))
            break;
        const TickEvent event = loadSlot(read);
        std::atomic_thread_fence(std::memory_order_acquire);
        // Fails when the producer discarded this event meanwhile; the copy may be torn.
        if (!readIndex_.compare_exchange_strong(read, read + 1, std::memory_order_acq_rel,
                                                std::memory_order_relaxed))
            continue;
        ++taken;
        emit tick(event);
    }
    if (taken == 0) {
        carriedSinceUs_ = -1;
        return false;
    }
    drained_.fetch_add(static_cast<uint64_t>(taken), std::memory_order_relaxed);
    const int64_t tookUs = nowUs() - startUs;
    // The charts claim their frames right after, in the same turn: a backlog's drain at
    // its budget beside a full paint budget held the GUI thread for 20 ms.
    PaintPacer::instance().spend(double(tookUs) / 1000.0);
    const bool carried = budgetSpent && !isEmpty();
    emit batchDrained(taken, clampToInt(tookUs));
    // After what the batch set off in this turn: the wait is the loop's other work.
    carriedSinceUs_ = carried ? nowUs() : -1;
    return carried;
}

uint64_t TickCoalescer::dropped() const {
    return dropped_.load(std::memory_order_relaxed);
}

uint64_t TickCoalescer::drained() const {
    return drained_.load(std::memory_order_relaxed);
}

}  // namespace veltrane
