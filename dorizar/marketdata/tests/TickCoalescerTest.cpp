#include "marketdata/TickCoalescer.h"

#include "CoreApp.h"
#include "ui/PaintPacer.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

// Every field derives from the sequence number, so a torn or misplaced slot shows.
TickEvent numberedEvent(uint64_t sequence) {
    TickEvent event;
    event.kind = TickEvent::kTradeKind;
    event.isSell = static_cast<uint8_t>(sequence % 2);
    event.timeNs = static_cast<int64_t>(sequence) * 1'000'000;
    event.price = 5000.0 + static_cast<double>(sequence) * 0.25;
    event.size = sequence;
    setTickSymbol(event, QStringLiteral("ESZ6-%1").arg(sequence % 1000));
    return event;
}

bool isIntact(const TickEvent& event) {
    const TickEvent expected = numberedEvent(event.size);
    return std::memcmp(&event, &expected, sizeof(TickEvent)) == 0;
}

// Drains until a drain finds nothing; the producer must have stopped.
void drainAll(TickCoalescer& coalescer) {
    uint64_t before = 0;
    do {
        before = coalescer.drained();
        coalescer.onDrainTimer();
    } while (coalescer.drained() != before);
}

class TickCoalescerTest : public test::QtFixture {
protected:
    TickCoalescerTest() {
        // A still clock: no drain here runs out of its time budget, however loaded the machine.
        coalescer.setClock([] { return int64_t(0); });
        QObject::connect(&coalescer, &TickCoalescer::tick, [this](const TickEvent& event) { ticks.push_back(event); });
        QObject::connect(&coalescer, &TickCoalescer::batchDrained,
                         [this](int events, int) { batches.push_back(events); });
        // Every reading of the paint window's clock is a window later: a drain finds the
        // window's whole budget left, whatever the drains before it spent.
        PaintPacer::instance().setClock([this] { return pacerUs += PaintPacer::kWindowUs; });
    }
    ~TickCoalescerTest() override { PaintPacer::instance().setClock({}); }

    void pushNumbered(uint64_t first, uint64_t last) {
        for (uint64_t sequence = first; sequence <= last; ++sequence)
            coalescer.push(numberedEvent(sequence));
    }

    // The coalescer's own timer stopped, every reading of its clock a millisecond later: a
    // 2 ms budget holds two events. The timer comes back for the test to fire.
    QTimer* stoppedTimerAndSteppedClock() {
        QTimer* timer = coalescer.findChild<QTimer*>();
        timer->stop();
        coalescer.setClock([this] { return steppedUs += 1000; });
        return timer;
    }

    TickCoalescer coalescer;
    std::vector<TickEvent> ticks;
    std::vector<int> batches;
    int64_t steppedUs = 0;
    int64_t pacerUs = 0;
};

TEST_F(TickCoalescerTest, DrainEmitsEveryEventInOrderThenOneSummary) {
    pushNumbered(1, 300);
    coalescer.onDrainTimer();

    ASSERT_EQ(ticks.size(), 300u);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        ASSERT_EQ(ticks[i].size, i + 1);
        ASSERT_TRUE(isIntact(ticks[i]));
    }
    EXPECT_EQ(batches, std::vector<int>{300});
    EXPECT_EQ(coalescer.drained(), 300u);
    EXPECT_EQ(coalescer.dropped(), 0u);
}

TEST_F(TickCoalescerTest, EmptyRingDrainsSilently) {
    coalescer.onDrainTimer();
    EXPECT_TRUE(ticks.empty());
    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(coalescer.drained(), 0u);
}

TEST_F(TickCoalescerTest, OverflowDiscardsTheOldestAndKeepsTheNewest) {
    pushNumbered(1, TickCoalescer::kCapacity + 1);
    EXPECT_EQ(coalescer.dropped(), 1u);

    drainAll(coalescer);

    ASSERT_EQ(ticks.size(), TickCoalescer::kCapacity);
    EXPECT_EQ(ticks.front().size, 2u);
    EXPECT_EQ(ticks.back().size, TickCoalescer::kCapacity + 1);
    EXPECT_TRUE(isIntact(ticks.back()));
}

TEST_F(TickCoalescerTest, DrainTakesAtMost8192AndLeavesTheRestForTheNextTick) {
    pushNumbered(1, 10000);
    coalescer.onDrainTimer();
    EXPECT_EQ(ticks.size(), 8192u);
    coalescer.onDrainTimer();
    EXPECT_EQ(ticks.size(), 10000u);
    EXPECT_EQ(batches, (std::vector<int>{8192, 1808}));
    EXPECT_EQ(ticks.back().size, 10000u);
}

