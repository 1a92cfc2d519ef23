// Proves, under ThreadSanitizer, that its suppressions and the Qt hand-over annotations
// (tools/test-support/TsanQtHandOver.cpp) hide only Qt: a queued call or a pooled task
// orders what the sender wrote before it, and a write made after it is still reported as a
// race.

#if defined(__SANITIZE_THREAD__)

#include "AuthTestSupport.h"
#include "ChildTestProcess.h"

#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

enum class HandOverWrite { BeforeThePost, AfterThePost };
enum class HandOverPost { QueuedSignal, QueuedFunctor };

// A worker thread writes a plain int and hands over to the GUI thread, which reads it in
// the queued call; only the order of the write and the post differs. The worker stays until
// the read is done, so that nothing it does later (leaving, its thread's clean-up) orders
// the write before the read by chance.
void runQueuedHandOver(HandOverWrite write, HandOverPost post)
{
    auth_test::coreApp();
    QObject receiver;
    QObject sender;
    int shared = 0;
    int seen = -1;
    std::atomic<bool> readDone{false};
    std::atomic<bool> written{false};
    const auto read = [&] {
        seen = shared;
        readDone = true;
    };
    // The sender lives on the GUI thread, but is emitted from the worker: queued.
    QObject::connect(&sender, &QObject::objectNameChanged, &receiver, read);
    std::thread worker([&] {
        if (write == HandOverWrite::BeforeThePost)
            shared = 42;
        if (post == HandOverPost::QueuedSignal)
            sender.setObjectName(QStringLiteral("handed over"));
        else
            QMetaObject::invokeMethod(&receiver, read, Qt::QueuedConnection);
        if (write == HandOverWrite::AfterThePost)
            shared = 42;
        written.store(true, std::memory_order_relaxed);
        while (!readDone)
            std::this_thread::yield();
    });
    // The call is served only once the worker has written: served sooner, the worker would
    // let go of a queued functor's slot object last, and that release orders its later write
    // after the read. The flag is relaxed, so it orders nothing itself.
    while (!written.load(std::memory_order_relaxed))
        std::this_thread::yield();
    const bool delivered = QTest::qWaitFor([&] { return readDone.load(); }, 10000);
    if (!delivered)
        readDone = true; // lets the worker go
    worker.join();
    ASSERT_TRUE(delivered);
    if (write == HandOverWrite::BeforeThePost) {
        EXPECT_EQ(seen, 42);
    }
}

// The same for a task started on a thread pool: the task reads what its starter wrote, and
// the starter waits for the pool before it looks at what the task saw.
void runPoolHandOver(HandOverWrite write)
{
    QThreadPool pool;
    int shared = 0;
    int seen = -1;
    if (write == HandOverWrite::BeforeThePost)
        shared = 42;
    pool.start([&] { seen = shared; });
    if (write == HandOverWrite::AfterThePost)
        shared = 42;
    ASSERT_TRUE(pool.waitForDone(10000));
    if (write == HandOverWrite::BeforeThePost) {
        EXPECT_EQ(seen, 42);
    }
}

// Carried by a queued call, reads the int when the call is destroyed: a call dropped
// undelivered is destroyed on its receiver's thread.
struct DroppedCallReader {
    const int* shared;
    int* seen;
    DroppedCallReader(const int* from, int* into) : shared(from), seen(into) {}
    DroppedCallReader(DroppedCallReader&& other) noexcept
        : shared(std::exchange(other.shared, nullptr)), seen(other.seen)
    {
    }
    DroppedCallReader(const DroppedCallReader&) = delete;
    DroppedCallReader& operator=(const DroppedCallReader&) = delete;
    DroppedCallReader& operator=(DroppedCallReader&&) = delete;
    ~DroppedCallReader()
    {
        if (shared)
            *seen = *shared;
    }
};

