#include "shell/MainShellWindow.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/ShellPanelState.h"

#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "shell/WallScreen.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QLabel>

namespace veltrane {
namespace {

class WorkspaceSaveTest : public testing_support::ShellFixture {
protected:
    // A built shell without the live road, marked ready as a finished start-up is.
    std::unique_ptr<MainShellWindow> readyShell()
    {
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->workspaceReady = true;
        return shell;
    }

    ads::CDockWidget* addSingleton(MainShellWindow& shell, const QString& key)
    {
        auto* dock = new ads::CDockWidget(key);
        dock->setObjectName(key + QStringLiteral("-panel"));
        dock->setWidget(new QLabel(key));
        shell.dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        shell.panelState->singletonDocks.insert(key, dock);
        return dock;
    }
};

TEST_F(WorkspaceSaveTest, NothingIsSavedBeforeTheShellIsReady)
{
    MainShellWindow shell(nullptr, nullptr, nullptr, true);
    EXPECT_FALSE(shell.saveWorkspace(true));
    EXPECT_FALSE(QSettings().contains(kWorkspaceVersionKey));
}

TEST_F(WorkspaceSaveTest, UnchangedWorkspaceIsWrittenOnceUnlessForced)
{
    auto shell = readyShell();
    EXPECT_TRUE(shell->saveWorkspace(false));
    const int commits = QSettings().value(kWsCommitGenKey).toInt();
    EXPECT_FALSE(shell->saveWorkspace(false));
    EXPECT_EQ(QSettings().value(kWsCommitGenKey).toInt(), commits);
    EXPECT_TRUE(shell->saveWorkspace(true));
    EXPECT_EQ(QSettings().value(kWsCommitGenKey).toInt(), commits + 1);

    const QSettings settings;
    EXPECT_EQ(settings.value(kWorkspaceVersionKey).toInt(), 3);
    EXPECT_FALSE(settings.value(kDockStateKey).toByteArray().isEmpty());
    EXPECT_EQ(settings.value(kWsWriteGenKey), settings.value(kWsCommitGenKey));
}

TEST_F(WorkspaceSaveTest, ClosedPanelIsOpenButNotVisible)
{
    auto shell = readyShell();
    addSingleton(*shell, QStringLiteral("orders"));
    ads::CDockWidget* timeSales = addSingleton(*shell, QStringLiteral("timeSales"));
    timeSales->toggleView(false);
    ASSERT_TRUE(shell->saveWorkspace(true));

    const QSettings settings;
    EXPECT_EQ(settings.value("workspace/open_panels").toStringList(), (QStringList{"orders", "timeSales"}));
    EXPECT_EQ(settings.value("workspace/open_panels_visible").toStringList(), QStringList{"orders"});
}

TEST_F(WorkspaceSaveTest, LinkGroupsSkipGroupOneAndTheLastSyncFlagCanBeTurnedOff)
{
    auto shell = readyShell();
    addSingleton(*shell, QStringLiteral("orders"));
    addSingleton(*shell, QStringLiteral("timeSales"));
    shell->linkGroupManager->assign(QStringLiteral("orders-panel"), 3);
    shell->linkGroupManager->assign(QStringLiteral("timeSales-panel"), 1);
    shell->linkGroupManager->setSyncTf(QStringLiteral("orders-panel"), true);
    ASSERT_TRUE(shell->saveWorkspace(true));
    EXPECT_EQ(QSettings().value("workspace/linkGroups").toString(), QStringLiteral(R"({"orders-panel":3})"));
    EXPECT_EQ(QSettings().value("workspace/linkGroupSyncTf").toString(), QStringLiteral(R"(["orders-panel"])"));

    shell->linkGroupManager->setSyncTf(QStringLiteral("orders-panel"), false);
    ASSERT_TRUE(shell->saveWorkspace(false));
    EXPECT_EQ(QSettings().value("workspace/linkGroupSyncTf").toString(), QStringLiteral("[]"));
}

TEST_F(WorkspaceSaveTest, BusSymbolIsSavedOnlyWhenSet)
{
    auto shell = readyShell();
    ASSERT_TRUE(shell->saveWorkspace(true));
    EXPECT_FALSE(QSettings().contains("workspace/bus_symbol"));
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    ASSERT_TRUE(shell->saveWorkspace(false));
    EXPECT_EQ(QSettings().value("workspace/bus_symbol").toString(), QStringLiteral("NQ"));
}

TEST_F(WorkspaceSaveTest, CloseSavesUnforced)
{
    auto shell = readyShell();
    shell->show();
    shell->close();
    EXPECT_TRUE(shell->shellClosing);
    // Written by the commit thread while the window closes.
    shell->workspaceState->commitThread.waitForDone();
    EXPECT_TRUE(QSettings().contains(kWsCommittedSnapshotKey));
}

} // namespace
} // namespace veltrane
