/*
 * Feeds numbered prints into the bus and compares what tradesReceived hands out with the same
 * number sequence, so loss, repeats and reordering all show as a mismatch. A log connected to the
 * signal keeps both the trades and the size of each batch. Several tests call drain or turn the
 * event loop by hand, which makes batch sizes predictable. The tests under load publish from a
 * second thread, while draining and logging stay on the test thread, so the log needs no lock.
 */
#include "marketdata/TradeBus.h"

#include "CoreApp.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

// Every field derives from the index, so a misplaced or torn record shows.
TradeTick numberedTrade(int index) {
    // Quarter steps are exact in binary, so prices can be compared with ==. The moduli cycle
    // symbol, size and side out of step with each other. Index 8 gives ES1, 5002.0, size 9, a buy,
    // and a time 8 past the base.
    return TradeTick{QStringLiteral("ES%1").arg(index % 7), 5000.0 + index * 0.25, 1.0 + index % 13,
                     index % 3 != 0, 1790792781129000 + index};
}

bool sameTrade(const TradeTick& a, const TradeTick& b) {
    return a.symbol == b.symbol && a.price == b.price && a.size == b.size && a.isBuy == b.isBuy
           && a.timeUs == b.timeUs;
}

bool publishNumbered(TradeBus& bus, int index) {
    const TradeTick trade = numberedTrade(index);
    return bus.publish(trade.symbol, trade.price, trade.size, trade.isBuy, trade.timeUs);
}

// Collects every batch the bus delivers.
struct BatchLog {
    explicit BatchLog(TradeBus& bus) {
        // Connected without a context object, the lambda runs in the thread that emits. It
        // captures this, so the log must stay at one address for as long as the bus can emit.
        QObject::connect(&bus, &TradeBus::tradesReceived, [this](const QList<TradeTick>& batch) {
            batchSizes.push_back(batch.size());
            trades.append(batch);
        });
    }
    std::vector<qsizetype> batchSizes;
    QList<TradeTick> trades;
};

void expectNumberedTrades(const QList<TradeTick>& trades, int count) {
    // The size is checked first because the loop indexes up to count. A failed ASSERT leaves only
    // this helper; the calling test runs on.
    ASSERT_EQ(trades.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(sameTrade(trades[i], numberedTrade(i))) << "trade " << i;
}

class TradeBusTest : public test::QtFixture {};

TEST_F(TradeBusTest, DrainsDeliverEveryPrintInPublishOrderExactly) {
    TradeBus bus(60, 1024);
    BatchLog log(bus);
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(publishNumbered(bus, i));
        if ((i + 1) % 50 == 0)
            bus.drain();
    }
    // The tenth drain has already emptied the ring, so this one must not add an empty batch to the
    // log.
    bus.drain();

    expectNumberedTrades(log.trades, 500);
    EXPECT_EQ(log.batchSizes.size(), 10u);
    EXPECT_EQ(bus.dropped(), 0u);
    EXPECT_EQ(bus.pushed(), 500u);
    EXPECT_EQ(bus.delivered(), bus.pushed());
}

TEST_F(TradeBusTest, FullRingRefusesNewPrintsAndKeepsTheQueuedOnes) {
    TradeBus bus(60, 256);
    BatchLog log(bus);
    int accepted = 0;
    for (int i = 0; i < 2000; ++i)
        accepted += publishNumbered(bus, i) ? 1 : 0;

    EXPECT_EQ(accepted, 256);
    EXPECT_EQ(bus.dropped(), 1744u);
    bus.drain();
    // The survivors must be prints 0 to 255. A ring that overwrote its oldest entries would start
    // at 1744 instead.
    expectNumberedTrades(log.trades, 256);
    EXPECT_EQ(bus.delivered(), bus.pushed());
}

