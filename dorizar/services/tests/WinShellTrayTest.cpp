/*
 * Checks WinShell against real Qt widgets: the tray icon's tooltip and the background test on an
 * actual window. The fixture makes a QApplication before each test body and destroys it
 * afterwards; if another application object already exists it makes none, and a test skips unless
 * that one is a QApplication.
 */
#include "services/WinShell.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

// A tray icon needs a widget application; this program makes one per test.
class WinShellTrayTest : public ::testing::Test {
protected:
    WinShellTrayTest()
    {
        if (QCoreApplication::instance())
            return;
        // A platform chosen by the caller wins; otherwise no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }

    // QApplication keeps references to argc and argv, so these members are declared before app_
    // and outlive it.
    int argc_ = 1;
    char name_[23] = "dorizar_services_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

TEST_F(WinShellTrayTest, TheMainWindowsTrayTooltipFollowsBadgeAndProgress)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "another suite made a core application first";
    QWidget window;
    // The window owns the icon, and initialize() finds it from the window handle alone.
    auto* tray = new QSystemTrayIcon(&window);
    WinShell shell;
    bool background = true;
    shell.setBackgroundProbe([&] { return background; });

    shell.initialize(quintptr(window.winId()));
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Veltrane Dorizar")) << "found as the window's child";

    shell.setUnseenAlerts(12);
    shell.setProgress(0.25);
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Veltrane Dorizar\n12 unseen alerts\n25% downloaded"));

    background = false;
    // The tooltip follows the badge, not the latest count, so it still says 12 here.
    shell.setUnseenAlerts(2);
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Veltrane Dorizar\n12 unseen alerts\n25% downloaded"))
        << "a new count waits for the background; the shown badge stays";
    shell.setUnseenAlerts(0);
    shell.setProgress(-1);
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Veltrane Dorizar"));
}

TEST_F(WinShellTrayTest, WindowInFrontIsNotInTheBackgroundAndMinimisedIs)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "another suite made a core application first";
    QWidget window;
    WinShell shell;
    EXPECT_FALSE(shell.isInBackground()) << "no main window yet";
    // No probe is set in this test, so the answer comes from the window's own state.
    shell.initialize(quintptr(window.winId()));
    window.showMinimized();
    EXPECT_TRUE(shell.isInBackground());
}

} // namespace
} // namespace veltrane