// The GUI thread queues a call for an object of a worker thread that never runs its events;
// the worker deletes the object, dropping the call. The flag the worker waits on is relaxed,
// so that only the hand-over can order the write before the read.
void runDroppedHandOver(HandOverWrite write)
{
    auth_test::coreApp();
    int shared = 0;
    int seen = -1;
    std::atomic<QObject*> receiver{nullptr};
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        auto* own = new QObject;
        receiver.store(own, std::memory_order_release);
        while (!posted.load(std::memory_order_relaxed))
            std::this_thread::yield();
        delete own;
    });
    QObject* target = nullptr;
    while (!(target = receiver.load(std::memory_order_acquire)))
        std::this_thread::yield();
    if (write == HandOverWrite::BeforeThePost)
        shared = 42;
    QMetaObject::invokeMethod(target, [reader = DroppedCallReader(&shared, &seen)] {}, Qt::QueuedConnection);
    if (write == HandOverWrite::AfterThePost)
        shared = 42;
    posted.store(true, std::memory_order_relaxed);
    worker.join();
    EXPECT_EQ(seen, 42);
}

TEST(QueuedHandOverChild, WriteBeforeAQueuedSignal)
{
    runQueuedHandOver(HandOverWrite::BeforeThePost, HandOverPost::QueuedSignal);
}

TEST(QueuedHandOverChild, WriteAfterAQueuedSignal)
{
    runQueuedHandOver(HandOverWrite::AfterThePost, HandOverPost::QueuedSignal);
}

TEST(QueuedHandOverChild, WriteBeforeAQueuedFunctor)
{
    runQueuedHandOver(HandOverWrite::BeforeThePost, HandOverPost::QueuedFunctor);
}

TEST(QueuedHandOverChild, WriteAfterAQueuedFunctor)
{
    runQueuedHandOver(HandOverWrite::AfterThePost, HandOverPost::QueuedFunctor);
}

TEST(QueuedHandOverChild, WriteBeforeAPoolTaskStarts)
{
    runPoolHandOver(HandOverWrite::BeforeThePost);
}

TEST(QueuedHandOverChild, WriteAfterAPoolTaskStarts)
{
    runPoolHandOver(HandOverWrite::AfterThePost);
}

TEST(QueuedHandOverChild, WriteBeforeAQueuedCallDroppedUndelivered)
{
    runDroppedHandOver(HandOverWrite::BeforeThePost);
}

TEST(QueuedHandOverChild, WriteAfterAQueuedCallDroppedUndelivered)
{
    runDroppedHandOver(HandOverWrite::AfterThePost);
}

struct HandOverCase {
    const char* child;
    bool racy;
};

// Each in a child of its own: a reported race ends the process (halt_on_error) or at
// least its exit code, and the sanitizer reports one pair of accesses only once.
TEST(QueuedHandOverConcurrencyTest, AWriteAfterTheHandOverIsARaceAndOneBeforeItIsNot)
{
    auth_test::coreApp();
    const std::vector<HandOverCase> cases = {
        {"WriteBeforeAQueuedSignal", false},
        {"WriteAfterAQueuedSignal", true},
        {"WriteBeforeAQueuedFunctor", false},
        {"WriteAfterAQueuedFunctor", true},
        {"WriteBeforeAPoolTaskStarts", false},
        {"WriteAfterAPoolTaskStarts", true},
        {"WriteBeforeAQueuedCallDroppedUndelivered", false},
        {"WriteAfterAQueuedCallDroppedUndelivered", true},
    };
    std::vector<std::string> started;
    for (const HandOverCase& handOver : cases) {
        SCOPED_TRACE(handOver.child);
        started.emplace_back(handOver.child);
        const std::string name = std::string("QueuedHandOverChild.") + handOver.child;
        if (!handOver.racy) {
            const std::string output = testing_support::expectPassesInChild(name.c_str());
            EXPECT_EQ(output.find("ThreadSanitizer"), std::string::npos) << output;
            continue;
        }
        const testing_support::ChildRun run = testing_support::runInChild(name.c_str());
        ASSERT_TRUE(run.finished);
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << run.output;
        // The race reported is the canary's own int, read in the queued call.
        EXPECT_NE(run.output.find("QueuedHandOverTest.cpp"), std::string::npos) << run.output;
    }
    testing_support::expectStartsEveryChild("QueuedHandOverChild", started);
}

} // namespace
} // namespace veltrane

#endif