// While the ring holds a quarter of its size or more a drain takes a whole batch, below that
// a slice, and the loop's next turns take the rest without waiting for the next tick.
TEST_F(TradeBusTest, ABacklogLeavesInWholeBatchesWhileDeepAndInSlicesAtTheLoopsNextTurns) {
    struct Case {
        const char* name;
        uint64_t capacity;
        int queued;
        std::vector<qsizetype> batches;
    };
    std::vector<qsizetype> burstSlices(9, TradeBus::kTradesPerSlice);
    burstSlices.push_back(392);
    // A quarter of 131072 is 32768, so 5000 prints are shallow from the start: nine slices of 512
    // make 4608 and 392 remain. In the ring of 8192 a quarter is 2048, so 5000 gives up 4096 at
    // once, and the 904 left go as 512 and 392.
    const std::vector<Case> cases = {
        {"a burst in the shell's ring", 131072, 5000, burstSlices},
        {"fewer than a slice", 131072, 300, {300}},
        {"a ring the burst fills past a quarter", 8192, 5000, {4096, 512, 392}},
        {"a full small ring", 256, 256, {256}},
    };
    for (const Case& c : cases) {
        TradeBus bus(0, c.capacity);  // its tick a second away
        BatchLog log(bus);
        for (int i = 0; i < c.queued; ++i)
            ASSERT_TRUE(publishNumbered(bus, i)) << c.name;
        bus.drain();
        // The limit on turns makes a backlog that never arrives end in a mismatch instead of a
        // hang.
        for (int turns = 0; turns < 100 && log.trades.size() < c.queued; ++turns)
            QCoreApplication::processEvents();

        EXPECT_EQ(log.batchSizes, c.batches) << c.name;
        expectNumberedTrades(log.trades, c.queued);
    }
}

TEST_F(TradeBusTest, InjectDeliversOneUntimedTradeAtOnceWithoutTheRing) {
    TradeBus bus(60, 16);
    BatchLog log(bus);
    // No drain or loop turn follows, so the log fills only if inject emits before it returns.
    bus.inject(QStringLiteral("NQ"), 21000.25, 1, true);
    bus.inject(QStringLiteral("ES"), 5000.5, 3, false);

    EXPECT_EQ(log.batchSizes, (std::vector<qsizetype>{1, 1}));
    ASSERT_EQ(log.trades.size(), 2);
    EXPECT_TRUE(sameTrade(log.trades[0], TradeTick{QStringLiteral("NQ"), 21000.25, 1, true, 0}));
    EXPECT_TRUE(sameTrade(log.trades[1], TradeTick{QStringLiteral("ES"), 5000.5, 3, false, 0}));
    EXPECT_EQ(bus.dropped(), 0u);
    EXPECT_EQ(bus.pushed(), 0u);
    EXPECT_EQ(bus.delivered(), 0u);
}