// A backlog costs more than a turn may take: a drain stops at its budget and the rest follows
// at the next turns, each its own batch, in order and without losses. Here every reading of
// the clock is a millisecond later, so a 2 ms budget holds two events.
TEST_F(TickCoalescerTest, ABacklogIsDrainedInBudgetedTurnsInOrderWithNothingLost) {
    coalescer.findChild<QTimer*>()->stop();
    int64_t nowUs = 0;
    coalescer.setClock([&nowUs] { return nowUs += 1000; });
    static_assert(TickCoalescer::kDrainBudgetUs == 2000);
    pushNumbered(1, 10);

    coalescer.onDrainTimer();
    EXPECT_EQ(batches, std::vector<int>{2}) << "the first turn stops at its budget";
    for (int turn = 0; turn < 10 && coalescer.drained() < 10; ++turn)
        QCoreApplication::sendPostedEvents(&coalescer, QEvent::MetaCall);

    EXPECT_EQ(batches, (std::vector<int>{2, 2, 2, 2, 2}));
    ASSERT_EQ(ticks.size(), 10u);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        ASSERT_EQ(ticks[i].size, i + 1);
        ASSERT_TRUE(isIntact(ticks[i]));
    }
    EXPECT_EQ(coalescer.dropped(), 0u);
    QCoreApplication::sendPostedEvents(&coalescer, QEvent::MetaCall);
    EXPECT_EQ(batches.size(), 5u) << "an emptied ring asks for no further turn";
}

// The charts claim their frames in the turn a drain ran in: what the drain took is counted
// against the paint window, so a long one leaves them the rest of the budget, not all of it.
TEST_F(TickCoalescerTest, ADrainsTimeCountsAgainstThePaintWindowOfTheFramesAfterIt) {
    coalescer.findChild<QTimer*>()->stop();
    int64_t nowUs = 0;
    coalescer.setClock([&nowUs] { return nowUs; });
    QObject::connect(&coalescer, &TickCoalescer::tick, [&nowUs](const TickEvent&) { nowUs += 1000; });
    PaintPacer& pacer = PaintPacer::instance();
    pacer.setClock([] { return int64_t(5'000'000); });
    pushNumbered(1, 2);

    coalescer.onDrainTimer();

    EXPECT_DOUBLE_EQ(pacer.spentInWindowMs(), 2.0);
    QObject first;
    QObject second;
    EXPECT_TRUE(pacer.claim(&first, 3.0, [] {})) << "a window's first frame always paints";
    EXPECT_FALSE(pacer.claim(&second, 2.5, [] {})) << "2 ms of drain and 3 ms of frame leave no room for 2.5 more";
    pacer.withdraw(&second);
    pacer.painted(&first);
    pacer.setClock({});
}

// A backlog's turn after a long wait for the loop's other work (the ladder's frame after a
// burst, the replies of the sign-in) takes a short slice, and a paint window the frames have
// nearly filled leaves any turn no more than its room, down to a short slice: a whole turn
// beside that work made one gap of the loop hold all of it. A ring that runs deep takes
// whole turns. Every reading of the clock here is 250 us later: 2 ms holds eight events, a
// short slice two.
TEST_F(TickCoalescerTest, ABacklogsTurnsShrinkWithWhatTheLoopAndThePaintWindowHaveLeft) {
    struct Case {
        const char* name;
        uint64_t events;
        int64_t waitUs;
        double windowFilledMs;  // below zero: every turn finds a fresh window
        std::vector<int> firstTwo;
    };
    constexpr uint64_t kDeep = TickCoalescer::kDeepBacklog + 16;
    constexpr int64_t kLong = TickCoalescer::kLongWaitUs;
    const Case cases[] = {
        {"the next turn at once", 40, 0, -1, {8, 8}},
        {"the next turn after a long wait", 40, kLong, -1, {8, 2}},
        {"a deep backlog after a long wait", kDeep, kLong, -1, {8, 8}},
        {"a window with 1.5 ms left", 40, 0, 5.5, {6, 2}},
        {"a window the frames filled", 40, 0, PaintPacer::kBudgetMs, {2, 2}},
        {"a deep backlog in a filled window", kDeep, 0, PaintPacer::kBudgetMs, {8, 8}},
    };
    static_assert(TickCoalescer::kDrainBudgetUs == 2000 && TickCoalescer::kShortSliceUs == 500);
    PaintPacer& pacer = PaintPacer::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.windowFilledMs >= 0) {
            pacer.setClock([] { return int64_t(9'000'000); });
            pacer.spend(c.windowFilledMs);
        }
        TickCoalescer ring;
        ring.findChild<QTimer*>()->stop();
        int64_t ringUs = 0;
        ring.setClock([&ringUs] { return ringUs += 250; });
        std::vector<int> drained;
        QObject::connect(&ring, &TickCoalescer::batchDrained, [&drained](int events, int) { drained.push_back(events); });
        for (uint64_t sequence = 1; sequence <= c.events; ++sequence)
            ring.push(numberedEvent(sequence));

        ring.onDrainTimer();
        ringUs += c.waitUs;
        ring.onDrainTimer();

        EXPECT_EQ(drained, c.firstTwo);
        pacer.setClock([this] { return pacerUs += PaintPacer::kWindowUs; });
        ring.setClock([] { return int64_t(0); });
        drainAll(ring);
        EXPECT_EQ(ring.drained(), c.events) << "the turns lose nothing";
        EXPECT_EQ(ring.dropped(), 0u);
    }
}

