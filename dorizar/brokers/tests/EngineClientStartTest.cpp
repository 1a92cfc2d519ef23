// A blocking engine client creation run on a pool thread: its handle reaches the owner's
// thread, or is released when the owner went away first.
#include "brokers/EngineClientStart.h"

#include "BrokersTestApp.h"

#include "veltrane/brokers.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

// Starts blocking creation calls on the global thread pool and follows the handle to one of two
// ends: the finish callback on the thread that owns the start, or the release function. The maker
// fills an out pointer and returns a status code; the result is then posted, so the callback
// cannot run until the owner's thread processes events. Each test steers the moment at which the
// owner disappears or abandons the start: during the call, after the result is posted, or right
// after starting.
struct IbkrHandle;

namespace veltrane {
namespace {

struct FakeEngineClient {
    int id = 0;
};

// The owner of one start, as the sessions hold it.
struct StartOwner : QObject {
    EngineClientStart<FakeEngineClient> start;
};

class EngineClientStartConcurrencyTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }

    // Order matters: waiting for the pool first ensures the worker has posted its result, and
    // processing events then delivers it. The other way round could leave the result undelivered.
    static void drain()
    {
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
        QCoreApplication::processEvents();
    }

    // Atomic because a release may happen on a pool thread while the test's own thread reads the
    // count.
    std::atomic<int> released{0};
    // The returned function captures the fixture, so drain the pool before the fixture goes away.
    // Counting before deleting lets a test tell a missed release (0) from a double one (2).
    EngineClientStart<FakeEngineClient>::Release release() { return [this](FakeEngineClient* c) { ++released; delete c; }; }
};

TEST_F(EngineClientStartConcurrencyTest, HandleArrivesOnTheOwnersThread)
{
    StartOwner owner;
    QThread* madeOn = nullptr;
    QThread* finishedOn = nullptr;
    FakeEngineClient* arrived = nullptr;
    owner.start.start(
        &owner,
        [&madeOn](FakeEngineClient** out) {
            madeOn = QThread::currentThread();
            *out = new FakeEngineClient{7};
            return 0;
        },
        "create", release(), [&](FakeEngineClient* client, const QString& failure) {
            finishedOn = QThread::currentThread();
            arrived = client;
            EXPECT_TRUE(failure.isEmpty());
            EXPECT_FALSE(owner.start.running()) << "a new start may begin from the callback";
        });
    // Still running even if the worker has already finished, because completion is handled by the
    // event loop, which has not turned yet.
    EXPECT_TRUE(owner.start.running());
    drain();
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->id, 7);
    EXPECT_NE(madeOn, QThread::currentThread()) << "the blocking call runs off the owner's thread";
    EXPECT_EQ(finishedOn, QThread::currentThread());
    EXPECT_EQ(released, 0) << "the owner keeps what it received";
    delete arrived;
}

// The engine keeps one last error per thread: the failure text is read where the call ran.
TEST_F(EngineClientStartConcurrencyTest, FailureTextComesFromTheThreadThatMadeTheCall)
{
    StartOwner owner;
    QString text;
    bool finished = false;
    // A separate start for the engine's handle type; the owner serves here only as the context
    // object.
    EngineClientStart<IbkrHandle> start;
    start.start(
        &owner, [](IbkrHandle** out) { return veltrane_ibkr_client_new("not json", out); }, "veltrane_ibkr_client_new",
        [](IbkrHandle* handle) { veltrane_ibkr_client_free(handle); },
        [&](IbkrHandle* handle, const QString& failure) {
            finished = true;
            EXPECT_EQ(handle, nullptr);
            text = failure;
        });
    drain();
    ASSERT_TRUE(finished);
    // The text is the call name passed to start, a colon and a space, then the engine's message.
    EXPECT_TRUE(text.startsWith(QStringLiteral("veltrane_ibkr_client_new: config_json parse error")))
        << text.toStdString();
}

TEST_F(EngineClientStartConcurrencyTest, OwnerGoneBeforeTheCallEndsReleasesTheHandle)
{
    auto owner = std::make_unique<StartOwner>();
    std::promise<void> letGo;
    std::shared_future<void> gate = letGo.get_future().share();
    bool finished = false;
    owner->start.start(
        owner.get(),
        [gate](FakeEngineClient** out) {
            // Holds the worker inside the call until the test opens the gate, so the owner is
            // certain to be gone before a handle exists.
            gate.wait();
            *out = new FakeEngineClient{1};
            return 0;
        },
        "create", release(), [&finished](FakeEngineClient*, const QString&) { finished = true; });
    owner.reset();
    letGo.set_value();
    drain();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(finished);
}

TEST_F(EngineClientStartConcurrencyTest, OwnerGoneAfterTheHandleWasPostedReleasesItOnce)
{
    auto owner = std::make_unique<StartOwner>();
    bool finished = false;
    owner->start.start(
        owner.get(),
        [](FakeEngineClient** out) {
            *out = new FakeEngineClient{2};
            return 0;
        },
        "create", release(), [&finished](FakeEngineClient*, const QString&) { finished = true; });
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));  // posted, not yet delivered
    // The result is now waiting in the event queue, so destroying the owner must release the
    // handle without running the callback.
    owner.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(finished);
}

TEST_F(EngineClientStartConcurrencyTest, AbandonedStartNeverReportsAndFreesItsHandle)
{
    StartOwner owner;
    bool finished = false;
    owner.start.start(
        &owner,
        [](FakeEngineClient** out) {
            *out = new FakeEngineClient{3};
            return 0;
        },
        "create", release(), [&finished](FakeEngineClient*, const QString&) { finished = true; });
    // The owner stays alive here, so it is abandoning the start, not the owner's destruction, that
    // silences the callback. The maker may be before, inside or past its call at this point.
    owner.start.abandon();
    EXPECT_FALSE(owner.start.running());
    drain();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(finished);
}

} // namespace
} // namespace veltrane