TEST_F(TradeBusTest, SymbolsAreCarriedAsTheirFirst23Characters) {
    TradeBus bus(60, 16);
    BatchLog log(bus);
    bus.publish(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"), 1, 1, true, 0);
    bus.publish(QStringLiteral("ES"), 2, 1, true, 0);
    bus.publish(QString(), 3, 1, true, 0);
    bus.drain();

    ASSERT_EQ(log.trades.size(), 3);
    EXPECT_EQ(log.trades[0].symbol, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW"));
    EXPECT_EQ(log.trades[1].symbol, QStringLiteral("ES"));
    EXPECT_EQ(log.trades[2].symbol, QString());
}

TEST_F(TradeBusTest, DrainIntervalFollowsTheRateWithinOneToOneThousandMs) {
    struct Case {
        const char* name;
        int rateHz;
        int intervalMs;
    };
    // The expected values are 1000 / rate cut to whole milliseconds: 16.67 becomes 16. Rates above
    // 1000 would give 0 and are held at 1, while zero and negative rates get the longest interval.
    const std::vector<Case> cases = {
        {"sixty per second", 60, 16},
        {"zero rate", 0, 1000},
        {"negative rate", -5, 1000},
        {"two thousand per second", 2000, 1},
        {"faster than a millisecond", 5000, 1},
    };
    for (const Case& c : cases) {
        TradeBus bus(c.rateHz, 4);
        const QTimer* timer = bus.findChild<QTimer*>();
        ASSERT_NE(timer, nullptr) << c.name;
        EXPECT_EQ(timer->interval(), c.intervalMs) << c.name;
        EXPECT_TRUE(timer->isActive()) << c.name;
    }
}

TEST_F(TradeBusTest, BatchCrossesThreadsByQueuedConnection) {
    TradeBus bus(60, 16);
    QObject receiver;
    QList<TradeTick> received;
    QObject::connect(&bus, &TradeBus::tradesReceived, &receiver,
                     [&](const QList<TradeTick>& batch) { received = batch; }, Qt::QueuedConnection);
    QSignalSpy delivered(&bus, &TradeBus::tradesReceived);
    ASSERT_TRUE(publishNumbered(bus, 0));

    ASSERT_TRUE(delivered.wait(2000));  // the bus's own timer drains it
    // The spy can end its wait while the receiver's queued call is still in the event queue, so
    // one more turn of the loop delivers it.
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(sameTrade(received.front(), numberedTrade(0)));
}

// The ring as the shell builds it takes exactly its capacity, refuses the next print and
// gives the accepted ones back in order.
TEST(TradeBusConcurrencyTest, ShellSizedRingHoldsExactlyItsCapacityAndRefusesTheNextPrint) {
    test::coreApp();
    constexpr int kCapacity = 131072;
    TradeBus bus(60, kCapacity);
    BatchLog log(bus);
    for (int i = 0; i < kCapacity; ++i)
        ASSERT_TRUE(publishNumbered(bus, i)) << "print " << i;
    EXPECT_FALSE(publishNumbered(bus, kCapacity));
    EXPECT_EQ(bus.dropped(), 1u);
    EXPECT_EQ(bus.pushed(), static_cast<uint64_t>(kCapacity));

    while (log.trades.size() < kCapacity) {
        const qsizetype before = log.trades.size();
        bus.drain();
        ASSERT_GT(log.trades.size(), before) << "a drain with prints queued delivers some";
    }
    for (const qsizetype size : log.batchSizes)
        EXPECT_LE(size, TradeBus::kMaxTradesPerDrain);
    expectNumberedTrades(log.trades, kCapacity);
}

// A producer pushes four times the shell's ring while the 60 Hz timer drains it: whatever the
// timing, every accepted print arrives once and in order, and every refused one is counted.
TEST(TradeBusConcurrencyTest, ShellSizedRingUnderLoadBeyondItsSizeDeliversEveryAcceptedPrintInOrder) {
    test::coreApp();
    constexpr int kCapacity = 131072;
    constexpr int kPrints = 4 * kCapacity;
    TradeBus bus(60, kCapacity);
    BatchLog log(bus);
    std::vector<char> accepted(kPrints, 0);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < kPrints; ++i)
            accepted[i] = publishNumbered(bus, i) ? 1 : 0;
        done.store(true);
    });
    QSignalSpy batches(&bus, &TradeBus::tradesReceived);
    // Waiting runs the event loop, without which the bus's timer could not fire. It returns at a
    // batch or after 50 ms, so the loop ends after about 20 seconds at most.
    for (int waits = 0; waits < 400 && !done.load(); ++waits)
        batches.wait(50);
    // Joined before the checks, because an ASSERT that returned with the thread still joinable
    // would terminate the process. From here pushed stands still, so the next loop waits for a
    // fixed goal.
    producer.join();
    ASSERT_TRUE(done.load());
    for (int waits = 0; waits < 400 && bus.delivered() < bus.pushed(); ++waits)
        batches.wait(50);

    const auto acceptedCount = static_cast<uint64_t>(std::count(accepted.begin(), accepted.end(), 1));
    EXPECT_EQ(bus.pushed(), acceptedCount);
    EXPECT_EQ(bus.dropped(), static_cast<uint64_t>(kPrints) - acceptedCount);
    EXPECT_EQ(bus.delivered(), bus.pushed());
    EXPECT_GE(acceptedCount, static_cast<uint64_t>(kCapacity)) << "at least one ring's worth is taken";
    for (const qsizetype size : log.batchSizes)
        EXPECT_LE(size, TradeBus::kMaxTradesPerDrain);
    ASSERT_EQ(static_cast<uint64_t>(log.trades.size()), acceptedCount);
    // Counts delivered trades while i counts all prints. If prints 0 and 2 were accepted and 1
    // refused, trade 1 must equal print 2. The size check above keeps this index in range.
    qsizetype next = 0;
    for (int i = 0; i < kPrints; ++i) {
        if (!accepted[i])
            continue;
        ASSERT_TRUE(sameTrade(log.trades[next], numberedTrade(i))) << "accepted print " << i;
        ++next;
    }
}

// A small ring wraps thousands of times while producer and consumer run flat out.
TEST(TradeBusConcurrencyTest, SmallRingWrapsUnderLoadWithoutLossOrReordering) {
    test::coreApp();
    constexpr int kPrints = 200000;
    TradeBus bus(60, 64);
    BatchLog log(bus);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < kPrints; ++i) {
            // Retrying until the ring takes the print leaves no gap in the numbers. How often it
            // is refused depends on timing, so dropped is not checked.
            while (!publishNumbered(bus, i))
                std::this_thread::yield();
        }
        done.store(true);
    });
    while (!done.load())
        bus.drain();
    producer.join();
    // Prints can arrive after the loop's last drain. At most 64 are left, fewer than one slice, so
    // a single call takes them all.
    bus.drain();

    EXPECT_EQ(bus.pushed(), static_cast<uint64_t>(kPrints));
    EXPECT_EQ(bus.delivered(), bus.pushed());
    expectNumberedTrades(log.trades, kPrints);
}

}  // namespace
}  // namespace veltrane