// A drain that empties the ring carries nothing over: the first turn of the next backlog,
// however long after, takes the whole budget.
TEST_F(TickCoalescerTest, TheFirstTurnOfANewBacklogTakesTheWholeBudget) {
    stoppedTimerAndSteppedClock();
    pushNumbered(1, 2);
    coalescer.onDrainTimer();
    pushNumbered(3, 12);
    steppedUs += 10 * TickCoalescer::kLongWaitUs;

    coalescer.onDrainTimer();

    EXPECT_EQ(batches, (std::vector<int>{2, 2}));
}

// While a backlog goes on turn by turn, the timer's tick adds no drain of its own: one turn
// holds the GUI thread for one budget, and the turns stay one behind the other.
TEST_F(TickCoalescerTest, TheTimerWaitsForABacklogsNextTurn) {
    QTimer* timer = stoppedTimerAndSteppedClock();
    pushNumbered(1, 10);
    coalescer.onDrainTimer();
    ASSERT_EQ(batches, std::vector<int>{2});

    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(batches, std::vector<int>{2}) << "the tick came while the next turn was waiting";

    for (int turn = 0; turn < 10 && coalescer.drained() < 10; ++turn)
        QCoreApplication::sendPostedEvents(&coalescer, QEvent::MetaCall);
    EXPECT_EQ(batches, (std::vector<int>{2, 2, 2, 2, 2}));
    ASSERT_EQ(ticks.size(), 10u);
    EXPECT_EQ(ticks.back().size, 10u);

    pushNumbered(11, 12);
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(batches, (std::vector<int>{2, 2, 2, 2, 2, 2})) << "with no turn waiting, the tick drains";
}

// A backlog the timer finds goes on at the timer's next turns, due at once, and not among
// the posted events, which the loop runs right after the timers: there the next budget
// came before the loop had served any other timer.
TEST_F(TickCoalescerTest, ABacklogTheTimerFindsGoesOnAtItsOwnNextTurns) {
    QTimer* timer = stoppedTimerAndSteppedClock();
    pushNumbered(1, 10);

    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    ASSERT_EQ(batches, std::vector<int>{2});
    QCoreApplication::sendPostedEvents(&coalescer, QEvent::MetaCall);
    EXPECT_EQ(batches, std::vector<int>{2}) << "nothing posted";
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 0) << "the next turn is due at once";

    for (int turn = 0; turn < 10 && coalescer.drained() < 10; ++turn)
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(batches, (std::vector<int>{2, 2, 2, 2, 2}));
    ASSERT_EQ(ticks.size(), 10u);
    EXPECT_EQ(ticks.back().size, 10u);
    EXPECT_EQ(timer->interval(), 16) << "an emptied ring goes back to sixty drains a second";
}

TEST_F(TickCoalescerTest, OwnPreciseTimerDrainsSixtyTimesASecond) {
    const QTimer* timer = coalescer.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 16);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(timer->isActive());

    QSignalSpy drained(&coalescer, &TickCoalescer::batchDrained);
    pushNumbered(1, 3);
    ASSERT_TRUE(drained.wait(2000));
    EXPECT_EQ(drained.first().at(0).toInt(), 3);
    EXPECT_EQ(ticks.size(), 3u);
}

