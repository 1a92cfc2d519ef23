// The loader that hands the journal's fill grading the recorded order events: read on the
// pool, delivered on the GUI thread, only to a receiver that still lives.
#include "replay/SessionOrderEvents.h"

#include "ReplayTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

class SessionOrderEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Results are delivered through the event loop, and a test below asks QCoreApplication for
        // its thread, so the application has to exist first.
        testing_support::replayTestApp();
        ASSERT_TRUE(temp.isValid());
        QFile file(QDir(temp.path()).filePath(QStringLiteral("session-1.jsonl")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The raw strings use the delimiter j because the detail ending in (chart) is followed by
        // a quote, which would close a plain raw string. Of the four events, the window 0 to 5000
        // keeps 2000 and 3000: 1000 is a fill and 9000 is too late.
        file.write(R"j({"tMs":3000,"type":"order_modify","sym":"ES","detail":"move #7 -> 5000.50 (chart)"})j" "\n"
                   R"j({"tMs":1000,"type":"fill","sym":"ES","detail":"BUY 1 @ 5000"})j" "\n"
                   R"j({"tMs":2000,"type":"order_submit","sym":"MES","detail":"BUY 2 @ 5000.25"})j" "\n"
                   R"j({"tMs":9000,"type":"order_submit","sym":"ES","detail":"SELL 1 @ 5003"})j" "\n");
    }

    QTemporaryDir temp;
};

TEST_F(SessionOrderEventsTest, OrderEventsOfTheWindowArriveLaterOnTheGuiThread)
{
    QObject receiver;
    bool delivered = false;
    QList<RecordedOrderEvent> events;
    QThread* deliveredOn = nullptr;
    // The callback writes to this test's locals by reference, so the wait below must see it run
    // before they are used.
    sessionEventsLoaderFor(temp.path())(0, 5000, &receiver, [&](QList<RecordedOrderEvent> loaded) {
        delivered = true;
        deliveredOn = QThread::currentThread();
        events = std::move(loaded);
    });
    EXPECT_FALSE(delivered) << "the files are not read in the caller's stack";
    // qWaitFor runs the event loop while it waits, which lets the posted result reach this thread.
    // A plain sleep would block the delivery it waits for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 5000));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    ASSERT_EQ(events.size(), 2) << "fills and events outside the window are left out";
    // The file holds 3000 before 2000, so the order here also shows that the events arrive sorted
    // by time.
    EXPECT_EQ(events[0].unixMs, 2000);
    EXPECT_EQ(events[0].type, kOrderSubmitEventType);
    EXPECT_EQ(events[0].symbol, QStringLiteral("MES"));
    EXPECT_EQ(events[0].detail, QStringLiteral("BUY 2 @ 5000.25"));
    EXPECT_EQ(events[1].type, kOrderModifyEventType);
}

TEST_F(SessionOrderEventsTest, AReceiverGoneBeforeTheReadHearsNothing)
{
    auto receiver = std::make_unique<QObject>();
    bool delivered = false;
    sessionEventsLoaderFor(temp.path())(0, 5000, receiver.get(), [&](QList<RecordedOrderEvent>) { delivered = true; });
    // The receiver dies right after the request, whether or not the pool has begun to read. Either
    // way the callback must stay silent.
    receiver.reset();
    // The read has finished and its answer is posted; delivering it reaches no one.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace veltrane
