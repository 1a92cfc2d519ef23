#include "app/TimedApplication.h"
#include "app/DarkTitleBarFilter.h"

#include "AppTestSupport.h"

#include <QShowEvent>
#include <QTimer>
#include <QWidget>

namespace veltrane {
namespace {

using TimedApplicationTest = testing_support::AppFixture;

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

TEST_F(TimedApplicationTest, TitleBarFilterConsumesNothing)
{
    DarkTitleBarFilter filter(&testing_support::testApp());
    QWidget window;
    QShowEvent show;
    EXPECT_FALSE(filter.eventFilter(&window, &show));
    EXPECT_FALSE(filter.eventFilter(nullptr, &show));
}

} // namespace
} // namespace veltrane
