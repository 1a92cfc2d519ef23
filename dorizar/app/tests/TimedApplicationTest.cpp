/*
 * Checks how event deliveries are timed and logged, and that neither the timing nor the title bar
 * filter changes what happens to an event. The timing switch and the clock are static, shared by
 * the whole process, so the tests that set them put them back. The slow delivery is simulated with
 * a hand-moved clock, which needs no real waiting.
 */
#include "app/TimedApplication.h"
#include "app/DarkTitleBarFilter.h"

#include "AppTestSupport.h"

#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QWidget>

namespace veltrane {
namespace {

using TimedApplicationTest = testing_support::AppFixture;

// The limit itself is not slow: 300 is quiet and 301 is logged. A null receiver is reported as
// "null".
TEST_F(TimedApplicationTest, OnlyDeliveriesOver300msAreLogged)
{
    QTimer receiver;
    EXPECT_FALSE(TimedApplication::reportDelivery(300, &receiver, QEvent::Timer));
    EXPECT_FALSE(logged("SLOW EVENT"));
    EXPECT_TRUE(TimedApplication::reportDelivery(301, &receiver, QEvent::Timer));
    EXPECT_TRUE(logged("SLOW EVENT 301ms: receiver=QTimer eventType=1"));
    EXPECT_TRUE(TimedApplication::reportDelivery(450, nullptr, QEvent::Show));
    EXPECT_TRUE(logged("SLOW EVENT 450ms: receiver=null eventType=17"));
}

TEST_F(TimedApplicationTest, DeliveryResultPassesThroughWithTimingOnOrOff)
{
    for (const bool timing : {false, true}) {
        TimedApplication::setSlowEventTiming(timing);
        QObject target;
        QEvent unhandled(QEvent::Enter);
        // QObject::event returns false for a type it does not handle, but true for User and above,
        // which it passes to customEvent. Both answers must come back unchanged.
        EXPECT_FALSE(QCoreApplication::sendEvent(&target, &unhandled));
        QEvent custom(QEvent::User);
        EXPECT_TRUE(QCoreApplication::sendEvent(&target, &custom));
        QWidget widget;
        QEvent polish(QEvent::Polish);
        EXPECT_TRUE(QCoreApplication::sendEvent(&widget, &polish));
    }
    TimedApplication::setSlowEventTiming(false);
    EXPECT_FALSE(logged("SLOW EVENT"));
}

qint64 timedTestClockMs = 0;

qint64 timedTestClock()
{
    return timedTestClockMs;
}

// A receiver whose deletion is the slow part of its delivery.
class SlowToDeleteTimer : public QTimer {
public:
    // The class has no Q_OBJECT macro, so its meta-object still names it QTimer, the name expected
    // in the log.
    ~SlowToDeleteTimer() override { timedTestClockMs += 400; }
};

TEST_F(TimedApplicationTest, SlowDeferredDeleteIsReportedWithTheClassNameTakenBeforeDelivery)
{
    TimedApplication::setClockForTest(&timedTestClock);
    TimedApplication::setSlowEventTiming(true);
    auto* timer = new SlowToDeleteTimer;
    QPointer<QObject> watch(timer);
    timer->deleteLater();
    // No event loop runs here, so the deferred delete has to be flushed by its type. The clock
    // moves from 0 to 400 during the delivery, which is over the limit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TimedApplication::setSlowEventTiming(false);
    TimedApplication::setClockForTest(nullptr);

    EXPECT_TRUE(watch.isNull());
    // Read after the delete, the freed object would name its base class, or crash.
    EXPECT_TRUE(logged("SLOW EVENT 400ms: receiver=QTimer eventType=52")) << logText();
}

TEST_F(TimedApplicationTest, TitleBarFilterConsumesNothing)
{
    DarkTitleBarFilter filter(&testing_support::testApp());
    QWidget window;
    QShowEvent show;
    // False lets the event travel on to its receiver, and a null object must be tolerated as well.
    EXPECT_FALSE(filter.eventFilter(&window, &show));
    EXPECT_FALSE(filter.eventFilter(nullptr, &show));
}

} // namespace
} // namespace veltrane
