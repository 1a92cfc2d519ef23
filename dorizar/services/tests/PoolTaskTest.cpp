/*
 * Runs work through runOnPool and checks both ends of the trip: the work leaves the calling
 * thread, and its result returns as a queued call on the receiver's thread, or nowhere once the
 * receiver is destroyed. Queued calls are served only while the GUI thread runs its events, so
 * each test spins them with qWaitFor before it looks at the outcome.
 */
#include "services/PoolTask.h"

#include "AuthTestSupport.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

TEST(PoolTaskConcurrencyTest, TheWorkRunsOnAPoolThreadAndItsResultArrivesOnTheGuiThread)
{
    auth_test::coreApp();
    QObject receiver;
    QThread* workThread = nullptr;
    QThread* deliverThread = nullptr;
    std::vector<int> delivered;
    runOnPool(
        &receiver,
        [&workThread] {
            workThread = QThread::currentThread();
            return std::vector<int>{3, 1, 2};
        },
        [&](std::vector<int> result) {
            deliverThread = QThread::currentThread();
            delivered = std::move(result);
        });
    EXPECT_TRUE(delivered.empty()) << "delivered by a queued call, never inside runOnPool";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, 5000));
    EXPECT_EQ(delivered, (std::vector<int>{3, 1, 2}));
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(deliverThread, QThread::currentThread());
}

TEST(PoolTaskConcurrencyTest, AReceiverGoneBeforeTheResultArrivesHearsNothing)
{
    auth_test::coreApp();
    auto receiver = std::make_unique<QObject>();
    std::atomic<bool> release{false};
    bool delivered = false;
    runOnPool(
        receiver.get(),
        [&] {
            // Holds the worker until the receiver is gone, so the result can never meet a live
            // one.
            while (!release.load())
                QThread::yieldCurrentThread();
            return 1;
        },
        [&](int) { delivered = true; });
    receiver.reset();
    release = true;
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    // The worker has posted its call by now; this one is queued behind it.
    bool marker = false;
    QObject sentinel;
    // Posted calls of equal priority are served in order, so once the marker is set a delivered
    // result would have shown.
    QMetaObject::invokeMethod(&sentinel, [&] { marker = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker; }, 5000));
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace veltrane