TEST(TickEventTest, SymbolIsCutTo23BytesOnACharacterBoundary) {
    struct Case {
        const char* name;
        QString symbol;
        QString carried;
    };
    const QString thirty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    const QString twentyTwo = thirty.left(22);
    const std::vector<Case> cases = {
        {"short symbol", QStringLiteral("ESZ6"), QStringLiteral("ESZ6")},
        {"30 characters", thirty, thirty.left(23)},
        {"exactly 23 bytes", thirty.left(23), thirty.left(23)},
        {"two-byte character across the cut", twentyTwo + QStringLiteral("\u00e9x"), twentyTwo},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TickEvent event;
        std::memset(event.symbol, 'x', sizeof(event.symbol));
        setTickSymbol(event, c.symbol);
        EXPECT_EQ(tickSymbol(event), c.carried);
        EXPECT_EQ(event.symbol[TickEvent::kSymbolBytes - 1], '\0');
    }
}

TEST_F(TickCoalescerTest, LongSymbolTravelsAsItsFirst23Characters) {
    TickEvent event = numberedEvent(1);
    setTickSymbol(event, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"));
    coalescer.push(event);
    coalescer.onDrainTimer();
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(tickSymbol(ticks.front()), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW"));
}

// The producer overruns the ring while the GUI thread drains it: every event
// arrives at most once, whole, in order, and every push is either delivered or counted as dropped.
TEST(TickCoalescerConcurrencyTest, OverflowDiscardRacingTheDrainLosesAndRepeatsNothing) {
    test::coreApp();
    constexpr uint64_t kEvents = 4 * TickCoalescer::kCapacity;
    TickCoalescer coalescer;
    uint64_t lastSequence = 0;
    bool ordered = true;
    bool intact = true;
    QObject::connect(&coalescer, &TickCoalescer::tick, [&](const TickEvent& event) {
        ordered = ordered && event.size > lastSequence;
        intact = intact && isIntact(event);
        lastSequence = event.size;
    });

    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (uint64_t sequence = 1; sequence <= kEvents; ++sequence)
            coalescer.push(numberedEvent(sequence));
        done.store(true);
    });
    // Start draining only once the ring overflows, so discards and drains overlap.
    while (coalescer.dropped() == 0)
        std::this_thread::yield();
    while (!done.load())
        coalescer.onDrainTimer();
    producer.join();
    drainAll(coalescer);

    EXPECT_TRUE(ordered);
    EXPECT_TRUE(intact);
    EXPECT_GT(coalescer.dropped(), 0u);
    EXPECT_EQ(coalescer.drained() + coalescer.dropped(), kEvents);
    EXPECT_EQ(lastSequence, kEvents);
}

// The stream thread and the GUI thread push at once while the GUI thread drains: each
// producer's events arrive whole, once and in its own order, and none is lost or counted twice.
TEST(TickCoalescerConcurrencyTest, TwoProducersPushingAtOnceLoseAndTearNothing) {
    test::coreApp();
    constexpr uint64_t kPerProducer = 3 * TickCoalescer::kCapacity;
    TickCoalescer coalescer;
    // Odd sequences come from one producer, even ones from the other.
    uint64_t lastOdd = 0;
    uint64_t lastEven = 0;
    bool ordered = true;
    bool intact = true;
    QObject::connect(&coalescer, &TickCoalescer::tick, [&](const TickEvent& event) {
        uint64_t& last = event.size % 2 ? lastOdd : lastEven;
        ordered = ordered && event.size > last;
        intact = intact && isIntact(event);
        last = event.size;
    });

    std::atomic<int> running{2};
    const auto produce = [&](uint64_t first) {
        for (uint64_t i = 0; i < kPerProducer; ++i)
            coalescer.push(numberedEvent(first + 2 * i));
        running.fetch_sub(1);
    };
    std::thread odd(produce, 1);
    std::thread even(produce, 2);
    while (running.load() > 0)
        coalescer.onDrainTimer();
    odd.join();
    even.join();
    drainAll(coalescer);

    EXPECT_TRUE(ordered);
    EXPECT_TRUE(intact);
    EXPECT_EQ(coalescer.drained() + coalescer.dropped(), 2 * kPerProducer);
    // A full ring drops its oldest event, which under load can be the last one of the
    // producer that finished first: only a run without drops must end on both.
    if (coalescer.dropped() == 0) {
        EXPECT_EQ(lastOdd, 2 * kPerProducer - 1);
        EXPECT_EQ(lastEven, 2 * kPerProducer);
    } else {
        // The newest event of all is never the one dropped.
        EXPECT_TRUE(lastOdd == 2 * kPerProducer - 1 || lastEven == 2 * kPerProducer);
    }
}

}  // namespace
}  // namespace veltrane
