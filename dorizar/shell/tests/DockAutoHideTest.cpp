#include "shell/DockAutoHide.h"

#include "ShellTestApp.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

// A window with its own dock manager and two docks side by side, on screen.
class DockAutoHideTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        window = std::make_unique<QMainWindow>();
        manager = new ads::CDockManager(window.get());
        left = addDock("left-panel", ads::LeftDockWidgetArea);
        centre = addDock("centre-panel", ads::CenterDockWidgetArea);
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        ShellFixture::TearDown();
    }

    ads::CDockWidget* addDock(const char* name, ads::DockWidgetArea area)
    {
        auto* dock = new ads::CDockWidget(QString::fromLatin1(name));
        dock->setObjectName(QString::fromLatin1(name));
        dock->setWidget(new QLabel(QString::fromLatin1(name), dock));
        dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
        manager->addDockWidget(area, dock);
        return dock;
    }

    QRect tabRect(const ads::CDockWidget* dock) const
    {
        const QAbstractButton* tab = autoHideTab(dock);
        return tab ? tab->geometry() : QRect();
    }

    std::unique_ptr<QMainWindow> window;
    ads::CDockManager* manager = nullptr;
    ads::CDockWidget* left = nullptr;
    ads::CDockWidget* centre = nullptr;
    QByteArray openState;
};

TEST_F(DockAutoHideTest, CollapsedDockBecomesASideTabAndComesBackWhereItWasOnClick)
{
    ads::CDockAreaWidget* home = left->dockAreaWidget();
    setAutoHide(left, true, SideBarLocation::SideBarLeft);
    EXPECT_TRUE(isAutoHide(left));
    EXPECT_FALSE(isAutoHide(centre));
    EXPECT_FALSE(left->isVisible());
    QAbstractButton* tab = autoHideTab(left);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isVisible());
    EXPECT_EQ(tab->text(), QStringLiteral("left-panel"));
    EXPECT_EQ(tab->parentWidget(), manager);

    QTest::mouseClick(tab, Qt::LeftButton);
    EXPECT_FALSE(isAutoHide(left));
    EXPECT_EQ(autoHideTab(left), nullptr);
    EXPECT_TRUE(left->isVisible());
    EXPECT_FALSE(left->isClosed());
    EXPECT_EQ(left->dockAreaWidget(), home);
}

TEST_F(DockAutoHideTest, TabSitsOnTheAskedEdge)
{
    struct Case {
        const char* name;
        SideBarLocation location;
        Qt::Edge edge;
    };
    const Case cases[] = {
        {"left", SideBarLocation::SideBarLeft, Qt::LeftEdge},
        {"right", SideBarLocation::SideBarRight, Qt::RightEdge},
        {"top", SideBarLocation::SideBarTop, Qt::TopEdge},
        {"bottom", SideBarLocation::SideBarBottom, Qt::BottomEdge},
        {"none means left", SideBarLocation::SideBarNone, Qt::LeftEdge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAutoHide(centre, true, c.location);
        const QRect tab = tabRect(centre);
        ASSERT_TRUE(tab.isValid());
        const QRect bounds = manager->rect();
        EXPECT_TRUE(bounds.contains(tab));
        switch (c.edge) {
        case Qt::LeftEdge:
            EXPECT_EQ(tab.left(), bounds.left());
            break;
        case Qt::RightEdge:
            EXPECT_EQ(tab.right(), bounds.right());
            break;
        case Qt::TopEdge:
            EXPECT_EQ(tab.top(), bounds.top());
            break;
        case Qt::BottomEdge:
            EXPECT_EQ(tab.bottom(), bounds.bottom());
            break;
        }
        setAutoHide(centre, false);
        EXPECT_FALSE(isAutoHide(centre));
        EXPECT_TRUE(centre->isVisible());
    }
}

TEST_F(DockAutoHideTest, TabsStackAlongTheirEdgeInTabOrderAndFollowAResize)
{
    ads::CDockWidget* third = addDock("third-panel", ads::RightDockWidgetArea);
    setAutoHide(left, true, SideBarLocation::SideBarRight);
    setAutoHide(centre, true, SideBarLocation::SideBarRight);
    setAutoHide(third, true, SideBarLocation::SideBarRight, 0);
    EXPECT_LT(tabRect(third).top(), tabRect(left).top()) << "index 0 goes first";
    EXPECT_LT(tabRect(left).top(), tabRect(centre).top());
    EXPECT_FALSE(tabRect(left).intersects(tabRect(centre)));

    window->resize(1300, 800);
    QCoreApplication::processEvents();
    for (const ads::CDockWidget* dock : {left, centre, third})
        EXPECT_EQ(tabRect(dock).right(), manager->rect().right());
}

TEST_F(DockAutoHideTest, ShownRemovedOrRestoredDocksLeaveAutoHide)
{
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"shown by a slot", [this] { left->toggleView(true); }},
        {"removed from the manager", [this] { manager->removeDockWidget(left); }},
        {"a state with the dock open restored", [this] { manager->restoreState(openState); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!left->dockManager())
            manager->addDockWidget(ads::LeftDockWidgetArea, left);
        left->toggleView(true);
        openState = manager->saveState();
        setAutoHide(left, true);
        ASSERT_TRUE(isAutoHide(left));
        QPointer<QAbstractButton> tab = autoHideTab(left);
        c.act();
        EXPECT_FALSE(isAutoHide(left));
        EXPECT_EQ(autoHideTab(left), nullptr);
        ASSERT_TRUE(tab);
        EXPECT_FALSE(tab->isVisible());
    }
}

TEST_F(DockAutoHideTest, DockOutsideAnyManagerIsLeftAlone)
{
    auto* loose = new ads::CDockWidget(QStringLiteral("loose"), window.get());
    setAutoHide(loose, true, SideBarLocation::SideBarLeft);
    EXPECT_FALSE(isAutoHide(loose));
    EXPECT_EQ(autoHideTab(loose), nullptr);
    setAutoHide(nullptr, true);
    EXPECT_FALSE(isAutoHide(nullptr));
    EXPECT_EQ(DockAutoHide::find(manager), nullptr) << "no adapter made for nothing";
}

} // namespace
} // namespace veltrane
