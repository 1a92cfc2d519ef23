#include "ui/MessageStatusBar.h"

#include "StyleTestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A main window with the strip's bar: a build label beside the message, a permanent reading.
class MessageStatusBarTest : public ::testing::Test {
protected:
    MessageStatusBarTest()
    {
        window.setStatusBar(bar);
        bar->addWidget(beside);
        bar->addPermanentWidget(permanent);
    }

    QApplication& app = test::styleTestApp();
    QMainWindow window;
    MessageStatusBar* bar = new MessageStatusBar(&window);
    QLabel* beside = new QLabel(QStringLiteral("Engine 1.2.3"), bar);
    QLabel* permanent = new QLabel(QStringLiteral("CLOSED"), bar);
};

// A message shown while the window was still hidden, as the start-up's are.
TEST_F(MessageStatusBarTest, AMessageFromBeforeTheFirstShowHidesTheWidgetsBesideIt)
{
    bar->showMessage(QStringLiteral("Applied \"Opening\" workspace"));
    window.show();
    EXPECT_FALSE(beside->isVisible()) << "the message would be painted over it";
    EXPECT_TRUE(permanent->isVisible());

    bar->clearMessage();
    EXPECT_TRUE(beside->isVisible());
    EXPECT_TRUE(permanent->isVisible());
}

TEST_F(MessageStatusBarTest, WithoutAMessageEveryWidgetShowsAndNoneHoldsTheWindowWide)
{
    window.show();
    EXPECT_TRUE(beside->isVisible());
    // Its widgets never hold the window wider than the trader makes it.
    beside->setMinimumWidth(2000);
    QCoreApplication::sendPostedEvents();
    EXPECT_LT(window.minimumSizeHint().width(), 2000);
    window.resize(600, 400);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.width(), 600);
    bar->showMessage(QStringLiteral("Saved"));
    EXPECT_FALSE(beside->isVisible());
}

} // namespace
} // namespace veltrane
