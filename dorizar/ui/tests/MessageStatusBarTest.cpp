#include "ui/MessageStatusBar.h"

#include "StyleTestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A message shown while the window was still hidden, as the start-up's are.
TEST(MessageStatusBar, AMessageFromBeforeTheFirstShowHidesTheWidgetsBesideIt)
{
    test::styleTestApp();
    QMainWindow window;
    auto* bar = new MessageStatusBar(&window);
    window.setStatusBar(bar);
    auto* beside = new QLabel(QStringLiteral("Engine 1.2.3"), bar);
    bar->addWidget(beside);
    auto* permanent = new QLabel(QStringLiteral("CLOSED"), bar);
    bar->addPermanentWidget(permanent);

    bar->showMessage(QStringLiteral("Applied \"Opening\" workspace"));
    window.show();
    EXPECT_FALSE(beside->isVisible()) << "the message would be painted over it";
    EXPECT_TRUE(permanent->isVisible());

    bar->clearMessage();
    EXPECT_TRUE(beside->isVisible());
    EXPECT_TRUE(permanent->isVisible());
}

TEST(MessageStatusBar, WithoutAMessageEveryWidgetShowsAndNoneHoldsTheWindowWide)
{
    test::styleTestApp();
    QMainWindow window;
    auto* bar = new MessageStatusBar(&window);
    window.setStatusBar(bar);
    auto* beside = new QLabel(QStringLiteral("Engine 1.2.3"), bar);
    bar->addWidget(beside);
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
